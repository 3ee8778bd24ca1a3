// draw_modal_dialog: the Git create form's card.

#include "zand-app/view/overlay_layer.h"

#include "zand-app/app/app.h"

namespace zand::app {

void draw_modal_dialog(App&, render::Canvas&, const GitFormLayout&) {}

} // namespace zand::app
