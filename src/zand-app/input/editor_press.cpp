// A primary press in editor text: a caret, a word, line or column
// selection, an added caret or go to definition, and the drag it starts.

#include "zand-app/app/app.h"

namespace zand::app {

void App::editor_press(float, float) {}

void App::start_box_selection(float, float) {}

} // namespace zand::app
