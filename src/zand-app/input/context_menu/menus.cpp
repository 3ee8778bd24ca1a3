// Opening a context menu by kind, and the entry lists of the menus other
// than the Git ones.

#include "zand-app/app/app.h"
#include "zand-app/input/context_menu/menu_builders.h"

namespace zand::app {

std::optional<BindingContext> menu_shortcut_context(MenuKindTag) {
    return BindingContext::Other;
}

void App::build_context_menu(MenuKind, float, float) {}

std::vector<MenuEntry> tree_menu_entries(uint8_t, bool, bool) {
    return {};
}
std::vector<MenuEntry> tab_menu_entries(const TabMenuFacts&) {
    return {};
}
std::vector<MenuEntry> editor_menu_entries(bool, bool, bool, bool) {
    return {};
}
std::vector<MenuEntry> diff_menu_entries(bool, bool) {
    return {};
}
std::vector<MenuEntry> search_result_menu_entries(bool, bool) {
    return {};
}

} // namespace zand::app
