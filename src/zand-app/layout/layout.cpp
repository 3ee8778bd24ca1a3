// App::relayout: the rectangles of the window's frame from its size, its
// panels and their animations. Runs at least once a frame, so it allocates
// nothing and re-wraps the active document only when its wrap changes.

#include "zand-app/app/app.h"
#include "zand-app/app/state/window_state.h"
#include "zand-app/frame/state/status_bar.h"
#include "zand-app/frame/state/top_bar.h"
#include "zand-app/frame/state/tab_strip_state.h"
#include "zand-app/input/state/input_state.h"
#include "zand-app/sidebar/state/sidebar_state.h"
#include "zand-app/terminal/state/terminal_panel.h"
#include "zand-app/workspace/state/prompt.h"
#include "zand-config/settings.h"
#include "zand-editor/document.h"
#include "zand-editor/preview_paths.h"
#include "zand-render/window_renderer.h"
#include "zand-workspace/file_tree.h"

#include <algorithm>
#include <cmath>

namespace zand::app {

namespace {

// The drags that resize the layout while they run.
bool dragging_layout(PointerDrag::Kind kind) {
    // Step 22 of `relayout` holds the wrap width still during these.
    return kind == PointerDrag::Kind::SidebarResize || kind == PointerDrag::Kind::TerminalResize ||
           kind == PointerDrag::Kind::PreviewSplit;
}

constexpr float QUICK_OPEN_ROW = 24;
constexpr float QUICK_OPEN_MAX_WIDTH = 560;
constexpr float PLACES_MAX_WIDTH = 720;
constexpr float FIND_BAR_MAX_WIDTH = 488;
// Bounds the cap on the sidebar's width, not the width itself: a narrower `sidebar_width` is kept
// as it is.
constexpr float SIDEBAR_MIN = 230;
// With less room than this beside the editor, the panel gets no rectangle at all.
constexpr float TERMINAL_MIN_WIDTH = 280;
constexpr float TERMINAL_DEFAULT_WIDTH = 480;
constexpr float TERMINAL_MIN_HEIGHT = 96;
constexpr float GUTTER_PADDING = 36;
constexpr auto QUICK_OPEN_HEIGHT_ANIMATION = std::chrono::milliseconds(160);
// Layout drags: sidebar resize, terminal panel resize, split divider.

uint64_t decimal_digits(uint64_t n) {
    // Starts at 1 so that 0 counts as one digit; 1000 gives 4.
    uint64_t digits = 1;
    while (n >= 10) {
        n /= 10;
        ++digits;
    }
    return digits;
}

float eased_between(const Animation& animation, float from, float to, Instant now) {
    return from + (to - from) * animation.eased(now);
}

} // namespace

bool shows_preview_switch(const editor::Document& doc) {
    // A file with a path whose text is in memory and is no placeholder.
    if (!doc.path || doc.text().is_large() || doc.pending || doc.unsupported) return false;
    return editor::is_svg_path(*doc.path) || editor::is_markdown_path(*doc.path) || editor::is_table_path(*doc.path);
}

// `std::round` takes halves away from zero, so 2.5 gives 3 and -2.5 gives -3.
float round_half_away(float v) { return std::round(v); }

std::optional<std::filesystem::path> App::active_html_path() const {
    const editor::Document* doc = active_document();
    // Only documents opened from a file: a path and no name of their own.
    if (!doc || !doc->path || doc->name || doc->diff_tab || doc->log_tab) return std::nullopt;
    std::string ext = doc->path->extension().string();
    // Goes through `unsigned char` because `tolower` is undefined for negative values, which bytes
    // outside ASCII can be. Only the copy of the extension is lowered; the path is returned as it
    // was.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    if (ext == ".html" || ext == ".htm" || ext == ".xhtml") return doc->path;
    return std::nullopt;
}

// Fills a fresh set of rectangles step by step. Later steps cut into what earlier ones placed, so
// their order is part of the result: the terminal narrows the columns, then the window's buttons,
// the view switch and the link button each take their share of the tab strip. The result reaches
// `layout` near the end, and the early returns leave the previous one in place.
void App::relayout() {
    Instant now = shell::monotonic_now();
    editor::Document* doc = active_document();

    // 1, 2. An overlay that lost its reason to be open is closed.
    if (quick_open.visible) {
        // Quick open belongs to the document it was opened over. One opened with no document stays
        // only while there still is none.
        bool same_document = quick_open.document ? (doc && doc->id == *quick_open.document) : !doc;
        if (!(focus == Focus::QuickOpen && same_document)) {
            close_quick_open();
            return;
        }
    }

    // A path prompt closed by anything but its own keys went unanswered.
    if (!prompt_field && prompt_kind.asks_path()) drop_unanswered_path_prompt();

    // 3, 4.
    if (!renderer || !renderer->surface) return;
    // Device pixels become logical ones here: 2400 at a scale of 2 gives 1200. A scale of zero or
    // less counts as 1, which also avoids dividing by zero.
    float s = scale_factor > 0 ? scale_factor : 1;
    auto [width_dev, height_dev] = native_window ? native_window->inner_size() : std::pair<uint32_t, uint32_t>{0, 0};
    float W = float(width_dev) / s, H = float(height_dev) / s;

    // 5. Quick-open rows.
    uint64_t qo_rows = 0;
    if (quick_open.visible) {
        // The fixed parts take 136 px. A height of 300 leaves 164, room for 6 rows; 600 would hold
        // 19 and is capped at 10. At least one row remains however low the window is.
        float fit = std::clamp(std::floor(std::max(H - 26 - 46 - 36 - 12 - 16, 0.0f) / QUICK_OPEN_ROW), 1.0f, 10.0f);
        // An empty result still takes one row.
        qo_rows = quick_open.result_count == 0 ? 1 : std::min<uint64_t>(quick_open.result_count, uint64_t(fit));
    }

    // 6. Sidebar fraction.
    float sidebar_target = sidebar_visible ? 1 : 0;
    float t = sidebar_animation.running() ? eased_between(sidebar_animation, sidebar_animation_from, sidebar_target, now)
                                          : sidebar_target;

    // 7. Gutter.
    uint64_t lines = doc ? doc->text().len_lines() : 1;
    float G = float(std::max<uint64_t>(decimal_digits(std::max<uint64_t>(lines, 1)), 2)) * editor_char_width +
              GUTTER_PADDING + blame_column_width();

    // 8. Columns.
    float sidebar_full = round_half_away(std::min(sidebar_width, std::max(W - 320, SIDEBAR_MIN)));
    // The part of the sidebar on show: 300 px at a fraction of 0.5 gives 150.
    float S0 = round_half_away(std::clamp(t, 0.0f, 1.0f) * sidebar_full);
    float ex = std::max(S0 + 3, FRAME_MARGIN);
    float ew = std::max(W - FRAME_MARGIN - ex, 0.0f);
    float R = ex + ew;

    // A rectangle that no step fills keeps its default, and later steps test a width or height
    // above 0 to see whether an earlier one placed it.
    LayoutMetrics m;
    // 9. Find bar.
    if (find_bar_visible && doc) {
        float fw = std::clamp(ew - 48, 0.0f, FIND_BAR_MAX_WIDTH);
        m.find_bar = {R - 12 - 8 - fw, OVERLAY_Y, fw, replace_visible ? 72.0f : 36.0f};
    }
    // 10. Quick open.
    if (qo_rows > 0) {
        float qw = std::clamp(ew - 48, 0.0f, QUICK_OPEN_MAX_WIDTH);
        m.quick_open = {round_half_away((ew - qw) * 0.5f + ex), OVERLAY_Y, qw, float(qo_rows) * QUICK_OPEN_ROW + 48};
    }

    // 11. The frame.
    float a = std::max(H - STATUS_BAR_HEIGHT, 0.0f);
    float h = std::max(a - EDITOR_TOP, 0.0f);
    m.window = {0, 0, W, H};
    // The sidebar slides instead of shrinking. With a full width of 300 and 150 on show it starts
    // at -144; fully closed it starts at -294 and, 291 wide, ends left of the window.
    float sx = S0 - sidebar_full + 6;
    m.sidebar = {sx, 6, sidebar_full - 9, std::max(a - 6, 0.0f)};
    m.sidebar_header = {sx, 46, sidebar_full - 9, 32};
    m.file_tree = {sx, 78, sidebar_full - 9, std::max(a - 78, 0.0f)};
    // Has no width until the sidebar is fully open.
    m.sidebar_resize_handle = {S0 - 3, 0, t >= 1 ? 6.0f : 0.0f, a};
    m.sidebar_toggle = {14, 12, 28, 28};
    m.top_bar = {ex, TOP_BAR_Y, ew, TOP_BAR_HEIGHT};
    // The strip starts at 46 or later to stay clear of the sidebar toggle, which ends at 42.
    float tx = std::max(ex + 8, 46.0f);
    m.tab_strip = {tx, TOP_BAR_Y, std::max(R - 8 - tx, 0.0f), TOP_BAR_HEIGHT};
    m.editor_area = {ex, EDITOR_TOP, ew, h};
    m.gutter = {ex, EDITOR_TOP, G, h};
    m.text_area = {ex + G, EDITOR_TOP, std::max(ew - G, 0.0f), h};
    m.status_bar = {0, H - STATUS_BAR_HEIGHT, W, STATUS_BAR_HEIGHT};
    // Cleared on each pass; step 12 sets it again if the popup still goes above its line.
    quick_open.above = false;

    // 12. Places popup.
    if (quick_open.visible && quick_open.places_anchor) {
        float pw = std::clamp(ew - 24, 0.0f, PLACES_MAX_WIDTH);
        float wanted = quick_open.result_count == 0 ? 1.0f : float(std::min<uint64_t>(quick_open.result_count, 10));
        float L = fonts.editor_line_height;
        float line_top, line_bottom, ax;
        // The anchor counts only if its whole line lies in the editor area. Otherwise a made-up
        // line ending at `OVERLAY_Y` stands in, which leaves no room above, so the popup opens
        // below it and centred. The 12 added to `ax` there cancels the 12 taken off later.
        if (quick_open.anchor_point && quick_open.anchor_point->second >= EDITOR_TOP &&
            quick_open.anchor_point->second + L <= EDITOR_TOP + h) {
            line_top = quick_open.anchor_point->second;
            line_bottom = line_top + L;
            ax = quick_open.anchor_point->first;
        } else {
            line_top = OVERLAY_Y - L;
            line_bottom = OVERLAY_Y;
            ax = ex + (ew - pw) * 0.5f + 12;
        }
        float below = line_bottom + 4;
        float room_below = (EDITOR_TOP + h - 8) - below;
        float above_edge = line_top - 4;
        float room_above = above_edge - OVERLAY_Y;
        float rows_below = std::floor(std::max((room_below - 76) / QUICK_OPEN_ROW, 0.0f));
        // Goes above only if there is more room there and the rows don't all fit below. With 8
        // rows wanted, 196 px below hold (196 - 76) / 24 = 5, so 400 px above, enough for 13, win
        // and all 8 are shown.
        bool place_above = room_above > room_below && rows_below < wanted;
        float rows = place_above ? std::min(wanted, std::floor(std::max((room_above - 76) / QUICK_OPEN_ROW, 0.0f)))
                                 : std::min(wanted, rows_below);
        // Keeps one row even where neither side has room for it.
        rows = std::max(rows, 1.0f);
        float height = rows * QUICK_OPEN_ROW + 76;
        // std::fmin and fmax give the other side for a NaN.
        float x = round_half_away(std::fmax(std::fmin(ax - 12, R - 12 - 8 - pw), ex + 8));
        float y;
        if (place_above) {
            quick_open.above = true;
            // Step 14 hangs the box from this bottom edge.
            quick_open.bottom = above_edge;
            y = round_half_away(above_edge - height);
        } else {
            y = round_half_away(below);
        }
        m.quick_open = {x, y, pw, height};
    }

    // 13. Quick-open height memory.
    if (!quick_open.visible) {
        // Forgetting the height on closing makes the next opening start at its full height without
        // an animation.
        quick_open.last_valid = false;
        quick_open.height_animation = {};
    } else if (quick_open.places_anchor) {
        // The places popup changes height at once; the values are still recorded.
        quick_open.height_animation = {};
        quick_open.last_valid = true;
        quick_open.last_height = m.quick_open.height;
        quick_open.last_width_window = W;
        quick_open.last_height_window = H;
    } else {
        float height = m.quick_open.height;
        // A change of height is animated only within an unchanged window; after a resize the box
        // takes its new height directly.
        if (quick_open.last_valid && quick_open.last_width_window == W && quick_open.last_height_window == H) {
            if (quick_open.last_height != height) {
                // Starts from the height on screen. If a move from 96 to 168 has reached 132 when
                // the target becomes 120, the new one runs from 132, without a jump.
                float shown = quick_open.height_animation.running()
                                  ? eased_between(quick_open.height_animation, quick_open.height_from,
                                                  quick_open.height_to, now)
                                  : quick_open.last_height;
                quick_open.height_animation = start_animation(*this, QUICK_OPEN_HEIGHT_ANIMATION);
                quick_open.height_from = shown;
                quick_open.height_to = height;
            }
        } else {
            quick_open.height_animation = {};
        }
        quick_open.last_valid = true;
        // Stores the target, not the eased height. Otherwise the next frame would see a difference
        // and start the animation again.
        quick_open.last_height = height;
        quick_open.last_width_window = W;
        quick_open.last_height_window = H;
        if (quick_open.height_animation.running())
            m.quick_open.height = eased_between(quick_open.height_animation, quick_open.height_from,
                                                quick_open.height_to, now);
    }

    // 14.
    if (quick_open.visible && quick_open.places_anchor && quick_open.above)
        m.quick_open.y = quick_open.bottom - m.quick_open.height;

    // 15. A diff view has a bar above its text.
    if (m.find_bar.height > 0 && doc && doc->diff_tab) m.find_bar.y += 36;

    // 16. Terminal panel.
    TerminalPanelReveal reveal = terminal_panel_animation();
    if (reveal.fraction > 0) {
        float f = reveal.fraction;
        // The resize handle has no thickness until the panel is fully open.
        float grip = f >= 1 ? 6.0f : 0.0f;
        if (reveal.side == TerminalSide::Right) {
            // Leaves 360 px for the editor and 6 for the gap: a column of 1000 px offers the panel
            // 634.
            float avail = ew - 360 - 6;
            if (avail >= TERMINAL_MIN_WIDTH) {
                // Maximized takes all the room; next comes the stored width, and the default
                // serves while none is set.
                float wanted = terminal.maximized ? avail : terminal.width > 0 ? terminal.width : TERMINAL_DEFAULT_WIDTH;
                float width = std::clamp(wanted, TERMINAL_MIN_WIDTH, avail);
                if (terminal.maximize_animation.running())
                    width = eased_between(terminal.maximize_animation, terminal.maximize_from, width, now);
                float pw = round_half_away(width);
                // Only the editor's share follows the reveal; the panel keeps its full width and
                // slides in from the right. Half open at 480 px, the editor gives up 486 * 0.5 =
                // 243.
                float shift = round_half_away((pw + 6) * f);
                m.top_bar.width = std::max(m.top_bar.width - shift, 0.0f);
                m.tab_strip.width = std::max(m.tab_strip.width - shift, 0.0f);
                m.editor_area.width = std::max(m.editor_area.width - shift, 0.0f);
                m.text_area.width = std::max(m.text_area.width - shift, 0.0f);
                // The find bar hangs from the right edge, so it moves along and keeps its width.
                m.find_bar.x -= shift;
                float new_ew = m.editor_area.width;
                if (m.quick_open.width > 0) {
                    m.quick_open.width = std::max(std::min(m.quick_open.width, new_ew - 48), 0.0f);
                    m.quick_open.x = round_half_away((new_ew - m.quick_open.width) * 0.5f + ex);
                }
                m.terminal_panel = {ex + new_ew + 6, 6, pw, EDITOR_TOP + h - 6};
                m.terminal_resize_handle = {ex + new_ew, 6, grip, EDITOR_TOP + h - 6};
            }
        } else {
            // The same scheme upward from the bottom, with 120 px kept for the editor. Here the
            // gutter shrinks as well, while the top bar and the tab strip stay as they are.
            float avail = h - 120 - 6;
            if (avail >= TERMINAL_MIN_HEIGHT) {
                float height = terminal.maximized ? avail : std::clamp(terminal.height, TERMINAL_MIN_HEIGHT, avail);
                if (terminal.maximize_animation.running())
                    height = eased_between(terminal.maximize_animation, terminal.maximize_from, height, now);
                float ph = round_half_away(height);
                float shift = round_half_away((ph + 6) * f);
                m.editor_area.height = std::max(m.editor_area.height - shift, 0.0f);
                m.gutter.height = std::max(m.gutter.height - shift, 0.0f);
                m.text_area.height = std::max(m.text_area.height - shift, 0.0f);
                float new_h = m.editor_area.height;
                m.terminal_panel = {ex, EDITOR_TOP + new_h + 6, ew, ph};
                m.terminal_resize_handle = {ex, EDITOR_TOP + new_h, ew, grip};
            }
        }
    }

    // 17. The window's own buttons.
    if (client_decorations) {
        m.window_controls = {W - 6 - 6 - 88, 12, 88, 28};
        // The strip may already end short of the buttons because of a terminal on the right, so it
        // is cut only if it reaches them.
        float limit = m.window_controls.x - 4;
        if (m.tab_strip.x + m.tab_strip.width > limit) m.tab_strip.width = std::max(limit - m.tab_strip.x, 0.0f);
    }

    bool previewable = doc && shows_preview_switch(*doc);
    // 18. View-mode switch.
    float v = panel_flags.view_mode.movement.running() ? panel_flags.view_mode.value(now) : (previewable ? 1.0f : 0.0f);
    // The switch takes the strip's right end, 92 px plus a gap of 4, both scaled by `v` so that it
    // grows in. The minimum of 184 leaves at least 88 px for tabs.
    if (v > 0 && m.tab_strip.width >= 184) {
        float strip_right = m.tab_strip.x + m.tab_strip.width;
        m.view_mode_switch = {strip_right - 92 * v, m.tab_strip.y + (m.tab_strip.height - 28) * 0.5f, 92 * v, 28};
        m.tab_strip.width -= 96 * v;
    }
    // 19. Link button.
    float l = panel_flags.link_button.movement.running() ? panel_flags.link_button.value(now)
                                                         : (active_html_path() ? 1.0f : 0.0f);
    // Measured after the switch took its share, so the link button lands to its left. At least 80
    // px of strip remain.
    if (l > 0 && m.tab_strip.width >= 112) {
        float strip_right = m.tab_strip.x + m.tab_strip.width;
        m.link_button = {strip_right - 28 * l, m.tab_strip.y + (m.tab_strip.height - 28) * 0.5f, 28 * l, 28};
        m.tab_strip.width -= 32 * l;
    }
    // 20. Split preview.
    if (previewable && !doc->image_preview && doc->preview_mode() == editor::PreviewMode::Split && ew >= 480) {
        float ratio = split_ratio.value_or(0.5f);
        // Both limits are 240 px, and the check for 480 above keeps them from crossing. A ratio of
        // 0.3 on 700 px gives 210 and is raised to 240.
        float left = std::min(ew - 240, std::max(240.0f, round_half_away(ratio * ew)));
        m.split_divider = {ex + left - 4, EDITOR_TOP, 9, h};
        m.split_preview = {ex + left + 1, EDITOR_TOP, ew - left - 1, h};
        m.editor_area.width = left;
        m.text_area.width = std::max(m.text_area.width - (ew - left), 0.0f);
        m.find_bar.x -= ew - left;
    }
    // 21.
    if (sidebar.view == SidebarView::Search) m.file_tree.width = m.file_tree.height = 0;
    layout = m;

    // 22. Re-wrap the active document when its wrap changes.
    if (doc && doc->shows_source_text() && !doc->image_preview && !doc->diff_tab && !doc->log_tab) {
        bool wrap = settings.editor.word_wrap.value_or(false);
        uint64_t tab_width = doc->tab_width_override.value_or(tab_width_in_effect);
        uint64_t columns = 0;
        // A text area of 820 px less 20 px of insets holds 100 columns of 8 px. The floor is 10
        // columns, also used while the char width is still 0, which avoids a division by zero.
        if (wrap && editor_char_width > 0)
            columns = uint64_t(std::max(std::floor((m.text_area.width - 8 - 12) / editor_char_width), 10.0f));
        else if (wrap)
            columns = 10;
        // While something moves, the old column count is kept, so a long document isn't wrapped
        // anew for each frame. A document without a wrap table has no old count and takes the new
        // one.
        bool moving = sidebar_animation.running() || terminal.maximize_animation.running() ||
                      dragging_layout(input_state.pointer_drag.kind);
        if (moving && doc->rows().has_wrap_table()) columns = doc->rows().wrap_width();
        // Read before the refresh, which may replace the table these come from.
        bool was_wrapped = doc->rows().has_wrap_table();
        uint64_t old_columns = doc->rows().wrap_width(), old_tab = doc->rows().wrap_tab_width();
        float scroll = doc->scroll_y;
        // Remembers which line, and which row within it, is at the top, since row numbers mean
        // something else after a re-wrap.
        editor::LineRow top = doc->line_at_visual_row(uint64_t(std::floor(std::max(scroll, 0.0f))));
        bool now_wrapped = doc->refresh_wrap_rows(wrap ? editor::SoftWrap::On : editor::SoftWrap::Off, columns, tab_width);
        bool changed = was_wrapped != now_wrapped ||
                       (now_wrapped &&
                        (old_columns != doc->rows().wrap_width() || old_tab != doc->rows().wrap_tab_width()));
        if (changed) {
            uint64_t first = doc->rows().row_of_line(top.line);
            uint64_t rows_of_line = doc->wrap_breaks(top.line).breaks.size() + 1;
            // Puts the same line back at the top and keeps the fraction of a row. From 40.25, at
            // row 3 of a line that now starts at row 33 and has 2 rows, the scroll becomes 33 + 1
            // + 0.25 = 34.25.
            doc->scroll_y = (scroll - std::floor(scroll)) + float(first + std::min(top.row, rows_of_line - 1));
            if (now_wrapped) doc->scroll_x = 0;
            frame.editor_scroll.reset();
            // The new wrap can give fewer rows than before, so the scroll is clamped once it is
            // set.
            clamp_active_editor_scroll();
        }
    }
    // 23.
    open_pending_terminals();
}

} // namespace zand::app
