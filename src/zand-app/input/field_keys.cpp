// The focused text field: which field the focus names, its editing keys,
// caret moves and redo.

#include "zand-app/app/app.h"
#include "zand-app/app/state/window_state.h"
#include "zand-app/editor/state/editor_pane.h"
#include "zand-app/editor/state/find_state.h"
#include "zand-app/git/state/git_form.h"
#include "zand-app/git/state/git_text_fields.h"
#include "zand-app/git/state/git_form_target.h"
#include "zand-app/input/state/input_state.h"
#include "zand-app/input/internal.h"
#include "zand-app/settings/state/keys_page_state.h"
#include "zand-app/settings/state/state.h"
#include "zand-app/sidebar/state/tree_view_state.h"
#include "zand-app/terminal/state/terminal_panel.h"
#include "zand-app/workspace/state/search_fields.h"
#include "zand-platform/invariant.h"
#include "zand-workspace/project_search.h"

namespace zand::app {

using shell::KeyEvent;
using shell::NamedKey;

namespace {

// The layout of the flags that move_flags packs and focused_field_op unpacks: direction in bit 0,
// extension in bit 8, the MoveKind from bit 16 up. Both sides must change together.
constexpr uint32_t FIELD_FORWARD = 1u << 0;
constexpr uint32_t FIELD_EXTEND = 1u << 8;
constexpr uint32_t FIELD_UNIT_SHIFT = 16;

// A MoveKind of value 2, forward and extending, packs to 0x20101; focused_field_op shifts that
// right by 16 and gets 2 back.
uint32_t move_flags(MoveKind kind, bool forward, bool extend) {
    return (forward ? FIELD_FORWARD : 0) | (extend ? FIELD_EXTEND : 0) | (uint32_t(kind) << FIELD_UNIT_SHIFT);
}

} // namespace

// Each field joins here once its owner exists.
TextField* field_for(App& app, Focus which) {
    // The result points into the app's own state and is not the caller's to free. Several fields
    // live in optionals, so a pointer goes stale once its owner is reset; look it up again rather
    // than keep it. Null means that the focus takes no text at the moment.
    switch (which) {
    case Focus::QuickOpen:
        return &app.quick_open.query;
    // The prompt overlay lies above the tree, so its field comes first.
    case Focus::Prompt:
        // An open prompt wins over a name edit in the tree, though both share this focus.
        if (app.prompt_field) return &*app.prompt_field;
        return app.tree_view.name_edit ? &*app.tree_view.name_edit : nullptr;
    case Focus::FindField:
        // The focus may still name the find bar after it was hidden; null then keeps keys from
        // editing a field nobody sees.
        return app.find_bar_visible ? &app.find.query : nullptr;
    case Focus::ReplaceField:
        return app.find_bar_visible && app.pane.find.replace_shown ? &app.find.replace : nullptr;
    case Focus::SearchQuery:
        return &app.search_fields.query;
    case Focus::SearchReplace:
        return &app.search_fields.replace;
    case Focus::SearchInclude:
        return &app.search_fields.include;
    case Focus::SearchExclude:
        return &app.search_fields.exclude;
    case Focus::SettingsField:
        return app.settings_page.field_edit ? &app.settings_page.field_edit->field : nullptr;
    case Focus::ShortcutsSearch:
        return &app.keys_page.search;
    case Focus::GitPanelField:
        return &app.git_fields.commit_message;
    case Focus::HistoryFilter:
        return &app.git_fields.history_filter;
    case Focus::TerminalFind:
        return app.terminal.find ? &app.terminal.find->query : nullptr;
    case Focus::TerminalTabRename:
        return app.terminal.rename ? &app.terminal.rename->second : nullptr;
    // Only while the name has the form's focus: other elements take no text.
    case Focus::GitCreateForm:
        return app.git_form && app.git_form->focused == GitFormTarget::Name ? &app.git_form->name : nullptr;
    default:
        return nullptr;
    }
}

TextField* App::field_of_focus() {
    return field_for(*this, focus);
}

// Moves the caret by one unit in one direction and either stretches the selection or drops it. The
// text stays the same, so field_changed() is not called.
void App::focused_field_op(uint32_t flags) {
    TextField* field = field_of_focus();
    if (!field) return;
    bool forward = flags & FIELD_FORWARD;
    bool extend = flags & FIELD_EXTEND;
    uint32_t unit = (flags >> FIELD_UNIT_SHIFT) & 0xFF;
    // Checked before the cast to MoveKind below, since the byte taken from the flags could hold
    // any value up to 255.
    ZAND_INVARIANT(unit <= uint32_t(MoveKind::Line), "focused field move by an unknown unit");
    size_t target;
    // Extending moves and moves by a unit other than 0 start from the caret even when there is a
    // selection. With 2 to 5 selected, a plain unit 0 move lands on 2 or 5, while an extending one
    // goes on from wherever the caret is.
    if (extend || unit != 0 || !field->has_selection()) {
        target = field->move_target(field->caret, MoveKind(unit), forward);
    } else {
        // A plain move over a selection only collapses it.
        target = forward ? field->selection_end() : field->selection_start();
    }
    field->caret = field->clamp_to_char(target);
    // When extending, the anchor stays put and the selection spans from it to the new caret.
    if (!extend) field->anchor = field->caret;
    field->last_edit_was_typing = false;
    restart_caret_blink();
    needs_redraw = true;
}

// Performs the redo itself, for Ctrl+Y and Ctrl+Shift+Z. The reactions to new text run only if
// there was something to redo, but the caret restarts its blink either way.
void App::after_focused_field_edit() {
    TextField* field = field_of_focus();
    if (!field) return;
    if (field->redo()) field_changed();
    restart_caret_blink();
    needs_redraw = true;
}

// Named keys move or delete, with Ctrl widening the step from a grapheme to a word; other keys act
// only as Ctrl letters. Keys not handled here return without touching the field.
void App::text_field_shortcut(const KeyEvent& key, std::string_view key_text, bool ctrl) {
    TextField* field = field_of_focus();
    if (!field) return;
    bool shift = input_state.modifiers.shift;
    bool changed = false;
    // Deletes the selection, else from the caret to the next stop of `unit`.
    auto delete_towards = [&](bool forward) {
        // With nothing selected, the anchor is moved to the next stop so that the stretch to be
        // deleted becomes the selection. With the caret at 7 and the previous word stop at 4,
        // Ctrl+Backspace removes 4 to 7.
        if (!field->has_selection())
            field->anchor =
                field->move_target(field->caret, ctrl ? MoveKind::Word : MoveKind::Grapheme, forward);
        changed = field->replace_range("", false);
    };
    if (key.kind == KeyEvent::Kind::Named) {
        switch (key.named) {
        case NamedKey::ArrowLeft:
        case NamedKey::ArrowRight:
            focused_field_op(move_flags(ctrl ? MoveKind::Word : MoveKind::Grapheme,
                                        key.named == NamedKey::ArrowRight, shift));
            return;
        case NamedKey::Home:
        // Up and Down act as Home and End, so they also extend the selection with Shift.
        case NamedKey::ArrowUp:
            focused_field_op(move_flags(MoveKind::Line, false, shift));
            return;
        case NamedKey::End:
        case NamedKey::ArrowDown:
            focused_field_op(move_flags(MoveKind::Line, true, shift));
            return;
        case NamedKey::Backspace:
            delete_towards(false);
            break;
        case NamedKey::Delete:
            delete_towards(true);
            break;
        default:
            return;
        }
    } else {
        // Typed text arrives as committed input-method text; a key's own text
        // would enter the field a second time. Only the Ctrl letters act.
        if (!ctrl || key_text.size() != 1) return;
        // Exactly one byte gets this far, so letters that take several bytes in UTF-8 were turned
        // away above. Folding the case lets Ctrl+Shift+Z arrive as 'Z' and still reach the 'z'
        // case, where Shift is read from the modifiers.
        char letter = key_text[0];
        if (letter >= 'A' && letter <= 'Z') letter = char(letter - 'A' + 'a');
        switch (letter) {
        case 'a':
            field->select_all();
            break;
        // Copying alters neither text nor caret, so it returns without a redraw.
        case 'c':
            if (field->has_selection()) set_clipboard_text(std::string(field->selected_text()));
            return;
        case 'x':
            // Text that reached no clipboard would exist nowhere after the cut.
            if (field->has_selection() && set_clipboard_text(std::string(field->selected_text())))
                changed = field->replace_range("", false);
            // The early return skips nothing after a cut, because field_changed() restarts the
            // blink and asks for a redraw itself.
            if (changed) field_changed();
            return;
        case 'z':
            if (shift) {
                after_focused_field_edit();
                return;
            }
            changed = field->undo();
            break;
        case 'y':
            after_focused_field_edit();
            return;
        default:
            return;
        }
    }
    // Runs after the edit because the reactions read the field's current text, for example to set
    // the find query.
    if (changed) field_changed();
    restart_caret_blink();
    needs_redraw = true;
}

} // namespace zand::app
