#pragma once
// The tab strip's scroll and a tab being dragged along it. Main thread only.

#include "zand-render/geometry.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace zand::app {

// A tab held by the pointer; `moved` once it left its place. `tab` is its
// document's id.
struct TabDrag {
    bool moved = false;
    uint64_t tab = 0;
};

// A painted tab as pointer handling finds it: its box, its close box and
// its index among the tabs.
struct TabRecord {
    render::Rect rect;
    render::Rect close_box;
    size_t index = 0;
};

struct TabStripState {
    // Logical pixels the strip is scrolled, and the width of all its tabs.
    float scroll = 0;
    float content_width = 0;
    std::optional<TabDrag> drag;
    // What the last frame painted: the visible part of the strip, the
    // buttons, and the tabs in painting order (the dragged one last).
    render::Rect visible;
    render::Rect new_tab_button;
    render::Rect all_tabs_button;
    bool overflow = false;
    std::vector<TabRecord> records;
};

} // namespace zand::app
