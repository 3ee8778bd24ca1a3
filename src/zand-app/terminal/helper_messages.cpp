// What each message of the helper does to the panel and its tabs: the
// greeting, screen updates folded into a tab's rows, fetched history rows,
// events, exits, start errors and command blocks with their alerts.

#include "zand-app/app/app.h"
#include "zand-app/editor/state/find_state.h"
#include "zand-app/terminal/row_store.h"
#include "zand-app/terminal/row_text.h"
#include "zand-app/terminal/selection_text.h"
#include "zand-app/terminal/state/terminal_ops.h"
#include "zand-app/terminal/internal.h"
#include "zand-app/terminal/state/terminal_panel.h"
#include "zand-config/app_state.h"
#include "zand-config/json.h"
#include "zand-editor/backup_store.h"
#include "zand-editor/find/search_matcher.h"

#include "zand-i18n/cached_message.h"
#include "zand-i18n/format_message.h"
#include "zand-platform/utf8.h"

#include <algorithm>

namespace zand::app {

namespace {

using HM = pty::HelperMessage;

// How long a command must have run for its end to alert an unfocused window.
constexpr uint32_t LONG_COMMAND_MS = 10'000;
// Counted in characters, not bytes; command_name turns it into a byte position.
constexpr size_t QUOTED_COMMAND_CHARS = 40;

// Empty text counts as white space too.
bool only_white_space(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c == ' ' || c == '\t'; });
}

std::vector<TerminalRow> empty_rows(size_t n) { return std::vector<TerminalRow>(n); }

// Callers erase a finished request first, so a true result means that more rows for this purpose
// are still to come.
bool has_request(const TerminalPanel& panel, uint16_t id, RowRequestPurpose purpose) {
    return std::any_of(panel.row_requests.begin(), panel.row_requests.end(),
                       [&](const RowRequest& r) { return r.terminal == id && r.purpose == purpose; });
}

// Any greeting stops the deadline, even one that does not match. On a mismatch the connection is
// dropped, which also ends the drain loop in App::handle_helper_message.
void on_hello(App& app, const HM::Hello& hello) {
    TerminalPanel& panel = app.terminal;
    panel.hello_deadline.reset();
    if (hello.magic == pty::HELLO_MAGIC && hello.version == pty::PROTOCOL_VERSION) {
        panel.helper_ready = true;
        app.relayout();
        return;
    }
    drop_terminal_helper(app);
    panel.helper_error = std::string(ZAND_CACHED_MESSAGE("terminal-helper-version-mismatch"));
}

// The order of the steps matters: mode, cursor and scroll changes are found by comparing the
// update with the tab's old values, so those are overwritten only afterwards.
void on_screen_update(App& app, HM::ScreenUpdate& u) {
    TerminalPanel& panel = app.terminal;
    Instant now = shell::monotonic_now();
    if (TerminalTab* tab = panel.tab_by_id(u.id)) {
        bool resize_acknowledged = false;
        // 1.
        if (tab->last_resize && u.columns == tab->size.columns && u.rows == tab->size.rows) {
            // Reached only when the update has the size the tab now wants; an update still in an
            // earlier size leaves the resize pending.
            tab->last_resize.reset();
            resize_acknowledged = true;
        }
        // 2.
        if (u.history_reset) {
            // After a reset the old line numbers no longer hold, so everything addressed by them
            // goes: fetched rows, the request mark, the selection and the scroll position.
            tab->rows = empty_rows(u.rows);
            tab->history_rows.clear();
            tab->requested_rows.reset();
            tab->selection = {};
            tab->scroll_back = 0;
        } else {
            // A new height discards the old rows; those the update does not bring stay blank.
            if (tab->rows.size() != u.rows) tab->rows = empty_rows(u.rows);
            if ((tab->modes ^ u.modes) & pty::mode::ALTERNATE_SCREEN) {
                tab->selection = {};
                tab->scroll_back = 0;
                tab->wheel_remainder = 0;
            } else if (tab->scroll_back > 0 && u.screen_line > tab->screen_top) {
                // A view scrolled into history keeps its lines while output
                // continues.
                tab->scroll_back += u.screen_line - tab->screen_top;
            }
        }
        // 3.
        size_t s = std::min<size_t>(tab->rows.size(), u.scroll_count);
        // Rows move up by s, and the old top rows end up at the bottom, where changed rows are
        // expected to replace them. Five rows with s = 2 become 2, 3, 4, 0, 1. A rotation by the
        // full height would change nothing.
        if (s > 0 && s < tab->rows.size()) std::rotate(tab->rows.begin(), tab->rows.begin() + ptrdiff_t(s), tab->rows.end());
        // 4.
        for (auto& [index, row] : u.changed_rows)
            if (index < tab->rows.size()) tab->rows[index] = terminal_row_from_wire(std::move(row));
        // 5. The cursor is held while it rests at the start of an empty
        // line below the output (a command's output arriving in pieces).
        bool moved = tab->cursor.row != u.cursor_row || tab->cursor.column != u.cursor_column;
        bool alternate = (u.modes & pty::mode::ALTERNATE_SCREEN) != 0;
        // The row is read after the changed rows were stored, so this sees the new text. The
        // bounds test comes first and guards the index.
        bool hold = u.cursor_column == 0 && !alternate && !u.history_reset &&
                    (u.cursor_row >= tab->rows.size() || only_white_space(tab->rows[u.cursor_row].text));
        // Stored only after moved has compared the old position with the new one.
        tab->cursor = {u.cursor_row, u.cursor_column, u.cursor_shape, u.cursor_blinks, u.cursor_visible};
        // The hold's start is set once, when the cursor arrives at such a spot. Updates that leave
        // it there do not restart the time; leaving the spot clears it.
        if (!hold) {
            tab->cursor_moved_at.reset();
        } else if (!tab->cursor_moved_at && moved) {
            tab->cursor_moved_at = now;
            if (tab == panel.active_tab()) panel.cursor_hold = now;
        }
        // 6.
        tab->modes = u.modes;
        tab->keyboard_flags = u.keyboard_flags;
        tab->history_start = u.first_held_line;
        // Stored after the scroll step has used the old value, and before the clamp and the
        // pruning, which get only the tab to work from.
        tab->screen_top = u.screen_line;
        // 7.
        clamp_scroll_back(*tab);
        // 8.
        prune_history_rows(*tab);
        if (!u.history_reset) refresh_sticky_row(*tab, false);
        // 9.
        if (tab->pending_blocks) {
            // on_command_blocks puts blocks aside when they come with a history reset; they are
            // applied here, once the screen and history bounds are up to date.
            std::vector<CommandBlock> blocks = std::move(*tab->pending_blocks);
            // Moving the vector out leaves the optional engaged, so without this the emptied list
            // would be applied at the next update.
            tab->pending_blocks.reset();
            apply_command_blocks(*tab, std::move(blocks));
        }
        // 10.
        tab->awaiting_ack = true;
        if (resize_acknowledged) panel.resize_deadline = now;
    }
    // 11.
    if (u.history_reset) {
        // A scan's locations are line numbers in the old history, so they cannot outlive the
        // reset.
        if (panel.error_scan && panel.error_scan->terminal_id == u.id) panel.error_scan.reset();
        if (panel.find && panel.find->terminal_id == u.id) {
            TerminalTab* tab = panel.tab_by_id(u.id);
            TerminalFind& find = *panel.find;
            find.fetched.clear();
            // With no lines above the screen there is nothing to fetch, and the find is complete
            // at once.
            find.history_complete = !tab || tab->history_start >= tab->screen_top;
            // Answers to the old requests then match no token in on_rows and cannot bring lines
            // from before the reset into the find.
            std::erase_if(panel.row_requests, [&](const RowRequest& r) {
                return r.terminal == u.id && r.purpose == RowRequestPurpose::Find;
            });
            if (tab && tab->history_start < tab->screen_top && panel.connection)
                request_rows(app, *tab, tab->history_start, tab->screen_top, RowRequestPurpose::Find);
            app.restart_terminal_find();
        }
    }
    // 12.
    app.request_visible_terminal_rows();
}

// Each batch is matched to its request by token and handled by the request's purpose. Rows with an
// unknown token, such as those of a cancelled request, are ignored.
void on_rows(App& app, HM::Rows& m) {
    TerminalPanel& panel = app.terminal;
    auto request = std::find_if(panel.row_requests.begin(), panel.row_requests.end(),
                                [&](const RowRequest& r) { return r.token == m.token; });
    if (request == panel.row_requests.end()) return;
    // Copied before the erase below, which makes the iterator invalid.
    RowRequestPurpose purpose = request->purpose;
    // A request stays listed until its last batch, so has_request keeps answering true in between.
    if (!m.more) panel.row_requests.erase(request);
    switch (purpose) {
    case RowRequestPurpose::View:
    case RowRequestPurpose::Copy: {
        TerminalTab* tab = panel.tab_by_id(m.id);
        if (!tab) return;
        for (size_t i = 0; i < m.rows.size(); ++i)
            tab->history_rows.insert_or_assign(m.first_line + i, terminal_row_from_wire(std::move(m.rows[i])));
        tab->requested_rows.reset();
        prune_history_rows(*tab);
        refresh_sticky_row(*tab, true);
        // A selection can span several requests, so the copy waits until the last of this tab's
        // Copy requests has been answered.
        if (purpose == RowRequestPurpose::Copy && !has_request(panel, m.id, RowRequestPurpose::Copy)) {
            SelectedText text = selected_terminal_text(*tab, true);
            // Anything other than a finished string leaves the clipboard alone and shows no
            // notice.
            if (std::string* s = std::get_if<std::string>(&text)) {
                (void)app.set_clipboard_text(std::move(*s));
                app.show_notice(ZAND_CACHED_MESSAGE("terminal-selection-copied"));
            }
        }
        break;
    }
    case RowRequestPurpose::Find: {
        if (!panel.find || panel.find->terminal_id != m.id) return;
        std::vector<std::string> texts;
        texts.reserve(m.rows.size());
        for (pty::WireRow& row : m.rows) texts.push_back(std::move(row.text));
        panel.find->fetched.emplace_back(m.first_line, std::move(texts));
        // The final batch's request is already erased here, so it finds none left and the search
        // restarts once with all rows in place.
        panel.find->history_complete = !has_request(panel, m.id, RowRequestPurpose::Find);
        if (panel.find->history_complete) app.restart_terminal_find();
        break;
    }
    case RowRequestPurpose::ErrorScan: {
        if (!panel.error_scan || panel.error_scan->terminal_id != m.id) return;
        std::vector<TerminalRow> rows;
        rows.reserve(m.rows.size());
        for (pty::WireRow& row : m.rows) rows.push_back(terminal_row_from_wire(std::move(row)));
        ErrorLocationScan& scan = *panel.error_scan;
        // Batches are collected with their first lines until no ErrorScan request of this tab
        // remains.
        scan.fetched.emplace_back(m.first_line, std::move(rows));
        if (has_request(panel, m.id, RowRequestPurpose::ErrorScan)) return;
        auto chunks = std::move(scan.fetched);
        scan.fetched.clear();
        std::vector<TerminalRow> joined;
        for (auto& chunk : chunks)
            for (TerminalRow& row : chunk.second) joined.push_back(std::move(row));
        // Only the first batch's line is passed on, and the later rows are numbered by counting
        // from it. The batches must therefore arrive in order and without gaps. The list cannot be
        // empty, as one was just added.
        scan_error_locations(app, m.id, chunks.front().first, std::move(joined));
        break;
    }
    }
}

// The tab may be gone already, so the branches that change it test for it, while
// alert_terminal_tab looks it up again by id.
void on_event(App& app, HM::Event& m) {
    TerminalTab* tab = app.terminal.tab_by_id(m.id);
    std::visit(
        [&](auto& e) {
            using E = std::decay_t<decltype(e)>;
            using TE = pty::TerminalEvent;
            if constexpr (std::is_same_v<E, TE::Title>) {
                if (tab) tab->title = std::move(e.text);
            } else if constexpr (std::is_same_v<E, TE::Cwd>) {
                if (tab) tab->cwd = std::move(e.path);
            } else if constexpr (std::is_same_v<E, TE::Bell>) {
                alert_terminal_tab(app, m.id, std::nullopt);
            } else if constexpr (std::is_same_v<E, TE::Notification>) {
                std::string text;
                // With both parts present they are combined in one message; otherwise the part
                // that has text is used.
                if (!e.title.empty() && !e.body.empty())
                    text = i18n::format_message_current(
                        "terminal-notification", i18n::MessageArgs().set("title", e.title).set("body", e.body));
                else
                    text = e.body.empty() ? std::move(e.title) : std::move(e.body);
                alert_terminal_tab(app, m.id, std::move(text));
            } else if constexpr (std::is_same_v<E, TE::Clipboard>) {
                // Any output can carry this (a cat of a crafted file), so
                // the replaced clipboard never goes unseen.
                if (app.set_clipboard_text(std::move(e.text)))
                    app.show_notice(ZAND_CACHED_MESSAGE("terminal-clipboard-set"));
            } else if constexpr (std::is_same_v<E, TE::Hyperlink>) {
                if (!tab) return;
                // Ids count from one, so id 5 is kept in slot 4 and the list grows to five entries
                // if it was shorter; an id of 0 shares slot 0.
                size_t index = e.id == 0 ? 0 : size_t(e.id) - 1;
                if (tab->links.size() < index + 1) tab->links.resize(index + 1);
                tab->links[index] = std::move(e.uri);
            }
            // Shell marks arrive again as command blocks.
        },
        m.event.value);
}

// The tab with this id, if there is one, is removed. The notice is shown in either case.
void on_error(App& app, HM::Error& m) {
    TerminalPanel& panel = app.terminal;
    for (size_t i = 0; i < panel.tabs.size(); ++i) {
        if (panel.tabs[i].id != m.id) continue;
        panel.tabs.erase(panel.tabs.begin() + ptrdiff_t(i));
        forget_terminal_id(app, m.id);
        // Keeps the same tab active when an earlier one goes: with C active at 2, removing index 0
        // makes it 1. If the active tab itself goes, the one after it takes over, or the one
        // before when it was last.
        if ((i < panel.active || panel.active >= panel.tabs.size()) && panel.active > 0) --panel.active;
        if (panel.tabs.empty()) {
            if (panel.visible) app.hide_terminal_panel();
            app.focus = Focus::Editor;
            app.relayout();
        }
        break;
    }
    app.show_error_notice(std::move(m.message));
}

// Trims the command, and a blank one gets a fallback name. A command of 45 characters is cut to
// its first 40 plus an ellipsis.
std::string command_name(std::string_view command) {
    size_t b = command.find_first_not_of(" \t\r\n\f\v");
    if (b == std::string_view::npos) return std::string(ZAND_CACHED_MESSAGE("terminal-command-fallback"));
    command = command.substr(b, command.find_last_not_of(" \t\r\n\f\v") - b + 1);
    // The cut is at a character's byte position, so a multi-byte character is never split.
    size_t cut = std::min(platform::utf8_char_to_byte(command, QUOTED_COMMAND_CHARS), command.size());
    std::string quoted(command.substr(0, cut));
    if (cut < command.size()) quoted += "…";
    return i18n::format_message_current("terminal-quoted-command", i18n::MessageArgs().set("command", quoted));
}

// An alert needs a change from running to ended: a block that is already finished when first seen
// raises none. The comparison uses the put-aside list if there is one, since it is newer than the
// tab's own.
void on_command_blocks(App& app, HM::CommandBlocks& m) {
    TerminalPanel& panel = app.terminal;
    TerminalTab* tab = panel.tab_by_id(m.id);
    if (!tab) return;
    // 1, 2.
    const std::vector<CommandBlock>& current = tab->pending_blocks ? *tab->pending_blocks : tab->blocks;
    std::vector<uint32_t> running;
    for (const CommandBlock& block : current)
        if (block.output_start && !block.output_end) running.push_back(block.block_id);
    // Holds copies, because m.blocks is moved away below while these are still needed.
    std::vector<CommandBlock> finished;
    for (const CommandBlock& block : m.blocks)
        if (block.output_end && std::find(running.begin(), running.end(), block.block_id) != running.end())
            finished.push_back(block);
    // 3.
    if (m.history_reset) {
        tab->pending_blocks = std::move(m.blocks);
    } else {
        tab->pending_blocks.reset();
        apply_command_blocks(*tab, std::move(m.blocks));
    }
    // 4.
    if (!finished.empty() && panel.error_scan && panel.error_scan->terminal_id == m.id) panel.error_scan.reset();
    // 5.
    bool shown = panel.visible && tab == panel.active_tab();
    for (const CommandBlock& block : finished) {
        bool failed = block.exit_code && *block.exit_code != 0;
        if (!shown)
            tab->activity = block.output_start && *block.output_end > *block.output_start && failed ? 1 : 0;
        // Only a command with a known duration of at least ten seconds alerts, and only while the
        // window lacks focus.
        if (!block.duration || *block.duration < LONG_COMMAND_MS || app.window_focused) continue;
        std::string name = command_name(block.command);
        std::string duration = format_command_duration(*block.duration);
        // There is one slot for an alert: if several long commands end in the same message, the
        // last one's text remains.
        panel.pending_alert =
            failed ? i18n::format_message_current("terminal-command-failed", i18n::MessageArgs()
                                                                                  .set("name", name)
                                                                                  .set("code", double(*block.exit_code))
                                                                                  .set("duration", duration))
                   : i18n::format_message_current("terminal-command-finished",
                                                  i18n::MessageArgs().set("name", name).set("duration", duration));
        if (app.native_window) app.native_window->request_user_attention();
    }
    // 6.
    app.request_visible_terminal_rows();
}

} // namespace

// The visitor gets the message by mutable reference, so the handlers can move rows and strings out
// of it. It is spent afterwards.
void apply_helper_message(App& app, pty::HelperMessage&& message) {
    TerminalPanel& panel = app.terminal;
    std::visit(
        [&](auto& m) {
            using M = std::decay_t<decltype(m)>;
            if constexpr (std::is_same_v<M, HM::Hello>) {
                on_hello(app, m);
            } else if constexpr (std::is_same_v<M, HM::ScreenUpdate>) {
                on_screen_update(app, m);
            } else if constexpr (std::is_same_v<M, HM::Rows>) {
                on_rows(app, m);
            } else if constexpr (std::is_same_v<M, HM::Event>) {
                on_event(app, m);
            } else if constexpr (std::is_same_v<M, HM::ForegroundProcess>) {
                if (TerminalTab* tab = panel.tab_by_id(m.id)) tab->foreground = std::move(m.name);
            } else if constexpr (std::is_same_v<M, HM::Exited>) {
                if (TerminalTab* tab = panel.tab_by_id(m.id)) tab->exit_status = m.status;
            } else if constexpr (std::is_same_v<M, HM::Error>) {
                on_error(app, m);
            } else if constexpr (std::is_same_v<M, HM::CommandBlocks>) {
                on_command_blocks(app, m);
            }
        },
        message.value);
    app.needs_redraw = true;
}

// Without text this is a plain bell. An unfocused window keeps the text as a pending alert and
// asks for attention; a focused one shows it as a notice.
void alert_terminal_tab(App& app, uint16_t id, std::optional<std::string> text) {
    TerminalPanel& panel = app.terminal;
    TerminalTab* tab = panel.tab_by_id(id);
    if (!tab) return;
    bool shown = panel.visible && tab == panel.active_tab();
    bool focused = app.window_focused;
    // A bell in the tab the user is looking at needs no signal.
    if (shown && focused && !text) return;
    if (!shown && tab->activity == 2) tab->activity = 0;
    if (!focused) {
        // A bell without text leaves an earlier pending alert in place.
        if (text) panel.pending_alert = std::move(*text);
        if (app.native_window) app.native_window->request_user_attention();
    } else if (text) {
        app.show_error_notice(std::move(*text));
    }
    app.needs_redraw = true;
}

} // namespace zand::app
