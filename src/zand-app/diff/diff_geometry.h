#pragma once
// What lies under the pointer on a diff tab: the inverse of the painter's
// row and column placement (diff/paint/diff_rows.h).

#include "zand-app/diff/paint/diff_rows.h"
#include "zand-render/geometry.h"

#include <cstdint>
#include <optional>

namespace zand::app {

struct App;

// The area a diff tab lays its columns out in: the window's editor area.
render::Rect diff_tab_area(const App& app);

// The row index under y: floor of the rows from the body top plus the first
// row, at least 0; none for a point that is not a number or rows without
// height.
std::optional<uint64_t> diff_row_at(float first_row, float body_top, float row_height, float y);

// The display column under x in a text column starting at `text_x`, nearest
// char edge, at least 0 (0 without a char advance).
uint64_t diff_column_at(float text_x, float scroll_x, float advance, float x);

} // namespace zand::app
