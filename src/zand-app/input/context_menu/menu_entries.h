#pragma once
// What the window does with the records of zand-app/input/state/menu_entries.h.

#include "zand-app/input/state/menu_entries.h"
#include "zand-app/frame/state/popup_menu.h"
#include "zand-app/input/state/menu_action.h"
#include "zand-app/input/state/key_bindings.h"
#include "zand-git/stash.h"
#include "zand-git/status.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace zand::app {

struct App;

// The shown items of `entries` in the menu's shortcut context. `counter`
// is shared by the whole build of one menu, starting at 0: items and
// alternate items are numbered depth-first from 1.
std::vector<MenuItem> build_menu_items(const App& app, std::span<const MenuEntry> entries,
                                       BindingContext context, uint64_t& counter);

// The texts of an action item, by the window's state.
MenuItemTexts menu_item_texts(const App& app, const MenuAction& action);

// The first worktree other than the window's own that exists and has
// `branch` checked out.
std::optional<size_t> worktree_index_with_branch(const App& app, std::string_view branch);

// A worktree other than the window's own whose folder is missing has
// `branch` checked out.
bool worktree_has_stale_branch(const App& app, std::string_view branch);

// The folder, for display, where a new worktree named `name` (a short
// default without one) would be created; empty without a repository.
std::string worktree_menu_entries(const App& app, std::optional<std::string_view> name);

} // namespace zand::app
