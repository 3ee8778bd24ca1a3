// Stub: the search view's geometry lands here.

#include "zand-app/layout/workspace/sidebar.h"

namespace zand::app {

uint8_t search_panel_hit(const SearchPanelLayout&, bool, float, float) {
    return SEARCH_CONTROL_NONE;
}

} // namespace zand::app
