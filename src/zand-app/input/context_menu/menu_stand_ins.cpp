// What the menus read of subsystems still to come: each answers the field
// of `stand_ins` a test sets.

#include "zand-app/app/app.h"

namespace zand::app {

std::vector<MenuEntry> App::table_menu_entries() const {
    std::vector<MenuEntry> entries;
    for (std::string_view edit : stand_ins.table_edits)
        entries.push_back(MenuEntry::item(MenuAction::table_edit(edit)));
    return entries;
}

} // namespace zand::app
