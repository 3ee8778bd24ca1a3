/*
 * Picks the text to look for from the caret or selection, finds its occurrences in decoded lines,
 * and measures how wide lines are. The visitors get one line per call. The two that count
 * occurrences decode it into their own buffer and pass that to the shared search, while the width
 * visitor keeps a running maximum. Results build up in the visitor from call to call, so a fresh
 * count needs a new visitor.
 */
#include "zand-editor/line_visitors.h"

#include "zand-core/display_width.h"
#include "zand-core/text_tests.h"
#include "zand-editor/document.h"
#include "zand-platform/unicode.h"
#include "zand-platform/utf8.h"

#include <algorithm>

namespace zand::editor {
namespace {

bool is_word(char32_t c) {
    return core::word_char_class(c) == core::WordCharClass::Word;
}

// The first VISITOR_CHAR_LIMIT chars of a visited (valid UTF-8) text.
void fill_chars(std::u32string& buffer, std::string_view text) {
    // Clearing keeps the capacity, so later lines reuse the storage.
    buffer.clear();
    auto* p = reinterpret_cast<const unsigned char*>(text.data());
    size_t i = 0;
    while (i < text.size() && buffer.size() < VISITOR_CHAR_LIMIT) {
        platform::Utf8Step step = platform::utf8_decode(p + i, text.size() - i);
        buffer.push_back(step.cp);
        i += step.len;
    }
}

// Occurrences in `chars`, at most `limit`.
uint64_t count_occurrences(std::u32string_view chars, const CaretWord& word, uint64_t limit) {
    uint64_t count = 0;
    // The hit is counted before the test, so `limit` must be at least 1. With 2, the second hit
    // answers false and ends the search.
    find_word_occurrences(chars, word, [&](size_t) { return ++count < limit; });
    return count;
}

} // namespace

void find_word_occurrences(std::u32string_view chars, const CaretWord& word,
                           platform::FunctionRef<bool(size_t)> found) {
    find_word_occurrences(chars, word.chars, word.whole_word, found);
}

void find_word_occurrences(std::u32string_view chars, std::u32string_view needle, bool whole_word,
                           platform::FunctionRef<bool(size_t)> found) {
    if (needle.empty()) return;
    size_t from = 0;
    while (from + needle.size() <= chars.size()) {
        size_t at = chars.find(needle, from);
        if (at == std::u32string_view::npos) return;
        size_t end = at + needle.size();
        bool whole = !whole_word ||
                     ((at == 0 || !is_word(chars[at - 1])) && (end == chars.size() || !is_word(chars[end])));
        if (!whole) {
            // Only one char is skipped, since a valid occurrence may overlap the rejected one. For
            // the whole word "cat" in "concat cat", the hit at 3 fails because of the "n" before
            // it, and the search goes on from 4 to the hit at 7.
            from = at + 1;
            continue;
        }
        if (!found(at)) return;
        // Resuming at the end rules out overlaps: "aa" in "aaaa" is found at 0 and 2, not at 1.
        from = end;
    }
}

std::optional<CaretWord> word_at_cursor(const Document& doc) {
    const DocumentText& text = doc.text();
    uint64_t head = std::min(doc.primary_head, text.len_chars());
    uint64_t anchor = std::min(doc.primary_anchor, text.len_chars());
    if (anchor != head) {
        // A selection stands for itself, matched anywhere: a piece of one
        // line, at least 2 chars, not only white space.
        uint64_t lo = std::min(anchor, head), hi = std::max(anchor, head);
        // The length is tested before the slice is taken, so a huge selection is never copied.
        if (hi - lo > WORD_AT_CURSOR_MAX_CHARS || hi - lo < 2 ||
            text.char_to_line(lo) != text.char_to_line(hi))
            return std::nullopt;
        CaretWord selected{platform::utf8_to_u32(text.slice_string(lo, hi)), false};
        if (std::all_of(selected.chars.begin(), selected.chars.end(),
                        [](char32_t c) { return platform::is_white_space(c); }))
            return std::nullopt;
        return selected;
    }
    uint64_t line_start = text.line_to_char(text.char_to_line(head));
    // Tested before the word lookup, so a caret far into a very long line costs no search there.
    if (head - line_start > WORD_AT_CURSOR_WINDOW) return std::nullopt;
    auto range = doc.word_at(head);
    if (!range || range->second - range->first > WORD_AT_CURSOR_MAX_CHARS) return std::nullopt;
    CaretWord word{platform::utf8_to_u32(text.slice_string(range->first, range->second)), true};
    if (word.chars.empty() ||
        std::all_of(word.chars.begin(), word.chars.end(), [](char32_t c) { return c >= U'0' && c <= U'9'; }))
        return std::nullopt;
    return word;
}

ScanStep VisibleOccurrenceProbe::operator()(uint64_t line, uint64_t, std::string_view text) {
    if (line >= range_end) return ScanStep::Stop;
    fill_chars(buffer, text);
    // Two per line are enough for the test below. The total is therefore no exact count: one
    // earlier hit plus two here gives 3, however many the line holds.
    total += count_occurrences(buffer, word, 2);
    return total >= 2 ? ScanStep::Stop : ScanStep::Continue;
}

ScanStep WidestLineProbe::operator()(uint64_t line, uint64_t, std::string_view text) {
    if (line >= range_end) return ScanStep::Stop;
    // A tab width of 0 is raised to 1.
    uint64_t width =
        core::rope_slice_prefix_width(text, VISITOR_CHAR_LIMIT, size_t(std::max<uint64_t>(tab_width, 1)));
    widest = std::max(widest, width + addition);
    return ScanStep::Continue;
}

void max_line_display_width(const platform::Rope& rope, uint64_t& widest, uint64_t tab_width) {
    WidestLineProbe probe = widest_line_probe(UINT64_MAX, tab_width, 0);
    // Starting from the caller's value means the result can grow but never shrink.
    probe.widest = widest;
    visit_rope_lines(rope, 0, VISIT_LINE_LIMIT, probe);
    widest = probe.widest;
}

ScanStep RulerOccurrenceCounter::operator()(uint64_t line, uint64_t, std::string_view text) {
    fill_chars(buffer, text);
    uint64_t count = count_occurrences(buffer, word, UINT64_MAX);
    if (count > 0) {
        total += count;
        // A line is added once however many hits it has, so `total` can exceed the number of
        // lines.
        lines.push_back(line);
    }
    return ScanStep::Continue;
}

} // namespace zand::editor
