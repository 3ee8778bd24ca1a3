// The theme cards' grid: card width from the grid's width, preview height
// from the card width, and the card under a point found by arithmetic
// rather than by a scan, so that a large range costs nothing.

#include "zand-app/settings/settings_grid.h"

#include <cmath>

namespace zand::app {

namespace {
constexpr float COLUMNS = 4;
constexpr float GAP = 14;
// Three gaps between four columns.
constexpr float GAPS = 42;
constexpr float PREVIEW_RATIO = 0.625f;
// The card's label below its preview, and the row step's extra gap.
constexpr float LABEL_HEIGHT = 24;
constexpr float ROW_EXTRA = 38;
} // namespace

std::optional<size_t> settings_grid_cell_at(size_t first, size_t end, float x, float y, float width, float px,
                                            float py) {
    const float card = std::floor((width - GAPS) / COLUMNS);
    if (!(card > 0)) return std::nullopt;
    const float preview = std::round(card * PREVIEW_RATIO);
    const float step_x = card + GAP, step_y = preview + ROW_EXTRA;
    const float column = std::floor((px - x) / step_x);
    const float row = std::floor((py - y) / step_y);
    // NaN and points left of or above the grid fail here.
    if (!(column >= 0 && column < COLUMNS && row >= 0)) return std::nullopt;
    if (!(px - x - column * step_x < card && py - y - row * step_y < preview + LABEL_HEIGHT))
        return std::nullopt;
    const float index = row * COLUMNS + column;
    if (!(index < float(end))) return std::nullopt;
    size_t cell = size_t(index);
    if (cell < first || cell >= end) return std::nullopt;
    return cell;
}

} // namespace zand::app
