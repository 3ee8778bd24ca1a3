/*
 * Turns offsets into other positions and walks the chars around them: line and column, UTF-16
 * units, line ranges and brackets. The line-based methods build on char_to_line, line_to_char and
 * line_len_chars and so work for both forms of text, while utf16_offset scans ropes and large
 * texts separately. The bracket searches first place the offset within its line's text, then read
 * through a CharWindow and stop when a budget of chars is spent. Nothing here changes the text.
 */
#include "zand-editor/char_window.h"
#include "zand-editor/document_text.h"

#include "zand-platform/utf8.h"

#include <algorithm>

namespace zand::editor {

uint64_t DocumentText::offset_of(uint64_t line, uint64_t column) const {
    line = std::min(line, len_lines() - 1);
    // With a line that starts at 20 and has 5 chars, column 9 gives 25, the place just before the
    // line break.
    return line_to_char(line) + std::min(column, line_len_chars(line));
}

uint64_t DocumentText::utf16_offset(uint64_t char_offset) const {
    // An offset past the end counts the whole text (a stale selection handed
    // to a tool must not end the program).
    char_offset = std::min(char_offset, len_chars());
    // Every char is one unit but those outside the Basic Multilingual Plane
    // (four UTF-8 bytes), which are two; a CR LF pair is one.
    uint64_t astral = 0, cr_lf = 0;
    // Kept outside the chunk loops, so a CR that ends one chunk still pairs with an LF that begins
    // the next.
    bool after_cr = false;
    if (const Rope* r = rope()) {
        size_t end = r->char_to_byte(size_t(char_offset));
        auto chunks = r->chunks();
        size_t at = 0;
        while (at < end) {
            auto chunk = chunks.next();
            if (!chunk) break;
            // The last chunk is cut at the byte where the offset falls, so chars after it are not
            // counted. `at` still advances by the full chunk, which ends the loop.
            std::string_view c = chunk->substr(0, std::min(chunk->size(), end - at));
            at += chunk->size();
            for (unsigned char b : c) {
                // In UTF-8 only the first byte of a four-byte char is 0xF0 or above, so the bytes
                // can be tested without decoding them.
                if (b >= 0xF0) ++astral;
                if (b == '\n' && after_cr) ++cr_lf;
                after_cr = b == '\r';
            }
        }
        // For "a", CR LF and one emoji the offset is 4, with one astral char and one pair: 4 + 1 -
        // 1 = 4 units. An offset between CR and LF has not met the LF yet, so the CR counts as one
        // unit.
        return char_offset + astral - cr_lf;
    }
    // Large: the lossy decoding, where an invalid sequence is one U+FFFD.
    uint64_t chars = 0;
    large()->scan_chunks(0, [&](std::string_view c) {
        auto* p = reinterpret_cast<const unsigned char*>(c.data());
        size_t i = 0;
        while (i < c.size() && chars < char_offset) {
            platform::Utf8Step step = platform::utf8_decode(p + i, c.size() - i);
            if (step.cp >= 0x10000) ++astral;
            if (step.cp == U'\n' && after_cr) ++cr_lf;
            after_cr = step.cp == U'\r';
            i += step.len;
            ++chars;
        }
        // Tells the scan whether more chars are needed, so the rest of the file is not decoded
        // once the offset is reached.
        return chars < char_offset;
    });
    return char_offset + astral - cr_lf;
}

} // namespace zand::editor

namespace zand::editor {

std::pair<uint64_t, uint64_t> DocumentText::line_span(uint64_t a, uint64_t b) const {
    uint64_t n = len_chars();
    uint64_t first = char_to_line(std::min({a, b, n}));
    uint64_t last = char_to_line(std::min(std::max(a, b), n));
    return {first, last + 1};
}

namespace {

struct BracketKind {
    char32_t open, close;
};
constexpr BracketKind BRACKETS[] = {{U'(', U')'}, {U'[', U']'}, {U'{', U'}'}};

// The matching bracket of the one at `pos`, within `budget` chars looked at.
std::optional<uint64_t> match_of(CharWindow& chars, uint64_t pos, char32_t c, uint64_t budget) {
    // Only brackets of the same kind are counted, and the walk goes forward from an opener and
    // back from a closer. In "(a(b)c)" from 0, the opener at 2 raises the depth to 1, the closer
    // at 4 lowers it to 0, and the one at 6 is the match. A char that is no bracket costs no
    // budget.
    for (const BracketKind& kind : BRACKETS) {
        if (c != kind.open && c != kind.close) continue;
        const bool forward = c == kind.open;
        const char32_t same = c, opposite = forward ? kind.close : kind.open;
        uint64_t depth = 0;
        uint64_t i = pos;
        while (budget > 0) {
            if (forward) {
                // The edge is tested before stepping, so `i` stays inside the text and never wraps
                // below 0.
                if (i + 1 >= chars.len()) return std::nullopt;
                ++i;
            } else {
                if (i == 0) return std::nullopt;
                --i;
            }
            --budget;
            char32_t x = chars.at(i, forward);
            if (x == same) {
                ++depth;
            } else if (x == opposite) {
                if (depth == 0) return i;
                --depth;
            }
        }
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace

std::optional<std::pair<uint64_t, uint64_t>> DocumentText::matching_bracket(uint64_t offset,
                                                                            uint64_t budget) const {
    uint64_t line = char_to_line(std::min(offset, len_chars()));
    uint64_t line_start = line_to_char(line);
    uint64_t line_len = line_len_chars(line);
    // An offset inside the line break is drawn back to the end of the line's text. The comparison
    // keeps the unsigned subtraction from wrapping should the line start lie after the offset.
    uint64_t column = std::min(offset >= line_start ? offset - line_start : 0, line_len);
    uint64_t at = line_start + column;
    CharWindow chars(*this);
    auto try_at = [&](uint64_t pos) -> std::optional<std::pair<uint64_t, uint64_t>> {
        // match_of takes the budget by value, so the try at the second position starts with the
        // full amount.
        auto match = match_of(chars, pos, chars.at(pos, true), budget);
        if (!match) return std::nullopt;
        return std::pair{std::min(pos, *match), std::max(pos, *match)};
    };
    // The bracket after the offset is tried only if the one before it gives no match. The column
    // tests keep both tries on this line's text.
    if (column > 0)
        if (auto r = try_at(at - 1)) return r;
    if (column < line_len)
        if (auto r = try_at(at)) return r;
    return std::nullopt;
}

} // namespace zand::editor

namespace zand::editor {

std::optional<char32_t> DocumentText::char_at(uint64_t offset) const {
    if (offset >= len_chars()) return std::nullopt;
    if (const Rope* r = rope()) return r->char_at(size_t(offset));
    uint64_t line = char_to_line(offset);
    uint64_t column = offset - line_to_char(line);
    // A column past the line's text lies in its break, so the answer needs no read of the char.
    if (column >= line_len_chars(line)) return U'\n';
    std::u32string one = platform::utf8_to_u32(slice_string(offset, offset + 1));
    if (one.empty()) return std::nullopt; // a failed read
    return one[0];
}

std::optional<uint64_t> DocumentText::enclosing_open_bracket(uint64_t offset, uint64_t budget) const {
    // From the offset's column (clamped to its line's text) backwards; the
    // chars of each line break stand for the step the line itself costs.
    uint64_t line = char_to_line(std::min(offset, len_chars()));
    uint64_t line_start = line_to_char(line);
    uint64_t i = line_start + std::min(offset >= line_start ? offset - line_start : 0, line_len_chars(line));
    CharWindow chars(*this);
    // A stack of closers still waiting for their opener. Walking back from the end of "[a(b)", the
    // ")" is pushed, the "(" takes it off, and the "[" finds the stack empty and is returned as 0.
    std::u32string closers;
    while (i > 0 && budget > 0) {
        --i;
        --budget;
        char32_t c = chars.at(i, false);
        if (c == U')' || c == U']' || c == U'}') {
            closers.push_back(c);
            continue;
        }
        char32_t closer = c == U'(' ? U')' : c == U'[' ? U']' : c == U'{' ? U'}' : 0;
        if (closer == 0) continue;
        if (closers.empty()) return i;
        // A mismatched opener is passed over.
        if (closers.back() == closer) closers.pop_back();
    }
    return std::nullopt;
}

std::pair<uint64_t, uint64_t> DocumentText::line_range_with_break(uint64_t line) const {
    line = std::min(line, len_lines() - 1);
    uint64_t start = line_to_char(line);
    // The last line needs its own case: line_to_char clamps to the last line, so asking for the
    // one after it would return this line's start and make the range empty.
    uint64_t end = line + 1 < len_lines() ? line_to_char(line + 1) : len_chars();
    return {start, end};
}

std::pair<uint64_t, uint64_t> DocumentText::line_char_range(uint64_t line) const {
    return line_range_with_break(line);
}

} // namespace zand::editor
