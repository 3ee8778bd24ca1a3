// What pointer presses and releases call of subsystems still to come: each
// records its call with its arguments (positions in whole logical pixels);
// each query answers what `stand_ins` holds.

#include "zand-app/app/app.h"
#include "zand-app/terminal/terminal_ops.h"

namespace zand::app {

void App::disk_conflict_action(uint8_t button) {
    resolve_disk_conflict(button);
}
void App::message_panel_action(uint8_t button) {
    if (button <= uint8_t(PanelAction::ShowSource)) open_with_default_app(PanelAction(button));
}

} // namespace zand::app
