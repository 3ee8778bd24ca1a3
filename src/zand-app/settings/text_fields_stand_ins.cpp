// The settings and key-bindings pages as the live reactions of their fields
// call them.

#include "zand-app/app/app.h"

namespace zand::app {

void App::preview_font_field() {
    stand_ins.record("preview_font_field");
}

void App::reset_keys_page_lookup() {
    stand_ins.record("reset_keys_page_lookup");
}

} // namespace zand::app
