#pragma once
// The visitors that the editor area hands to DocumentText::visit_lines: the
// caret word's occurrences among the visible lines and over the whole
// document, and the widest visible line. Each looks at the first
// VISITOR_CHAR_LIMIT chars of a line and keeps its results in its own state,
// shared by the walks of one frame (one walk per visible line range).

#include "zand-core/table_layout.h"
#include "zand-editor/large_line_scan.h"
#include "zand-platform/function_ref.h"
#include "zand-platform/rope.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zand::editor {

class Document;

// Chars of a line that the visitors look at.
inline constexpr size_t VISITOR_CHAR_LIMIT = 10000;
// The caret word: looked for within this many chars around the caret, and
// no longer than WORD_AT_CURSOR_MAX_CHARS.
inline constexpr uint64_t WORD_AT_CURSOR_WINDOW = 10000;
inline constexpr uint64_t WORD_AT_CURSOR_MAX_CHARS = 200;

struct CaretWord {
    std::u32string chars;
    // An occurrence must not touch a word char on either side.
    bool whole_word = true;
};

// Calls `found` with the char index of each occurrence of the word in
// `chars`, left to right, without overlap, until it answers false.
void find_word_occurrences(std::u32string_view chars, const CaretWord& word,
                           platform::FunctionRef<bool(size_t)> found);
// The same for a needle held elsewhere. After a match the search resumes at
// its end, after a miss at the next char; with `whole_word` an occurrence
// counts only when neither neighbour is a word char.
void find_word_occurrences(std::u32string_view chars, std::u32string_view needle, bool whole_word,
                           platform::FunctionRef<bool(size_t)> found);

// The word around the primary cursor, or none (no word there, longer than
// WORD_AT_CURSOR_MAX_CHARS, past WORD_AT_CURSOR_WINDOW chars into its line,
// or digits only). A non-empty primary selection gives its own text, matched
// anywhere (not whole word), or none when it is longer than
// WORD_AT_CURSOR_MAX_CHARS, shorter than 2 chars, crosses a line end or is
// white space only.
std::optional<CaretWord> word_at_cursor(const Document& doc);

// Counts the caret word's occurrences in the lines below `range_end`, and
// stops once two are found: highlighting needs two at least.
struct VisibleOccurrenceProbe {
    const CaretWord& word;
    uint64_t range_end = 0; // set per visible line range
    uint64_t total = 0;
    std::u32string buffer;
    ScanStep operator()(uint64_t line, uint64_t line_start, std::string_view text);
};

// The widest line below `range_end` in display columns of its first
// VISITOR_CHAR_LIMIT chars, plus `addition` (a table layout's last column
// start, else 0).
struct WidestLineProbe {
    uint64_t range_end = 0;
    uint64_t tab_width = 4;
    uint64_t addition = 0;
    uint64_t widest = 0;
    ScanStep operator()(uint64_t line, uint64_t line_start, std::string_view text);
};

// Every occurrence of the caret word, for the overview ruler: the total and
// the lines that hold one, ascending. Never stops.
struct RulerOccurrenceCounter {
    const CaretWord& word;
    uint64_t total = 0;
    std::vector<uint64_t> lines;
    std::u32string buffer;
    ScanStep operator()(uint64_t line, uint64_t line_start, std::string_view text);
};

// Raises `widest` to the widest line of the rope, measured as
// WidestLineProbe measures (the caller seeds it).
void max_line_display_width(const platform::Rope& rope, uint64_t& widest, uint64_t tab_width);

inline VisibleOccurrenceProbe visible_occurrence_probe(const CaretWord& word, uint64_t range_end) {
    return {word, range_end, 0, {}};
}
inline WidestLineProbe widest_line_probe(uint64_t range_end, uint64_t tab_width, uint64_t addition) {
    return {range_end, tab_width, addition, 0};
}
// The addition of widest_line_probe: for a document shown as a table a row
// can reach past its own text to the start of the layout's last column.
inline uint64_t widest_line_addition(const core::TableLayout* layout) {
    return layout ? layout->last_column_start() : 0;
}
inline RulerOccurrenceCounter ruler_occurrence_counter(const CaretWord& word) {
    return {word, 0, {}, {}};
}

} // namespace zand::editor
