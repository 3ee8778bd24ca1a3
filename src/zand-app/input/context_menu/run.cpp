// Carrying a chosen menu action out, by the open menu's kind.

#include "zand-app/app/app.h"
#include "zand-app/input/context_menu/menu_builders.h"

namespace zand::app {

void App::run_menu_action(const MenuAction&) {}
void App::run_tree_item_action(const MenuAction&, const std::optional<std::filesystem::path>&) {}
void App::run_tab_item_action(const MenuAction&, uint64_t) {}
void App::run_editor_menu_item(const MenuAction&, uint64_t) {}
void App::run_terminal_item_action(const MenuAction&, bool, uint32_t) {}
bool App::has_workspace_relative_path(const std::filesystem::path&) const {
    return false;
}
bool App::path_in_repository(const std::filesystem::path&) const {
    return false;
}
std::pair<size_t, size_t> App::tab_selection_span(uint64_t, size_t position) const {
    return {position, position};
}
std::optional<TerminalBlockMenuState> terminal_block_menu_state(std::span<const StandIns::TerminalBlock>,
                                                                const App&, uint32_t) {
    return std::nullopt;
}
uint8_t tree_path_is_file(const workspace::FileTree*, const std::filesystem::path&) {
    return 2;
}
std::optional<std::filesystem::path> tree_row_path(const workspace::FileTree&, size_t) {
    return std::nullopt;
}
std::optional<size_t> path_list_position(std::span<const std::filesystem::path>,
                                         const std::filesystem::path&) {
    return std::nullopt;
}

} // namespace zand::app
