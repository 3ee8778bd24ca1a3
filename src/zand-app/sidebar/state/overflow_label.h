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

// The change list's label: a file row carries its status badge and an
// action box at its right end, which move out with the label; a folder row
// (a path label) has none. Pointer handling and the rows' painter read it.
struct ChangeListLabel {
    enum class State : uint8_t { None, Hidden, Shown };
    State state = State::None;
    render::Rect rect;
    uint64_t row = 0;
    bool has_controls = false;
    render::Rect badge, action;
    float row_y = 0;
    bool shown() const { return state == State::Shown; }
};

// A tree row kept at the list's top while its folder's content scrolls
// under it.
struct PinnedTreeRow {
    render::Rect rect;
    size_t row = 0;
};

} // namespace zand::app
