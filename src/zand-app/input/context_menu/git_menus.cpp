// The Git menus' entries: folders and worktrees, branches and stashes, the
// commit panel's menus, change-list rows, history filters and commits.

#include "zand-app/app/app.h"
#include "zand-app/input/context_menu/menu_builders.h"

namespace zand::app {

std::vector<MenuEntry> git_menu_entries(const App&, const MenuKind&) {
    return {};
}
std::vector<MenuEntry> change_list_selection_menu_entries(bool) {
    return {};
}
std::string worktree_menu_entries(const App&, std::optional<std::string_view>) {
    return {};
}
MenuEntry stash_submenu(const git::GitStash&, uint64_t, bool) {
    return {};
}
std::string short_stash_message(std::string_view message) {
    return std::string(message);
}

} // namespace zand::app
