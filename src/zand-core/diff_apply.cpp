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

// Where a position lies in an old text, as the content mapping sees it.
struct OldPlace {
    uint64_t content_before = 0; // content chars before it
    uint64_t breaks = 0;         // line breaks in the white space since the last content char
    bool after_content = false;  // the char before it is content
    bool at_content = false;     // the char at it is content
};

// The places of ascending positions, in one walk over the old text.
std::vector<OldPlace> old_places(std::string_view old_text, std::span<const uint64_t> positions) {
    std::vector<OldPlace> out;
    out.reserve(positions.size());
    OldPlace now;
    bool prev_cr = false;
    uint64_t index = 0;
    size_t next = 0;
    auto* p = reinterpret_cast<const unsigned char*>(old_text.data());
    size_t n = old_text.size(), b = 0;
    while (next < positions.size() && b < n) {
        auto st = platform::utf8_decode(p + b, n - b);
        bool content = !is_ws(st.cp);
        for (; next < positions.size() && positions[next] == index; ++next) {
            OldPlace at = now;
            at.at_content = content;
            out.push_back(at);
        }
        if (content) {
            ++now.content_before;
            now.after_content = true;
            now.breaks = 0;
            prev_cr = false;
        } else {
            now.after_content = false;
            if (st.cp == '\r') {
                ++now.breaks;
                prev_cr = true;
            } else {
                if (st.cp == '\n' && !prev_cr) ++now.breaks;
                prev_cr = false;
            }
        }
        b += st.len;
        ++index;
    }
    // Positions at or past the end.
    for (; next < positions.size(); ++next)
        out.push_back(now);
    return out;
}

// Ascending positions of an old text carried into a new one by content (see
// map_offset_by_content): one walk over each text; what a position looks at
// beyond its content char is read from a copy of the walk's cursor.
std::vector<uint64_t> map_offsets_by_content(std::string_view old_text, std::string_view new_text,
                                             std::span<const uint64_t> positions) {
    std::vector<OldPlace> places = old_places(old_text, positions);
    std::vector<uint64_t> out;
    out.reserve(positions.size());
    NewTextCursor n(new_text);
    uint64_t seen = 0; // content chars the cursor has passed
    // The first content char at or after the cursor, for the content count it was found at.
    std::optional<std::pair<uint64_t, uint64_t>> next_content;
    for (const OldPlace& place : places) {
        while (!n.at_end() && seen < place.content_before) {
            if (!is_ws(n.peek())) ++seen;
            n.advance();
        }
        if (seen < place.content_before) {
            // Less content in the new text: its end, before a final line break
            // (CR and LF are single bytes, so the bytes tell).
            uint64_t len = n.index();
            if (new_text.ends_with("\r\n"))
                out.push_back(len - 2);
            else if (new_text.ends_with('\n') || new_text.ends_with('\r'))
                out.push_back(len - 1);
            else
                out.push_back(len);
            continue;
        }
        // Right after content, or in white space after it on the same line.
        if (place.after_content || (place.content_before > 0 && !place.at_content && place.breaks == 0)) {
            out.push_back(n.index());
            continue;
        }
        // Before content: stays before the same content char.
        if (place.at_content) {
            if (!next_content || next_content->first != seen) {
                NewTextCursor run = n;
                while (!run.at_end() && is_ws(run.peek()))
                    run.advance();
                next_content = std::pair{seen, run.index()};
            }
            out.push_back(next_content->second);
            continue;
        }
        // In white space that starts the text or follows a line break: pass
        // as many breaks, then the new line's indentation when content
        // follows it.
        NewTextCursor at = n;
        uint64_t passed = 0;
        while (passed < place.breaks && !at.at_end() && is_ws(at.peek())) {
            char32_t c = at.peek();
            at.advance();
            if (c == '\r') {
                if (!at.at_end() && at.peek() == '\n') at.advance();
                ++passed;
            } else if (c == '\n') {
                ++passed;
            }
        }
        NewTextCursor run = at;
        while (!run.at_end() && is_ws(run.peek()) && run.peek() != '\n' && run.peek() != '\r')
            run.advance();
        out.push_back(!run.at_end() && !is_ws(run.peek()) ? run.index() : at.index());
    }
    return out;
}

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

    // Ascending char positions inside the removed text, in one walk over
    // the corresponding parts.
    std::vector<uint64_t> map(std::span<const uint64_t> rels) const {
        std::vector<uint64_t> out;
        out.reserve(rels.size());
        size_t next = 0;
        uint64_t old_off = 0, new_off = 0;
        // Maps the positions that fall inside one corresponding part.
        auto part = [&](std::string_view old_part, std::string_view new_part) {
            uint64_t oc = utf8_char_count(old_part);
            size_t first = next;
            while (next < rels.size() && rels[next] < old_off + oc)
                ++next;
            if (next > first) {
                std::vector<uint64_t> local;
                local.reserve(next - first);
                for (size_t k = first; k < next; ++k)
                    local.push_back(rels[k] - old_off);
                for (uint64_t mapped : map_offsets_by_content(old_part, new_part, local))
                    out.push_back(new_off + mapped);
            }
            old_off += oc;
            new_off += utf8_char_count(new_part);
        };
        uint64_t next_old = 0, next_new = 0;
        for (const DiffHunk& h : m_hunks) {
            if (next == rels.size()) break;
            for (; next_old < h.old_start && next < rels.size(); ++next_old, ++next_new)
                part(m_old_lines[next_old], m_new_lines[next_new]);
            part(lines_slice(m_removed, m_old_lines, h.old_start, h.old_end),
                 lines_slice(m_inserted, m_new_lines, h.new_start, h.new_end));
            next_old = h.old_end;
            next_new = h.new_end;
        }
        // Past the removed text: callers never ask for it.
        for (; next < rels.size(); ++next)
            out.push_back(new_off);
        return out;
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
        std::string_view removed = lines_slice(old_text, old_lines, h.old_start, h.old_end);
        TextChange c;
        c.removed = removed;
        c.inserted = std::string(lines_slice(new_text, new_lines, h.new_start, h.new_end));
        c.offset = offset;
        offset += c.removed.len_chars();
        byte = start + removed.size();
        changes.push_back(std::move(c));
    }
    std::reverse(changes.begin(), changes.end());
    return changes;
}

std::vector<uint64_t> remap_selections_through_diff(std::span<const TextChange> changes,
                                                    std::span<const uint64_t> positions) {
    // The positions in ascending order, walked once beside the changes.
    std::vector<size_t> order(positions.size());
    for (size_t k = 0; k < order.size(); ++k)
        order[k] = k;
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return positions[a] < positions[b]; });
    std::vector<uint64_t> result(positions.size());
    size_t next = 0;
    __int128 shift = 0;
    // The list runs from the end of the text to its start.
    for (auto it = changes.rbegin(); it != changes.rend(); ++it) {
        const TextChange& c = *it;
        const uint64_t s = c.offset;
        const uint64_t r = c.removed.len_chars();
        const uint64_t i = utf8_char_count(c.inserted);
        for (; next < order.size() && positions[order[next]] < s; ++next)
            result[order[next]] = saturate(positions[order[next]] + shift);
        size_t first = next;
        while (next < order.size() && __int128(positions[order[next]]) < __int128(s) + r)
            ++next;
        if (next > first) {
            // The line search inside the change runs once for all its positions.
            std::string storage;
            const std::string* removed = c.removed.string();
            if (!removed) {
                storage = c.removed.to_string().value_or(std::string());
                removed = &storage;
            }
            std::vector<uint64_t> rels;
            rels.reserve(next - first);
            for (size_t k = first; k < next; ++k)
                rels.push_back(positions[order[k]] - s);
            std::vector<uint64_t> mapped = ChangeInterior(*removed, c.inserted).map(rels);
            for (size_t k = first; k < next; ++k)
                result[order[k]] = saturating_add(saturate(s + shift), mapped[k - first]);
        }
        shift += __int128(i) - __int128(r);
    }
    for (; next < order.size(); ++next)
        result[order[next]] = saturate(positions[order[next]] + shift);
    return result;
}

uint64_t map_offset_by_content(std::string_view old_text, std::string_view new_text, uint64_t position) {
    const uint64_t one[] = {position};
    return map_offsets_by_content(old_text, new_text, one)[0];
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
