// What the menus read of subsystems still to come: each answers the field
// of `stand_ins` a test sets.

#include "zand-app/app/app.h"
#include "zand-app/input/context_menu/press_orders.h"

namespace zand::app {

std::vector<MenuEntry> App::table_menu_entries() const {
    std::vector<MenuEntry> entries;
    for (std::string_view edit : stand_ins.table_edits)
        entries.push_back(MenuEntry::item(MenuAction::table_edit(edit)));
    return entries;
}

// Until the Markdown preview prepares its own menu, no point lies in one.
bool markdown_preview_context_press(App&, float, float) {
    return false;
}

} // namespace zand::app
