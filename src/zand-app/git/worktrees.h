#pragma once
// Where a new worktree of the window's repository goes, as the menus and the
// create form show it. Main thread only.

#include <string>
#include <string_view>

namespace zand::app {

struct App;

// The default folder a new worktree for `name` would get ("…" stands in for
// an empty name), shortened for display: relative to the folder that holds
// the main worktree when no worktree root is set, else with "~" for the
// home folder. Empty without a main worktree folder.
std::string worktree_location_label(const App& app, std::string_view name);

} // namespace zand::app
