#pragma once
// The one converter from a change list (text_change.h: each offset counts the
// changes before it) to the forms that apply a list in one pass: edits of the
// text as it was before the list, sorted by start and disjoint (the rope's
// `Rope::Edit`, the large text's `LargeEdit`, and the one-pass selection
// mapping all take this shape).

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace zand::core {

// One change of a list by its sizes: `removed` chars at `at` become
// `inserted` chars.
struct ChangeExtent {
    uint64_t at = 0;       // char offset in the text the earlier changes left
    uint64_t removed = 0;  // chars
    uint64_t inserted = 0; // chars
    bool operator==(const ChangeExtent&) const = default;
};

// A change clamped to a text of `len` chars the way every edit is: an offset
// past the end is the end, and the removal stops there (clamped before any
// addition, so `at + removed` cannot wrap).
ChangeExtent clamp_change(ChangeExtent change, uint64_t len);

// Chars [start, end) of the text before the list, replaced by the inserted
// text of change number `change` of the list.
struct SortedEdit {
    uint64_t start = 0;
    uint64_t end = 0;
    size_t change = 0;
    bool operator==(const SortedEdit&) const = default;
};

// The list as sorted edits when its changes run one way: ascending (each
// starts at or after the end of the text the previous one inserted) or
// descending (each ends at or before the previous one's start). Each change
// is first clamped as a single change would be, against the length the
// earlier changes left; without a length nothing is clamped. None for a list
// that interleaves, which is applied one change at a time. Applying the edits
// in one pass gives the text that applying the clamped changes in list order
// gives, and positions map through either alike (selection_mapping.h).
std::optional<std::vector<SortedEdit>> sorted_edits_of(std::span<const ChangeExtent> changes,
                                                       std::optional<uint64_t> len);

} // namespace zand::core
