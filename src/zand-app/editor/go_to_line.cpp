// Go to line and jumps to a place of the active document.
#include "zand-app/app/app.h"
#include "zand-app/workspace/first_window.h"

namespace zand::app {

void App::open_go_to_line() {
    stand_ins.record("open_go_to_line");
}
void App::go_to_location(uint64_t line, uint64_t column) {
    if (editor::Document* doc = active_document()) place_caret(*doc, line, column);
    needs_redraw = true;
}

} // namespace zand::app
