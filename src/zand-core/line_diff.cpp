#include "zand-core/line_diff.h"

#include "zand-platform/hash.h"
#include "zand-platform/invariant.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace zand::core {

std::vector<std::string_view> split_lines(std::string_view text) {
    // An empty view may have no data at all, which memchr must not see.
    if (text.empty()) return {};
    const char* p = text.data();
    const size_t n = text.size();
    // Counting first keeps a large text's list to one allocation.
    size_t breaks = 0;
    for (size_t i = 0; i < n; ++i)
        breaks += (p[i] == '\n') | (p[i] == '\r');
    std::vector<std::string_view> lines;
    lines.reserve(breaks + 1);

    // The next LF and CR at or after `start`, each searched again only once
    // passed, so a text of lone CRs stays linear.
    auto find = [&](char c, size_t from) {
        const void* hit = std::memchr(p + from, c, n - from);
        return hit ? size_t(static_cast<const char*>(hit) - p) : n;
    };
    size_t start = 0, next_lf = find('\n', 0), next_cr = find('\r', 0);
    while (start < n) {
        if (next_lf < start) next_lf = find('\n', start);
        if (next_cr < start) next_cr = find('\r', start);
        size_t brk = std::min(next_lf, next_cr);
        if (brk == n) {
            lines.push_back(text.substr(start));
            break;
        }
        size_t end = brk + 1;
        if (p[brk] == '\r' && end < n && p[end] == '\n') ++end;
        lines.push_back(text.substr(start, end - start));
        start = end;
    }
    return lines;
}

namespace {

constexpr uint64_t EMPTY_INDEX = ~uint32_t(0);

// A fast 64-bit hash of a line, for interning only (never stored): eight
// bytes at a time, then a final mix.
uint64_t line_hash(std::string_view s) {
    constexpr uint64_t K = 0x9E3779B97F4A7C15ull;
    const char* p = s.data();
    size_t n = s.size();
    uint64_t h = n * K;
    while (n >= 8) {
        uint64_t w;
        std::memcpy(&w, p, 8);
        h = (std::rotl(h, 29) ^ w) * K;
        p += 8;
        n -= 8;
    }
    if (n > 0) {
        uint64_t w = 0;
        std::memcpy(&w, p, n);
        h = (std::rotl(h, 29) ^ w) * K;
    }
    h ^= h >> 32;
    h *= 0xD6E8FEB86659FD93ull;
    h ^= h >> 32;
    return h;
}

// Interns the old then the new lines with an open-addressing table. A slot
// keeps the index of the first line that holds its text (old lines first,
// then new ones) and the low 32 bits of its hash, which also place it: 8
// bytes, so that the table of a 100,000-line file stays small enough for the
// cache. The table starts small and doubles, so a text of few distinct lines
// never pays for one sized by its line count.
class LineInterner {
  public:
    LineInterner(std::span<const std::string_view> old_lines, std::span<const std::string_view> new_lines,
                 InternedLines& out)
        : m_old(old_lines), m_new(new_lines), m_out(out) {
        m_slots.assign(1024, Slot{});
        m_mask = m_slots.size() - 1;
    }

    // `index` counts the old lines first, then the new ones.
    uint32_t intern(std::string_view line, uint32_t index) {
        uint32_t tag = uint32_t(line_hash(line));
        size_t i = tag & m_mask;
        while (true) {
            Slot& s = m_slots[i];
            if (s.first == EMPTY) {
                s.first = index;
                s.tag = tag;
                if (++m_next_id * 2 > m_slots.size()) grow();
                return m_next_id - 1;
            }
            if (s.tag == tag && line_at(s.first) == line) return id_at(s.first);
            i = (i + 1) & m_mask;
        }
    }

  private:
    static constexpr uint32_t EMPTY = ~uint32_t(0);
    struct Slot {
        uint32_t first = EMPTY; // the first line with this text
        uint32_t tag = 0;
    };
    static_assert(sizeof(Slot) == 8);

    void grow() {
        std::vector<Slot> old = std::move(m_slots);
        m_slots.assign(old.size() * 2, Slot{});
        m_mask = m_slots.size() - 1;
        for (const Slot& s : old) {
            if (s.first == EMPTY) continue;
            size_t i = s.tag & m_mask;
            while (m_slots[i].first != EMPTY)
                i = (i + 1) & m_mask;
            m_slots[i] = s;
        }
    }

    std::string_view line_at(uint32_t index) const {
        return index < m_old.size() ? m_old[index] : m_new[index - m_old.size()];
    }
    // The first line of a text was interned already, so its id is known.
    uint32_t id_at(uint32_t index) const {
        return index < m_old.size() ? m_out.old_ids[index] : m_out.new_ids[index - m_old.size()];
    }

    std::span<const std::string_view> m_old, m_new;
    const InternedLines& m_out;
    std::vector<Slot> m_slots;
    size_t m_mask = 0;
    uint32_t m_next_id = 0;
};

// Length of the run of equal keys at the start of a and b: the snakes of the
// search, which over long equal regions are most of its time, so they are
// compared eight bytes at a time.
template <class Key> size_t common_prefix(const Key* a, const Key* b, size_t limit) {
    size_t i = 0;
    constexpr size_t PER_WORD = sizeof(uint64_t) / sizeof(Key);
    if constexpr (PER_WORD > 1) {
        while (i + 2 * PER_WORD <= limit) {
            uint64_t a0, a1, b0, b1;
            std::memcpy(&a0, a + i, 8);
            std::memcpy(&b0, b + i, 8);
            std::memcpy(&a1, a + i + PER_WORD, 8);
            std::memcpy(&b1, b + i + PER_WORD, 8);
            if ((a0 ^ b0) | (a1 ^ b1)) break;
            i += 2 * PER_WORD;
        }
    }
    while (i < limit && a[i] == b[i])
        ++i;
    return i;
}

template <class Key> std::optional<LineDiff> myers(std::span<const Key> a, std::span<const Key> b) {
    const int64_t n = int64_t(a.size());
    const int64_t m = int64_t(b.size());
    const int64_t d_max = std::min<int64_t>(n + m, int64_t(MAX_DIFF_COST));
    const int64_t offset = d_max + 1; // V[k] lives at v[k + offset]
    std::vector<int64_t> v(size_t(2 * d_max + 3), 0);
    // Pass d keeps V[-d..d] at trace[d*d ..]: (d + 1)^2 values for passes 0..d.
    std::vector<uint32_t> trace;
    // Reserved whole (at most about 4 MB) so that it is never copied while it
    // grows; only the pages the passes reach are ever touched.
    trace.reserve(size_t((d_max + 1) * (d_max + 1)));
    uint64_t work = 0;

    int64_t final_d = -1;
    for (int64_t d = 0; d <= d_max; ++d) {
        bool reached = false;
        for (int64_t k = -d; k <= d; k += 2) {
            int64_t x;
            if (k == -d || (k != d && v[size_t(k - 1 + offset)] < v[size_t(k + 1 + offset)]))
                x = v[size_t(k + 1 + offset)];
            else
                x = v[size_t(k - 1 + offset)] + 1;
            int64_t y = x - k;
            int64_t snake = 0;
            if (x < n && y >= 0 && y < m) {
                snake = int64_t(common_prefix(a.data() + x, b.data() + y, size_t(std::min(n - x, m - y))));
                x += snake;
                y += snake;
            }
            v[size_t(k + offset)] = x;
            work += uint64_t(snake) + 1;
            if (x >= n && y >= m) reached = true;
        }
        for (int64_t k = -d; k <= d; ++k)
            trace.push_back(uint32_t(v[size_t(k + offset)]));
        if (reached) {
            final_d = d;
            break;
        }
        if (work > DIFF_WORK_LIMIT) return std::nullopt;
    }
    if (final_d < 0) return std::nullopt;

    // Backtrack from the end: each pass contributed exactly one edit.
    struct Edit {
        int64_t x, y;
        bool insertion;
    };
    std::vector<Edit> edits;
    edits.reserve(size_t(final_d));
    auto traced = [&](int64_t d, int64_t k) { return int64_t(trace[size_t(d * d + (k + d))]); };
    int64_t x = n, y = m;
    for (int64_t d = final_d; d >= 1; --d) {
        int64_t k = x - y;
        bool down = k == -d || (k != d && traced(d - 1, k - 1) < traced(d - 1, k + 1));
        int64_t prev_k = down ? k + 1 : k - 1;
        int64_t px = traced(d - 1, prev_k);
        int64_t py = px - prev_k;
        edits.push_back({px, py, down});
        x = px;
        y = py;
    }

    LineDiff hunks;
    for (auto it = edits.rbegin(); it != edits.rend(); ++it) {
        uint64_t ex = uint64_t(it->x), ey = uint64_t(it->y);
        if (!hunks.empty() && hunks.back().old_end == ex && hunks.back().new_end == ey) {
            if (it->insertion)
                ++hunks.back().new_end;
            else
                ++hunks.back().old_end;
        } else if (it->insertion) {
            hunks.push_back({ex, ex, ey, ey + 1});
        } else {
            hunks.push_back({ex, ex + 1, ey, ey});
        }
    }
    return hunks;
}

} // namespace

std::optional<LineDiff> myers_diff_bounded(std::span<const uint32_t> old_ids,
                                           std::span<const uint32_t> new_ids) {
    return myers<uint32_t>(old_ids, new_ids);
}

std::optional<LineDiff> myers_diff_bounded(std::span<const uint64_t> old_keys,
                                           std::span<const uint64_t> new_keys) {
    return myers<uint64_t>(old_keys, new_keys);
}

InternedLines intern_lines(std::span<const std::string_view> old_lines,
                           std::span<const std::string_view> new_lines) {
    ZAND_INVARIANT(old_lines.size() + new_lines.size() < EMPTY_INDEX, "too many lines to intern");
    InternedLines ids;
    ids.old_ids.reserve(old_lines.size());
    ids.new_ids.reserve(new_lines.size());
    LineInterner table(old_lines, new_lines, ids);
    uint32_t index = 0;
    for (auto line : old_lines)
        ids.old_ids.push_back(table.intern(line, index++));
    for (auto line : new_lines)
        ids.new_ids.push_back(table.intern(line, index++));
    return ids;
}

LineDiff diff_lines(std::span<const std::string_view> old_lines, std::span<const std::string_view> new_lines,
                    DiffSearch* search) {
    if (search) *search = DiffSearch::Found;
    const size_t n = old_lines.size(), m = new_lines.size();
    size_t p = 0;
    while (p < std::min(n, m) && old_lines[p] == new_lines[p])
        ++p;
    size_t s = 0;
    while (s < std::min(n, m) - p && old_lines[n - 1 - s] == new_lines[m - 1 - s])
        ++s;
    if (p + s == n && p + s == m) return {};

    auto old_mid = old_lines.subspan(p, n - s - p);
    auto new_mid = new_lines.subspan(p, m - s - p);
    InternedLines ids = intern_lines(old_mid, new_mid);
    auto found =
        myers_diff_bounded(std::span<const uint32_t>(ids.old_ids), std::span<const uint32_t>(ids.new_ids));
    if (!found && search) *search = DiffSearch::GaveUp;
    LineDiff hunks = found ? std::move(*found) : LineDiff{{0, old_mid.size(), 0, new_mid.size()}};
    for (auto& h : hunks) {
        h.old_start += p;
        h.old_end += p;
        h.new_start += p;
        h.new_end += p;
    }
    return hunks;
}

LineDiff diff_texts(std::string_view old_text, std::string_view new_text, DiffSearch* search) {
    auto old_lines = split_lines(old_text);
    auto new_lines = split_lines(new_text);
    return diff_lines(old_lines, new_lines, search);
}

} // namespace zand::core

namespace zand::core {

uint64_t hunk_key(std::span<const std::string_view> old_lines, std::span<const std::string_view> new_lines,
                  const DiffHunk& hunk) {
    platform::SipHasher13 hasher;
    for (uint64_t i = hunk.old_start; i < hunk.old_end && i < old_lines.size(); ++i)
        hasher.write(old_lines[i]);
    hasher.write_u8(0xFF);
    for (uint64_t i = hunk.new_start; i < hunk.new_end && i < new_lines.size(); ++i)
        hasher.write(new_lines[i]);
    return hasher.finish();
}

} // namespace zand::core
