// The settings page as the live reaction of its font field calls it.

#include "zand-app/app/app.h"

namespace zand::app {

void App::preview_font_field() {
    stand_ins.record("preview_font_field");
}

} // namespace zand::app
