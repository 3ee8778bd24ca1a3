// The terminal panel's operations that commands call and that are not built
// yet: each records its call (app/stand_ins.h).

#include "zand-app/app/app.h"
#include "zand-pty/wire_types.h"

namespace zand::app {

bool App::terminal_has_active_tab() const {
    return stand_ins.terminal_tabs > 0;
}
size_t App::terminal_tab_count() const {
    return stand_ins.terminal_tabs;
}
size_t App::terminal_active_tab() const {
    return stand_ins.terminal_active;
}
void App::copy_terminal_selection() {
    stand_ins.record("copy_terminal_selection");
}
void App::terminal_select_all() {
    stand_ins.record("terminal_select_all");
}
void App::focus_or_toggle_terminal_panel() {
    stand_ins.record("focus_or_toggle_terminal_panel");
}
void App::clear_terminal() {
    stand_ins.record("clear_terminal");
}
void App::open_terminal_tab() {
    stand_ins.record("open_terminal_tab");
}
void App::confirm_close_terminal_tab() {
    stand_ins.record("confirm_close_terminal_tab");
}
void App::activate_terminal_tab(size_t index) {
    stand_ins.record("activate_terminal_tab", {int64_t(index)});
}
void App::start_terminal_find() {
    stand_ins.record("start_terminal_find");
}
void App::toggle_terminal_maximized() {
    stand_ins.record("toggle_terminal_maximized");
}
void App::start_terminal_tab_rename() {
    stand_ins.record("start_terminal_tab_rename");
}
void App::focus_command_block(bool next) {
    stand_ins.record("focus_command_block", {next});
}
void App::fold_command_output(bool fold) {
    stand_ins.record("fold_command_output", {fold});
}
void App::goto_failed_command(bool next) {
    stand_ins.record("goto_failed_command", {next});
}
void App::run_selection_in_terminal() {
    stand_ins.record("run_selection_in_terminal");
}

// What the context menus' runners call.
void App::confirm_terminal_paste() {
    stand_ins.record("confirm_terminal_paste");
}
void App::show_terminal_panel(PanelSize size) {
    stand_ins.record("show_terminal_panel", {int64_t(size)});
}
void App::start_terminal_tab_rename(size_t tab) {
    stand_ins.record("start_terminal_tab_rename", {int64_t(tab)});
}
bool App::command_block_output_range(uint32_t block) {
    stand_ins.record("command_block_output_range", {int64_t(block)});
    return stand_ins.command_block_has_output;
}
uint32_t App::terminal_modes() const {
    return stand_ins.terminal_modes;
}
// Line breaks become CR as typed Enter would send them; with bracketed
// paste (DECSET 2004) the text is wrapped in its markers, and markers inside
// the text are removed so that it can neither end the paste early nor open
// another one.
void App::encode_terminal_paste(std::string_view text, uint32_t modes, std::string& out) {
    constexpr std::string_view PASTE_START = "\x1b[200~";
    constexpr std::string_view PASTE_END = "\x1b[201~";
    bool bracketed = (modes & pty::mode::BRACKETED_PASTE) != 0;
    if (bracketed) out += PASTE_START;
    size_t body = out.size();
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\n') {
            out += '\r';
            continue;
        }
        if (c == '\r') {
            out += '\r';
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
            continue;
        }
        out += c;
        if (bracketed && c == '~' && out.size() - body >= PASTE_START.size()) {
            std::string_view tail = std::string_view(out).substr(out.size() - PASTE_START.size());
            if (tail == PASTE_START || tail == PASTE_END) out.resize(out.size() - PASTE_START.size());
        }
    }
    if (bracketed) out += PASTE_END;
}

} // namespace zand::app
