// The terminal panel's tabs and visibility: opening, activating and closing
// tabs, showing, hiding, docking and maximising the panel, and the focus
// reports owed to the active tab's program.

#include "zand-app/app/app.h"
#include "zand-app/editor/state/find_state.h"
#include "zand-app/layout/state/layout.h"
#include "zand-app/terminal/state/terminal_ops.h"
#include "zand-app/terminal/internal.h"
#include "zand-app/terminal/state/terminal_panel.h"
#include "zand-config/settings.h"

#include "zand-i18n/cached_message.h"

#include <algorithm>

namespace zand::app {

namespace {

constexpr std::chrono::milliseconds SHOW_DURATION{200};
// Covers two halves of 180 ms each: sliding out of the old side, then into the new one.
constexpr std::chrono::milliseconds DOCK_SWITCH_DURATION{360};
constexpr std::chrono::milliseconds MAXIMIZE_DURATION{200};
// Used when the panel is shown with no positive height set.
constexpr float DEFAULT_HEIGHT = 240;

// The terminal sequences for focus gained and lost, sent only to programs that switched focus
// reports on.
const std::string FOCUS_IN = "\x1b[I";
const std::string FOCUS_OUT = "\x1b[O";

TerminalSide configured_side(const App& app) {
    return app.settings.terminal.position == config::TerminalPosition::Right ? TerminalSide::Right
                                                                             : TerminalSide::Bottom;
}

TerminalSide other_side(TerminalSide side) {
    return side == TerminalSide::Right ? TerminalSide::Bottom : TerminalSide::Right;
}

// `from` is the fraction already revealed, so reversing halfway continues from there without a
// jump. Callers read it before changing `visible`, because terminal_panel_animation takes its
// target from that flag.
void start_show_animation(App& app, float from, std::chrono::milliseconds duration, bool dock_switch) {
    app.terminal.show_animation = start_animation(app, duration);
    app.terminal.show_from = from;
    app.terminal.dock_switch = dock_switch;
}

// FrameShown for a tab that owes one.
void acknowledge(App& app, TerminalTab& tab) {
    // Without a connection the flag stays set, so the tab still owes its FrameShown and a later
    // call can send it.
    if (!app.terminal.connection || !tab.awaiting_ack) return;
    tab.awaiting_ack = false;
    send_to_helper(app, {pty::EditorMessage::FrameShown{tab.id}});
}

} // namespace

// The pointer leads into `tabs`, so it must not be kept across opening or closing a tab.
TerminalTab* TerminalPanel::tab_by_id(uint16_t id) {
    for (TerminalTab& tab : tabs)
        if (tab.id == id) return &tab;
    return nullptr;
}

// The user's name wins, then the title, then the foreground entry, then a translated default. The
// view may point into the tab's own strings, so it is good only while those stay unchanged.
std::string_view terminal_tab_label_view(const TerminalTab& tab) {
    if (!tab.custom_name.empty()) return tab.custom_name;
    if (!tab.title.empty()) return tab.title;
    if (!tab.foreground.empty()) return tab.foreground;
    return ZAND_CACHED_MESSAGE("terminal-tab-default-name");
}

std::string terminal_tab_label(const TerminalTab& tab) { return std::string(terminal_tab_label_view(tab)); }

// Numbers equal labels by counting those before them: three tabs titled "zsh" show as "zsh", "zsh
// (2)" and "zsh (3)", and closing the first renumbers the rest. Tabs with a custom name are
// neither numbered nor counted. An index out of range gives an empty string.
std::string terminal_tab_shown_label(const TerminalPanel& panel, size_t index) {
    if (index >= panel.tabs.size()) return {};
    const TerminalTab& tab = panel.tabs[index];
    std::string label(terminal_tab_label_view(tab));
    // A name the user gave is shown as given.
    if (!tab.custom_name.empty()) return label;
    size_t alike = 0;
    for (size_t i = 0; i < index; ++i)
        if (panel.tabs[i].custom_name.empty() && terminal_tab_label_view(panel.tabs[i]) == label) ++alike;
    if (alike > 0) label += " (" + std::to_string(alike + 1) + ")";
    return label;
}

// The find bar and the rename field count as the terminal here, while focus reports to the program
// count Focus::Terminal alone.
bool terminal_has_focus(const App& app) {
    return app.focus == Focus::Terminal || app.focus == Focus::TerminalFind ||
           app.focus == Focus::TerminalTabRename;
}

// Which side the panel is on right now and how much of it shows, from 0 to 1. With no animation
// running that is simply fully shown or hidden.
TerminalPanelReveal App::terminal_panel_animation() const {
    const TerminalPanel& panel = terminal;
    TerminalSide side = configured_side(*this);
    float target = panel.visible ? 1.0f : 0.0f;
    if (!panel.show_animation.running()) return {side, target};
    float t = panel.show_animation.progress(shell::monotonic_now());
    if (panel.dock_switch) {
        // The setting already names the new side, so the first half uses the other one. At t =
        // 0.25, u is 0.5 and an eighth of the panel still shows on the old side; from t = 0.5 it
        // grows on the new side.
        float u = 2 * t;
        if (u < 1) return {other_side(side), (1 - u) * (1 - u) * (1 - u)};
        return {side, ease_out_cubic(std::min(u - 1, 1.0f))};
    }
    return {side, panel.show_from + (target - panel.show_from) * ease_out_cubic(t)};
}

// Shows the panel and gives it focus. It may be called while the panel is visible: the animation
// is then left alone, but focus and the helper are still seen to.
void App::show_terminal_panel() {
    TerminalPanel& panel = terminal;
    if (!panel.visible) {
        float from = terminal_panel_animation().fraction;
        panel.visible = true;
        if (TerminalTab* tab = panel.active_tab()) tab->activity = 2;
        start_show_animation(*this, from, SHOW_DURATION, false);
    }
    if (panel.height <= 0) panel.height = DEFAULT_HEIGHT;
    // A panel with no tab and none on the way gets one default open, with an empty directory.
    if (panel.tabs.empty() && panel.pending_opens.empty()) panel.pending_opens.emplace_back();
    focus = Focus::Terminal;
    start_terminal_helper();
    needs_redraw = true;
}

// Unlike show_terminal_panel, this leaves focus where it is, queues no tab and does not start the
// helper.
void App::reveal_terminal_panel() {
    TerminalPanel& panel = terminal;
    if (panel.visible) return;
    float from = terminal_panel_animation().fraction;
    panel.visible = true;
    if (TerminalTab* tab = panel.active_tab()) tab->activity = 2;
    start_show_animation(*this, from, SHOW_DURATION, false);
    needs_redraw = true;
}

// The rename is committed before focus is checked, so whatever terminal focus is left then goes to
// the editor. Focus that is already elsewhere stays there.
void App::hide_terminal_panel() {
    float from = terminal_panel_animation().fraction;
    terminal.visible = false;
    commit_terminal_tab_rename();
    if (terminal_has_focus(*this)) focus = Focus::Editor;
    start_show_animation(*this, from, SHOW_DURATION, false);
    needs_redraw = true;
}

// Queues an open for `cwd`; the tab itself is not created here. An empty `cwd` is what the
// overload without arguments passes.
void App::open_terminal_tab(std::string cwd) {
    TerminalPanel& panel = terminal;
    if (!panel.visible) {
        if (!panel.tabs.empty()) {
            show_terminal_panel();
        } else {
            // Must be read before showing the panel, which may queue a default open itself. Opens
            // that were already waiting are kept and the new one joins them.
            bool was_empty = panel.pending_opens.empty();
            show_terminal_panel();
            // Only the requested open remains, not the default one showing
            // queued.
            if (was_empty) {
                panel.pending_opens.clear();
                panel.pending_names.clear();
            }
        }
    }
    panel.pending_opens.push_back(std::move(cwd));
    panel.restore_active.reset();
    focus = Focus::Terminal;
    start_terminal_helper();
    relayout();
    needs_redraw = true;
}

void App::open_terminal_tab() {
    open_terminal_tab({});
}

void App::show_terminal_panel(PanelSize size) {
    // Maximising applies only to a panel that is being brought up; one already visible keeps its
    // size.
    if (size == PanelSize::Maximized && !terminal.visible) terminal.maximized = true;
    show_terminal_panel();
    relayout();
}

void App::toggle_terminal_panel() {
    if (terminal.visible)
        hide_terminal_panel();
    else
        show_terminal_panel();
    relayout();
    needs_redraw = true;
}

// Visible but unfocused, the panel only takes focus; visible and focused, it hides; hidden, it is
// shown whatever has focus.
void App::focus_or_toggle_terminal_panel() {
    if (!terminal_has_focus(*this)) {
        if (terminal.visible) {
            focus = Focus::Terminal;
        } else {
            show_terminal_panel();
        }
    } else if (terminal.visible) {
        hide_terminal_panel();
    } else {
        show_terminal_panel();
    }
    restart_caret_blink();
    relayout();
    needs_redraw = true;
}

void App::toggle_terminal_dock() {
    bool right = settings.terminal.position == config::TerminalPosition::Right;
    settings.terminal.position = right ? config::TerminalPosition::Bottom : config::TerminalPosition::Right;
    save_settings();
    // The starting fraction of 1 plays no part here, as the reveal ignores it during a dock
    // switch. A hidden panel changes sides without animating.
    if (terminal.visible) start_show_animation(*this, 1, DOCK_SWITCH_DURATION, true);
    relayout();
    needs_redraw = true;
}

void App::toggle_terminal_maximized() {
    if (terminal.visible) {
        // The side is taken from the animation, not the setting, since the two differ during the
        // first half of a dock switch. The size must be read before relayout replaces it.
        bool right = terminal_panel_animation().side == TerminalSide::Right;
        terminal.maximize_from = right ? layout.terminal_panel.width : layout.terminal_panel.height;
        terminal.maximize_animation = start_animation(*this, MAXIMIZE_DURATION);
        terminal.maximized = !terminal.maximized;
    } else {
        terminal.maximized = true;
        show_terminal_panel();
    }
    relayout();
    needs_redraw = true;
}

// Tells the active tab's program that it lost focus, if it was told it had it. Call this before
// `active` changes, or the report goes to the wrong tab. The flag is cleared even when nothing can
// be sent.
void report_terminal_focus_out(App& app) {
    TerminalPanel& panel = app.terminal;
    bool was = std::exchange(panel.focus_reported, false);
    TerminalTab* tab = panel.active_tab();
    if (!was || !tab || !panel.connection || !(tab->modes & pty::mode::FOCUS_REPORTS)) return;
    send_to_helper(app, {pty::EditorMessage::Input{tab->id, FOCUS_OUT, 0}});
}

// Makes a tab active and drops what belonged to the view of the previous one: the hovered link,
// the search with its row requests, and an error scan of another tab.
void App::activate_terminal_tab(size_t index) {
    TerminalPanel& panel = terminal;
    if (index >= panel.tabs.size()) return;
    if (index != panel.active) report_terminal_focus_out(*this);
    panel.active = index;
    TerminalTab& tab = panel.tabs[index];
    tab.activity = 2;
    if (panel.error_scan && panel.error_scan->terminal_id != tab.id) panel.error_scan.reset();
    panel.hovered_link.reset();
    panel.find.reset();
    std::erase_if(panel.row_requests, [](const RowRequest& r) { return r.purpose == RowRequestPurpose::Find; });
    if (focus == Focus::TerminalFind) focus = Focus::Terminal;
    if (panel.connection) {
        acknowledge(*this, tab);
        // Clearing the flag makes the next after_terminal_frame report focus to the new tab's
        // program, if the terminal has it.
        panel.focus_reported = false;
    }
    needs_redraw = true;
}

void cycle_terminal_tab(App& app, bool forward) {
    size_t n = app.terminal.tabs.size();
    if (n < 2) return;
    size_t active = std::min(app.terminal.active, n - 1);
    // Wraps at both ends. Adding n - 1 steps back without going below zero in unsigned arithmetic:
    // with three tabs, 0 becomes 2 % 3 = 2.
    app.activate_terminal_tab(forward ? (active + 1) % n : (active + n - 1) % n);
}

// Removes everything that still refers to a tab by its id. Focus in its search or rename field
// falls back to the terminal, as the field is gone.
void forget_terminal_id(App& app, uint16_t id) {
    TerminalPanel& panel = app.terminal;
    std::erase_if(panel.row_requests, [id](const RowRequest& r) { return r.terminal == id; });
    if (panel.find && panel.find->terminal_id == id) {
        panel.find.reset();
        if (app.focus == Focus::TerminalFind) app.focus = Focus::Terminal;
    }
    if (panel.error_scan && panel.error_scan->terminal_id == id) panel.error_scan.reset();
    if (panel.hovered_link && panel.hovered_link->terminal_id == id) panel.hovered_link.reset();
    if (panel.rename && panel.rename->first == id) {
        panel.rename.reset();
        if (app.focus == Focus::TerminalTabRename) app.focus = Focus::Terminal;
    }
}

// Removes the tab, leaves a fading copy for the strip and tells the helper. When the last tab goes
// and no open is waiting, the helper is dropped too and the panel hides.
void close_terminal_tab(App& app, size_t index) {
    TerminalPanel& panel = app.terminal;
    if (index >= panel.tabs.size()) return;
    // Only a tab that has a width in the strip leaves a fading copy.
    if (index < panel.tab_widths.size()) {
        // Closing tabs are placed by index among the open ones, so those further right shift down:
        // closing tab 1 moves one fading at 3 to 2. One at the same index stays put.
        for (TerminalClosingTab& closing : panel.closing_tabs)
            if (closing.index > index) --closing.index;
        // The label is taken before the tab is erased, because its number depends on the tabs
        // before it.
        panel.closing_tabs.push_back({terminal_tab_shown_label(panel, index), shell::monotonic_now(), index,
                                      panel.tab_widths[index], index == panel.active});
        panel.tab_widths.erase(panel.tab_widths.begin() + ptrdiff_t(index));
    }
    uint16_t id = panel.tabs[index].id;
    panel.tabs.erase(panel.tabs.begin() + ptrdiff_t(index));
    send_to_helper(app, {pty::EditorMessage::Close{id}});
    bool ended = false;
    // A waiting open still needs the helper, so it is kept then.
    if (panel.tabs.empty() && panel.pending_opens.empty()) {
        drop_terminal_helper(app);
        ended = true;
    }
    forget_terminal_id(app, id);
    // Keeps the same tab active when one before it closes: with 2 active, closing 0 makes it 1.
    // Closing the active tab passes its place to the next one, or to the one before if it was
    // last.
    if ((index < panel.active || panel.active >= panel.tabs.size()) && panel.active > 0) --panel.active;
    if (ended) {
        if (panel.visible) app.hide_terminal_panel();
        app.focus = Focus::Editor;
    }
    // Another tab may be active now, so it gets the FrameShown it is owed and a fresh focus report
    // after the next frame.
    if (TerminalTab* tab = panel.active_tab(); tab && panel.connection) {
        acknowledge(app, *tab);
        panel.focus_reported = false;
    }
    app.relayout();
    app.needs_redraw = true;
}

// Returns straight after closing, since the erase shifts the tabs under the loop. An unknown id
// does nothing.
void App::close_terminal_tab_by_id(uint16_t id) {
    for (size_t i = 0; i < terminal.tabs.size(); ++i)
        if (terminal.tabs[i].id == id) {
            close_terminal_tab(*this, i);
            return;
        }
}

// Closes all tabs in one go, without the fading copies that close_terminal_tab leaves. The ids are
// copied first because they are needed after the tabs are cleared, and each Close is sent before
// the helper is dropped.
void App::close_all_terminals() {
    TerminalPanel& panel = terminal;
    std::vector<uint16_t> ids;
    ids.reserve(panel.tabs.size());
    for (const TerminalTab& tab : panel.tabs) ids.push_back(tab.id);
    for (uint16_t id : ids)
        send_to_helper(*this, {pty::EditorMessage::Close{id}});
    panel.tabs.clear();
    panel.pending_opens.clear();
    panel.pending_names.clear();
    panel.restore_active.reset();
    panel.active = 0;
    drop_terminal_helper(*this);
    for (uint16_t id : ids)
        forget_terminal_id(*this, id);
    if (terminal_has_focus(*this)) focus = Focus::Editor;
    needs_redraw = true;
}

// Run after a frame: keeps the strip's animations going, then settles what the active tab is owed,
// its acknowledgement and any change of focus.
void App::after_terminal_frame() {
    TerminalPanel& panel = terminal;
    // The strip's animations that ended are dropped; one still running
    // wants the next frame.
    Instant now = shell::monotonic_now();
    if (prune_terminal_strip_animations(panel, now)) {
        Instant next = now + frame_interval;
        // A frame already due sooner is kept.
        if (!next_frame_at || next < *next_frame_at) next_frame_at = next;
    }
    if (!panel.visible) {
        report_terminal_focus_out(*this);
        return;
    }
    TerminalTab* tab = panel.active_tab();
    if (!tab || !panel.connection) return;
    acknowledge(*this, *tab);
    // An unfocused window, or focus in the find or rename field, counts as focus lost for the
    // program.
    bool focused = window_focused && focus == Focus::Terminal;
    if (focused == panel.focus_reported) return;
    // Noted even if the program has not asked for reports, so each change is handled once.
    panel.focus_reported = focused;
    if (tab->modes & pty::mode::FOCUS_REPORTS)
        send_to_helper(*this, {pty::EditorMessage::Input{tab->id, focused ? FOCUS_IN : FOCUS_OUT, 0}});
}

// Shows an alert held back until now, once, and marks the active tab as seen if the panel is
// visible.
void App::terminal_focus_gained() {
    TerminalPanel& panel = terminal;
    if (panel.pending_alert) {
        std::string text = std::move(*panel.pending_alert);
        panel.pending_alert.reset();
        show_error_notice(std::move(text));
    }
    if (panel.visible)
        if (TerminalTab* tab = panel.active_tab()) tab->activity = 2;
}

bool App::terminal_has_active_tab() const { return terminal.active_tab() != nullptr; }
size_t App::terminal_tab_count() const { return terminal.tabs.size(); }
size_t App::terminal_active_tab() const { return terminal.active; }
// Once the helper has exited this holds whichever tab is active; otherwise the active tab's own
// exit status decides.
bool App::terminal_program_exited() const {
    const TerminalTab* tab = terminal.active_tab();
    return terminal.helper_exited || (tab && tab->exit_status);
}
// No active tab reads as no modes set.
uint32_t App::terminal_modes() const {
    const TerminalTab* tab = terminal.active_tab();
    return tab ? tab->modes : 0;
}

} // namespace zand::app
