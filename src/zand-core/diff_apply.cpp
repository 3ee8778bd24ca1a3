#include "zand-core/diff_apply.h"

#include "zand-core/line_diff.h"
#include "zand-platform/hash.h"
#include "zand-platform/unicode.h"
#include "zand-platform/utf8.h"

#include <algorithm>
#include <limits>
#include <optional>

namespace zand::core {

namespace {

using platform::utf8_char_count;

bool is_ws(char32_t c) {
    if (c < 0x80) return c == ' ' || (c >= 0x09 && c <= 0x0D);
    return platform::is_white_space(c);
}

// Byte offset where line `index` starts (the text's end past the last line).
size_t line_byte(std::string_view text, std::span<const std::string_view> lines, uint64_t index) {
    return index < lines.size() ? size_t(lines[index].data() - text.data()) : text.size();
}

std::string_view lines_slice(std::string_view text, std::span<const std::string_view> lines, uint64_t from,
                             uint64_t to) {
    size_t b = line_byte(text, lines, from);
    return text.substr(b, line_byte(text, lines, to) - b);
}

uint64_t saturate(__int128 v) {
    if (v < 0) return 0;
    if (v > __int128(std::numeric_limits<uint64_t>::max())) return std::numeric_limits<uint64_t>::max();
    return uint64_t(v);
}

uint64_t saturating_add(uint64_t a, uint64_t b) {
    uint64_t r = a + b;
    return r < a ? std::numeric_limits<uint64_t>::max() : r;
}

// A forward walk over UTF-8 text by chars of the lossy decoding, keeping the
// char index reached.
class NewTextCursor {
  public:
    explicit NewTextCursor(std::string_view text) : m_text(text) { decode(); }
    bool at_end() const { return m_byte >= m_text.size(); }
    char32_t peek() const { return m_cp; }
    void advance() {
        m_byte += m_len;
        ++m_index;
        decode();
    }
    uint64_t index() const { return m_index; }

  private:
    void decode() {
        if (at_end()) return;
        auto st = platform::utf8_decode(m_text, m_byte);
        m_cp = st.cp;
        m_len = st.len;
    }
    std::string_view m_text;
    size_t m_byte = 0, m_len = 0;
    uint64_t m_index = 0;
    char32_t m_cp = 0;
};

// The line-level correspondence inside one change, built once for all the
// positions that fall inside it.
class ChangeInterior {
  public:
    ChangeInterior(std::string_view removed, std::string_view inserted)
        : m_removed(removed), m_inserted(inserted), m_old_lines(split_lines(removed)),
          m_new_lines(split_lines(inserted)) {
        std::vector<uint64_t> old_keys, new_keys;
        old_keys.reserve(m_old_lines.size());
        new_keys.reserve(m_new_lines.size());
        for (auto l : m_old_lines)
            old_keys.push_back(line_content_hash(l));
        for (auto l : m_new_lines)
            new_keys.push_back(line_content_hash(l));
        auto found =
            myers_diff_bounded(std::span<const uint64_t>(old_keys), std::span<const uint64_t>(new_keys));
        uint64_t n = m_old_lines.size(), m = m_new_lines.size();
        m_hunks = found ? std::move(*found) : LineDiff{{0, n, 0, m}};
        m_hunks.push_back({n, n, m, m});
    }

    // rel: char position inside the removed text.
    uint64_t map(uint64_t rel) const {
        uint64_t next_old = 0, next_new = 0, old_off = 0, new_off = 0;
        for (const DiffHunk& h : m_hunks) {
            for (; next_old < h.old_start; ++next_old, ++next_new) {
                std::string_view ol = m_old_lines[next_old], nl = m_new_lines[next_new];
                uint64_t oc = utf8_char_count(ol);
                if (rel < old_off + oc) return new_off + map_offset_by_content(ol, nl, rel - old_off);
                old_off += oc;
                new_off += utf8_char_count(nl);
            }
            std::string_view old_part = lines_slice(m_removed, m_old_lines, h.old_start, h.old_end);
            std::string_view new_part = lines_slice(m_inserted, m_new_lines, h.new_start, h.new_end);
            uint64_t oc = utf8_char_count(old_part);
            if (rel < old_off + oc) return new_off + map_offset_by_content(old_part, new_part, rel - old_off);
            old_off += oc;
            new_off += utf8_char_count(new_part);
            next_old = h.old_end;
            next_new = h.new_end;
        }
        return new_off; // rel past the removed text: callers never ask for it
    }

  private:
    std::string_view m_removed, m_inserted;
    std::vector<std::string_view> m_old_lines, m_new_lines;
    LineDiff m_hunks;
};

} // namespace

std::vector<TextChange> diff_to_changes(std::string_view old_text, std::string_view new_text) {
    auto old_lines = split_lines(old_text);
    auto new_lines = split_lines(new_text);
    LineDiff hunks = diff_lines(old_lines, new_lines);

    std::vector<TextChange> changes;
    changes.reserve(hunks.size());
    uint64_t offset = 0;
    size_t byte = 0; // old text reached so far
    for (const DiffHunk& h : hunks) {
        size_t start = line_byte(old_text, old_lines, h.old_start);
        offset += utf8_char_count(old_text.substr(byte, start - byte));
        TextChange c;
        c.removed = std::string(lines_slice(old_text, old_lines, h.old_start, h.old_end));
        c.inserted = std::string(lines_slice(new_text, new_lines, h.new_start, h.new_end));
        c.offset = offset;
        offset += utf8_char_count(c.removed);
        byte = start + c.removed.size();
        changes.push_back(std::move(c));
    }
    std::reverse(changes.begin(), changes.end());
    return changes;
}

std::vector<uint64_t> remap_selections_through_diff(std::span<const TextChange> changes,
                                                    std::span<const uint64_t> positions) {
    std::vector<uint64_t> result(positions.size());
    std::vector<bool> mapped(positions.size(), false);
    __int128 shift = 0;
    // The list runs from the end of the text to its start.
    for (auto it = changes.rbegin(); it != changes.rend(); ++it) {
        const TextChange& c = *it;
        const uint64_t s = c.offset;
        const uint64_t r = utf8_char_count(c.removed);
        const uint64_t i = utf8_char_count(c.inserted);
        std::optional<ChangeInterior> interior;
        for (size_t k = 0; k < positions.size(); ++k) {
            uint64_t p = positions[k];
            if (mapped[k] || __int128(p) >= __int128(s) + r) continue;
            if (p < s) {
                result[k] = saturate(p + shift);
            } else {
                if (!interior) interior.emplace(c.removed, c.inserted);
                result[k] = saturating_add(saturate(s + shift), interior->map(p - s));
            }
            mapped[k] = true;
        }
        shift += __int128(i) - __int128(r);
    }
    for (size_t k = 0; k < positions.size(); ++k)
        if (!mapped[k]) result[k] = saturate(positions[k] + shift);
    return result;
}

uint64_t map_offset_by_content(std::string_view old_text, std::string_view new_text, uint64_t position) {
    // Where the position lies in the old text.
    uint64_t content_before = 0, breaks = 0, index = 0;
    bool after_content = false, at_content = false, prev_cr = false;
    {
        auto* p = reinterpret_cast<const unsigned char*>(old_text.data());
        size_t n = old_text.size(), b = 0;
        while (b < n) {
            auto st = platform::utf8_decode(p + b, n - b);
            if (index == position) {
                at_content = !is_ws(st.cp);
                break;
            }
            if (!is_ws(st.cp)) {
                ++content_before;
                after_content = true;
                breaks = 0;
                prev_cr = false;
            } else {
                after_content = false;
                if (st.cp == '\r') {
                    ++breaks;
                    prev_cr = true;
                } else {
                    if (st.cp == '\n' && !prev_cr) ++breaks;
                    prev_cr = false;
                }
            }
            b += st.len;
            ++index;
        }
    }

    // The new text is walked forward in place: it may be a whole file when
    // the line search inside a change gave up.
    NewTextCursor n(new_text);
    if (content_before > 0) {
        uint64_t seen = 0;
        while (!n.at_end() && seen < content_before) {
            if (!is_ws(n.peek())) ++seen;
            n.advance();
        }
        if (seen < content_before) {
            // Less content in the new text: its end, before a final line break
            // (CR and LF are single bytes, so the bytes tell).
            uint64_t len = n.index();
            if (new_text.ends_with("\r\n")) return len - 2;
            if (new_text.ends_with('\n') || new_text.ends_with('\r')) return len - 1;
            return len;
        }
    }

    // Right after content, or in white space after it on the same line.
    if (after_content || (content_before > 0 && !at_content && breaks == 0)) return n.index();
    // Before content: stays before the same content char.
    if (at_content) {
        while (!n.at_end() && is_ws(n.peek()))
            n.advance();
        return n.index();
    }
    // In white space that starts the text or follows a line break: pass as
    // many breaks, then the new line's indentation when content follows it.
    uint64_t passed = 0;
    while (passed < breaks && !n.at_end() && is_ws(n.peek())) {
        char32_t c = n.peek();
        n.advance();
        if (c == '\r') {
            if (!n.at_end() && n.peek() == '\n') n.advance();
            ++passed;
        } else if (c == '\n') {
            ++passed;
        }
    }
    NewTextCursor run = n;
    while (!run.at_end() && is_ws(run.peek()) && run.peek() != '\n' && run.peek() != '\r')
        run.advance();
    if (!run.at_end() && !is_ws(run.peek())) return run.index();
    return n.index();
}

uint64_t line_content_hash(std::string_view line) {
    uint64_t h = platform::FNV64_OFFSET;
    for (unsigned char b : line) {
        if (b == '\t' || b == '\n' || b == '\f' || b == '\r' || b == ' ') continue;
        h = (h ^ b) * platform::FNV64_PRIME;
    }
    return h;
}

} // namespace zand::core
