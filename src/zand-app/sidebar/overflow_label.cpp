// The tree's overflow label: decided in the hover pre-pass, painted above
// the panels.

#include "zand-app/sidebar/overflow_label.h"

#include "zand-app/app/app.h"

namespace zand::app {

void App::overflow_label_prepass() {
    tree_overflow_label.shown = false;
}

void App::draw_overflow_labels(render::Canvas&) {}

} // namespace zand::app
