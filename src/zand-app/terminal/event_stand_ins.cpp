// Stand-ins of the terminal panel's event handlers.

#include "zand-app/app/app.h"

namespace zand::app {

void App::handle_helper_message(pty::HelperMessage message) {
    // Only the index of the message's variant alternative is recorded, not its contents.
    stand_ins.record("handle_helper_message", {int64_t(message.value.index())});
}

void App::close_terminal_tab_by_id(uint16_t terminal) {
    stand_ins.record("close_terminal_tab_by_id", {terminal});
}

void App::send_text_to_terminal(std::string text, uint16_t terminal) {
    // Id and text share one string: terminal 3 with "ls" records "3 ls".
    stand_ins.record("send_text_to_terminal", std::to_string(terminal) + " " + text);
}

} // namespace zand::app
