#include "zand-app/preview/paint/table_menu.h"

#include "zand-render/canvas.h"
#include "zand-render/font_set.h"

namespace zand::app {

std::vector<float> table_menu_button_widths(render::FontSet&) {
    return std::vector<float>(8, 20);
}

void paint_table_menu(render::Canvas&, const render::Rect&, const TableMenuRequest&,
                      std::optional<std::pair<float, float>>, const render::Theme&,
                      std::vector<PreviewRegion>&) {}

} // namespace zand::app
