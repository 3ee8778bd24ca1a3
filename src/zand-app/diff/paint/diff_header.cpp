// The header of a diff tab: its three buttons (previous and next change,
// folding), the change figures or "No Differences", and the titles of both
// sides.

#include "zand-app/app/app.h"
#include "zand-app/app/state/window_state.h"
#include "zand-app/diff/diff_tabs.h"
#include "zand-app/diff/paint/diff_paint.h"
#include "zand-app/editor/state/find_state.h"
#include "zand-app/kit/icons.h"
#include "zand-app/kit/theme_slot.h"
#include "zand-app/settings/state/layout.h"
#include "zand-i18n/cached_message.h"
#include "zand-render/canvas.h"
#include "zand-render/font_set.h"
#include "zand-render/shape.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <string_view>

namespace zand::app {

namespace {

using render::Rect;

// Lays the header out from its right edge: three buttons at fixed distances, then the figures,
// then the titles in what is left. draw_figures returns the x where its leftmost text starts, and
// draw_title cuts both titles short of it, so the figures have to be drawn first. Each button
// records the same box it paints, which makes the visible and the pressable area one.
// diff_header_position turns the scroll into the change number that the figures show.
constexpr float BUTTON_SIZE = 24;
constexpr float BUTTON_TOP = 6;
constexpr float BUTTON_RADIUS = 6;
constexpr float CHEVRON_STROKE = 1.2f;
// Buttons by their left edge's distance from the header's right edge.
constexpr float FOLD_BUTTON_FROM_RIGHT = 34;
// The distances 34, 60 and 86 step by 26 px, a 24 px button and a 2 px gap. The fold button so
// ends 10 px before the header's right edge.
constexpr float NEXT_BUTTON_FROM_RIGHT = 60;
constexpr float PREVIOUS_BUTTON_FROM_RIGHT = 86;
// The figures end here, 8 px apart; titles stop 16 px before them (8 px
// before "No Differences").
constexpr float FIGURES_FROM_RIGHT = 98;
constexpr float FIGURE_GAP = 8;
constexpr float TITLE_GAP_FIGURES = 16;
constexpr float TITLE_GAP_IDENTICAL = 8;
// A side without a path: a lock at x + 4, its title 15 px further right.
constexpr float LOCK_CENTRE = 4;
constexpr float LOCK_SHIFT = 15;
// The part of a title before the separator is drawn in the normal text colour; the separator and
// what follows are dimmed.
constexpr std::string_view TITLE_SEPARATOR = " · ";
// Rows below the top of the view the position counts changes from.
constexpr float POSITION_MARGIN_ROWS = 3;

// A number after a prefix, in a caller's buffer.
std::string_view figure(std::array<char, 48>& buffer, std::string_view prefix, uint64_t value,
                        std::string_view suffix = {}, std::optional<uint64_t> second = std::nullopt) {
    // Prefix and suffix are copied without a length check and must be short: two numbers of 20
    // digits leave 8 of the 48 bytes for both. The result points into the buffer and holds until
    // the buffer is written again.
    char* out = std::copy(prefix.begin(), prefix.end(), buffer.data());
    out = std::to_chars(out, buffer.data() + buffer.size(), value).ptr;
    out = std::copy(suffix.begin(), suffix.end(), out);
    if (second) out = std::to_chars(out, buffer.data() + buffer.size(), *second).ptr;
    return {buffer.data(), size_t(out - buffer.data())};
}

void draw_button(DiffFrame& frame, DiffTabActionKind kind, float from_right) {
    const Rect& header = frame.columns.header;
    render::Canvas& canvas = frame.canvas;
    // In a header 800 px wide starting at 0, the next-change button spans 740 to 764.
    const Rect box{header.x + header.width - from_right, header.y + BUTTON_TOP, BUTTON_SIZE, BUTTON_SIZE};
    // Header buttons belong to no single change, so their index is 0. The hover test and the
    // record at the end must use the same index, or the hover would not match the control.
    if (frame.hovered(kind, 0))
        canvas.fill_rect_in_clip(box, frame.color(ThemeSlot::HoverFill),
                                 {BUTTON_RADIUS, BUTTON_RADIUS, BUTTON_RADIUS, BUTTON_RADIUS}, header);
    const float cx = box.x + BUTTON_SIZE / 2, cy = box.y + BUTTON_SIZE / 2;
    const render::Color ink = frame.color(ThemeSlot::TextSecondary);
    switch (kind) {
    case DiffTabActionKind::PreviousChange: {
        // Two strokes that meet 2 px above the centre; the mark is 8 px wide and 4 px high.
        const std::array up{render::line_shape(cx - 4, cy + 2, cx, cy - 2), render::line_shape(cx, cy - 2, cx + 4, cy + 2)};
        canvas.stroke_shapes(up, ink, header, CHEVRON_STROKE);
        break;
    }
    case DiffTabActionKind::NextChange: {
        const std::array down{render::line_shape(cx - 4, cy - 2, cx, cy + 2), render::line_shape(cx, cy + 2, cx + 4, cy - 2)};
        canvas.stroke_shapes(down, ink, header, CHEVRON_STROKE);
        break;
    }
    default:
        // Folded runs: the box with a plus unfolds them all, with a minus
        // folds them again.
        if (frame.view.fold_unchanged)
            draw_plus_box_icon(canvas, ink, header, cx, cy);
        else
            draw_unstage_icon(canvas, ink, header, cx, cy);
        break;
    }
    frame.record(box, kind, 0);
}

// The figures right-aligned before the buttons; the x where the leftmost
// starts, and the gap titles keep from it.
std::pair<float, float> draw_figures(DiffFrame& frame, float middle) {
    const editor::DiffView& view = frame.view;
    render::Canvas& canvas = frame.canvas;
    const float size = frame.app.fonts.ui_font_size_small;
    const float baseline = ui_text_baseline(frame.app, middle, size);
    const Rect& header = frame.columns.header;
    float end = header.x + header.width - FIGURES_FROM_RIGHT;
    // Moves `end` left past each text and its gap, so the calls below run from right to left:
    // deleted lines stand rightmost, then added lines, then the position.
    auto draw = [&](std::string_view text, ThemeSlot color) {
        const float x = end - canvas.fonts.text_width(render::SLOT_INTERFACE, text, size);
        canvas.draw_text(render::SLOT_INTERFACE, false, false, text, size, x, baseline, frame.color(color), header);
        end = x - FIGURE_GAP;
        return x;
    };
    if (view.hunks.empty())
        return {draw(ZAND_CACHED_MESSAGE("editor-diff-identical"), ThemeSlot::TextSecondary),
                TITLE_GAP_IDENTICAL};
    uint64_t deleted = 0, added = 0;
    for (const core::DiffHunk& hunk : view.hunks) {
        deleted += hunk.old_end > hunk.old_start ? hunk.old_end - hunk.old_start : 0;
        added += hunk.new_end > hunk.new_start ? hunk.new_end - hunk.new_start : 0;
    }
    // One buffer serves all three figures, since each is drawn before the next overwrites it.
    std::array<char, 48> buffer;
    draw(figure(buffer, "\u2212", deleted), ThemeSlot::GitDeleted);
    draw(figure(buffer, "+", added), ThemeSlot::GitAdded);
    // Drawn last and so leftmost; its x is the one the titles have to keep clear of.
    const float x =
        draw(figure(buffer, "", diff_header_position(view, frame.scroll), " / ", uint64_t(view.hunks.size())),
             ThemeSlot::TextSecondary);
    return {x, TITLE_GAP_FIGURES};
}

void draw_title(DiffFrame& frame, const editor::TextSnapshot& side, const Rect& text_column, float middle,
                float right_limit) {
    render::Canvas& canvas = frame.canvas;
    const Rect& header = frame.columns.header;
    const float right = std::min(text_column.x + text_column.width, right_limit);
    // Clipping cuts a long title before the figures. If the limit lies left of the column, the
    // width becomes 0 instead of negative.
    const Rect clip{text_column.x, header.y, std::max(right - text_column.x, 0.0f), header.height};
    float x = text_column.x + DIFF_TEXT_INSET;
    if (!side.path) {
        draw_padlock_icon(canvas, frame.color(ThemeSlot::TextDim), clip, x + LOCK_CENTRE, middle);
        x += LOCK_SHIFT;
    }
    const float size = frame.app.fonts.ui_font_size;
    const float baseline = ui_text_baseline(frame.app, middle, size);
    const std::string_view title = side.title;
    const size_t cut = title.find(TITLE_SEPARATOR);
    // Continues from the x that the drawing returns, so the dimmed rest follows directly. Without
    // a separator `cut` is npos and this draws the whole title.
    x = canvas.draw_text(render::SLOT_INTERFACE, false, false, title.substr(0, cut), size, x, baseline,
                         frame.color(ThemeSlot::Text), clip);
    if (cut != std::string_view::npos)
        canvas.draw_text(render::SLOT_INTERFACE, false, false, title.substr(cut), size, x, baseline,
                         frame.color(ThemeSlot::TextDim), clip);
}

} // namespace

uint64_t diff_header_position(const editor::DiffView& view, float scroll) {
    // The scrolls are compared exactly: the slightest move away drops to the count below. The
    // index is checked as well, so that a remembered change past the end of the hunks is not
    // shown.
    if (view.current_change && view.current_change->second == scroll &&
        view.current_change->first < view.hunks.size())
        return view.current_change->first + 1;
    const float s = std::floor(scroll + POSITION_MARGIN_ROWS);
    // The search needs the anchors in ascending visual order. An anchor lying exactly on s counts
    // as reached.
    const auto end = std::ranges::upper_bound(view.anchors, s, {}, &editor::RowAnchor::visual);
    const uint64_t q = uint64_t(end - view.anchors.begin());
    // Each change has two anchors, its start and its end, so q reached anchors mean change (q + 1)
    // / 2. With changes at rows 4 to 6 and 20 to 22, scroll 2 gives s = 5, q = 1 and position 1;
    // scroll 17 gives s = 20, q = 3 and position 2. Above the first change q is 0, raised to 1.
    return std::max<uint64_t>((q + 1) / 2, 1);
}

void draw_diff_header(DiffFrame& frame) {
    const Rect& header = frame.columns.header;
    render::Canvas& canvas = frame.canvas;
    canvas.fill_rect_in_clip(header, frame.color(ThemeSlot::EditorBackground), {}, canvas.clip);
    canvas.fill_rect_in_clip({header.x, header.y + header.height - 1, header.width, 1},
                             frame.color(ThemeSlot::Separator), {}, canvas.clip);
    draw_button(frame, DiffTabActionKind::ToggleFolding, FOLD_BUTTON_FROM_RIGHT);
    draw_button(frame, DiffTabActionKind::NextChange, NEXT_BUTTON_FROM_RIGHT);
    draw_button(frame, DiffTabActionKind::PreviousChange, PREVIOUS_BUTTON_FROM_RIGHT);
    const float middle = header.y + header.height / 2;
    const auto [figures_x, gap] = draw_figures(frame, middle);
    const float limit = figures_x - gap;
    draw_title(frame, frame.view.left, frame.columns.left_text, middle, limit);
    draw_title(frame, frame.view.right, frame.columns.right_text, middle, limit);
}

} // namespace zand::app
