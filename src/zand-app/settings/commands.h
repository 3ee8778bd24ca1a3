#pragma once
// What the window does with the records of zand-app/settings/state/commands.h.

#include "zand-app/settings/state/commands.h"
#include "zand-app/settings/state/model.h"
#include "zand-config/settings.h"

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string_view>

namespace zand::app {

struct App;

// Writes the keys a command changed into config.json.
void save_changed_keys(App& app, std::initializer_list<SettingsKeyName> keys);

// The editor's sticky rows, as the last frame laid them out, are computed
// again on the next.
void drop_editor_row_layout(App& app);

// The window's tab width in effect becomes `width`; the active editor keeps
// its scroll position and its caret in view.
void take_tab_width(App& app, uint64_t width);

} // namespace zand::app
