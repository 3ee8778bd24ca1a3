#include "zand-core/selection_mapping.h"

#include "zand-platform/utf8.h"

#include <algorithm>

namespace zand::core {

Selection map_range_through_changes(uint64_t anchor, uint64_t head, std::span<const TextChange> changes) {
    const bool forward = anchor < head;
    const bool backward = anchor > head;
    auto map_end = [](uint64_t p, bool is_range_start, uint64_t s, uint64_t r, uint64_t i) -> uint64_t {
        if (p < s) return p;
        if (p == s && is_range_start) return p;
        if (p - s < r) return s;
        return p - r + i;
    };
    for (const auto& c : changes) {
        uint64_t r = platform::utf8_char_count(c.removed);
        uint64_t i = platform::utf8_char_count(c.inserted);
        anchor = map_end(anchor, forward, c.offset, r, i);
        head = map_end(head, backward, c.offset, r, i);
    }
    return {anchor, head};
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
