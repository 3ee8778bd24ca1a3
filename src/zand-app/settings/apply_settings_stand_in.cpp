// Settings another window changed, until the settings page applies what
// changed in full: the records are taken and the window redraws.

#include "zand-app/app/app.h"

namespace zand::app {

void App::apply_changed_settings(const config::Settings& changed, const config::Settings& baseline) {
    settings = changed;
    settings_baseline = baseline;
    needs_redraw = true;
}

} // namespace zand::app
