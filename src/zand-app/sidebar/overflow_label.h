#pragma once
// The label that continues a sidebar row cut off at the sidebar's edge
// while the pointer rests on it, decided before a frame paints and painted
// over the editor. Main thread only.

#include "zand-render/color.h"
#include "zand-render/geometry.h"

#include <cstddef>
#include <cstdint>

namespace zand::app {

struct OverflowLabel {
    bool shown = false;
    render::Rect rect;
    uint64_t row = 0;
    // Where the row's name starts, as the row draws it.
    float name_x = 0;
};

// A tree row kept at the list's top while its folder's content scrolls
// under it.
struct PinnedTreeRow {
    render::Rect rect;
    size_t row = 0;
};

} // namespace zand::app
