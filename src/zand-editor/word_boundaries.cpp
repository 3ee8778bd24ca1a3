/*
 * Finds where a word-wise move or selection ends by classifying chars and walking while the class
 * stays the same. Each function first resolves the offset to a line and column, then reads chars
 * through a window made for that call, so no state outlives it. The two caret moves walk char by
 * char and cross a line break only when they start at the line's edge; the word range walks by
 * grapheme cluster and stays inside its line.
 */
#include "zand-editor/word_boundaries.h"

#include "zand-core/text_tests.h"
#include "zand-editor/char_window.h"
#include "zand-editor/text_columns.h"

#include <algorithm>

namespace zand::editor {
namespace {

using core::WordCharClass;

struct LineAt {
    uint64_t start = 0;  // the line's first char
    uint64_t length = 0; // chars without the break
    uint64_t column = 0; // the offset's char index, at most `length`
};

LineAt line_at(const DocumentText& text, uint64_t offset) {
    core::LineCol at = char_to_line_col(text, offset);
    return {text.line_to_char(at.line), text.line_len_chars(at.line), at.char_in_line};
}

} // namespace

uint64_t word_start_before(const DocumentText& text, uint64_t offset) {
    LineAt line = line_at(text, offset);
    if (line.column == 0) return grapheme_start_before(text, offset);
    CharWindow chars(text);
    // Looks at the char left of `column`, so `column` must be above 0; the loops test `i > 0`
    // first for that reason.
    auto class_before = [&](uint64_t column) {
        return core::word_char_class(chars.at(line.start + column - 1, false));
    };
    uint64_t i = line.column;
    while (i > 0 && class_before(i) == WordCharClass::WhiteSpace)
        --i;
    // In "foo  bar" from column 5, the blanks bring `i` to 3 and the run of word chars brings it
    // to 0. A line of leading blanks alone ends at 0 with no run to read.
    if (i > 0) {
        WordCharClass run = class_before(i);
        while (i > 0 && class_before(i) == run)
            --i;
    }
    return line.start + i;
}

uint64_t word_end_after(const DocumentText& text, uint64_t offset) {
    LineAt line = line_at(text, offset);
    if (line.column >= line.length) return next_grapheme_boundary(text, offset);
    CharWindow chars(text);
    auto class_at = [&](uint64_t column) {
        return core::word_char_class(chars.at(line.start + column, true));
    };
    uint64_t i = line.column;
    WordCharClass run = class_at(i);
    // Starting on white space skips this run, so the move only crosses the blanks: in "foo  bar",
    // column 0 goes to 3 and then 5, and column 3 goes straight to 5.
    if (run != WordCharClass::WhiteSpace)
        while (i < line.length && class_at(i) == run)
            ++i;
    while (i < line.length && class_at(i) == WordCharClass::WhiteSpace)
        ++i;
    return line.start + i;
}

std::pair<uint64_t, uint64_t> word_range_at(const DocumentText& text, uint64_t offset) {
    LineAt line = line_at(text, offset);
    if (line.length == 0) return {line.start, line.start};
    const uint64_t line_end = line.start + line.length;
    CharWindow chars(text);
    // A grapheme cluster takes the class of its first char, so a letter with
    // combining marks stays inside its word.
    auto class_of = [&](uint64_t cluster, bool forward) {
        return core::word_char_class(chars.at(cluster, forward));
    };
    const uint64_t o = line.start + line.column;
    uint64_t at;
    // There is no cluster of this line at its end, so the last one stands in; the early return for
    // an empty line guarantees it exists.
    if (o == line_end) {
        at = grapheme_start_before(text, line_end);
    } else {
        at = snap_to_grapheme_boundary(text, o);
        if (at > line.start) {
            uint64_t before = grapheme_start_before(text, at);
            // In "foo." with the offset at 3, the cluster there is the dot and the one before is a
            // word, so `at` moves back and the result is 0 to 3.
            if (class_of(before, false) == WordCharClass::Word && class_of(at, true) != WordCharClass::Word)
                at = before;
        }
    }
    WordCharClass run = class_of(at, true);
    uint64_t start = at;
    while (start > line.start) {
        uint64_t before = grapheme_start_before(text, start);
        if (class_of(before, false) != run) break;
        start = before;
    }
    // Clamping to `line_end` keeps the line break out of the range.
    uint64_t end = std::min(next_grapheme_boundary(text, at), line_end);
    while (end < line_end && class_of(end, true) == run)
        end = std::min(next_grapheme_boundary(text, end), line_end);
    return {start, end};
}

} // namespace zand::editor
