#include "zand-core/selection_mapping.h"

#include "zand-core/change_list.h"
#include "zand-platform/utf8.h"

#include <algorithm>

namespace zand::core {

namespace {

thread_local uint64_t t_steps = 0;

std::vector<ChangeExtent> extents_of(std::span<const TextChange> changes) {
    std::vector<ChangeExtent> out;
    out.reserve(changes.size());
    for (const TextChange& c : changes)
        out.push_back({c.offset, c.removed.len_chars(), platform::utf8_char_count(c.inserted)});
    return out;
}

// One end through one change: `range_start` for the start of a non-empty
// range, which stays before an insertion at it.
uint64_t map_end(uint64_t p, bool range_start, const ChangeExtent& c) {
    ++t_steps;
    if (p < c.at) return p;
    if (p == c.at && range_start) return p;
    if (p - c.at < c.removed) return c.at;
    return p - c.removed + c.inserted;
}

Selection map_through_extents(Selection s, std::span<const ChangeExtent> changes) {
    const bool forward = s.anchor < s.head;
    const bool backward = s.anchor > s.head;
    for (const ChangeExtent& c : changes) {
        s.anchor = map_end(s.anchor, forward, c);
        s.head = map_end(s.head, backward, c);
    }
    return s;
}

// The sorted edits of a list with the sizes the mappers need.
struct EditTable {
    std::vector<uint64_t> start, end, inserted;
    EditTable(std::span<const SortedEdit> edits, std::span<const ChangeExtent> changes) {
        start.reserve(edits.size());
        end.reserve(edits.size());
        inserted.reserve(edits.size());
        for (const SortedEdit& e : edits) {
            start.push_back(e.start);
            end.push_back(e.end);
            inserted.push_back(changes[e.change].inserted);
        }
    }
    size_t size() const { return start.size(); }
};

constexpr uint64_t UNKNOWN = ~uint64_t(0);

// The first index in [from, n) where a predicate that holds on a prefix
// turns false: galloping from `from`, so a search that starts where the
// previous one ended (selections in order) takes a few probes.
template <class Holds> size_t first_false(size_t from, size_t n, Holds holds) {
    size_t lo = from, step = 1;
    while (lo + step <= n && holds(lo + step - 1)) {
        lo += step;
        step *= 2;
    }
    size_t hi = std::min(n, lo + step);
    while (lo < hi) {
        size_t mid = lo + (hi - lo) / 2;
        if (holds(mid))
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

// One step along a chain of changes: the result, or the next change.
struct ChainStep {
    bool done;
    uint64_t value;
};

// Follows a chain of changes from k until a step gives the result, and
// remembers that result for every change on the way, so that no chain is
// walked twice however many positions start on it.
template <class Step> uint64_t follow_chain(std::vector<uint64_t>& memo, size_t k, Step step) {
    std::vector<size_t> chain;
    uint64_t result = UNKNOWN;
    while (memo[k] == UNKNOWN) {
        chain.push_back(k);
        ChainStep s = step(k);
        if (s.done) {
            result = s.value;
            break;
        }
        k = size_t(s.value);
    }
    if (result == UNKNOWN) result = memo[k];
    for (size_t c : chain)
        memo[c] = result;
    return result;
}

// Where the previous search of a mapper ended, for a position and a kind
// of end; a later position starts there.
struct SearchHint {
    uint64_t position = 0;
    size_t index = 0;
    size_t from(uint64_t p) const { return p >= position ? index : 0; }
    void note(uint64_t p, size_t j) { position = p, index = j; }
};

// Positions through an ascending list (each change after the text the one
// before inserted). A position p passes change j (moves by its size) when it
// lies at or after the change's end, unless it starts a range at the change's
// start; the first change it does not pass decides: before it, p only moves
// by the changes passed; inside its removed text, p collapses to where the
// change put its text, and a collapse onto an empty insertion goes on as a
// position at the change's end.
class AscendingMapper {
  public:
    explicit AscendingMapper(EditTable table) : m(std::move(table)) {
        size_t n = m.size();
        m_added.resize(n + 1);
        m_taken.resize(n + 1);
        for (size_t j = 0; j < n; ++j) {
            m_added[j + 1] = m_added[j] + m.inserted[j];
            m_taken[j + 1] = m_taken[j] + (m.end[j] - m.start[j]);
        }
        for (auto& memo : m_collapsed)
            memo.assign(n, UNKNOWN);
    }

    uint64_t map(uint64_t p, bool range_start) {
        SearchHint& hint = m_hints[range_start];
        size_t j = first_not_passed(p, range_start, hint.from(p));
        hint.note(p, j);
        if (!collapses(p, range_start, j)) return shifted(p, j);
        return collapsed(j, range_start);
    }

  private:
    size_t first_not_passed(uint64_t p, bool range_start, size_t from) const {
        return first_false(from, m.size(), [&](size_t j) {
            ++t_steps;
            return m.end[j] <= p && !(range_start && m.start[j] == p);
        });
    }
    bool collapses(uint64_t p, bool range_start, size_t j) const {
        if (j == m.size() || p < m.start[j]) return false;
        return !(p == m.start[j] && range_start);
    }
    // p in the text after the changes before j (p is at or past their ends).
    uint64_t shifted(uint64_t p, size_t j) const { return p - m_taken[j] + m_added[j]; }

    // Where a position collapsed by change j ends up.
    uint64_t collapsed(size_t j, bool range_start) {
        return follow_chain(m_collapsed[range_start], j, [&](size_t k) -> ChainStep {
            uint64_t here = shifted(m.start[k], k);     // where change k puts its text
            if (m.inserted[k] > 0) return {true, here}; // every later change starts after that text
            uint64_t p = m.end[k];
            size_t next = first_not_passed(p, range_start, k + 1);
            if (!collapses(p, range_start, next)) return {true, shifted(p, next)};
            return {false, next};
        });
    }

    EditTable m;
    std::vector<uint64_t> m_added, m_taken;
    std::vector<uint64_t> m_collapsed[2]; // by range_start
    SearchHint m_hints[2];                // by range_start
};

// Positions through a descending list (each change before the one before
// it). The changes above a position leave it alone; the highest one that
// reaches it moves it past its text or collapses it to its start; from there
// every lower change lies at or before the position and moves it by its size,
// except an insertion exactly at a range start, which the start stays before.
// Such a meeting needs the position to sit on a lower change's end, so it is
// followed change by change (and remembered) only then.
class DescendingMapper {
  public:
    explicit DescendingMapper(EditTable table) : m(std::move(table)) {
        size_t n = m.size();
        m_below.resize(n + 1);
        for (size_t j = 0; j < n; ++j)
            m_below[j + 1] = m_below[j] + (__int128(m.inserted[j]) - __int128(m.end[j] - m.start[j]));
        m_arrived.assign(n, UNKNOWN);
    }

    uint64_t map(uint64_t p, bool range_start) {
        // The highest change (in position) that reaches p.
        SearchHint& hint = m_hints[range_start];
        size_t lo = first_false(hint.from(p), m.size(), [&](size_t j) {
            ++t_steps;
            return m.start[j] < p || (m.start[j] == p && !range_start);
        });
        hint.note(p, lo);
        if (lo == 0) return p;
        size_t j = lo - 1;
        uint64_t q = p < m.end[j] ? m.start[j] : p - (m.end[j] - m.start[j]) + m.inserted[j];
        if (range_start && j > 0 && q == m.end[j - 1]) return arrived(j - 1);
        return below(q, j);
    }

  private:
    // q moved by every change below j.
    uint64_t below(uint64_t q, size_t j) const { return uint64_t(__int128(q) + m_below[j]); }

    // Where a range start that reaches change k at its end ends up.
    uint64_t arrived(size_t k) {
        return follow_chain(m_arrived, k, [&](size_t c) -> ChainStep {
            ++t_steps;
            // An insertion right at the start stays after it; anything else is passed.
            uint64_t q = m.start[c] == m.end[c] ? m.end[c] : m.start[c] + m.inserted[c];
            if (c == 0 || q != m.end[c - 1]) return {true, below(q, c)};
            return {false, c - 1};
        });
    }

    EditTable m;
    std::vector<__int128> m_below; // shift of the changes below each index
    std::vector<uint64_t> m_arrived;
    SearchHint m_hints[2]; // by range_start
};

} // namespace

uint64_t selection_mapping_steps() {
    return t_steps;
}

Selection map_range_through_changes(uint64_t anchor, uint64_t head, std::span<const TextChange> changes) {
    std::vector<ChangeExtent> extents = extents_of(changes);
    return map_through_extents({anchor, head}, extents);
}

std::vector<Selection> map_selections_through_changes(std::span<const Selection> selections,
                                                      std::span<const TextChange> changes) {
    std::vector<ChangeExtent> extents = extents_of(changes);
    std::vector<Selection> out;
    out.reserve(selections.size());
    auto edits = sorted_edits_of(extents, std::nullopt);
    if (!edits) {
        for (const Selection& s : selections)
            out.push_back(map_through_extents(s, extents));
        return out;
    }
    auto map_all = [&](auto mapper) {
        for (const Selection& s : selections) {
            const bool forward = s.anchor < s.head;
            const bool backward = s.anchor > s.head;
            out.push_back({mapper.map(s.anchor, forward), mapper.map(s.head, backward)});
        }
    };
    // A list that runs both ways (one change, or insertions at one spot)
    // comes back in list order.
    bool descending = edits->size() > 1 && edits->front().change != 0;
    if (descending)
        map_all(DescendingMapper(EditTable(*edits, extents)));
    else
        map_all(AscendingMapper(EditTable(*edits, extents)));
    return out;
}

NormalizedSelections normalize_selections(std::vector<Selection> selections, uint64_t primary) {
    struct Entry {
        uint64_t start, end;
        bool backward;
        bool primary;
    };
    std::vector<Entry> work;
    work.reserve(selections.size());
    for (size_t i = 0; i < selections.size(); ++i) {
        const Selection& s = selections[i];
        work.push_back({s.start(), s.end(), s.is_backward(), i == primary});
    }
    std::stable_sort(work.begin(), work.end(), [](const Entry& a, const Entry& b) {
        return a.start != b.start ? a.start < b.start : a.end < b.end;
    });

    std::vector<Entry> out;
    out.reserve(work.size());
    for (const Entry& c : work) {
        if (out.empty()) {
            out.push_back(c);
            continue;
        }
        Entry& last = out.back();
        bool merge =
            c.start < last.end || (c.start == last.end && (last.start == last.end || c.start == c.end));
        if (!merge) {
            out.push_back(c);
            continue;
        }
        last.end = std::max(last.end, c.end);
        if (c.primary && !last.primary) last.backward = c.backward;
        last.primary = last.primary || c.primary;
    }

    NormalizedSelections result;
    result.selections.reserve(out.size());
    bool found = false;
    for (size_t i = 0; i < out.size(); ++i) {
        const Entry& e = out[i];
        // An empty result counts as forward whatever its members were.
        bool backward = e.backward && e.start != e.end;
        result.selections.push_back(backward ? Selection{e.end, e.start} : Selection{e.start, e.end});
        if (e.primary && !found) {
            result.primary = i;
            found = true;
        }
    }
    return result;
}

} // namespace zand::core
