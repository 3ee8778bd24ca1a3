#pragma once
// The line commands of the edit engine: indent and outdent lines, toggle line
// comments, delete, move and copy lines, change case, sort, join, and trim
// trailing white space. Each reads the text and the primary selection
// (anchor, head) and builds one undo step that never merges with its
// neighbours, or none when the command would change nothing. They never
// change the text.
//
// A command acts on the selection's lines: from the line of its start to the
// line of its end, except that an end at the start of a later line does not
// take that line. Changes are listed in line order, each offset in the text
// as the changes before it left it.
//
// A command that cannot read the text it would replace (a large document
// whose file fails) gives the read's error and no step.

#include "zand-core/edit_history.h"
#include "zand-editor/document_text.h"

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace zand::editor {

using core::EditStep;

// The lines a command on this selection acts on.
struct LineSpan {
    uint64_t first = 0;
    uint64_t last = 0;
    bool operator==(const LineSpan&) const = default;
};
LineSpan selection_lines(const DocumentText& text, uint64_t anchor, uint64_t head);

// The ascending indexes of the lines from `first` to `last` that hold more
// than spaces and tabs.
std::vector<uint64_t> non_blank_lines(const DocumentText& text, uint64_t first, uint64_t last);

// Inserts the indentation unit at the start of every non-blank line; with only
// blank lines the step changes nothing and keeps the selection.
EditStep indent_lines_step(const DocumentText& text, uint64_t anchor, uint64_t head, std::string_view unit);

// Takes up to one unit of leading spaces, or one leading tab, from each line.
// A space unit is as wide as its chars; a tab unit takes `tab_width` spaces.
ErrorOr<std::optional<EditStep>> outdent_lines_step(const DocumentText& text, uint64_t anchor, uint64_t head,
                                                    std::string_view unit, uint64_t tab_width);

// Comments the non-blank lines at their smallest indentation, or, when all of
// them already start with the prefix (trailing blanks of the prefix not
// needed), takes it out. None without a prefix.
ErrorOr<std::optional<EditStep>> toggle_line_comment_step(const DocumentText& text, uint64_t anchor,
                                                          uint64_t head,
                                                          std::optional<std::string_view> comment_prefix);

// Removes the lines with one line break; the caret keeps its column on the
// line that takes their place.
ErrorOr<std::optional<EditStep>> delete_lines_step(const DocumentText& text, uint64_t anchor, uint64_t head);

enum class LineDirection : uint8_t { Up = 0, Down = 1 };
// Swaps the lines with the line above or below; the breaks stay in their
// places. The selection moves with the lines.
ErrorOr<std::optional<EditStep>> move_lines_step(const DocumentText& text, uint64_t anchor, uint64_t head,
                                                 LineDirection direction);
// Inserts a copy of the lines above or below them, joined by `line_ending`;
// the selection lands on the copy.
ErrorOr<std::optional<EditStep>> copy_lines_step(const DocumentText& text, uint64_t anchor, uint64_t head,
                                                 LineDirection direction, std::string_view line_ending);

enum class CaseChange : uint8_t { Upper = 0, Lower = 1, Title = 2 };
// Changes the case of the selection, or, for a caret, of `word` (the run
// around the caret, DocumentText::word_range_at) when it holds a letter or a
// digit.
ErrorOr<std::optional<EditStep>> transform_case_step(const DocumentText& text, uint64_t anchor, uint64_t head,
                                                     CaseChange change, std::pair<uint64_t, uint64_t> word);
// Title case: a letter that starts a word is upper-cased, every other char
// lower-cased; a word starts after anything but a letter or digit, or a
// single quote that follows a letter (so "don't" stays one word).
std::string title_case(std::string_view text);

enum class SortOrder : uint8_t { Ascending = 0, Descending = 1 };
// Sorts the selection's lines (the whole text for a selection within one
// line; a final empty line stays last) by their lower-case form, lines equal
// so ordered with the greater text first, stably; descending is the reverse.
ErrorOr<std::optional<EditStep>> sort_lines_step(const DocumentText& text, uint64_t anchor, uint64_t head,
                                                 SortOrder order);

// Joins the selection's lines (a line and the next for a caret) with single
// spaces, dropping the white space around each joint and the blank lines.
ErrorOr<std::optional<EditStep>> join_lines_step(const DocumentText& text, uint64_t anchor, uint64_t head);

// Removes the spaces and tabs that end each line of the text (other white
// space stays).
ErrorOr<std::optional<EditStep>> trim_trailing_whitespace_step(const DocumentText& text, uint64_t anchor,
                                                               uint64_t head);

} // namespace zand::editor
