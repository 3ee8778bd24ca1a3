#pragma once
// The tab strip's scroll and a tab being dragged along it. Main thread only.

#include <cstdint>
#include <optional>

namespace zand::app {

// A tab held by the pointer; `moved` once it left its place. `tab` is its
// document's id.
struct TabDrag {
    bool moved = false;
    uint64_t tab = 0;
};

struct TabStripState {
    // Logical pixels the strip is scrolled, and the width of all its tabs.
    float scroll = 0;
    float content_width = 0;
    std::optional<TabDrag> drag;
};

} // namespace zand::app
