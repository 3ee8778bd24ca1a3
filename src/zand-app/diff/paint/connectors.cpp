// The bands that join each change's left rows to its right rows across the
// middle strip, and the fading flash over a change just reverted.

#include "zand-app/app/app.h"
#include "zand-app/app/state/window_state.h"
#include "zand-app/diff/diff_tabs.h"
#include "zand-app/diff/paint/diff_paint.h"
#include "zand-app/kit/theme_slot.h"
#include "zand-app/settings/state/layout.h"
#include "zand-render/canvas.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zand::app {

namespace {

using render::Rect;

// Both painters here turn rows into y positions through the frame's left and right sides, pack
// them in a Band and hand it to draw_diff_connector, which draws the curve as thin vertical
// slices. The connectors take their rows and shades from the view's hunks. The flash looks its
// rows up from stored line numbers and fades its shades by the animation's progress. Both clip to
// the body, so a band may begin or end far outside it.
constexpr float SLICE_WIDTH = 0.5f;

// Where a change's rows lie on both sides.
struct Band {
    // A top equal to its bottom means the change has no rows on that side; both then mark the
    // place between two rows.
    float left_top = 0, left_bottom = 0, right_top = 0, right_bottom = 0;
};

// A 1 px line across a side's column where the lines of an empty range
// would go.
void mark_empty_range(DiffFrame& frame, const Rect& column, float y, const render::Color& color) {
    // Half a pixel above y and half below, so the line meets the edges of the band, which are
    // centred on their y in the same way.
    frame.canvas.fill_rect_in_clip({column.x, y - 0.5f, column.width, 1}, color, {}, frame.columns.body);
}

// The ramp of a reverted change by its kind: added, deleted, modified.
ThemeSlot flash_ramp_first(RevertKind kind) {
    // Modified leaves the switch, so the return below also covers a value that is none of the
    // enumerators.
    switch (kind) {
    case RevertKind::Added:
        return ThemeSlot::AddedFill;
    case RevertKind::Deleted:
        return ThemeSlot::DeletedFill;
    case RevertKind::Modified:
        break;
    }
    return ThemeSlot::ModifiedFill;
}

} // namespace

// Each slice takes the curve's height at its right end, so the last one lands exactly on the right
// rows. The edges are drawn from the previous slice's heights, which therefore start at the left
// rows. A strip 40 px wide gives 80 slices.
void draw_diff_connector(render::Canvas& canvas, const DiffRamp& ramp, const render::Rect& clip, float x,
                         float width, float left_top, float left_bottom, float right_top, float right_bottom) {
    // Saturating: a width that is not a number or too large for the count
    // draws no more than the largest count (or one slice).
    const double wanted = std::max(2.0 * double(width), 1.0);
    // std::max keeps its first argument when that is not a number, so it is still there to be
    // tested here. Converting such a value, or one too large, to uint64_t would be undefined.
    const uint64_t n = std::isnan(wanted) ? 1
                       : wanted >= double(std::numeric_limits<uint64_t>::max())
                           ? std::numeric_limits<uint64_t>::max()
                           : uint64_t(wanted);
    float previous_top = left_top, previous_bottom = left_bottom;
    for (uint64_t i = 0; i < n; ++i) {
        const float t = float(double(i + 1) / double(n));
        // Level at both ends, so the band leaves and meets the rows without a kink: t = 0.25 gives
        // 0.15625, 0.5 gives 0.5 and 1 gives 1.
        const float s = (3 - 2 * t) * t * t;
        const float top = left_top + (right_top - left_top) * s;
        const float bottom = left_bottom + (right_bottom - left_bottom) * s;
        const float xi = x + SLICE_WIDTH * float(i);
        // Slices past the clip show nothing; the band only ever runs right.
        if (xi > clip.x + clip.width) break;
        // Where an empty range pinches the band to nothing there is no fill, and the two edges
        // alone show.
        if (bottom > top) canvas.fill_rect_in_clip({xi, top, SLICE_WIDTH, bottom - top}, ramp[0], {}, clip);
        // The edge covers the step from the previous slice, at least 1 px. From 100 to 103 it
        // fills 99.5 to 102.5; on a level stretch at 100 it fills 99.5 to 100.5.
        canvas.fill_rect_in_clip({xi, std::min(previous_top, top) - 0.5f, SLICE_WIDTH,
                                  std::max(std::abs(top - previous_top), 1.0f)},
                                 ramp[2], {}, clip);
        canvas.fill_rect_in_clip({xi, std::min(previous_bottom, bottom) - 0.5f, SLICE_WIDTH,
                                  std::max(std::abs(bottom - previous_bottom), 1.0f)},
                                 ramp[2], {}, clip);
        previous_top = top;
        previous_bottom = bottom;
    }
}

void draw_diff_connectors(DiffFrame& frame) {
    const editor::DiffView& view = frame.view;
    if (view.has_empty_side()) return;
    const Rect& body = frame.columns.body;
    const Rect& strip = frame.columns.middle_strip;
    const float bottom = frame.body_bottom();
    // The lists run in parallel by hunk index; the shortest one bounds the loop so that no index
    // runs past its list.
    const size_t count =
        std::min({view.hunks.size(), view.left_hunk_rows.size(), view.right_hunk_rows.size()});
    for (size_t i = 0; i < count; ++i) {
        const editor::RowRange& l = view.left_hunk_rows[i];
        const editor::RowRange& r = view.right_hunk_rows[i];
        const Band band{frame.left.y(l.start), frame.left.y(l.end), frame.right.y(r.start), frame.right.y(r.end)};
        // Skipped only when both ends lie beyond the same edge. A band with its left rows above
        // the body and its right rows below it still crosses the body.
        if (band.left_bottom < body.y && band.right_bottom < body.y) continue;
        if (band.left_top > bottom && band.right_top > bottom) continue;
        const DiffRamp ramp = diff_ramp(frame.theme, diff_ramp_first(view.hunks[i]));
        draw_diff_connector(frame.canvas, ramp, body, strip.x, strip.width, band.left_top, band.left_bottom,
                            band.right_top, band.right_bottom);
        // The band covers just the middle strip; this line carries its edge on across the column
        // of the side that has no rows.
        if (l.start == l.end) mark_empty_range(frame, frame.columns.left_column, band.left_top, ramp[2]);
        if (r.start == r.end) mark_empty_range(frame, frame.columns.right_column, band.right_top, ramp[2]);
    }
}

void draw_diff_revert_flash(DiffFrame& frame) {
    const std::optional<DiffRevertFlash>& flash = frame.app.diff_tabs.revert_flash;
    // The app holds a single flash, so a tab that is not the one it was made in paints nothing.
    if (!flash || flash->tab != frame.document_id) return;
    // Elapsed time counts from 0 while the start is still ahead.
    const float p = std::min(flash->animation.progress(shell::monotonic_now()), 1.0f);
    // Fades fast at first and slowly at the end: a quarter of the way through alpha is 0.5625,
    // halfway it is 0.25.
    const float a = (1 - p) * (1 - p);
    // Written as a negation so that an alpha that is not a number ends here too.
    if (!(a > 0)) return;
    DiffRamp ramp = diff_ramp(frame.theme, flash_ramp_first(flash->kind));
    // The alpha is replaced, not multiplied, so the flash starts at 1 whatever alphas the theme
    // gives these shades.
    for (render::Color& shade : ramp)
        shade.a = a;
    const editor::DiffView& view = frame.view;
    // Looked up on each call, so the flash stays with its lines if the view's rows change while it
    // fades.
    const uint64_t left_start = editor::row_index_for_line(view.left_rows, flash->old_lines.start);
    const uint64_t left_end = editor::row_index_for_line(view.left_rows, flash->old_lines.end);
    const uint64_t right_start = editor::row_index_for_line(view.right_rows, flash->new_lines.start);
    const uint64_t right_end = editor::row_index_for_line(view.right_rows, flash->new_lines.end);
    const Band band{frame.left.y(left_start), frame.left.y(left_end), frame.right.y(right_start),
                    frame.right.y(right_end)};
    auto side = [&](const Rect& column, float top, float bottom) {
        if (top < bottom)
            frame.canvas.fill_rect_in_clip({column.x, top, column.width, bottom - top}, ramp[0], {},
                                           frame.columns.body);
        else
            mark_empty_range(frame, column, top, ramp[2]);
    };
    side(frame.columns.left_column, band.left_top, band.left_bottom);
    side(frame.columns.right_column, band.right_top, band.right_bottom);
    const Rect& strip = frame.columns.middle_strip;
    draw_diff_connector(frame.canvas, ramp, frame.columns.body, strip.x, strip.width, band.left_top,
                        band.left_bottom, band.right_top, band.right_bottom);
}

} // namespace zand::app
