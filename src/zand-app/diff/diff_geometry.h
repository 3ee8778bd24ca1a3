#pragma once
// Where a diff tab's rows and columns lie on screen, shared by its painter
// and its pointer: each side scrolls to its own first row so that both meet
// in the middle of the body, and a side's text starts a small inset into
// its text column, moved left by the horizontal scroll.

#include "zand-editor/diff_view.h"
#include "zand-render/geometry.h"

#include <cstdint>
#include <optional>

namespace zand::app {

struct App;

// The area a diff tab lays its columns out in: the window's editor area.
render::Rect diff_tab_area(const App& app);

// From a text column's left edge to its first char.
inline constexpr float DIFF_TEXT_INSET = 10;

// The row of a side's list drawn at the body top (fractional while the
// sides scroll at different rates); the body holds body_height ÷ row_height
// rows.
float diff_first_row(const editor::DiffView& view, editor::DiffSide side, float scroll, float body_height,
                     float row_height);

// The row index under y: floor of the rows from the body top plus the first
// row, at least 0; none for a point that is not a number or rows without
// height.
std::optional<uint64_t> diff_row_at(float first_row, float body_top, float row_height, float y);

// The display column under x in a text column starting at `text_x`, nearest
// char edge, at least 0 (0 without a char advance).
uint64_t diff_column_at(float text_x, float scroll_x, float advance, float x);

} // namespace zand::app
