// Scrolling the active document and keeping its caret in view: the scroll
// limits, the caret reveal, the 125 ms scroll animation and the mapping from
// a window point to a text offset.
#include "zand-app/app/app.h"
#include "zand-app/app/state/window_state.h"
#include "zand-app/diff/state/diff_tabs.h"
#include "zand-app/git/state/git_log_tab.h"
#include "zand-app/git/state/list_scroll.h"
#include "zand-app/input/drags.h"
#include "zand-app/preview/state/table_cursor_state.h"
#include "zand-app/settings/state/layout.h"
#include "zand-editor/document.h"
#include "zand-editor/line_visitors.h"
#include "zand-editor/text_columns.h"

#include <algorithm>
#include <cmath>

namespace zand::app {

namespace {

// Text starts this far right of the text area's left edge.
constexpr float TEXT_PADDING = 8;
// Chars of a line measured for the horizontal limit.
constexpr uint64_t MEASURED_CHARS = 10000;
constexpr std::chrono::milliseconds SCROLL_DURATION{125};
// Changes smaller than this many rows jump.
constexpr float ANIMATE_MIN_ROWS = 2;
// Keeps a float far inside uint64_t before a conversion.
constexpr float INDEX_CAP = 1e15f;

uint64_t to_index(float v) {
    return std::isfinite(v) && v > 0 ? uint64_t(std::min(v, INDEX_CAP)) : 0;
}

float visible_rows(const App& app) {
    float r = app.fonts.editor_line_height;
    if (!(r > 0)) return 1;
    return std::max(std::floor(app.editor_text_rect().height / r), 1.0f);
}

bool header_band_shown(const App& app) {
    return app.diff_view_shown() || app.active_tab_shows_history_log();
}

// The column of the point from the text's left edge, halves away from zero.
uint64_t column_at_x(const App& app, const editor::Document& doc, float x) {
    float advance = app.editor_char_width;
    if (!(advance > 0)) return 0;
    float left = app.editor_text_rect().x + TEXT_PADDING - doc.scroll_x;
    return to_index(std::round((x - left) / advance));
}

// A diff tab scrolls sideways as far as the widest line of either side
// needs in its text column; the widest line is measured once per tab width.
void clamp_diff_scroll_x(const App& app, editor::Document& doc, float x) {
    editor::DiffView& view = doc.diff_tab->view;
    const uint64_t tab = app.document_tab_width(doc);
    if (!view.widest_line || view.widest_line->first != tab) {
        uint64_t widest = 0;
        editor::max_line_display_width(view.left.text, widest, tab);
        editor::max_line_display_width(view.right.text, widest, tab);
        view.widest_line = std::pair<uint64_t, uint64_t>(tab, widest);
    }
    const float advance = std::max(app.editor_char_width, 0.0f);
    const float width = diff_view_columns(app.layout.text_area, view, advance).right_text.width;
    const float limit =
        std::max(8 * advance + (float(view.widest_line->second) * advance - width + 10), 0.0f);
    doc.scroll_x = std::min(std::max(x, 0.0f), limit);
}

} // namespace

float App::max_scroll_rows() const {
    const editor::Document* doc = active_document();
    float r = fonts.editor_line_height;
    if (!doc || !(r > 0)) return 0;
    // A history list scrolls as far as its painter draws it.
    if (const GitLogTab* log = git_log_tab(*doc)) return git_log_max_scroll_rows(*log);
    float content = float(doc->visual_row_count()) * r;
    float view = std::max(document_scroll_view().height, 0.0f);
    return content <= view ? 0 : (content - 0.6f * view) / r;
}

float App::scroll_extent_px() const {
    if (!active_document()) return 0;
    return max_scroll_rows() * fonts.editor_line_height + std::max(document_scroll_view().height, 0.0f);
}

Rect App::editor_text_rect() const {
    Rect text = layout.text_area;
    if (!header_band_shown(*this)) return text;
    float band = std::min(TAB_HEADER_BAND, std::max(text.height, 0.0f));
    text.y += band;
    text.height -= band;
    if (active_tab_shows_history_log()) {
        float details = git_log_details_width(layout.editor_area.width, git_log.git_log_details_width);
        text.width = std::max(text.width - details, 0.0f);
    }
    return text;
}

void App::clamp_active_editor_scroll() {
    editor::Document* doc = active_document();
    if (!doc) return;
    float y = std::isfinite(doc->scroll_y) ? doc->scroll_y : 0;
    doc->scroll_y = std::min(std::max(y, 0.0f), max_scroll_rows());
    float x = std::isfinite(doc->scroll_x) ? doc->scroll_x : 0;
    if (doc->diff_tab) {
        clamp_diff_scroll_x(*this, *doc, x);
        return;
    }
    if (doc->rows().has_wrap_table()) {
        doc->scroll_x = 0;
        return;
    }
    // Only lines with a visible row widen the range: a long line far away
    // does not, until it is scrolled to.
    const editor::DocumentText& text = doc->text();
    uint64_t tab = document_tab_width(*doc);
    std::shared_ptr<const core::TableLayout> table = doc->build_table_layout(tab);
    // The range starts at 0, so a scroll at the left edge stays there
    // whatever the lines' widths: a vertical wheel notch measures nothing.
    if (!(x > 0)) {
        doc->scroll_x = 0;
        return;
    }
    uint64_t first = to_index(std::floor(doc->scroll_y));
    uint64_t widest = 0;
    for (const editor::LineRun& run :
         doc->rows().rows_in_range(first, uint64_t(visible_rows(*this)) + 1, text.len_lines()))
        for (uint64_t line = run.start; line < run.end; ++line)
            widest = std::max(
                widest, doc->line_prefix_width(table.get(), line,
                                               std::min(text.line_len_chars(line), MEASURED_CHARS), tab));
    float advance = std::max(editor_char_width, 0.0f);
    float limit = std::max(8 * advance + (float(widest) * advance - editor_text_rect().width + 8), 0.0f);
    doc->scroll_x = std::min(std::max(x, 0.0f), limit);
}

void App::reveal_caret() {
    editor::Document* doc = active_document();
    if (!doc) return;
    const uint64_t len = doc->text().len_chars();
    const uint64_t head = std::min(doc->primary_head, len);
    doc->unfold_line_of_char(std::min(doc->primary_anchor, len));
    doc->unfold_line_of_char(head);
    const editor::DocumentText& text = doc->text();
    const uint64_t line = text.char_to_line(head);

    // Below the sticky headers, and one full row above the bottom edge.
    float caret_row = float(doc->visual_position_of_char(head));
    float margin = float(std::max<uint64_t>(caret_margin_rows(line), 1));
    float visible = visible_rows(*this);
    if (doc->scroll_y + margin > caret_row)
        doc->scroll_y = std::max(caret_row - margin, 0.0f);
    else if (doc->scroll_y + visible - 2 < caret_row)
        doc->scroll_y = std::max(caret_row - visible + 2, 0.0f);
    doc->scroll_y = std::min(std::max(doc->scroll_y, 0.0f), std::max(max_scroll_rows(), caret_row));

    if (doc->rows().has_wrap_table()) {
        doc->scroll_x = 0;
        return;
    }
    // Before the window's first layout the text has no width to keep the
    // caret in: a file opened at a column would scroll sideways for nothing.
    if (!(editor_text_rect().width > 0)) return;
    uint64_t tab = document_tab_width(*doc);
    std::shared_ptr<const core::TableLayout> table = doc->build_table_layout(tab);
    uint64_t before = std::min(head - text.line_to_char(line), text.line_len_chars(line));
    float advance = std::max(editor_char_width, 0.0f);
    float caret_x = float(doc->line_prefix_width(table.get(), line, before, tab)) * advance;
    float margin_x = 4 * advance;
    float usable = editor_text_rect().width - TEXT_PADDING - margin_x - 12;
    if (doc->scroll_x + margin_x > caret_x)
        doc->scroll_x = std::max(caret_x - margin_x, 0.0f);
    else if (caret_x > doc->scroll_x + usable)
        doc->scroll_x = caret_x - usable;
}

float App::shown_scroll_y(const editor::Document& doc) const {
    const std::optional<FrameState::ScrollAnimation>& a = frame.editor_scroll;
    if (!a || a->document != doc.id || !a->animation.running()) return doc.scroll_y;
    // The target is the document's scroll itself, so a later change of it
    // retargets the running animation.
    return a->from + (doc.scroll_y - a->from) * a->animation.eased(shell::monotonic_now());
}

void App::animated_scroll_y(float previous_row) {
    editor::Document* doc = active_document();
    if (!doc) return;
    std::optional<FrameState::ScrollAnimation>& running = frame.editor_scroll;
    const bool own = running && running->document == doc->id && running->animation.running();
    if (own) previous_row = shown_scroll_y(*doc);
    if (!(std::abs(doc->scroll_y - previous_row) >= ANIMATE_MIN_ROWS)) {
        if (running && !own) running.reset();
        return;
    }
    Animation animation = start_animation(*this, SCROLL_DURATION);
    // A window that cannot animate shows the new value at once.
    if (!animation.running()) {
        running.reset();
        return;
    }
    running = FrameState::ScrollAnimation{doc->id, animation, previous_row, doc->scroll_y};
}

void App::reveal_caret_keep_scroll() {
    editor::Document* doc = active_document();
    if (!doc) return;
    float before = doc->scroll_y;
    reveal_caret();
    animated_scroll_y(before);
}

void App::scroll_line_into_view(uint64_t line, bool only_if_needed, float fraction) {
    editor::Document* doc = active_document();
    if (!doc) return;
    const uint64_t last = doc->text().len_lines() - 1;
    doc->unfold_line_of_char(doc->text().line_to_char(std::min(line, last)));
    float row = float(doc->visual_position_of_char(doc->text().line_to_char(std::min(line, last))));
    float visible = visible_rows(*this);
    if (only_if_needed && doc->scroll_y <= row && row < doc->scroll_y + visible - 1) return;
    float before = doc->scroll_y;
    doc->scroll_y = std::min(std::max(row - fraction * visible, 0.0f), max_scroll_rows());
    animated_scroll_y(before);
}

std::optional<uint64_t> App::editor_offset_at_point(float x, float y) const {
    const editor::Document* doc = active_document();
    float r = fonts.editor_line_height;
    if (!doc || !(r > 0) || !std::isfinite(x) || !std::isfinite(y)) return std::nullopt;
    const editor::DocumentText& text = doc->text();
    uint64_t row = to_index(std::floor((y - editor_text_rect().y) / r + doc->scroll_y));
    if (row >= doc->visual_row_count()) return text.len_chars();
    uint64_t column = column_at_x(*this, *doc, x);
    uint64_t tab = document_tab_width(*doc);
    if (doc->rows().has_wrap_table()) return doc->offset_at_row_column(row, column, tab);
    uint64_t line = doc->line_of_visual_row(row);
    std::shared_ptr<const core::TableLayout> table = doc->table_layout(tab);
    uint64_t n =
        std::min(doc->line_char_at_column(table.get(), line, column, tab), text.line_len_chars(line));
    return editor::snap_to_grapheme_boundary(text, text.line_to_char(line) + n);
}

} // namespace zand::app
