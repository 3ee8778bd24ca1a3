// Scrolling the active document and keeping its caret in view.
#include "zand-app/app/app.h"
#include <algorithm>
#include <cmath>

namespace zand::app {

namespace {
// Text starts this far right of the text area's left edge.
constexpr float TEXT_PADDING = 8;
} // namespace

float App::max_scroll_rows() const {
    const editor::Document* doc = active_document();
    float L = fonts.editor_line_height;
    if (!doc || L <= 0) return 0;
    float content = float(doc->visual_row_count()) * L;
    float view = layout.editor_area.height;
    return content <= view ? 0 : (content - 0.6f * view) / L;
}
void App::clamp_active_editor_scroll() {
    editor::Document* doc = active_document();
    if (!doc) return;
    doc->scroll_y = std::clamp(std::isnan(doc->scroll_y) ? 0.0f : doc->scroll_y, 0.0f, max_scroll_rows());
    if (doc->scroll_x < 0 || std::isnan(doc->scroll_x)) doc->scroll_x = 0;
}
void App::reveal_caret() {
    editor::Document* doc = active_document();
    float L = fonts.editor_line_height;
    if (!doc || L <= 0 || layout.text_area.height <= 0) return;
    uint64_t len = doc->text().len_chars();
    uint64_t head = std::min(doc->primary_head, len);
    doc->unfold_line_of_char(std::min(doc->primary_anchor, len));
    doc->unfold_line_of_char(head);
    // The caret keeps one row above it and one full row below it in view.
    float caret_row = float(doc->visual_position_of_char(head));
    float visible = std::max(std::floor(layout.text_area.height / L), 1.0f);
    const float margin = 1;
    if (doc->scroll_y + margin > caret_row)
        doc->scroll_y = std::max(caret_row - margin, 0.0f);
    else if (doc->scroll_y + visible - 2 < caret_row)
        doc->scroll_y = std::max(caret_row - visible + 2, 0.0f);
    doc->scroll_y = std::clamp(doc->scroll_y, 0.0f, std::max(max_scroll_rows(), caret_row));
    // Sideways, four columns of room before the caret and some after it.
    if (doc->rows().has_wrap_table() || editor_char_width <= 0) {
        doc->scroll_x = 0;
        return;
    }
    uint64_t line = doc->text().char_to_line(head);
    uint64_t column = doc->line_prefix_width(nullptr, line, head - doc->text().line_to_char(line),
                                             document_tab_width(*doc));
    float caret_x = float(column) * editor_char_width;
    float margin_x = 4 * editor_char_width;
    float usable = layout.text_area.width - TEXT_PADDING - margin_x - 12;
    if (doc->scroll_x + margin_x > caret_x)
        doc->scroll_x = std::max(caret_x - margin_x, 0.0f);
    else if (caret_x > doc->scroll_x + usable)
        doc->scroll_x = caret_x - usable;
}
void App::animated_scroll_y(float previous_row) {
    editor::Document* doc = active_document();
    if (!doc) return;
    Instant now = shell::monotonic_now();
    if (frame.editor_scroll && frame.editor_scroll->document == doc->id &&
        frame.editor_scroll->animation.running())
        previous_row = frame.editor_scroll->from + (frame.editor_scroll->to - frame.editor_scroll->from) *
                                                       frame.editor_scroll->animation.eased(now);
    if (std::abs(doc->scroll_y - previous_row) < 2) return;
    Animation animation = start_animation(*this, std::chrono::milliseconds(125));
    if (animation.running())
        frame.editor_scroll = FrameState::ScrollAnimation{doc->id, animation, previous_row, doc->scroll_y};
}
void App::reveal_caret_keep_scroll() {
    stand_ins.record("reveal_caret_keep_scroll");
}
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

} // namespace zand::app
