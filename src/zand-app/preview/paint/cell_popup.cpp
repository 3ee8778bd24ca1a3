#include "zand-app/preview/paint/cell_popup.h"

namespace zand::app {

size_t draw_cell_popup(App&, render::Canvas&, const CellPopupPlacement&, const CellPopupIdentity&,
                       std::string_view, float) {
    return 0;
}

std::vector<std::string> wrap_cell_text(render::FontSet&, std::string_view text, float, float) {
    return {std::string(text)};
}

} // namespace zand::app
