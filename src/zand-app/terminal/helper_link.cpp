// The window's side of its terminal helper: finding and starting it, the
// drain of its inbox, its end, the restart, and a helper that never greets.

#include "zand-app/app/app.h"
#include "zand-app/app/state/user_event.h"
#include "zand-app/editor/state/find_state.h"
#include "zand-app/kit/terminal_palette.h"
#include "zand-app/terminal/state/terminal_ops.h"
#include "zand-app/terminal/internal.h"
#include "zand-app/terminal/state/terminal_panel.h"

#include "zand-i18n/cached_message.h"
#include "zand-i18n/format_message.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace zand::app {

namespace fs = std::filesystem;

namespace {

std::string message_text(std::string_view id) { return std::string(i18n::format_message_current(id)); }

// The wake-up carries no data; the messages stay in the inbox until App::handle_helper_message
// drains it. The callback holds copies of the proxy and target rather than a reference to App.
// Without a proxy it is empty.
pty::HelperWake wake_for(const App& app) {
    if (!app.proxy) return {};
    return [proxy = *app.proxy, target = EventTarget::of(app.window_id)] {
        (void)post(proxy, target, UserEvent::HelperMessage{});
    };
}

// Prefix, text and newline go out in one write call, so other output cannot land between them
// through separate writes. A failure is ignored.
void write_stderr_line(std::string_view text) {
    std::string line = "zand: ";
    line += text;
    line += '\n';
    (void)!::write(STDERR_FILENO, line.data(), line.size());
}

} // namespace

// Without a connection the message is dropped, so callers need no check of their own.
void send_to_helper(App& app, const pty::EditorMessage& message) {
    if (app.terminal.connection) pty::send_terminal_message(*app.terminal.connection->outbox, message);
}

void App::send_terminal_palette() {
    if (!terminal.connection || !theme) return;
    TerminalPalette palette = TerminalPalette::from_theme(*theme);
    // The wire takes the foreground, background and cursor first.
    pty::EditorMessage::Palette message;
    // Wire slots 0 to 2 take palette entries 16 to 18, and slots 3 to 18 take entries 0 to 15.
    for (size_t i = 0; i < 19; ++i) {
        const auto& c = palette.entries[i < 3 ? 16 + i : i - 3];
        message.colors[i] = {c[0], c[1], c[2]};
    }
    send_to_helper(*this, {std::move(message)});
}

// Does nothing while a connection exists. On failure it leaves no connection and puts the reason
// in helper_error.
void App::start_terminal_helper() {
    TerminalPanel& panel = terminal;
    if (panel.connection) return;
    const char* env = std::getenv("ZAND_PTY");
    std::error_code error;
    // If the link cannot be read, the error code keeps this from throwing and the path is empty.
    fs::path program = fs::read_symlink("/proc/self/exe", error);
    std::optional<fs::path> path =
        pty::locate_terminal_helper(env ? std::optional<std::string_view>(env) : std::nullopt, program);
    if (!path) {
        panel.helper_error = message_text("terminal-helper-missing");
        return;
    }
    auto started = pty::start_helper_connection(*path, wake_for(*this));
    if (!started) {
        panel.helper_error = i18n::format_message_current("terminal-helper-start-failed",
                                                          i18n::MessageArgs().set("error", started.error()));
        return;
    }
    panel.connection = std::move(*started);
    // The deadline runs until on_hello clears it; check_helper_deadline ends the helper if it
    // passes first.
    panel.hello_deadline = shell::monotonic_now() + HELPER_HELLO_DEADLINE;
    // The palette is the first frame, before the helper's greeting is read.
    send_terminal_palette();
    panel.helper_error.reset();
}

// Only the link's own state is cleared. The tabs stay, and the caller decides what to tell the
// user. The outbox is reached through the connection, so it is closed before the connection is
// released.
void drop_terminal_helper(App& app) {
    TerminalPanel& panel = app.terminal;
    if (panel.connection) pty::close_helper_connection(*panel.connection->outbox);
    panel.connection.reset();
    panel.helper_ready = false;
    panel.hello_deadline.reset();
}

// Besides the link, this clears whatever still waited for the helper's answers: the find, the
// error scan and the row requests.
void end_terminal_helper(App& app) {
    TerminalPanel& panel = app.terminal;
    drop_terminal_helper(app);
    panel.find.reset();
    panel.error_scan.reset();
    panel.hovered_link.reset();
    panel.row_requests.clear();
    panel.resize_deadline.reset();
    if (app.focus == Focus::TerminalFind) app.focus = Focus::Terminal;
    // Tabs that are left stay in the panel, and this flag makes restart_terminal_helper reopen
    // them. With no tabs, the panel gets an error text instead.
    panel.helper_exited = !panel.tabs.empty();
    if (panel.tabs.empty()) panel.helper_error = message_text("terminal-helper-exited");
    app.needs_redraw = true;
}

// Drains the inbox until it is empty or closed.
void App::handle_helper_message() {
    for (;;) {
        // Tested in each round because applying a message can drop the connection, as a greeting
        // with the wrong version does.
        if (!terminal.connection) return;
        pty::HelperConnection& connection = *terminal.connection;
        bool closed = false;
        std::optional<pty::HelperMessage> message = pty::pop_helper_message(*connection.inbox, closed);
        if (!message && !closed) {
            // A message that came between the look and the clearing posted
            // no wake-up: look once more.
            connection.wake_pending->store(false);
            message = pty::pop_helper_message(*connection.inbox, closed);
            if (!message && !closed) {
                needs_redraw = true;
                return;
            }
        }
        // A message is applied before closed is looked at, so what the helper sent before its end
        // still takes effect.
        if (message) {
            apply_helper_message(*this, std::move(*message));
            continue;
        }
        end_terminal_helper(*this);
        return;
    }
}

// Returns when to check again, or nothing once no greeting is awaited.
std::optional<Instant> App::check_helper_deadline(Instant now) {
    TerminalPanel& panel = terminal;
    if (!panel.hello_deadline) return std::nullopt;
    if (!panel.connection || panel.helper_ready) {
        panel.hello_deadline.reset();
        return std::nullopt;
    }
    if (now < *panel.hello_deadline) return panel.hello_deadline;
    // A helper that never answers would leave the panel waiting for good.
    write_stderr_line("终端助手未响应");
    // The kill must come first, as end_terminal_helper releases the connection.
    panel.connection->kill();
    end_terminal_helper(*this);
    return std::nullopt;
}

// After the helper's end, all tabs are queued to open again under a new helper. With a living
// helper, only the active tab is replaced.
void App::restart_terminal_helper() {
    commit_terminal_tab_rename();
    TerminalPanel& panel = terminal;
    if (panel.helper_exited) {
        panel.helper_exited = false;
        panel.pending_names.clear();
        panel.pending_opens.clear();
        for (const TerminalTab& tab : panel.tabs) {
            // Names and folders are pushed in pairs, so entry i of both lists describes the same
            // tab.
            panel.pending_names.push_back(tab.custom_name);
            panel.pending_opens.push_back(tab.cwd);
        }
        // The active index is saved before it is zeroed along with the tabs.
        panel.restore_active = panel.active;
        panel.tabs.clear();
        panel.active = 0;
        start_terminal_helper();
        relayout();
        needs_redraw = true;
        return;
    }
    TerminalTab* old = panel.active_tab();
    if (!old) return;
    size_t index = panel.active;
    // The id and name are copied now because opening and closing tabs can shift or remove the
    // element that old points to.
    uint16_t old_id = old->id;
    std::string name = old->custom_name;
    size_t before = panel.tabs.size();
    open_terminal_tab(old->cwd);
    close_terminal_tab_by_id(old_id);
    // An equal count means that one tab was opened and one closed.
    if (panel.tabs.size() == before) {
        // Opened at once at the end: it takes the old tab's place and name.
        TerminalTab tab = std::move(panel.tabs.back());
        panel.tabs.pop_back();
        tab.custom_name = std::move(name);
        // With tabs A, B, C and B active, the list is now A, C and the new tab goes back in at 1.
        // The clamp keeps the insert position within the list.
        index = std::min(index, panel.tabs.size());
        panel.tabs.insert(panel.tabs.begin() + ptrdiff_t(index), std::move(tab));
        panel.active = index;
    } else if (!panel.pending_opens.empty()) {
        // The name must sit at the index of the newest pending open. With three opens waiting, the
        // names are cut or padded to two and this one becomes the third.
        panel.pending_names.resize(panel.pending_opens.size() - 1);
        panel.pending_names.push_back(std::move(name));
    }
    needs_redraw = true;
}

} // namespace zand::app
