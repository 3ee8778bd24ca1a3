// The buttons of the disk-conflict bar and of the message panel, as their
// presses name them.

#include "zand-app/app/app.h"
#include "zand-app/editor/state/editor_area_kind.h"
#include "zand-app/input/internal.h"
#include "zand-app/workspace/state/disk_conflict_action.h"

namespace zand::app {

void App::disk_conflict_action(DiskConflictAction button) {
    resolve_disk_conflict(button);
}
void message_panel_action(App& app, PanelAction button) {
    if (uint8_t(button) <= uint8_t(PanelAction::ShowSource)) app.open_with_default_app(button);
}

} // namespace zand::app
