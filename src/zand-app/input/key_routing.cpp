// A window's key presses, in a fixed order of takers: a tree drag's Escape,
// an open dialog, an open context menu, the settings page, the Git create
// form, the key bindings, and last whatever has the focus. Typed text
// arrives separately as committed input-method text (input/ime_routing.cpp);
// a key's own text only names chords and feeds type-ahead.

#include "zand-app/app/app.h"
#include "zand-app/app/state/window_state.h"
#include "zand-app/frame/state/dialog.h"
#include "zand-app/git/state/git_form.h"
#include "zand-app/input/state/popup.h"
#include "zand-app/input/state/input_state.h"
#include "zand-app/input/internal.h"
#include "zand-app/settings/state/model.h"
#include "zand-app/terminal/state/terminal_panel.h"
#include "zand-platform/unicode.h"
#include "zand-workspace/file_tree.h"
#include "zand-workspace/search_results.h"

namespace zand::app {

namespace {

bool is_modifier_key(const shell::KeyEvent& key) {
    using shell::NamedKey;
    if (key.kind != shell::KeyEvent::Kind::Named) return false;
    return key.named == NamedKey::Shift || key.named == NamedKey::Control || key.named == NamedKey::Alt ||
           key.named == NamedKey::Super;
}

// The text a plain character key types after its press; none for other keys.
std::optional<std::string> typed_text(const std::string& text, const shell::Modifiers& held) {
    if (text.empty() || held.ctrl || held.alt || held.super) return std::nullopt;
    return text;
}

} // namespace

void App::handle_key_input(const shell::KeyInput& input) {
    // Releases and keys the shell made up change nothing; a held key's
    // repeats are presses.
    if (input.synthetic || !input.key.pressed) return;
    const shell::KeyEvent& key = input.key;
    std::string text = key.kind == shell::KeyEvent::Kind::Character ? key.text : std::string();
    restart_caret_blink();
    needs_redraw = true;
    input_state.key_repeat = key.repeat;
    input_state.drop_next_commit.reset();
    const shell::Modifiers& held = input_state.modifiers;
    bool ctrl = held.ctrl;

    // Escape cancels a tree drag and nothing else, whatever is open.
    if (key.kind == shell::KeyEvent::Kind::Named && key.named == shell::NamedKey::Escape &&
        input_state.tree_press && input_state.tree_press->drag_started) {
        end_tree_drag();
        input_state.key_repeat = false;
        return;
    }
    // A modifier alone may start a shortcut, which should not hide the hint.
    if (!is_modifier_key(key)) close_editor_hint();

    if (dialog) {
        // An open question takes every key; the text a plain key types
        // goes nowhere.
        input_state.drop_next_commit = typed_text(text, held);
        dialog_handle_key(key, ctrl);
    } else if (frame.context_menu_open) {
        // So does an open menu.
        input_state.drop_next_commit = typed_text(text, held);
        on_menu_choice(menu_key(key));
    } else if (frame.settings_page_open) {
        settings_page_key(*this, key, text, ctrl);
    } else if (git_form) {
        git_form_key(key, text, ctrl);
    } else {
        KeyChord chord = KeyChord::from_key_event(key, platform::to_lower(text), key.location, held);
        // The command may move the focus; the rename rule asks where the key
        // arrived.
        Focus arrived_at = focus;
        if (!chord.is_none() && handle_shortcut_key(chord)) {
            // The key's text is the command's, whatever modifiers are held.
            if (!text.empty()) input_state.drop_next_commit = text;
            // A command run from elsewhere ends a terminal tab rename; keys
            // of the rename field itself keep it open.
            if (arrived_at != Focus::TerminalTabRename) commit_terminal_tab_rename();
        } else {
            route_focused_key(*this, key, text, ctrl);
        }
    }
    // A command run later by other means is no key repeat.
    input_state.key_repeat = false;
}

void route_focused_key(App& app, const shell::KeyEvent& key, const std::string& text, bool ctrl) {
    switch (app.focus) {
    case Focus::Editor:
        app.editor_tab_handle_key(key, ctrl);
        break;
    case Focus::FileTree:
        app.tree_handle_key(key);
        break;
    case Focus::FindField:
    case Focus::ReplaceField:
        text_field_key(app, key, text, ctrl);
        break;
    case Focus::Prompt:
        prompt_key(app, key, text, ctrl);
        break;
    case Focus::SearchQuery:
    case Focus::SearchReplace:
    case Focus::SearchInclude:
    case Focus::SearchExclude:
        app.search_panel_key(key, text, ctrl);
        break;
    case Focus::SearchResults:
        app.search_results_key(key.kind, key.named);
        break;
    case Focus::Terminal:
        app.encode_terminal_key(key);
        break;
    case Focus::TerminalFind:
        app.goto_terminal_find_match(key, text, ctrl);
        break;
    case Focus::TerminalTabRename:
        app.terminal_rename_field_key(key, text, ctrl);
        break;
    case Focus::QuickOpen:
        app.quick_open_handle_key(key, text, ctrl);
        break;
    // The settings page and the Git form take their keys before the
    // bindings do.
    case Focus::SettingsField:
    case Focus::SettingsPage:
    case Focus::ShortcutsSearch:
    case Focus::GitCreateForm:
        break;
    case Focus::GitPanelField:
        app.text_field_input(key, text, ctrl);
        break;
    case Focus::GitChangeList:
        app.commit_list_pointer(key.kind, key.named);
        break;
    case Focus::HistoryFilter:
        text_field_escape_key(app, key, text, ctrl);
        break;
    }
}

} // namespace zand::app
