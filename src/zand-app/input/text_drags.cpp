// Selecting text by dragging: by chars or words from the pressed range, by
// whole lines from the pressed line, scrolling while the pointer is held
// above or below the text.

#include "zand-app/app/app.h"
#include "zand-app/app/state/window_state.h"
#include "zand-app/input/drags.h"
#include "zand-app/input/state/input_state.h"
#include "zand-app/input/internal.h"
#include "zand-app/input/state/pointer_state.h"
#include "zand-app/input/state/text_unit.h"
#include "zand-app/settings/state/layout.h"
#include "zand-editor/document.h"
#include "zand-editor/word_boundaries.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace zand::app {

namespace {

// A gap between steps longer than this (a stalled frame) counts as this.
constexpr float AUTOSCROLL_MAX_STEP_S = 0.1f;
// Rows per second: a base speed, rising per row of distance, capped.
constexpr float AUTOSCROLL_BASE_SPEED = 6;
constexpr float AUTOSCROLL_SPEED_PER_ROW = 6;
constexpr float AUTOSCROLL_MAX_SPEED = 120;
// The last rows may scroll up to this share of the view from its top.
constexpr float OVERSCROLL_SHARE = 0.6f;

// The highest scroll, in rows, auto-scroll may reach.
float autoscroll_max_rows(const App& app, const editor::Document& doc) {
    float r = app.fonts.editor_line_height;
    float view = std::max(app.document_scroll_view().height, 0.0f);
    float content = float(doc.visual_row_count()) * r;
    return content > view && r > 0 ? (content - OVERSCROLL_SHARE * view) / r : 0;
}

// The offset under the pointer for a text drag, with y held inside the text
// so that a pointer above or below it still selects; none when the text
// area is too small to hold a point or nothing is there.
std::optional<uint64_t> drag_offset(const App& app, float x, float y) {
    Rect text = app.editor_text_rect();
    if (!(text.height >= 1) || !std::isfinite(x) || !std::isfinite(y)) return std::nullopt;
    float held = std::clamp(y, text.y, text.y + text.height - 1);
    if (!app.active_document()) return std::nullopt;
    return app.editor_offset_at_point(x, held);
}

void after_text_drag(App& app, bool scrolled) {
    if (scrolled) app.clamp_active_editor_scroll();
    app.restart_caret_blink();
    app.needs_redraw = true;
}

} // namespace

bool App::drag_autoscroll_step(float y) {
    Rect text = editor_text_rect();
    float r = fonts.editor_line_height;
    editor::Document* doc = active_document();
    if ((y >= text.y && y <= text.y + text.height) || !std::isfinite(y) || !doc || !(r > 0)) {
        pointer.autoscroll_at.reset();
        return false;
    }
    shell::Instant now = shell::monotonic_now();
    float dt = std::chrono::duration<float>(frame_interval).count();
    if (pointer.autoscroll_at) dt = std::chrono::duration<float>(now - *pointer.autoscroll_at).count();
    dt = std::clamp(dt, 0.0f, AUTOSCROLL_MAX_STEP_S);
    pointer.autoscroll_at = now;
    float edge = y < text.y ? text.y : text.y + text.height;
    float speed = std::min(std::abs(y - edge) / r * AUTOSCROLL_SPEED_PER_ROW + AUTOSCROLL_BASE_SPEED,
                           AUTOSCROLL_MAX_SPEED);
    float direction = y < edge ? -1.0f : 1.0f;
    doc->scroll_y =
        std::clamp(doc->scroll_y + direction * dt * speed, 0.0f, autoscroll_max_rows(*this, *doc));
    return true;
}

bool App::editor_autoscroll_pending() const {
    using K = PointerDrag::Kind;
    K kind = input_state.pointer_drag.kind;
    const editor::Document* doc = active_document();
    if (!doc || (kind != K::TextUnits && kind != K::TextLines && kind != K::Box && kind != K::AddedCaret))
        return false;
    Rect text = editor_text_rect();
    float y = frame.pointer_y;
    if (y < text.y) return doc->scroll_y > 0;
    if (y > text.y + text.height) return doc->scroll_y < autoscroll_max_rows(*this, *doc);
    return false;
}

void drag_select_by_unit(App& app, TextUnit granularity, uint64_t anchor_start, uint64_t anchor_end, float x,
                         float y) {
    bool scrolled = app.drag_autoscroll_step(y);
    std::optional<uint64_t> at = drag_offset(app, x, y);
    if (!at) return;
    editor::Document& doc = *app.active_document();
    uint64_t o = std::min(*at, doc.text().len_chars());
    if (granularity == TextUnit::Chars) {
        doc.set_selection(anchor_start, o);
    } else {
        // The pressed word stays selected whichever way the pointer goes.
        auto [word_start, word_end] = editor::word_range_at(doc.text(), o);
        if (o < anchor_start)
            doc.set_selection(anchor_end, word_start);
        else
            doc.set_selection(anchor_start, word_end);
    }
    after_text_drag(app, scrolled);
}

void drag_select_lines(App& app, uint64_t anchor_line, float x, float y) {
    bool scrolled = app.drag_autoscroll_step(y);
    std::optional<uint64_t> at = drag_offset(app, x, y);
    if (!at) return;
    editor::Document& doc = *app.active_document();
    const editor::DocumentText& text = doc.text();
    uint64_t len = text.len_chars();
    uint64_t last = text.len_lines() - 1;
    uint64_t line = text.char_to_line(std::min(*at, len));
    uint64_t top = std::min(std::min(anchor_line, line), last);
    uint64_t bottom = std::max(anchor_line, line);
    uint64_t head = bottom >= last ? len : text.line_to_char(bottom + 1);
    doc.set_selection(text.line_to_char(top), head);
    after_text_drag(app, scrolled);
}

} // namespace zand::app
