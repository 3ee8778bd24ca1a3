/*
 * Turns a theme into the 19 byte colours of a terminal palette, and places a terminal's cell grid
 * below its panel's header.
 */
#include "zand-app/kit/terminal_palette.h"

#include "zand-app/kit/theme_slot.h"
#include "zand-app/kit/themes.h"

#include <algorithm>
#include <cmath>

namespace zand::app {

uint8_t palette_channel(float v) {
    // Clamp lets NaN through, and converting NaN to an integer is undefined, so it becomes 0 here.
    if (std::isnan(v)) return 0;
    float scaled = std::round(std::clamp(v, 0.0f, 1.0f) * 255.0f);
    return uint8_t(std::clamp(scaled, 0.0f, 255.0f));
}

TerminalPalette TerminalPalette::from_theme(const render::Theme& theme) {
    TerminalPalette palette;
    auto put = [&](size_t entry, ThemeSlot slot) {
        const render::Color& c = theme.color(slot);
        palette.entries[entry] = {palette_channel(c.r), palette_channel(c.g), palette_channel(c.b)};
    };
    for (size_t i = 0; i < 16; ++i)
        put(i, ThemeSlot::TerminalFirst + i);
    put(16, ThemeSlot::TokenFirst);
    put(17, ThemeSlot::EditorBackground);
    put(18, ThemeSlot::Cursor);
    return palette;
}

float terminal_header_height(const render::Rect& panel) {
    // A panel whose top lies in the band of the window's top bar (docked at
    // the right) has a taller header.
    return panel.y < 46 ? 40 : 34;
}

render::Rect terminal_grid_rect(const render::Rect& panel, float cell_height) {
    float header = terminal_header_height(panel);
    float avail = std::max(panel.height - header - 8, 0.0f);
    // Only whole rows count: a panel 300 high at y 100 has a 34 header and 258 available, so cells
    // 20 high give 12 rows, a rest of 18 and a grid from y 152, 240.01 high. A cell height of 0
    // gives no rows and no rest.
    float rows = cell_height > 0 ? std::floor(avail / cell_height) : 0;
    float rest = rows >= 1 ? avail - rows * cell_height : 0;
    return {panel.x + 14, panel.y + header + rest, std::max(panel.width - 14 - 8, 0.0f), avail - rest + 0.01f};
}

} // namespace zand::app
