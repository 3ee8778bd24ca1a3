// Presses and drags in the focused text field: a click places the caret and
// starts a selection drag, a double click selects a word or a run of blanks,
// a triple click everything.

#include "zand-app/app/app.h"
#include "zand-app/input/state/input_state.h"
#include "zand-app/input/internal.h"
#include "zand-app/kit/text_field.h"
#include "zand-platform/unicode.h"

namespace zand::app {

namespace {

void select_run_at(TextField& field, size_t position) {
    std::string_view s = field.text;
    if (s.empty()) {
        field.caret = field.anchor = 0;
        return;
    }
    // The grapheme at the position; at the end of the text the last one.
    size_t start = position >= s.size() ? platform::prev_grapheme_boundary(s, s.size())
                   : platform::is_grapheme_boundary(s, position)
                       ? position
                       : platform::prev_grapheme_boundary(s, position);
    size_t end = platform::next_grapheme_boundary(s, start);
    auto class_of = [&](size_t from, size_t to) { return char_class_at(s.substr(from, to - from)); };
    CharClass run = class_of(start, end);
    while (start > 0) {
        size_t previous = platform::prev_grapheme_boundary(s, start);
        if (class_of(previous, start) != run) break;
        start = previous;
    }
    while (end < s.size()) {
        size_t next = platform::next_grapheme_boundary(s, end);
        if (class_of(end, next) != run) break;
        end = next;
    }
    field.anchor = start;
    field.caret = end;
}

} // namespace

void TextField::click_at(App& app, float x, float y) {
    uint8_t count = app.note_click(x, y);
    TextField* field = app.field_of_focus();
    if (!field) return;
    // Stops of the last paint may lag behind the text.
    size_t p = field->clamp_to_char(field->char_at_x(x, y));
    switch (count) {
    case 2:
        select_run_at(*field, p);
        break;
    case 3:
        field->select_all();
        break;
    default:
        field->caret = p;
        if (!app.input_state.modifiers.shift) field->anchor = p;
        app.input_state.pointer_drag.kind = PointerDrag::Kind::FieldSelect;
        break;
    }
    field->last_edit_was_typing = false;
    app.restart_caret_blink();
    app.needs_redraw = true;
}

void field_selection_step(App& app, float x, float y) {
    TextField* field = app.field_of_focus();
    if (!field) return;
    field->caret = field->clamp_to_char(field->char_at_x(x, y));
    field->last_edit_was_typing = false;
    app.needs_redraw = true;
}

} // namespace zand::app
