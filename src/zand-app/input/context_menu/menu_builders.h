#pragma once
// The entry lists of the fixed menus, from what the caller found out, and
// the small predicates the builders and runners share. Main thread only.

#include "zand-app/input/context_menu/menu_entries.h"
#include "zand-app/input/state/menu_kind.h"
#include "zand-workspace/file_tree.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace zand::app {

// The tree menu for one row: `entry_type` 0 folder, 1 file, 2 the empty
// area; `in_repository` adds the file history for a file.
std::vector<MenuEntry> tree_menu_entries(uint8_t entry_type, bool can_paste, bool in_repository);
// The tab menu. The tabs it applies to lie at positions `first`..`last` of
// `count` tabs and are `applies_to` many.
struct TabMenuFacts {
    size_t count = 0;
    size_t applies_to = 1;
    size_t first = 0, last = 0;
    bool some_tab_saved = false;
    bool has_path = false;
    bool inside_folder = false;
    bool in_repository = false;
};
std::vector<MenuEntry> tab_menu_entries(const TabMenuFacts& facts);
std::vector<MenuEntry> editor_menu_entries(bool editable, bool has_selection, bool bookmark_on_caret_line,
                                           bool in_repository);
std::vector<MenuEntry> diff_menu_entries(bool editable_side, bool can_revert);
std::vector<MenuEntry> change_list_selection_menu_entries(bool can_open);
// The entries of the Git menus (kinds 5, 14, 15, 16 and 19 to 24).
std::vector<MenuEntry> git_menu_entries(const App& app, const MenuKind& kind);
std::vector<MenuEntry> search_result_menu_entries(bool file_heading, bool replace_available);

// The is-file flag of the visible row showing `path` (compared by
// components): 0 folder, 1 file, 2 no such row or no tree.
uint8_t tree_path_is_file(const workspace::FileTree* tree, const std::filesystem::path& path);
// A copy of the path of the entry visible row `row` shows.
std::optional<std::filesystem::path> tree_row_path(const workspace::FileTree& tree, size_t row);
// The first position whose path equals `path` by components.
std::optional<size_t> path_list_position(std::span<const std::filesystem::path> paths,
                                         const std::filesystem::path& path);

} // namespace zand::app
