// The window's clipboard, as far as it exists yet.

#include "zand-app/app/app.h"

namespace zand::app {

// No clipboard client yet: nothing takes the text, so nothing that depends
// on it (a cut) may go ahead.
bool App::set_clipboard_text(std::string text) {
    stand_ins.record("set_clipboard_text", text);
    return false;
}

void App::copy_selection(bool cut) {
    stand_ins.record("copy_selection", {cut});
}

} // namespace zand::app
