// What the pointer asks of the editor pane before its owners exist: each
// operation records its call (positions in whole logical pixels); each
// query answers what `stand_ins` holds.

#include "zand-app/app/app.h"

namespace zand::app {

namespace {
int64_t px(float v) {
    return int64_t(v);
}
} // namespace

std::optional<uint64_t> App::editor_offset_at_point(float x, float y) const {
    if (!stand_ins.editor_offset_at) return std::nullopt;
    return stand_ins.editor_offset_at(x, y);
}

Rect App::editor_text_rect() const {
    return layout.text_area;
}

float App::scroll_extent_px() const {
    if (stand_ins.scroll_extent_px) return *stand_ins.scroll_extent_px;
    const editor::Document* doc = active_document();
    return doc ? float(doc->visual_row_count()) * fonts.editor_line_height : 0;
}

std::optional<std::pair<uint64_t, uint64_t>> App::box_point_at(float, float) const {
    return stand_ins.box_point;
}

void App::drag_box_select(float x, float y) {
    stand_ins.record("drag_box_select", {px(x), px(y)});
}

void App::drag_select_to(float x, float y) {
    stand_ins.record("drag_select_to", {px(x), px(y)});
}

std::optional<StickyRowHit> App::sticky_row_at(float, float) const {
    return stand_ins.sticky_row;
}

void App::press_sticky_row(uint64_t line, uint64_t row, float x) {
    stand_ins.record("press_sticky_row", {int64_t(line), int64_t(row), px(x)});
}

bool App::toggle_cursor_at(uint64_t offset) {
    stand_ins.record("toggle_cursor_at", {int64_t(offset)});
    editor::Document* doc = active_document();
    if (!stand_ins.toggle_cursor_acts || !doc) return false;
    doc->toggle_cursor_at(offset);
    return true;
}

void App::unfold_line(uint64_t line) {
    stand_ins.record("unfold_line", {int64_t(line)});
}

float App::scrollbar_opacity(uint8_t) const {
    // No bar is painted until the editor's painting exists.
    return 0;
}

} // namespace zand::app
