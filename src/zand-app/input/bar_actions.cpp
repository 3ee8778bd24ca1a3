// The buttons of the disk-conflict bar and of the message panel, as their
// presses name them.

#include "zand-app/app/app.h"

namespace zand::app {

void App::disk_conflict_action(uint8_t button) {
    resolve_disk_conflict(button);
}
void App::message_panel_action(uint8_t button) {
    if (button <= uint8_t(PanelAction::ShowSource)) open_with_default_app(PanelAction(button));
}

} // namespace zand::app
