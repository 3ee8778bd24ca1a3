// Built menu items: numbering, shortcuts, icons, check marks and the texts
// that depend on the window's state; and the entry-tree helpers.

#include "zand-app/app/app.h"

namespace zand::app {

std::vector<MenuEntry> clone_menu_entries(std::span<const MenuEntry> entries) {
    return {entries.begin(), entries.end()};
}

std::vector<MenuItem> build_menu_items(const App&, std::span<const MenuEntry>, BindingContext, uint64_t&) {
    return {};
}

std::string menu_item_shortcut(const MenuAction&, BindingContext) {
    return {};
}

MenuItemTexts menu_item_texts(const App&, const MenuAction& action) {
    return plain_menu_label(menu_action_label(action));
}

MenuItemTexts plain_menu_label(std::string label) {
    return {std::move(label), std::nullopt, std::nullopt};
}

std::optional<size_t> worktree_index_with_branch(const App&, std::string_view) {
    return std::nullopt;
}

bool worktree_has_stale_branch(const App&, std::string_view) {
    return false;
}

void append_menu_group(std::vector<MenuEntry>& entries, std::vector<MenuEntry> group) {
    if (group.empty()) return;
    if (!entries.empty()) entries.push_back(MenuEntry::separator());
    for (MenuEntry& e : group)
        entries.push_back(std::move(e));
}

std::optional<MenuAction> menu_find_nth_entry(std::span<const MenuEntry>, uint64_t) {
    return std::nullopt;
}

bool menu_has_enabled_action(std::span<const MenuEntry>, const MenuAction&) {
    return false;
}

std::span<const std::filesystem::path> App::recent_folders() const {
    return state.recent;
}

MenuItemTexts App::recent_folder_menu_item(uint64_t) const {
    return {};
}

} // namespace zand::app
