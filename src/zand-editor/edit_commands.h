#pragma once
// The edit commands: one EditAction of kind InsertText to
// TrimTrailingWhitespace turned into one EditStep for the document's primary
// selection, with the editor's typing conveniences (pairs, step-over,
// wrapping, re-indented pastes, indenting Enter, indentation-aware
// Backspace and Tab). The commands read the document and never change it;
// Document::run_edit_action applies the step. Several cursors are the
// editor pane's: it makes each selection primary in turn.
//
// Main thread only.

#include "zand-core/edit_history.h"
#include "zand-editor/document_text.h"
#include "zand-editor/edit_action.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zand::editor {

class Document;
using core::EditStep;

// What every command reads of the document besides its text and selection.
struct EditContext {
    // What the comment toggle inserts ("// ", "# ", ...); none when the
    // language has no line comments.
    std::optional<std::string> comment_prefix;
    std::string indent_unit; // a tab, or 1 to 8 spaces
    uint64_t unit_width = 1; // chars of indent_unit
    std::string_view line_ending_text;
    std::u32string_view indent_triggers;
    uint64_t tab_width = 4; // display columns of a tab stop, at least 1
    bool markup = false;
    bool single_quote_strings = false;

    static EditContext of(const Document& doc, uint64_t tab_width);
};

// The comment toggle's text for a language's first line-comment token: a
// space after the usual tokens ("//", "--", "::", "#", ";", "%").
std::string comment_prefix_of(std::string_view token);

// Whether a step may merge into the one before it in the undo history.
enum class Merge : uint8_t { Allowed, Never };

// The chars from min(anchor, head) to max(anchor, head) replaced by
// `new_text`; the caret ends after it.
ErrorOr<EditStep> replace_selection_step(const DocumentText& text, uint64_t anchor, uint64_t head,
                                         std::string new_text, Merge merge);
// The chars [start, end) removed, the caret at `start`; none when the range
// is empty. Never merges.
ErrorOr<std::optional<EditStep>> delete_range_step(const DocumentText& text, uint64_t anchor, uint64_t head,
                                                   uint64_t start, uint64_t end);

// The step of an edit command for the document's primary selection, or none
// when it changes nothing (and for kinds that are not edit commands). An
// error is a text of a large file that could not be read.
ErrorOr<std::optional<EditStep>> compute_edit_changes(const Document& doc, const EditAction& action,
                                                      uint64_t tab_width);

} // namespace zand::editor
