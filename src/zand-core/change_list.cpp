#include "zand-core/change_list.h"

#include <algorithm>

namespace zand::core {

ChangeExtent clamp_change(ChangeExtent change, uint64_t len) {
    change.at = std::min(change.at, len);
    change.removed = std::min(change.removed, len - change.at);
    return change;
}

namespace {

// The changes clamped one after the other against the length each leaves.
std::vector<ChangeExtent> clamp_in_sequence(std::span<const ChangeExtent> changes,
                                            std::optional<uint64_t> len) {
    std::vector<ChangeExtent> out(changes.begin(), changes.end());
    if (!len) return out;
    uint64_t now = *len;
    for (ChangeExtent& c : out) {
        c = clamp_change(c, now);
        now = now - c.removed + c.inserted;
    }
    return out;
}

} // namespace

std::optional<std::vector<SortedEdit>> sorted_edits_of(std::span<const ChangeExtent> changes,
                                                       std::optional<uint64_t> len) {
    std::vector<ChangeExtent> c = clamp_in_sequence(changes, len);
    std::vector<SortedEdit> edits;
    edits.reserve(c.size());
    bool ascending = true;
    for (size_t i = 1; i < c.size() && ascending; ++i)
        ascending = c[i].at >= c[i - 1].at && c[i].at - c[i - 1].at >= c[i - 1].inserted;
    if (ascending) {
        // Everything after a change's start is still the old text shifted by
        // what the earlier changes added and removed before it.
        uint64_t added = 0, taken = 0;
        for (size_t i = 0; i < c.size(); ++i) {
            uint64_t start = c[i].at - added + taken;
            edits.push_back({start, start + c[i].removed, i});
            added += c[i].inserted;
            taken += c[i].removed;
        }
        return edits;
    }
    bool descending = true;
    for (size_t i = 1; i < c.size() && descending; ++i)
        descending = c[i - 1].at >= c[i].at && c[i - 1].at - c[i].at >= c[i].removed;
    if (!descending) return std::nullopt;
    // Each change lies before all the earlier ones: its offsets are of the old
    // text already.
    for (size_t i = c.size(); i-- > 0;)
        edits.push_back({c[i].at, c[i].at + c[i].removed, i});
    return edits;
}

} // namespace zand::core
