#pragma once
// What the files of the settings page share of the window, and no other room
// calls.

#include "zand-app/app/app.h"

namespace zand::app {

void scroll_settings_row_into_view(App& app);
// Applying settings another window wrote (settings/apply.cpp): the
// window draws its own title bar unless the native one is asked for.
void apply_title_bar_style(App& app);
void set_formatter_choice(App& app, bool fix, std::string_view language, std::optional<std::string> command);

} // namespace zand::app
