// Keys and typed text of a window, as far as the first editor needs them:
// the shortcuts it binds, the editing keys of the editor area, and committed
// input-method text. Both tables below are where further keys go.

#include "zand-app/app/app.h"
#include "zand-platform/invariant.h"
#include "zand-platform/unicode.h"

namespace zand::app {

using editor::ACTION_BY_WORD;
using editor::ACTION_EXTEND;
using editor::EditAction;
using editor::EditActionKind;
using shell::NamedKey;

namespace {

enum class EditorCommand : uint8_t { Save, Undo, Redo, SelectAll };

// Where a command runs: wherever the keys are, or only while the editor has
// them.
enum class BindingScope : uint8_t { Anywhere, EditorOnly };

struct EditorBinding {
    KeyChord chord;
    EditorCommand command;
    BindingScope scope;
};

// Shortcuts, tried in order.
constexpr EditorBinding EDITOR_BINDINGS[] = {
    {KeyChord::of_char(U's', CHORD_CTRL), EditorCommand::Save, BindingScope::Anywhere},
    {KeyChord::of_char(U'z', CHORD_CTRL), EditorCommand::Undo, BindingScope::EditorOnly},
    {KeyChord::of_char(U'z', CHORD_CTRL | CHORD_SHIFT), EditorCommand::Redo, BindingScope::EditorOnly},
    {KeyChord::of_char(U'y', CHORD_CTRL), EditorCommand::Redo, BindingScope::EditorOnly},
    {KeyChord::of_char(U'a', CHORD_CTRL), EditorCommand::SelectAll, BindingScope::EditorOnly},
};

constexpr uint8_t NONE = 0;
constexpr uint8_t CTRL = CHORD_CTRL;
constexpr uint8_t SHIFT = CHORD_SHIFT;

// An editing key of the editor area: a named key with exactly these
// modifiers held, and the action it runs.
struct EditorKey {
    NamedKey key;
    uint8_t modifiers;
    EditActionKind kind;
    uint8_t flag1 = 0;
    uint8_t flag2 = 0;
};

// Ctrl moves and deletes by word, Shift extends the selection. Left and
// Right carry the extension in their second flag, the other moves in their
// first.
constexpr EditorKey EDITOR_KEYS[] = {
    {NamedKey::ArrowLeft, NONE, EditActionKind::MoveLeft},
    {NamedKey::ArrowLeft, SHIFT, EditActionKind::MoveLeft, 0, ACTION_EXTEND},
    {NamedKey::ArrowLeft, CTRL, EditActionKind::MoveLeft, ACTION_BY_WORD},
    {NamedKey::ArrowLeft, CTRL | SHIFT, EditActionKind::MoveLeft, ACTION_BY_WORD, ACTION_EXTEND},
    {NamedKey::ArrowRight, NONE, EditActionKind::MoveRight},
    {NamedKey::ArrowRight, SHIFT, EditActionKind::MoveRight, 0, ACTION_EXTEND},
    {NamedKey::ArrowRight, CTRL, EditActionKind::MoveRight, ACTION_BY_WORD},
    {NamedKey::ArrowRight, CTRL | SHIFT, EditActionKind::MoveRight, ACTION_BY_WORD, ACTION_EXTEND},
    {NamedKey::ArrowUp, NONE, EditActionKind::MoveUp},
    {NamedKey::ArrowUp, SHIFT, EditActionKind::MoveUp, ACTION_EXTEND},
    {NamedKey::ArrowDown, NONE, EditActionKind::MoveDown},
    {NamedKey::ArrowDown, SHIFT, EditActionKind::MoveDown, ACTION_EXTEND},
    {NamedKey::PageUp, NONE, EditActionKind::PageUp},
    {NamedKey::PageUp, SHIFT, EditActionKind::PageUp, ACTION_EXTEND},
    {NamedKey::PageDown, NONE, EditActionKind::PageDown},
    {NamedKey::PageDown, SHIFT, EditActionKind::PageDown, ACTION_EXTEND},
    {NamedKey::Home, NONE, EditActionKind::LineHome},
    {NamedKey::Home, SHIFT, EditActionKind::LineHome, ACTION_EXTEND},
    {NamedKey::Home, CTRL, EditActionKind::DocumentStart},
    {NamedKey::Home, CTRL | SHIFT, EditActionKind::DocumentStart, ACTION_EXTEND},
    {NamedKey::End, NONE, EditActionKind::LineEnd},
    {NamedKey::End, SHIFT, EditActionKind::LineEnd, ACTION_EXTEND},
    {NamedKey::End, CTRL, EditActionKind::DocumentEnd},
    {NamedKey::End, CTRL | SHIFT, EditActionKind::DocumentEnd, ACTION_EXTEND},
    {NamedKey::Enter, NONE, EditActionKind::Newline},
    {NamedKey::Enter, SHIFT, EditActionKind::Newline},
    {NamedKey::Tab, NONE, EditActionKind::Tab},
    {NamedKey::Tab, SHIFT, EditActionKind::OutdentLines},
    {NamedKey::Backspace, NONE, EditActionKind::DeleteBackward},
    {NamedKey::Backspace, SHIFT, EditActionKind::DeleteBackward},
    {NamedKey::Backspace, CTRL, EditActionKind::DeleteBackward, ACTION_BY_WORD},
    {NamedKey::Delete, NONE, EditActionKind::DeleteForward},
    {NamedKey::Delete, CTRL, EditActionKind::DeleteForward, ACTION_BY_WORD},
};

} // namespace

KeyChord save_key_chord() {
    for (const EditorBinding& binding : EDITOR_BINDINGS)
        if (binding.command == EditorCommand::Save) return binding.chord;
    ZAND_INVARIANT(false, "the save command has a binding");
    return {};
}

void App::handle_key_input(const shell::KeyInput& input) {
    // Releases and keys the shell made up change nothing; a held key's
    // repeats are presses.
    if (input.synthetic || !input.key.pressed) return;
    std::string text = input.key.kind == shell::KeyEvent::Kind::Character ? input.key.text : std::string();
    last_input_at = shell::monotonic_now();
    caret_visible = true;
    needs_redraw = true;
    KeyChord chord = KeyChord::from_key_event(input.key, platform::to_lower(text), input.key.location,
                                              input_state.modifiers);
    if (chord.key != ChordKey::None && handle_shortcut_key(input.key, chord)) return;
    // Typed text arrives as committed input-method text, not here.
    if (focus == Focus::Editor) editor_tab_handle_key(input.key);
}

bool App::handle_shortcut_key(const shell::KeyEvent& key, const KeyChord& chord) {
    for (const EditorBinding& binding : EDITOR_BINDINGS) {
        if (!(binding.chord == chord)) continue;
        if (binding.scope == BindingScope::EditorOnly && focus != Focus::Editor) continue;
        switch (binding.command) {
        case EditorCommand::Save:
            // A held Ctrl+S saves once: its repeats must not answer the
            // question its first press asked.
            if (!key.repeat) save_command();
            break;
        case EditorCommand::Undo: apply_edit_action(EditAction::of(EditActionKind::Undo)); break;
        case EditorCommand::Redo: apply_edit_action(EditAction::of(EditActionKind::Redo)); break;
        case EditorCommand::SelectAll: apply_edit_action(EditAction::of(EditActionKind::SelectAll)); break;
        }
        return true;
    }
    return false;
}

void App::editor_tab_handle_key(const shell::KeyEvent& key) {
    if (!active_document() || key.kind != shell::KeyEvent::Kind::Named) return;
    uint8_t held = chord_modifiers(input_state.modifiers);
    for (const EditorKey& row : EDITOR_KEYS)
        if (row.key == key.named && row.modifiers == held) {
            apply_edit_action(EditAction::of(row.kind, row.flag1, row.flag2));
            return;
        }
}

void App::handle_ime_input(const shell::ImeInput& input) {
    using Kind = shell::ImeInput::Kind;
    // Views without a text field of their own show the preedit at their caret.
    bool caret_views = focus == Focus::Editor || focus == Focus::FileTree || focus == Focus::SearchResults ||
                       focus == Focus::Terminal || focus == Focus::SettingsPage ||
                       focus == Focus::GitChangeList;
    switch (input.kind) {
    case Kind::Enabled: break;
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
        // Only the editor takes text yet; the fields and the terminal come
        // with their views.
        if (focus == Focus::Editor && !input.text.empty())
            apply_edit_action(EditAction::with_text(EditActionKind::InsertText, input.text));
        break;
    }
    needs_redraw = true;
}

} // namespace zand::app
