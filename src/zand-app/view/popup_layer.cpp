// App::draw_popup_layer: the context menu, then the confirmation dialog,
// topmost in every frame.

#include "zand-app/app/app.h"
#include "zand-app/view/controls.h"
#include "zand-app/view/overlay_layer.h"

namespace zand::app {

void App::draw_popup_layer(render::Canvas& canvas) {
    draw_overlay_closing(*this, canvas, OVERLAY_SLOT_CONFIRM);
}

} // namespace zand::app
