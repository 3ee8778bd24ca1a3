// Keys and typed text of a window: a key press goes to the key bindings,
// then to the focused element; committed input-method text goes to the
// editor or the focused field.

#include "zand-app/app/app.h"
#include "zand-platform/unicode.h"

#include <utility>

namespace zand::app {

using editor::EditAction;
using editor::EditActionKind;

void App::handle_key_input(const shell::KeyInput& input) {
    // Releases and keys the shell made up change nothing; a held key's
    // repeats are presses.
    if (input.synthetic || !input.key.pressed) return;
    // The key's text without modifiers; typed text itself arrives as
    // committed input-method text, not here.
    std::string text = input.key.kind == shell::KeyEvent::Kind::Character ? input.key.text : std::string();
    caret_blink_start = shell::monotonic_now();
    caret_visible = true;
    needs_redraw = true;
    input_state.key_repeat = input.key.repeat;
    input_state.drop_next_commit = false;
    const shell::Modifiers& held = input_state.modifiers;
    bool ctrl = held.ctrl;
    // An open question takes every key; the text a plain key types goes
    // nowhere.
    if (dialog) {
        input_state.drop_next_commit = !text.empty() && !held.ctrl && !held.alt && !held.super;
        dialog_handle_key(input.key, ctrl);
        input_state.key_repeat = false;
        return;
    }
    KeyChord chord = KeyChord::from_key_event(input.key, platform::to_lower(text), input.key.location, held);
    if (!chord.is_none() && handle_shortcut_key(chord)) {
        // A plain key also types its text, which arrives after its press.
        input_state.drop_next_commit = !text.empty() && !held.ctrl && !held.alt && !held.super;
        input_state.key_repeat = false;
        return;
    }
    route_focused_key(input.key, text, ctrl);
    // A command run later by other means is no key repeat.
    input_state.key_repeat = false;
}

void App::route_focused_key(const shell::KeyEvent& key, const std::string& text, bool ctrl) {
    switch (focus) {
    case Focus::Editor:
        editor_tab_handle_key(key, ctrl);
        break;
    case Focus::FileTree:
        tree_handle_key(key);
        break;
    case Focus::QuickOpen:
        quick_open_handle_key(key, text, ctrl);
        break;
    default:
        if (field_of_focus()) text_field_shortcut(key, text, ctrl);
        break;
    }
}

void App::handle_ime_input(const shell::ImeInput& input) {
    using Kind = shell::ImeInput::Kind;
    // Views without a text field of their own show the preedit at their caret.
    bool caret_views = focus == Focus::Editor || focus == Focus::FileTree || focus == Focus::SearchResults ||
                       focus == Focus::Terminal || focus == Focus::SettingsPage ||
                       focus == Focus::GitChangeList;
    switch (input.kind) {
    case Kind::Enabled:
        break;
    case Kind::Preedit:
        (caret_views ? input_state.preedit_editor : input_state.preedit_field) = input.text;
        break;
    case Kind::Disabled:
        input_state.preedit_editor.clear();
        input_state.preedit_field.clear();
        break;
    case Kind::Commit:
        input_state.preedit_editor.clear();
        input_state.preedit_field.clear();
        if (std::exchange(input_state.drop_next_commit, false)) break;
        // Nothing behind an open question changes.
        if (input.text.empty() || dialog) break;
        if (focus == Focus::Editor) {
            apply_edit_action(EditAction::with_text(EditActionKind::InsertText, input.text));
        } else if (focus == Focus::Terminal) {
            stand_ins.record("send_terminal_input", input.text);
        } else if (TextField* field = field_of_focus()) {
            if (field->insert_text(input.text)) field_changed();
            caret_blink_start = shell::monotonic_now();
            caret_visible = true;
        }
        // The tree, the result list, the settings page and the change list
        // take no text; a focus whose field is closed drops it too.
        break;
    }
    needs_redraw = true;
}

} // namespace zand::app
