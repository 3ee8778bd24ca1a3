#pragma once
// The terminals' colours from the window's theme, and where a terminal's
// cell grid lies in its panel.

#include "zand-render/geometry.h"
#include "zand-render/theme.h"

#include <array>
#include <cstdint>

namespace zand::app {

struct TerminalPalette {
    // 0-15 the ANSI colours, 16 foreground, 17 background, 18 cursor.
    std::array<std::array<uint8_t, 3>, 19> entries{};

    static TerminalPalette from_theme(const render::Theme& theme);
    bool operator==(const TerminalPalette&) const = default;
};

// A channel clamped to 0..1, times 255, rounded half away from zero.
uint8_t palette_channel(float v);

// The height of a panel's header (its tab strip).
float terminal_header_height(const render::Rect& panel);
// The grid inside a panel: bottom-aligned below the panel's header, the part
// of a cell that does not fit left above the first row; 0.01 taller than the
// rows so that a point on the last row's bottom edge still hits it.
render::Rect terminal_grid_rect(const render::Rect& panel, float cell_height);

} // namespace zand::app
