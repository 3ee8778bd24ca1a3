// draw_confirm_dialog: the card of a confirmation question.

#include "zand-app/view/confirm_dialog.h"

#include "zand-app/app/app.h"

namespace zand::app {

void draw_confirm_dialog(const ConfirmCard&, App&, render::Canvas&) {}

} // namespace zand::app
