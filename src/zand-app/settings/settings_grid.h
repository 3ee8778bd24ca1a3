#pragma once
// The settings page's grid of theme cards: four columns with 14 px gaps.

#include "zand-render/geometry.h"

#include <cstddef>
#include <optional>

namespace zand::app {

// The first card index from `first` to below `end` whose card holds the
// point, in a grid whose top-left corner is (x, y) and whose width is
// `width`.
std::optional<size_t> settings_grid_cell_at(size_t first, size_t end, float x, float y, float width, float px,
                                            float py);

} // namespace zand::app
