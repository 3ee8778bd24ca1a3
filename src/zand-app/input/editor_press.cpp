// A primary press in editor text: a caret, a word, line or column
// selection, an added caret or go to definition, and the drag it starts.

#include "zand-app/app/app.h"
#include "zand-app/input/state/input_state.h"
#include "zand-app/input/internal.h"
#include "zand-app/input/state/text_unit.h"
#include "zand-app/kit/hit_rect.h"
#include "zand-app/layout/state/layout.h"
#include "zand-app/workspace/state/tab_shows.h"
#include "zand-app/workspace/window_helpers.h"
#include "zand-editor/document.h"
#include "zand-editor/word_boundaries.h"

#include <algorithm>
#include <cmath>

namespace zand::app {

namespace {

// A document tab that shows its text for editing (diffs, logs, the merge
// view and preview-only layouts have presses of their own). A file still
// being read takes them in its empty text.
bool plain_text_tab(const App& app, TabShows shows) {
    return (shows == TabShows::Text || shows == TabShows::Reading) && !app.merge_view_active();
}

// The press's selection replaces every other one.
void place_primary(editor::Document& doc, uint64_t anchor, uint64_t head) {
    doc.selections.reset();
    doc.primary_anchor = anchor;
    doc.primary_head = head;
    doc.primary_goal_column = std::nullopt;
}

PointerDrag text_units(TextUnit unit, uint64_t start, uint64_t end) {
    return PointerDrag{
        .kind = PointerDrag::Kind::TextUnits, .unit = uint8_t(unit), .start = start, .end = end};
}

// A NaN left edge leaves x as it is.
float at_least_text_left(const App& app, float x) {
    return std::max(x, app.editor_text_rect().x);
}

} // namespace

void App::editor_press(float x, float y) {
    focus = Focus::Editor;
    if (!std::isfinite(x) || !std::isfinite(y)) return;
    const TabShows shows = active_tab_shows();
    if (shows == TabShows::Diff) {
        diff_view_pointer(x, y);
        return;
    }
    editor::Document* doc = active_document();
    if (!plain_text_tab(*this, shows)) {
        if (!merge_view_active() || merge_view_header_at(x, y)) return;
        if (std::optional<size_t> card = merge_view_card_at(x, y)) {
            merge_view_select_card(*card);
            return;
        }
        std::optional<uint64_t> row = merge_view_row_at(x, y);
        merge_view_scroll_to(x, y, input_state.modifiers.shift);
        if (row) input_state.pointer_drag = PointerDrag{.kind = PointerDrag::Kind::MergeView};
        return;
    }

    std::optional<uint64_t> offset = editor_offset_at_point(at_least_text_left(*this, x), y);
    if (!offset) return;
    const editor::DocumentText& text = doc->text();
    const uint64_t o = std::min(*offset, text.len_chars());
    uint8_t count = note_click(x, y);
    const bool in_gutter = rect_holds(layout.gutter, x, y);
    const shell::Modifiers& mods = input_state.modifiers;

    if (mods.ctrl && count == 1 && !in_gutter) {
        float shown = doc->scroll_y;
        place_primary(*doc, o, o);
        reveal_caret();
        if (doc->scroll_y != shown) animated_scroll_y(shown);
        restart_caret_blink();
        go_to_definition();
    } else if (!mods.alt || in_gutter) {
        if (in_gutter) count = 3;
        doc->push_selection_history();
        doc->commit_pending_selection();
        if (count == 2) {
            auto [start, end] = editor::word_range_at(text, o);
            place_primary(*doc, start, end);
            input_state.pointer_drag = text_units(TextUnit::Words, start, end);
        } else if (count == 3) {
            uint64_t line = text.char_to_line(o);
            auto [start, end] = text.line_char_range(line);
            place_primary(*doc, start, end);
            input_state.pointer_drag = PointerDrag{.kind = PointerDrag::Kind::TextLines, .start = line};
        } else {
            uint64_t anchor = mods.shift ? doc->primary_anchor : o;
            place_primary(*doc, anchor, o);
            input_state.pointer_drag = text_units(TextUnit::Chars, anchor, anchor);
        }
    } else if (mods.shift) {
        start_box_selection(x, y);
    } else if (count == 1) {
        size_t before = cursor_count(*doc);
        toggle_cursor_at(o);
        // Only a caret that was added follows the pointer; one that was
        // removed leaves nothing to drag.
        if (active_document() == doc && cursor_count(*doc) > before)
            input_state.pointer_drag = PointerDrag{.kind = PointerDrag::Kind::AddedCaret, .start = o};
    }
    restart_caret_blink();
    needs_redraw = true;
}

// The middle button in plain text draws a column selection from the point.
void editor_middle_press(App& app, float x, float y) {
    app.start_box_selection(x, y);
}

void App::start_box_selection(float x, float y) {
    focus = Focus::Editor;
    float at_x = at_least_text_left(*this, x);
    std::optional<std::pair<uint64_t, uint64_t>> corner = box_point_at(at_x, y);
    editor::Document* doc = active_document();
    if (!corner || !doc) return;
    auto [line, column] = *corner;
    doc->push_selection_history();
    input_state.pointer_drag = PointerDrag{.kind = PointerDrag::Kind::Box, .start = line, .end = column};
    drag_box_select(at_x, y);
}

} // namespace zand::app
