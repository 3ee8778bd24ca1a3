#pragma once
// The settings page's one text editor, serving the two font rows and the
// custom commands of the formatter and fixer rows, and the checks that keep
// a font the window cannot load out of the settings. Main thread only.

#include "zand-app/settings/state/model.h"
#include "zand-app/settings/state/state.h"

#include <optional>
#include <string>

namespace zand::app {

struct App;

// Why a font setting cannot be used (not installed, no such file, a format
// the renderer cannot read), or none when it loads or is empty.
std::optional<std::string> font_problem_message(const std::optional<std::string>& setting);

// The notice a page shows for its font row when the configured font cannot
// be used: the editor font on the Editor page, the interface font on the
// Appearance page.
std::optional<SettingsFieldNotice> font_setting_warning(const App& app, SettingsPage page);

} // namespace zand::app
