#pragma once
// How selections follow an edit, and the canonical form of a selection list.

#include "zand-core/selection.h"
#include "zand-core/text_change.h"

#include <cstdint>
#include <span>
#include <vector>

namespace zand::core {

// Carries one selection through a change list (each change's offset counting
// the changes before it). The start of a non-empty selection stays before
// text inserted at it and its end moves after, so a selection grows over text
// typed at its edges; a cursor moves after text inserted at it; an end inside
// removed text collapses to where the removal was. The direction is taken
// once, from the arguments.
Selection map_range_through_changes(uint64_t anchor, uint64_t head, std::span<const TextChange> changes);

// Carries many selections through one change list, each as
// map_range_through_changes would. A list whose changes run one way (as
// typing at several cursors or a replace-all gives) costs one pass over the
// changes and a binary search per selection end; an interleaved list is
// mapped change by change for each selection.
std::vector<Selection> map_selections_through_changes(std::span<const Selection> selections,
                                                      std::span<const TextChange> changes);

// Steps the mappings have taken on this thread (an end through a change, a
// probe of a binary search), for tests that guard their cost.
uint64_t selection_mapping_steps();

struct NormalizedSelections {
    std::vector<Selection> selections;
    uint64_t primary = 0;
};

// Sorts by (start, end) and merges overlapping selections, and cursors that
// touch or sit on another selection; non-empty selections that only touch
// stay apart. A merged group takes the primary selection's direction when it
// swallowed it, else its first member's. `primary` may be out of range (then
// no selection is primary and the result's index is 0).
NormalizedSelections normalize_selections(std::vector<Selection> selections, uint64_t primary);

} // namespace zand::core
