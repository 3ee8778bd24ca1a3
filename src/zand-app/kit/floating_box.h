#pragma once
// The look shared by the floating boxes at the top right of the editor area
// (the error notice, the disk-conflict bar and the merge card) and by the
// find bar's frame, and where each of them stacks. Main thread only.

#include "zand-render/canvas.h"

#include <cstddef>
#include <string_view>

namespace zand::app {

struct App;

// One row of a floating box, its buttons and the gap between stacked boxes.
inline constexpr float BOX_ROW_HEIGHT = 36;
inline constexpr float BOX_BUTTON_HEIGHT = 24;
inline constexpr float BOX_BUTTON_TOP = 6;
inline constexpr float BOX_STACK_GAP = 8;
inline constexpr float BOX_RIGHT_MARGIN = 8;
// Where the message starts, from the box's left edge.
inline constexpr float BOX_TEXT_INSET = 34;
inline constexpr float BOX_LABEL_INSET = 8;
inline constexpr float HOVER_BOX_RADIUS = 6;

// The soft shadow, the 1 px ring and the face of a box; the box itself stays
// clear of the shadow and the ring.
void draw_floating_box(const App& app, render::Canvas& canvas, const render::Rect& box);

// The centre of the row of a box whose top is `box_y`, snapped to half
// pixels the way the row's text baseline lands.
float snapped_row_centre(const App& app, float box_y);

// The warning triangle centred 16 px into the box's row.
void draw_warning_icon(const App& app, render::Canvas& canvas, float box_x, float box_y,
                       const render::Rect& clip);

// A 6 px rounded box behind a hovered button.
void draw_hover_box(const App& app, render::Canvas& canvas, const render::Rect& rect,
                    const render::Rect& clip);

// A labelled button of a box's row: its hover box, the label 8 px in,
// centred on the row of the box whose top is `box_y`.
void draw_box_button(const App& app, render::Canvas& canvas, const render::Rect& button, float box_y,
                     std::string_view label, bool hovered, const render::Rect& clip);

// The boxes stack under the find bar in this order, 8 px apart.
enum class BoxStack : uint8_t { FindBar, DiskConflictBar, MergeCard };
// The bottom edge of the lowest box shown, from `lowest` up; the editor
// area's top when none is.
float box_stack_bottom(const App& app, BoxStack lowest);

} // namespace zand::app
