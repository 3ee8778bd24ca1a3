// What the user does with a terminal's text and keyboard: copying the
// selection (history rows fetched first), clearing, typed keys and pastes
// turned into the program's bytes, the paste question for several lines,
// and scrolling by keyboard and by the scrollbar.

#include "zand-app/app/app.h"
#include "zand-app/editor/state/find_state.h"
#include "zand-app/frame/state/dialog.h"
#include "zand-app/frame/state/dialog_answers.h"
#include "zand-app/input/state/input_state.h"
#include "zand-app/layout/state/layout.h"
#include "zand-app/settings/state/layout.h"
#include "zand-app/terminal/row_store.h"
#include "zand-app/terminal/selection_text.h"
#include "zand-app/terminal/state/terminal_ops.h"
#include "zand-app/terminal/internal.h"
#include "zand-app/terminal/state/terminal_panel.h"
#include "zand-config/app_state.h"
#include "zand-platform/utf8.h"
#include "zand-render/font_set.h"

#include "zand-i18n/cached_message.h"
#include "zand-i18n/format_message.h"
#include "zand-platform/utf8.h"

#include <algorithm>
#include <cmath>

namespace zand::app {

namespace {

using shell::KeyEvent;
using shell::NamedKey;
using pty::TerminalKey;

// Terminal and purpose must both match, so a copy still waiting for rows in one tab does not hold
// back a copy in another tab.
bool has_request(const TerminalPanel& panel, uint16_t id, RowRequestPurpose purpose) {
    return std::any_of(panel.row_requests.begin(), panel.row_requests.end(),
                       [&](const RowRequest& r) { return r.terminal == id && r.purpose == purpose; });
}

// The US layout's shifted characters of the keys that have one.
char32_t us_shifted(char32_t c) {
    // Characters outside the table come back unchanged, an already shifted one included, so it
    // does not matter whether Shift was applied before: '1' gives '!' and '!' stays '!'.
    if (c >= 'a' && c <= 'z') return c - 'a' + 'A';
    switch (c) {
    case '\'': return '"';
    case ',': return '<';
    case '-': return '_';
    case '.': return '>';
    case '/': return '?';
    case '0': return ')';
    case '1': return '!';
    case '2': return '@';
    case '3': return '#';
    case '4': return '$';
    case '5': return '%';
    case '6': return '^';
    case '7': return '&';
    case '8': return '*';
    case '9': return '(';
    case ';': return ':';
    case '=': return '+';
    case '[': return '{';
    case '\\': return '|';
    case ']': return '}';
    case '`': return '~';
    default: return c;
    }
}

// Yields no value for a key the terminal has no kind for, such as Shift pressed alone;
// encode_terminal_key then drops the key.
std::optional<TerminalKey> named_terminal_key(NamedKey named) {
    using K = TerminalKey::Kind;
    switch (named) {
    case NamedKey::Enter: return TerminalKey{K::Enter};
    case NamedKey::Tab: return TerminalKey{K::Tab};
    // Space has no kind of its own and travels as a character, so Ctrl+Space is encoded the way
    // Ctrl with a letter is.
    case NamedKey::Space: return TerminalKey{K::Char, {}, U' '};
    case NamedKey::ArrowUp: return TerminalKey{K::Up};
    case NamedKey::ArrowDown: return TerminalKey{K::Down};
    case NamedKey::ArrowLeft: return TerminalKey{K::Left};
    case NamedKey::ArrowRight: return TerminalKey{K::Right};
    case NamedKey::Home: return TerminalKey{K::Home};
    case NamedKey::End: return TerminalKey{K::End};
    case NamedKey::PageUp: return TerminalKey{K::PageUp};
    case NamedKey::PageDown: return TerminalKey{K::PageDown};
    case NamedKey::Backspace: return TerminalKey{K::Backspace};
    case NamedKey::Delete: return TerminalKey{K::Delete};
    case NamedKey::Insert: return TerminalKey{K::Insert};
    case NamedKey::Escape: return TerminalKey{K::Escape};
    default:
        // Relies on F1 to F12 being consecutive in NamedKey. The number sent counts from 1: F5
        // lies 4 after F1 and gives 5.
        if (named >= NamedKey::F1 && named <= NamedKey::F12)
            return TerminalKey{K::Function, {}, 0, uint32_t(named) - uint32_t(NamedKey::F1) + 1};
        return std::nullopt;
    }
}

bool is_bare_modifier(const KeyEvent& key) {
    return key.kind == KeyEvent::Kind::Named &&
           (key.named == NamedKey::Shift || key.named == NamedKey::Control || key.named == NamedKey::Alt ||
            key.named == NamedKey::Super || key.named == NamedKey::CapsLock);
}

// Enter on the error location the selection still shows opens it.
bool open_error_location(App& app, const KeyEvent& key) {
    // The result tells encode_terminal_key whether the key was used up here; on false the key goes
    // on to the terminal.
    TerminalPanel& panel = app.terminal;
    if (!panel.error_scan) return false;
    // A modifier pressed alone is used up and leaves the scan in place. Falling through would
    // reset the scan below, and a following Enter would find no location to open.
    if (is_bare_modifier(key)) return true;
    ErrorLocationScan& scan = *panel.error_scan;
    const TerminalTab* tab = panel.active_tab();
    // The index test also covers an empty location list, and the id test keeps a scan of one
    // terminal from acting on another tab.
    if (key.kind == KeyEvent::Kind::Named && key.named == NamedKey::Enter && scan.state == 1 &&
        scan.current < scan.locations.size() && tab && tab->id == scan.terminal_id) {
        const ErrorLocation& at = scan.locations[scan.current];
        TerminalSelection shown{at.start_line, at.start_column, at.end_line, at.end_column,
                                TerminalSelectionMode::Character};
        // Once the user has selected something else, the selection differs from the location and
        // Enter belongs to the program again.
        if (tab->selection == shown) {
            // Copied because `at` refers into panel.error_scan; a scan replaced or reset while the
            // file opens would leave that reference dangling.
            ErrorLocation location = at;
            app.open_path(location.path);
            app.go_to_location(location.line, location.column);
            // Without a document to show, the keyboard stays where it was.
            if (app.active_document()) app.focus = Focus::Editor;
            return true;
        }
    }
    // Any other key ends the scan and is still handled as ordinary terminal input.
    panel.error_scan.reset();
    return false;
}

// A line feed counts when text follows it, so "a\nb\n" is 2 lines and empty text is 1.
size_t line_count(std::string_view text) {
    size_t lines = 1;
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] == '\n' && i + 1 < text.size()) ++lines;
    return lines;
}

} // namespace

bool alt_acts_as_meta(const App& app) {
    const shell::Modifiers& m = app.input_state.modifiers;
    if (!m.alt) return false;
    // An unset option behaves as Left.
    switch (app.settings.terminal.option_as_meta.value_or(config::OptionAsMeta::Left)) {
    // Alt may be reported held without either side being known. Left takes such an Alt as Meta,
    // while Right wants its own side reported.
    case config::OptionAsMeta::Left: return m.left_alt || (!m.right_alt && !m.left_alt);
    case config::OptionAsMeta::Right: return m.right_alt;
    case config::OptionAsMeta::Both: return true;
    case config::OptionAsMeta::None: return false;
    }
    return false;
}

void App::send_terminal_input(std::string_view bytes) { send_to_active_terminal(*this, bytes); }

// Keys, pastes and mouse reports all leave through here. Input is silently dropped when there is
// no active tab, its program has exited, or the helper is not connected.
void send_to_active_terminal(App& app, std::string_view bytes) {
    TerminalPanel& panel = app.terminal;
    TerminalTab* tab = panel.active_tab();
    if (!tab || tab->exit_status || !panel.connection || bytes.empty()) return;
    // Input brings the view back to the newest rows, so the user sees the effect of what was
    // typed.
    tab->scroll_back = 0;
    tab->focused_block.reset();
    for (size_t at = 0; at < bytes.size();) {
        size_t n = std::min(INPUT_CHUNK, bytes.size() - at);
        // The last field is the number of bytes still to follow, 0 in the final piece. Input 10
        // bytes longer than INPUT_CHUNK goes out as a full piece with 10 remaining, then a piece
        // of 10 with 0 remaining.
        send_to_helper(app, {pty::EditorMessage::Input{tab->id, std::string(bytes.substr(at, n)),
                                                       uint64_t(bytes.size() - at - n)}});
        at += n;
    }
    // A frame still waiting for its acknowledgement gets it right behind the input; clearing the
    // flag keeps it from being acknowledged twice.
    if (tab->awaiting_ack) {
        tab->awaiting_ack = false;
        send_to_helper(app, {pty::EditorMessage::FrameShown{tab->id}});
    }
    app.needs_redraw = true;
}

void App::send_text_to_terminal(std::string text, uint16_t id) {
    TerminalTab* tab = terminal.active_tab();
    // The id names the tab the text was meant for. If another tab is active by now the text is
    // dropped, since send_to_active_terminal would hand it to that other tab.
    if (!tab || tab->id != id) return;
    std::string bytes;
    bytes.reserve(text.size() + 12);
    pty::encode_terminal_paste(text, tab->modes, bytes);
    send_to_active_terminal(*this, bytes);
}

void App::encode_terminal_paste(std::string_view text, uint32_t modes, std::string& out) {
    pty::encode_terminal_paste(text, modes, out);
}

void App::confirm_terminal_paste() {
    std::optional<std::string> text = read_clipboard();
    TerminalTab* tab = terminal.active_tab();
    if (!text || !tab) return;
    // One trailing line break is ignored when deciding whether to ask, but it is still pasted.
    // "ls\n" goes through without a question; "a\nb" and "ls\n\n" ask.
    std::string_view test = *text;
    if (test.ends_with("\r\n"))
        test.remove_suffix(2);
    else if (test.ends_with('\n') || test.ends_with('\r'))
        test.remove_suffix(1);
    bool several_lines = test.find_first_of("\r\n") != std::string_view::npos;
    // A program with bracketed paste on can tell pasted text from typed text, so it needs no
    // question. Without a native window the text is pasted directly.
    if (!(tab->modes & pty::mode::BRACKETED_PASTE) && several_lines && native_window) {
        ConfirmDialog question;
        question.title = i18n::format_message_current("terminal-paste-confirm",
                                                      i18n::MessageArgs().set("count", double(line_count(*text))));
        question.detail = i18n::format_message_current("terminal-paste-confirm-detail");
        question.buttons = {{i18n::format_message_current("cmd-paste"), DIALOG_KEY_ENTER},
                            {i18n::format_message_current("common-cancel"), DIALOG_KEY_ESCAPE}};
        // The text is moved into the answer together with the tab's id, so the line count for the
        // title has to be taken before this.
        question.on_answer = terminal_paste_answer(std::move(*text), tab->id);
        (void)open_dialog(std::move(question));
        return;
    }
    send_text_to_terminal(std::move(*text), tab->id);
}

void App::copy_terminal_selection() {
    TerminalTab* tab = terminal.active_tab();
    if (!tab) return;
    // The result is either the text or the range of rows that must be fetched before the text can
    // be built.
    SelectedText text = selected_terminal_text(*tab, false);
    if (std::string* s = std::get_if<std::string>(&text)) {
        (void)set_clipboard_text(std::move(*s));
        show_notice(ZAND_CACHED_MESSAGE("terminal-selection-copied"));
    } else if (MissingRows* missing = std::get_if<MissingRows>(&text)) {
        // Pressing copy again while its rows are on the way must not ask for them twice.
        if (has_request(terminal, tab->id, RowRequestPurpose::Copy)) return;
        if (missing->first < missing->end)
            request_rows(*this, *tab, missing->first, missing->end, RowRequestPurpose::Copy);
    }
}

void App::terminal_select_all() {
    if (TerminalTab* tab = terminal.active_tab()) select_all_terminal_text(*tab);
    needs_redraw = true;
}

void App::clear_terminal() {
    // No rows are removed here; the tab changes when the helper acts on the message.
    if (TerminalTab* tab = terminal.active_tab()) send_to_helper(*this, {pty::EditorMessage::Clear{tab->id}});
}

bool App::command_block_output_range(uint32_t block) {
    TerminalTab* tab = terminal.active_tab();
    if (!tab) return false;
    // Callers know a block by its id, the function below by its index in tab->blocks, so the id is
    // looked up first.
    auto found = std::ranges::find(tab->blocks, block, &CommandBlock::block_id);
    if (found == tab->blocks.end()) return false;
    needs_redraw = true;
    // Qualified because the plain name would find this method itself instead of the namespace
    // function that takes a tab and an index.
    return zand::app::command_block_output_range(*tab, size_t(found - tab->blocks.begin()));
}

void App::clear_terminal_selection() {
    if (TerminalTab* tab = terminal.active_tab()) tab->selection = {};
    needs_redraw = true;
}

void scroll_terminal_by(App& app, int64_t lines) {
    TerminalTab* tab = app.terminal.active_tab();
    if (!tab) return;
    // Positive lines go back into history. The sum stops at UINT64_MAX and the difference at 0.
    // Negating INT64_MIN would overflow, so the amount is built as -(lines + 1) plus 1: -3 gives 2
    // + 1 = 3, taking 10 back to 7 and 2 back to 0.
    uint64_t back = tab->scroll_back;
    if (lines >= 0)
        back = UINT64_MAX - back < uint64_t(lines) ? UINT64_MAX : back + uint64_t(lines);
    else
        back = back < uint64_t(-(lines + 1)) + 1 ? 0 : back - (uint64_t(-(lines + 1)) + 1);
    tab->scroll_back = back;
    // Clamped before rows are requested, so the request is for the position that will be shown.
    clamp_scroll_back(*tab);
    app.request_visible_terminal_rows();
    app.needs_redraw = true;
}

std::optional<TerminalScrollbar> App::terminal_scrollbar_geometry() const {
    const TerminalTab* tab = terminal.active_tab();
    if (!tab) return std::nullopt;
    const render::Rect& panel = layout.terminal_panel;
    float line = std::max(fonts.editor_line_height, 1.0f);
    TerminalGrid grid = terminal_grid_size(panel, std::max(editor_font_metrics.zero_width, 1.0f), line, 1);
    uint64_t v = viewport_height(*tab);
    DisplayMetrics metrics = display_metrics(*tab);
    // The comparison comes first because the unsigned difference would wrap when everything fits
    // in the viewport.
    float hidden_px = float(metrics.extent > v ? metrics.extent - v : 0) * line;
    TerminalScrollbar bar;
    // The 14 equals GRID_LEFT in terminal_pointer.cpp; change both together, or the view and the
    // pointer's grid no longer start at the same place.
    bar.view = {panel.x + 14, panel.y + grid.strip_height + grid.top_leftover, panel.width - 14,
                float(grid.size.rows) * line};
    // scroll_back counts up from the newest row, a scrollbar down from the top. With 100 hidden
    // rows of 20 pixels, scroll_back 0 gives 2000, the bottom, and 100 gives 0, the top.
    bar.scroll = hidden_px - float(tab->scroll_back) * line;
    bar.content = bar.view.height + hidden_px;
    return bar;
}

// `fraction` is where the thumb's top lies in its free track, 0 at the top.
void App::drag_terminal_scrollbar(float fraction) {
    TerminalTab* tab = terminal.active_tab();
    std::optional<TerminalScrollbar> bar = terminal_scrollbar_geometry();
    // With no hidden rows there is nothing to drag. Written as negations, the tests also refuse
    // NaN.
    if (!tab || !bar || !(bar->view.height > 0) || !(bar->content > bar->view.height)) return;
    float line = std::max(fonts.editor_line_height, 1.0f);
    float range = bar->content - bar->view.height;
    // The inverse of the geometry's scroll, rounded to whole lines: with a range of 2000, lines of
    // 20 and a fraction of 0.25, (2000 - 500) / 20 is 75 lines back.
    tab->scroll_back = uint64_t(std::max(0.0f, std::round((range - std::clamp(fraction, 0.0f, 1.0f) * range) / line)));
    clamp_scroll_back(*tab);
    request_visible_terminal_rows();
    needs_redraw = true;
}

// Each step either takes the key and returns or leaves it to the next, so their order decides who
// wins.
void App::encode_terminal_key(const KeyEvent& key) {
    // 1.
    if (!key.pressed) return;
    // 2.
    if (open_error_location(*this, key)) return;
    TerminalTab* tab = terminal.active_tab();
    bool enter = key.kind == KeyEvent::Kind::Named && key.named == NamedKey::Enter;
    // 3.
    if (terminal.helper_exited || (tab && tab->exit_status)) {
        // Stands before the test for a missing tab, so Enter can restart an exited helper even
        // when no tab is left.
        if (enter) restart_terminal_helper();
        return;
    }
    if (!tab) return;
    const shell::Modifiers& mods = input_state.modifiers;
    // 4.
    if (mods.shift && key.kind == KeyEvent::Kind::Named &&
        (key.named == NamedKey::PageUp || key.named == NamedKey::PageDown) && !tab->alternate_screen()) {
        // One row less than the viewport, so a row of the old page stays in sight: 24 rows move by
        // 23. The minimum of 2 makes a single-row viewport still move by 1. On the alternate
        // screen the key goes to the program instead.
        int64_t page = int64_t(std::max<uint64_t>(viewport_height(*tab), 2) - 1);
        scroll_terminal_by(*this, key.named == NamedKey::PageUp ? page : -page);
        return;
    }
    // 5.
    bool meta = alt_acts_as_meta(*this);
    // 6.
    if (mods.alt && !mods.ctrl && key.kind == KeyEvent::Kind::Named) {
        // These three keys follow the held Alt itself, not alt_acts_as_meta, so they work on words
        // whatever the option says.
        std::string_view bytes;
        if (key.named == NamedKey::Backspace) bytes = "\x1b\x7f";
        // The literal is split because a hex escape takes in all hex digits that follow, and 'b'
        // is one; the same holds for the 'f' below.
        if (key.named == NamedKey::ArrowLeft) bytes = "\x1b"
                                                      "b";
        if (key.named == NamedKey::ArrowRight) bytes = "\x1b"
                                                       "f";
        if (!bytes.empty()) {
            send_to_active_terminal(*this, bytes);
            return;
        }
    }
    // 7. Text typed without Ctrl or Meta reaches the terminal as the input
    // method's commit.
    bool produces_text = key.kind == KeyEvent::Kind::Character ||
                         (key.kind == KeyEvent::Kind::Named && key.named == NamedKey::Space);
    // Sending the key here as well would type the character twice.
    if (produces_text && !mods.ctrl && !meta) return;
    // 8.
    TerminalKey terminal_key;
    if (key.kind == KeyEvent::Kind::Character) {
        platform::Utf8Step step = platform::utf8_decode(key.text, 0);
        // The text must be exactly one code point; empty text or a longer sequence has no single
        // key to encode.
        if (key.text.empty() || step.len != key.text.size()) return;
        char32_t c = step.cp;
        // On a layout without Latin letters, Ctrl or Meta with a key acts as the US key in its
        // place, so Ctrl with a Cyrillic letter can still give a control character.
        if (c > 0x7f && key.us_key) c = char32_t(key.us_key);
        if (mods.shift) c = us_shifted(c);
        terminal_key = {TerminalKey::Kind::Char, {}, c};
    } else if (key.kind == KeyEvent::Kind::Named) {
        std::optional<TerminalKey> named = named_terminal_key(key.named);
        if (!named) return;
        terminal_key = *named;
    } else {
        return;
    }
    // 9.
    std::string bytes;
    // Alt is passed on as Meta when the option makes it so, otherwise the key is encoded without
    // it. A false result means this key has nothing to send.
    if (!pty::encode_key_event(terminal_key, {mods.shift, meta, mods.ctrl}, tab->modes, tab->keyboard_flags, bytes))
        return;
    send_to_active_terminal(*this, bytes);
}

} // namespace zand::app
