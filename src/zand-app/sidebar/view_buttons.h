#pragma once
// The buttons of the sidebar's view switcher: files and search, and commit
// while a repository is present or its button is still animating away.

#include "zand-app/kit/hit_rect.h"

#include <vector>

namespace zand::app {

struct App;

// Each with the `SidebarView` it shows as its id.
std::vector<HitRect> sidebar_view_buttons(const App& app);

} // namespace zand::app
