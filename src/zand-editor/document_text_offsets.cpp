#include "zand-editor/document_text.h"

#include "zand-platform/utf8.h"

#include <algorithm>

namespace zand::editor {

uint64_t DocumentText::offset_of(uint64_t line, uint64_t column) const {
    line = std::min(line, len_lines() - 1);
    return line_to_char(line) + std::min(column, line_len_chars(line));
}

uint64_t DocumentText::utf16_offset(uint64_t char_offset) const {
    // An offset past the end counts the whole text (a stale selection handed
    // to a tool must not end the program).
    char_offset = std::min(char_offset, len_chars());
    // Every char is one unit but those outside the Basic Multilingual Plane
    // (four UTF-8 bytes), which are two; a CR LF pair is one.
    uint64_t astral = 0, cr_lf = 0;
    bool after_cr = false;
    if (const Rope* r = rope()) {
        size_t end = r->char_to_byte(size_t(char_offset));
        auto chunks = r->chunks();
        size_t at = 0;
        while (at < end) {
            auto chunk = chunks.next();
            if (!chunk) break;
            std::string_view c = chunk->substr(0, std::min(chunk->size(), end - at));
            at += chunk->size();
            for (unsigned char b : c) {
                if (b >= 0xF0) ++astral;
                if (b == '\n' && after_cr) ++cr_lf;
                after_cr = b == '\r';
            }
        }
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

// Chars of a text read a window at a time, so a bracket search costs the
// chars it looks at, not the length of the lines it crosses.
class CharWindow {
  public:
    explicit CharWindow(const DocumentText& text) : m_text(text), m_len(text.len_chars()) {}
    uint64_t len() const { return m_len; }
    // The char at `i` (< len()); a refill reads ahead of `i` when moving
    // forward, behind it when moving back.
    char32_t at(uint64_t i, bool forward) {
        if (i < m_start || i >= m_start + m_chars.size()) {
            uint64_t start = forward ? i : (i + 1 > WINDOW ? i + 1 - WINDOW : 0);
            uint64_t end = std::min(m_len, forward ? i + WINDOW : i + 1);
            m_chars = platform::utf8_to_u32(m_text.slice_string(start, end));
            m_start = start;
            // A text that reads shorter than its offsets say (a failed read
            // of a large file) ends the search.
            if (i - m_start >= m_chars.size()) return 0;
        }
        return m_chars[size_t(i - m_start)];
    }

  private:
    static constexpr uint64_t WINDOW = 4096;
    const DocumentText& m_text;
    uint64_t m_len;
    uint64_t m_start = 0;
    std::u32string m_chars;
};

struct BracketKind {
    char32_t open, close;
};
constexpr BracketKind BRACKETS[] = {{U'(', U')'}, {U'[', U']'}, {U'{', U'}'}};

// The matching bracket of the one at `pos`, within `budget` chars looked at.
std::optional<uint64_t> match_of(CharWindow& chars, uint64_t pos, char32_t c, uint64_t budget) {
    for (const BracketKind& kind : BRACKETS) {
        if (c != kind.open && c != kind.close) continue;
        const bool forward = c == kind.open;
        const char32_t same = c, opposite = forward ? kind.close : kind.open;
        uint64_t depth = 0;
        uint64_t i = pos;
        while (budget > 0) {
            if (forward) {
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
    uint64_t column = std::min(offset >= line_start ? offset - line_start : 0, line_len);
    uint64_t at = line_start + column;
    CharWindow chars(*this);
    auto try_at = [&](uint64_t pos) -> std::optional<std::pair<uint64_t, uint64_t>> {
        auto match = match_of(chars, pos, chars.at(pos, true), budget);
        if (!match) return std::nullopt;
        return std::pair{std::min(pos, *match), std::max(pos, *match)};
    };
    if (column > 0)
        if (auto r = try_at(at - 1)) return r;
    if (column < line_len)
        if (auto r = try_at(at)) return r;
    return std::nullopt;
}

} // namespace zand::editor
