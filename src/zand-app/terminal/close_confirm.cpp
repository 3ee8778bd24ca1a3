// Asking before closing ends programs that run in the terminals: one
// question for a tab, one for a window or folder close. A shell waiting at
// its prompt never counts as running.

#include "zand-app/app/app.h"
#include "zand-app/app/state/close_request.h"
#include "zand-app/editor/state/find_state.h"
#include "zand-app/frame/state/dialog.h"
#include "zand-app/frame/state/dialog_answers.h"
#include "zand-app/terminal/state/terminal_ops.h"
#include "zand-app/terminal/internal.h"
#include "zand-app/terminal/state/terminal_panel.h"
#include "zand-config/settings.h"

#include "zand-i18n/cached_message.h"
#include "zand-i18n/format_message.h"

#include <algorithm>
#include <array>

namespace zand::app {

namespace {

// Matches `trimmed` needs on both sides: the same set bounds the text at its start and at its end.
constexpr std::string_view SPACES = " \t\r\n\f\v";
// Compared with the whole name once leading hyphens are gone, so "bash" is a shell while
// "bash-task" counts as a program.
constexpr std::array<std::string_view, 9> SHELLS = {"sh", "nu", "zsh", "ksh", "csh", "bash", "fish", "dash", "tcsh"};

// The result is a view into `text`, so it must not outlive it. Text of nothing but white space
// comes back empty, which `foreground_program_name` reads as a command without a name.
std::string_view trimmed(std::string_view text) {
    size_t first = text.find_first_not_of(SPACES);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(SPACES) - first + 1);
}

// The messages of a window or folder close, by its kind.
struct CloseMessages {
    std::string_view one, many, detail, button;
};
constexpr CloseMessages QUIT_MESSAGES{"terminal-quit-confirm-one", "terminal-quit-confirm-many",
                                      "terminal-quit-confirm-detail", "cmd-quit"};
constexpr CloseMessages WINDOW_MESSAGES{"terminal-close-window-confirm-one", "terminal-close-window-confirm-many",
                                        "terminal-close-window-confirm-detail", "cmd-close-window"};
constexpr CloseMessages SWITCH_MESSAGES{"terminal-switch-folder-confirm-one", "terminal-switch-folder-confirm-many",
                                        "terminal-switch-folder-confirm-detail",
                                        "terminal-switch-folder-confirm-button"};
constexpr CloseMessages FOLDER_MESSAGES{"terminal-close-folder-confirm-one", "terminal-close-folder-confirm-many",
                                        "terminal-close-folder-confirm-detail", "cmd-close-folder"};

// Every kind without a case of its own falls to the window texts, so a new `CloseKind` that needs
// other wording has to be added here.
const CloseMessages& close_messages(CloseKind kind) {
    switch (kind) {
    case CloseKind::LastWindow:
        return QUIT_MESSAGES;
    case CloseKind::SwitchFolder:
        return SWITCH_MESSAGES;
    case CloseKind::CloseFolder:
        return FOLDER_MESSAGES;
    default:
        return WINDOW_MESSAGES;
    }
}

// A setting left unset counts as on: only an explicit false closes without asking.
bool asks_before_close(const App& app) {
    return app.settings.terminal.confirm_close.value_or(true);
}

// One filled slot is enough: an earlier close is then still in progress, and a second question
// must not be put on top of it.
bool close_waits_for_answer(const PendingClose& slots) {
    return slots.terminal_programs_answer || slots.unsaved_answer || slots.save_as_dialog ||
           slots.saves_after_formatting;
}

std::string message(std::string_view id) { return i18n::format_message_current(id); }

} // namespace

// Gives the name to put in the question, or none when closing the tab ends nothing worth asking
// about. The order matters: an exited tab is ruled out first, then an open command block wins over
// the foreground name, because it holds the whole command line and counts as running even if the
// foreground is a shell.
std::optional<std::string> foreground_program_name(const TerminalTab& tab) {
    // 1.
    if (tab.exit_status) return std::nullopt;
    // 2. A command still running.
    if (!tab.blocks.empty()) {
        const CommandBlock& last = tab.blocks.back();
        // Output that began and has no end yet marks the command as running; a finished last block
        // falls through to the foreground name.
        if (last.output_start && !last.output_end) {
            std::string_view command = trimmed(last.command);
            if (!command.empty()) return std::string(command);
            // A question naming nothing would read oddly; the program runs all the same.
            if (tab.foreground.empty()) return std::string(ZAND_CACHED_MESSAGE("terminal-command-fallback"));
            return tab.foreground;
        }
    }
    // 3. Login shells come with a leading hyphen.
    std::string_view name = tab.foreground;
    // "-zsh" becomes "zsh" and is then found among the shells. For an empty name or one of hyphens
    // only, the search returns npos; the min turns that into the name's size, which keeps
    // `remove_prefix` within range and leaves an empty name.
    name.remove_prefix(std::min(name.size(), name.find_first_not_of('-')));
    if (name.empty() || std::ranges::find(SHELLS, name) != SHELLS.end()) return std::nullopt;
    return std::string(name);
}

// Closes the tab at once or leaves that to the dialog's answer, so the tab may still be there when
// this returns. An index past the end does nothing.
void App::confirm_close_terminal_tab(size_t index) {
    // 1.
    if (index >= terminal.tabs.size()) return;
    // 2.
    const TerminalTab& tab = terminal.tabs[index];
    std::optional<std::string> name = foreground_program_name(tab);
    // Three ways to skip the question: nothing runs, asking is turned off, or there is no window
    // to show it in.
    if (!name || !asks_before_close(*this) || !native_window) {
        close_terminal_tab(*this, index);
        return;
    }
    // 3, 4. The dialog refuses while another is open, and says so.
    ConfirmDialog question;
    question.title = i18n::format_message_current("terminal-close-confirm", i18n::MessageArgs().set("name", *name));
    question.detail = message("terminal-close-confirm-detail");
    question.buttons = {{message("common-close"), DIALOG_KEY_ENTER}, {message("common-cancel"), DIALOG_KEY_ESCAPE}};
    // By id: a tab closed meanwhile is not replaced by the one now at its place.
    question.on_answer = close_terminal_tab_answer(tab.id);
    (void)open_dialog(std::move(question));
}

void App::confirm_close_terminal_tab() { confirm_close_terminal_tab(terminal.active); }

// True means the close is held back, by a question now open or by something that has to be settled
// first; false means the terminals give no reason to wait. The checks run from an earlier pending
// close to the opening of the dialog, and the request is recorded only at the very end.
bool confirm_close_folder_terminals(App& app, const CloseRequest& request) {
    // 1.
    if (close_waits_for_answer(app.pending_close)) return true;
    // 2.
    if (!asks_before_close(app)) return false;
    // 3.
    std::vector<std::string> names;
    // One entry per tab, not per distinct program: two tabs both running "make" count as 2.
    for (const TerminalTab& tab : app.terminal.tabs)
        if (std::optional<std::string> name = foreground_program_name(tab)) names.push_back(std::move(*name));
    if (names.empty()) return false;
    // 4.
    if (!app.native_window) return false;
    // 5.
    if (app.dialog) {
        // The request is not kept here, so this close is dropped and has to be asked for again
        // once the other dialog is gone.
        app.show_notice(message("common-close-dialog-first"));
        return true;
    }
    // 6.
    app.bring_back_window();
    const CloseMessages& messages = close_messages(request.kind);
    ConfirmDialog question;
    // A single program is named in the title; with three, the title carries only the count 3.
    question.title = names.size() == 1
                         ? i18n::format_message_current(messages.one, i18n::MessageArgs().set("name", names[0]))
                         : i18n::format_message_current(
                               messages.many, i18n::MessageArgs().set("count", int64_t(names.size())));
    question.detail = message(messages.detail);
    question.buttons = {{message(messages.button), DIALOG_KEY_ENTER}, {message("common-cancel"), DIALOG_KEY_ESCAPE}};
    question.on_answer = close_terminals_answer();
    // The request is stored only after the dialog has opened. Stored before a refusal, it would
    // leave `close_waits_for_answer` true with no question on screen, and later closes would stop
    // at step 1.
    if (!app.open_dialog(std::move(question))) return true;
    app.pending_close.terminal_programs_answer = request;
    return true;
}

} // namespace zand::app
