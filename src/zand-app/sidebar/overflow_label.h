#pragma once
// The label that continues a sidebar row cut off at the sidebar's edge
// while the pointer rests on it, decided before a frame paints and painted
// over the editor. Main thread only.

#include "zand-render/geometry.h"

#include <cstdint>

namespace zand::app {

struct OverflowLabel {
    bool shown = false;
    render::Rect rect;
    uint64_t row = 0;
};

} // namespace zand::app
