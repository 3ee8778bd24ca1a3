// Pending tabs: read when first shown, their results installed.

#include "zand-app/app/app.h"

namespace zand::app {

void App::load_active_tab_if_pending() {
    if (!documents.active || *documents.active >= documents.documents.size()) return;
    if (frame.load_hold.since && frame.load_hold.document == documents.documents[*documents.active].id)
        return;
    (void)documents.load_pending(*documents.active);
    apply_pending_locations();
}

void App::apply_load_result(editor::LoadJobResult) {}

} // namespace zand::app
