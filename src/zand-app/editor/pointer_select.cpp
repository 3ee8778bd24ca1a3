// Selection with the pointer in the editor text, and the sticky rows: the
// drags the pointer handling runs while the primary button is down, the
// sticky row under a point and a press on one, and how many sticky rows a
// caret stays below.
#include "zand-app/app/app.h"
#include "zand-app/editor/state/editor_pane.h"
#include "zand-app/editor/internal.h"
#include "zand-app/input/state/input_state.h"
#include "zand-app/input/state/pointer_state.h"
#include "zand-app/layout/state/layout.h"
#include "zand-app/preview/state/table_cursor_state.h"
#include "zand-app/settings/state/layout.h"
#include "zand-editor/document.h"
#include "zand-editor/text_columns.h"
#include "zand-i18n/format_message.h"

#include <algorithm>
#include <cmath>

namespace zand::app {

namespace {

constexpr float TEXT_PADDING = 8;
constexpr float SCROLLBAR_STRIP = 12;
constexpr uint64_t MAX_MARGIN_ROWS = 5;
constexpr float INDEX_CAP = 1e15f;

uint64_t to_index(float v) {
    return std::isfinite(v) && v > 0 ? uint64_t(std::min(v, INDEX_CAP)) : 0;
}

// A dragged point held inside the text, so that a pointer beside, above or
// below it still selects; none when the text has no room for a point.
std::optional<std::pair<float, float>> held_point(const App& app, float x, float y) {
    Rect text = app.editor_text_rect();
    if (!(text.height >= 1) || !std::isfinite(x) || !std::isfinite(y)) return std::nullopt;
    return std::pair{std::max(x, text.x), std::clamp(y, text.y, text.y + text.height - 1)};
}

void after_drag_step(App& app, bool scrolled) {
    if (scrolled) app.clamp_active_editor_scroll();
    app.restart_caret_blink();
    app.needs_redraw = true;
}

} // namespace

void App::drag_select_to(float x, float y) {
    const uint64_t anchor = input_state.pointer_drag.start;
    bool scrolled = drag_autoscroll_step(y);
    std::optional<std::pair<float, float>> at = held_point(*this, x, y);
    std::optional<uint64_t> offset = at ? editor_offset_at_point(at->first, at->second) : std::nullopt;
    if (editor::Document* doc = active_document(); doc && offset) {
        uint64_t len = doc->text().len_chars();
        doc->set_selection(std::min(anchor, len), std::min(*offset, len));
    }
    after_drag_step(*this, scrolled);
}

void App::drag_box_select(float x, float y) {
    const uint64_t anchor_line = input_state.pointer_drag.start, anchor_column = input_state.pointer_drag.end;
    bool scrolled = drag_autoscroll_step(y);
    std::optional<std::pair<float, float>> at = held_point(*this, x, y);
    std::optional<std::pair<uint64_t, uint64_t>> corner =
        at ? box_point_at(at->first, at->second) : std::nullopt;
    if (editor::Document* doc = active_document(); doc && corner) {
        doc->box_selection(anchor_line, anchor_column, corner->first, corner->second,
                           document_tab_width(*doc));
        // A box of more lines than a document keeps selections for says so.
        report_cursor_cap(*this);
    }
    after_drag_step(*this, scrolled);
}

std::optional<std::pair<uint64_t, uint64_t>> App::box_point_at(float x, float y) const {
    const editor::Document* doc = active_document();
    float r = fonts.editor_line_height;
    if (!doc || !(r > 0) || !std::isfinite(x) || !std::isfinite(y)) return std::nullopt;
    const editor::DocumentText& text = doc->text();
    uint64_t tab = document_tab_width(*doc);
    if (doc->rows().has_wrap_table()) {
        std::optional<uint64_t> offset = editor_offset_at_point(x, y);
        if (!offset) return std::nullopt;
        uint64_t o = std::min(*offset, text.len_chars());
        uint64_t line = text.char_to_line(o);
        std::shared_ptr<const core::TableLayout> table = doc->table_layout(tab);
        return std::pair{line, doc->line_prefix_width(table.get(), line, o - text.line_to_char(line), tab)};
    }
    Rect area = editor_text_rect();
    uint64_t row =
        std::min(to_index(std::floor((y - area.y) / r + doc->scroll_y)), doc->visual_row_count() - 1);
    float advance = editor_char_width;
    uint64_t column =
        advance > 0 ? to_index(std::round((x - (area.x + TEXT_PADDING - doc->scroll_x)) / advance)) : 0;
    return std::pair{doc->line_of_visual_row(row), column};
}

std::optional<StickyRowHit> App::sticky_row_at(float x, float y) const {
    const Rect& area = layout.editor_area;
    if (!rect_holds(area, x, y) || x >= area.x + area.width - SCROLLBAR_STRIP ||
        rect_holds(layout.find_bar, x, y))
        return std::nullopt;
    float top = editor_text_rect().y, r = fonts.editor_line_height;
    for (const StickyRow& row : pane.sticky_rows)
        if (y >= std::max(top + row.y, top) && y < top + row.y + r) return StickyRowHit{row.line, row.index};
    return std::nullopt;
}

void App::press_sticky_row(uint64_t line, uint64_t row, float x) {
    editor::Document* doc = active_document();
    if (!doc) return;
    const editor::DocumentText& text = doc->text();
    line = std::min(line, text.len_lines() - 1);
    uint64_t tab = document_tab_width(*doc);
    float advance = editor_char_width;
    uint64_t column =
        advance > 0 && std::isfinite(x)
            ? to_index(std::round((x - (editor_text_rect().x + TEXT_PADDING) + doc->scroll_x) / advance))
            : 0;
    std::shared_ptr<const core::TableLayout> table = doc->build_table_layout(tab);
    uint64_t n =
        std::min(doc->line_char_at_column(table.get(), line, column, tab), text.line_len_chars(line));
    uint64_t caret = editor::snap_to_grapheme_boundary(text, text.line_to_char(line) + n);
    doc->set_selection(caret, caret);
    doc->primary_goal_column = std::nullopt;

    // The header line lands where its sticky row was.
    float before = doc->scroll_y;
    float line_row = float(doc->visual_position_of_char(text.line_to_char(line)));
    doc->scroll_y = std::min(max_scroll_rows(), std::max(0.0f, line_row - float(row)));
    animated_scroll_y(before);
    focus = Focus::Editor;
    restart_caret_blink();
    needs_redraw = true;
}

uint64_t App::caret_margin_rows(uint64_t line) {
    editor::Document* doc = active_document();
    if (!settings.editor.sticky_scroll.value_or(true) || !doc || !doc->shows_source_text() ||
        diff_view_shown() || active_tab_shows_history_log())
        return 0;
    // The scopes around the line alone, from the lines near it: the whole
    // text's list would be made again after every keystroke.
    const uint64_t depth = doc->enclosing_scope_headers(line, document_tab_width(*doc)).size();
    float r = fonts.editor_line_height;
    uint64_t visible = r > 0 ? std::max<uint64_t>(to_index(std::floor(editor_text_rect().height / r)), 1) : 1;
    return std::min({depth, visible * 2 / 5, MAX_MARGIN_ROWS});
}

} // namespace zand::app
