// The controls beside each change: the box that includes the change in the
// next commit (right strip) and the button that reverts it to the left side
// (left strip).

#include "zand-app/app/app.h"
#include "zand-app/app/state/window_state.h"
#include "zand-app/diff/actions.h"
#include "zand-app/diff/diff_tabs.h"
#include "zand-app/diff/paint/diff_paint.h"
#include "zand-app/editor/state/find_state.h"
#include "zand-app/git/state/commit_panel.h"
#include "zand-app/git/state/git_state.h"
#include "zand-app/kit/theme_slot.h"
#include "zand-app/settings/state/layout.h"
#include "zand-git/status.h"
#include "zand-platform/path_set.h"
#include "zand-render/shape.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace zand::app {

namespace {

using render::Rect;

constexpr float UNCHECKED_ALPHA = 0.7f;
// Controls are centred on a change's first row, at least this far below
// the body's top.
constexpr float MIN_BELOW_TOP = 10;
constexpr float HOVER_SIZE = 20;
constexpr float HOVER_RADIUS = 4;
constexpr float BOX_SIZE = 12;
constexpr float BOX_RADIUS = 3;
constexpr float BOX_STROKE = 1.2f;
constexpr float MARK_STROKE = 1.5f;

// A control's centre for a change whose rows on its side are [start, end):
// the middle of the first row, or the place of an empty range; none when
// that lies outside the body.
std::optional<float> control_y(const DiffFrame& frame, const DiffSideRows& rows, const editor::RowRange& range) {
    float y = rows.y(range.start);
    if (range.start < range.end) y += frame.row_height / 2;
    if (y < frame.columns.body.y || y > frame.body_bottom()) return std::nullopt;
    return std::max(y, frame.columns.body.y + MIN_BELOW_TOP);
}

// The hover square, and the control's record: the same square cut to the
// body.
void hover_and_record(DiffFrame& frame, DiffTabActionKind kind, uint64_t index, float xc, float yc) {
    const Rect& body = frame.columns.body;
    if (frame.hovered(kind, index))
        frame.canvas.fill_rect_in_clip(
            {std::round(xc - HOVER_SIZE / 2), std::round(yc - HOVER_SIZE / 2), HOVER_SIZE, HOVER_SIZE},
            frame.color(ThemeSlot::HoverFill), {HOVER_RADIUS, HOVER_RADIUS, HOVER_RADIUS, HOVER_RADIUS},
            body);
    frame.record(render::intersect_clip(body, {xc - HOVER_SIZE / 2, yc - HOVER_SIZE / 2, HOVER_SIZE, HOVER_SIZE}),
                 kind, index);
}

// A rounded square outline with its top-left corner at (x, y).
std::array<render::Shape, 8> box_outline(float x, float y, float size, float r) {
    constexpr float PI = std::numbers::pi_v<float>;
    const float x1 = x + size, y1 = y + size;
    return {render::line_shape(x + r, y, x1 - r, y),
            render::arc_shape(x1 - r, y + r, r, 1.5f * PI, 2 * PI),
            render::line_shape(x1, y + r, x1, y1 - r),
            render::arc_shape(x1 - r, y1 - r, r, 0, 0.5f * PI),
            render::line_shape(x1 - r, y1, x + r, y1),
            render::arc_shape(x + r, y1 - r, r, 0.5f * PI, PI),
            render::line_shape(x, y1 - r, x, y + r),
            render::arc_shape(x + r, y + r, r, PI, 1.5f * PI)};
}

} // namespace

void draw_diff_check_boxes(DiffFrame& frame) {
    const editor::DiffView& view = frame.view;
    const git::GitStatusEntry* entry = diff_status_entry(frame.app, view);
    if (!entry) return;
    const CommitPanel& panel = frame.app.commit_panel;
    const bool file_left_out = platform::path_set_contains(panel.unchecked, entry->path);
    const std::vector<git::ExcludedHunk>* left_out = nullptr;
    if (auto found = panel.excluded_hunks.find(entry->path); found != panel.excluded_hunks.end())
        left_out = &found->second;
    const Rect& strip = frame.columns.right_strip;
    const float xc = strip.x + strip.width / 2;
    const size_t count = std::min({view.hunks.size(), view.right_hunk_rows.size(), view.hunk_hashes.size()});
    for (size_t i = 0; i < count; ++i) {
        const std::optional<float> y = control_y(frame, frame.right, view.right_hunk_rows[i]);
        if (!y) continue;
        const core::DiffHunk& hunk = view.hunks[i];
        const git::ExcludedHunk current{hunk.old_start, hunk.old_end, view.hunk_hashes[i]};
        const bool checked = !file_left_out && !(left_out && std::ranges::any_of(*left_out, [&](const auto& e) {
                                                   return diff_hunk_matches(current, e);
                                               }));
        const float yc = *y;
        hover_and_record(frame, DiffTabActionKind::ToggleHunkIncluded, i, xc, yc);
        const float bx = std::round(xc - 6.5f), by = std::round(yc - 6.5f);
        const render::Color ink =
            checked ? frame.color(ThemeSlot::Accent) : frame.color(ThemeSlot::TextDim, UNCHECKED_ALPHA);
        frame.canvas.stroke_shapes(box_outline(bx + 0.5f, by + 0.5f, BOX_SIZE, BOX_RADIUS), ink,
                                   frame.columns.body, BOX_STROKE);
        if (checked) {
            const std::array tick{render::line_shape(bx + 3.4667f, by + 6.7167f, bx + 5.6333f, by + 8.8833f),
                                  render::line_shape(bx + 5.6333f, by + 8.8833f, bx + 9.6417f, by + 4.3333f)};
            frame.canvas.stroke_shapes(tick, ink, frame.columns.body, MARK_STROKE);
        }
    }
}

void draw_diff_revert_buttons(DiffFrame& frame) {
    const editor::DiffView& view = frame.view;
    if (view.left.text.len_chars() == 0 || !view.right.path) return;
    const Rect& strip = frame.columns.left_strip;
    const float xc = strip.x + strip.width / 2;
    const render::Color ink = frame.color(ThemeSlot::Accent);
    const size_t count = std::min(view.hunks.size(), view.left_hunk_rows.size());
    for (size_t i = 0; i < count; ++i) {
        const std::optional<float> y = control_y(frame, frame.left, view.left_hunk_rows[i]);
        if (!y) continue;
        const float yc = *y;
        hover_and_record(frame, DiffTabActionKind::RevertHunk, i, xc, yc);
        // Two chevrons pointing right, towards the side they restore into.
        const std::array chevrons{render::line_shape(xc - 4.6f, yc - 4, xc - 0.2f, yc),
                                  render::line_shape(xc - 0.2f, yc, xc - 4.6f, yc + 4),
                                  render::line_shape(xc + 0.2f, yc - 4, xc + 4.6f, yc),
                                  render::line_shape(xc + 4.6f, yc, xc + 0.2f, yc + 4)};
        frame.canvas.stroke_shapes(chevrons, ink, frame.columns.body, MARK_STROKE);
    }
}

} // namespace zand::app
