// What the sidebar asks of the Git panels until they land: a commit view
// that records its call.

#include "zand-app/app/app.h"

namespace zand::app {

void App::draw_commit_panel(render::Canvas&) {
    stand_ins.record("draw_commit_panel");
}

} // namespace zand::app
