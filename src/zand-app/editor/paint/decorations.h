#pragma once
// What the editor area works out before it paints the lines and hands on to
// the line painter: the bracket pair at the caret (cached by document,
// version and caret), the indent block the caret lies in, and the caret word
// whose occurrences the visible lines mark. Main thread only.

#include "zand-app/editor/paint/line_view.h"
#include "zand-editor/line_visitors.h"
#include "zand-editor/visual_row_map.h"

#include <cstdint>
#include <optional>
#include <span>

namespace zand::editor {
class Document;
class DocumentText;
} // namespace zand::editor

namespace zand::app {

// Chars one bracket candidate may scan for its partner.
inline constexpr uint64_t BRACKET_PAIR_BUDGET = 20000;

// The last bracket search: what it was for and what it found.
struct BracketPairCache {
    enum class State : uint8_t { NotComputed, NoPair, Found };
    uint64_t document = 0;
    uint64_t version = 0;
    uint64_t caret = 0;
    State state = State::NotComputed;
    BracketPair pair;
};

// The bracket next to the primary caret (the one before it first) and its
// partner of the same kind, from the cache when it holds this document,
// version and caret, else searched and stored.
std::optional<BracketPair> bracket_pair_at_caret(BracketPairCache& cache, const editor::Document& doc);

// Columns between two indentation levels: the indent width of a document
// indented with spaces, the tab width of one indented with tabs.
uint64_t indent_unit(const editor::Document& doc, uint64_t tab_width);

// The indent block around the caret line among the visible lines (`visible`:
// line runs, ascending): the guide its lines hang from and the lines it
// covers, blank lines at its end left out. None when the unit is 0, the
// caret line is not visible or no block is found.
std::optional<ActiveGuide> active_indent_block(const editor::DocumentText& text,
                                               std::span<const editor::LineRun> visible, uint64_t caret_line,
                                               uint64_t unit, uint64_t tab_width);

// The caret word when the visible lines hold it at least twice (whole
// words, the first 10,000 chars of each line); none while the find bar
// highlights its matches.
std::optional<editor::CaretWord> occurrence_word(const editor::Document& doc,
                                                 std::span<const editor::LineRun> visible, bool find_shown);

// The line painter's form of it: every occurrence marked, or nothing.
WordHighlight word_highlight_of(const std::optional<editor::CaretWord>& word);

} // namespace zand::app
