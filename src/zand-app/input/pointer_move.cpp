// A pointer move: the hover target, then the drag in progress.

#include "zand-app/app/app.h"

namespace zand::app {

void App::handle_pointer_move(float x, float y) {
    frame.pointer_x = x;
    frame.pointer_y = y;
    refresh_hover();
    if (input_state.pointer_drag.kind == PointerDrag::Kind::FieldSelect) field_selection_step(x, y);
}

} // namespace zand::app
