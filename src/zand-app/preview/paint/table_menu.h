#pragma once
// The toolbar floating over the Markdown table that holds the caret: three
// buttons aligning the caret's column and five that insert or delete rows,
// columns or the table. Painted after every block so that it lies over
// them; its buttons become regions whose actions the click handling runs.

#include "zand-app/preview/layout/preview_layout.h"
#include "zand-render/geometry.h"

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace zand::render {
class Canvas;
class FontSet;
struct Theme;
} // namespace zand::render

namespace zand::app {

// What the table that offers the toolbar asked for: the alignment of the
// caret's column (0 none, 1 left, 2 center, 3 right) and the table's
// top-left corner on the canvas.
struct TableMenuRequest {
    uint8_t alignment = 0;
    float x = 0;
    float y = 0;
};

inline constexpr float TABLE_MENU_HEIGHT = 26;

// The eight buttons' widths in order, from the current language's labels.
std::vector<float> table_menu_button_widths(render::FontSet& fonts);

// Paints the toolbar for `request` inside `pane` and appends one region
// per button to `regions`, in button order, unclipped. The pointer, when
// given, is in window coordinates.
void paint_table_menu(render::Canvas& canvas, const render::Rect& pane, const TableMenuRequest& request,
                      std::optional<std::pair<float, float>> pointer, const render::Theme& theme,
                      std::vector<PreviewRegion>& regions);

} // namespace zand::app
