// The named keys of the find bar's fields, the Git commit message and the
// Git history filter; the keys they leave edit the field as in every other.

#include "zand-app/app/app.h"
#include "zand-app/editor/state/editor_pane.h"
#include "zand-app/editor/state/find_state.h"
#include "zand-app/input/state/input_state.h"
#include "zand-app/input/internal.h"
#include "zand-editor/document_list.h"

#include <cmath>
#include <optional>

namespace zand::app {

using shell::KeyEvent;
using shell::NamedKey;

namespace {

// A focus moved by these keys leaves no composition behind.
void move_focus(App& app, Focus to) {
    app.input_state.preedit_field.clear();
    app.input_state.preedit_editor.clear();
    app.focus = to;
    app.needs_redraw = true;
}

// A named key with neither Ctrl, Alt nor the system key held.
std::optional<NamedKey> plain_named(const App& app, const KeyEvent& key, bool ctrl) {
    const shell::Modifiers& held = app.input_state.modifiers;
    if (key.kind != KeyEvent::Kind::Named || ctrl || held.alt || held.super) return std::nullopt;
    return key.named;
}

// Moves the caret to the visual line above or below, to the stop nearest
// its x, as the field was last painted; false when there is no such line
// (the first or last line, or a field never painted on several rows).
bool move_to_visual_line(TextField& field, bool down, bool extend) {
    const std::vector<CaretStop>& stops = field.painted.stops;
    const std::vector<uint32_t>& rows = field.painted.stop_rows;
    const size_t count = std::min(stops.size(), rows.size());
    std::optional<size_t> at;
    for (size_t i = 0; i < count && !at; ++i)
        if (stops[i].offset == field.caret) at = i;
    if (!at) return false;
    const uint32_t row = rows[*at];
    if (!down && row == 0) return false;
    const uint32_t target = down ? row + 1 : row - 1;
    std::optional<size_t> best;
    for (size_t i = 0; i < count; ++i) {
        if (rows[i] != target) continue;
        // The earlier stop wins a tie.
        if (!best || std::fabs(stops[i].x - stops[*at].x) < std::fabs(stops[*best].x - stops[*at].x)) best = i;
    }
    if (!best) return false;
    field.caret = field.clamp_to_char(stops[*best].offset);
    if (!extend) field.anchor = field.caret;
    field.last_edit_was_typing = false;
    return true;
}

} // namespace

void text_field_key(App& app, const KeyEvent& key, std::string_view text, bool ctrl) {
    const std::optional<NamedKey> named = plain_named(app, key, ctrl);
    TextField* field = app.field_of_focus();
    const bool shift = app.input_state.modifiers.shift;
    if (named == NamedKey::Escape) {
        app.close_find_bar();
    } else if (named == NamedKey::Enter) {
        if (app.focus == Focus::ReplaceField)
            app.replace_one();
        else
            app.step_to_match(shift);
    } else if (named == NamedKey::Tab) {
        if (app.pane.find.replace_shown)
            move_focus(app, app.focus == Focus::FindField ? Focus::ReplaceField : Focus::FindField);
        else
            move_focus(app, Focus::Editor);
        app.restart_caret_blink();
        app.needs_redraw = true;
    } else if ((named == NamedKey::ArrowUp || named == NamedKey::ArrowDown) && !shift && field) {
        if (field->history_step(named == NamedKey::ArrowUp)) app.field_changed();
        app.restart_caret_blink();
        app.needs_redraw = true;
    } else {
        app.text_field_shortcut(key, text, ctrl);
    }
}

void App::text_field_input(const KeyEvent& key, std::string_view text, bool ctrl) {
    TextField* field = field_of_focus();
    if (!field || key.kind != KeyEvent::Kind::Named) return text_field_shortcut(key, text, ctrl);
    const bool shift = input_state.modifiers.shift;
    switch (key.named) {
    case NamedKey::Enter:
        if (ctrl)
            commit_checked();
        else if (field->insert_text("\n"))
            field_changed();
        break;
    case NamedKey::Tab:
        if (ctrl) return text_field_shortcut(key, text, ctrl);
        move_focus(*this, Focus::GitChangeList);
        if (commit_list_selected_paths().empty()) {
            commit_list_select_first_visible();
            commit_list_open_diff();
        }
        break;
    case NamedKey::ArrowUp:
    case NamedKey::ArrowDown: {
        if (ctrl) return text_field_shortcut(key, text, ctrl);
        const bool up = key.named == NamedKey::ArrowUp;
        if (shift || (!field->text.empty() && !field->history.browse))
            move_to_visual_line(*field, !up, shift);
        else if (field->history_step(up))
            field_changed();
        break;
    }
    case NamedKey::Escape:
        input_state.preedit_field.clear();
        input_state.preedit_editor.clear();
        if (documents.active) focus = Focus::Editor;
        break;
    default:
        return text_field_shortcut(key, text, ctrl);
    }
    restart_caret_blink();
    needs_redraw = true;
}

void text_field_escape_key(App& app, const KeyEvent& key, std::string_view text, bool ctrl) {
    const std::optional<NamedKey> named = plain_named(app, key, ctrl);
    TextField* field = app.field_of_focus();
    if (named == NamedKey::Escape && field && !field->text.empty()) {
        // One undoable edit: Ctrl+Z brings the filter back.
        field->select_all();
        if (field->replace_range("", false)) app.field_changed();
    } else if (named == NamedKey::Escape || named == NamedKey::Enter || named == NamedKey::ArrowDown) {
        // Back to the history list.
        move_focus(app, Focus::Editor);
    } else {
        return app.text_field_shortcut(key, text, ctrl);
    }
    app.restart_caret_blink();
    app.needs_redraw = true;
}

} // namespace zand::app
