// The gutter items of one document line.

#include "zand-app/editor/paint/gutter.h"

#include "zand-app/app/app.h"
#include "zand-app/git/state/blame_state.h"
#include "zand-app/git/state/git_state.h"
#include "zand-app/git/log/git_time.h"
#include "zand-app/kit/pointer_target.h"
#include "zand-app/kit/theme_slot.h"
#include "zand-app/layout/state/layout.h"
#include "zand-app/settings/state/layout.h"
#include "zand-core/line_diff.h"
#include "zand-editor/document.h"
#include "zand-editor/visual_row_map.h"
#include "zand-i18n/format_message.h"
#include "zand-render/canvas.h"
#include "zand-render/font_set.h"
#include "zand-render/shape.h"
#include "zand-render/theme.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numbers>

namespace zand::app {

namespace {

// Where a line's items sit: its top, its rows, and how far its number,
// blame text, bookmark and chevron have slid down with the view.
struct LineFrame {
    render::Rect gutter;
    // The gutter's right edge, from which the number, the change marks and the chevron are
    // measured leftwards.
    float right = 0;
    float top = 0;
    uint64_t rows = 1;
    // Ranges from 0 to the height of all rows but the last, and stays 0 for a line of one row.
    float slide = 0;
    // Vertical centre of the row the sliding items sit in, with the slide already added.
    float cy = 0;
};

render::Color theme_color(const EditorLineView& view, ThemeSlot index) {
    return view.app->theme->color(index);
}

// The binary search needs cursor_lines sorted by line. The primary line is tested separately, so
// it counts even if the list lacks it.
bool line_holds_cursor(const EditorLineView& view, uint64_t line) {
    if (line == view.primary_line) return true;
    auto it = std::lower_bound(view.cursor_lines.begin(), view.cursor_lines.end(), line,
                               [](const CursorPlace& c, uint64_t l) { return c.line < l; });
    return it != view.cursor_lines.end() && it->line == line;
}

void draw_line_number(render::Canvas& canvas, const EditorLineView& view, LinePaintScratch& scratch,
                      const LineFrame& f, uint64_t line) {
    // The largest 64-bit number has 20 digits, so the conversion always fits. It writes no
    // terminator, hence the length comes from the end pointer.
    char digits[24];
    auto [end, ec] = std::to_chars(digits, digits + sizeof digits, line + 1);
    scratch.number.assign(digits, end);
    // Right-aligned by counting digits, each one advance wide. With the right edge at 100 and an
    // advance of 8, line index 99 prints as "100" and starts at 100 - 18 - 24 = 58.
    const float x = f.right - 18 - float(scratch.number.size()) * view.advance;
    // Centres the ascent plus descent in the first row, then adds the slide after rounding. A row
    // of 20 with ascent 12 and descent 4 puts the baseline 14 below the top.
    const float baseline =
        std::round(f.top + (view.row_height - (view.ascent + view.descent)) / 2 + view.ascent) + f.slide;
    const ThemeSlot colour =
        line_holds_cursor(view, line) ? ThemeSlot::LineNumberActive : ThemeSlot::LineNumber;
    canvas.draw_text(render::SLOT_MONOSPACE, false, false, scratch.number, view.app->fonts.editor_font_size,
                     x, baseline, theme_color(view, colour), f.gutter);
}

// An empty old range means lines were only added, an empty new range that they were only removed,
// and two filled ranges a modification. Old 4 to 4 with new 4 to 6 is an addition.
ThemeSlot hunk_colour(const core::DiffHunk& h) {
    if (h.old_start == h.old_end) return ThemeSlot::AddedMark;
    return h.new_start == h.new_end ? ThemeSlot::DeletedMark : ThemeSlot::ModifiedMark;
}

// The index is the hunk's position in view.hunks, so callers must pass that and not a position
// within a subrange.
bool hunk_emphasised(const EditorLineView& view, size_t index) {
    return (view.hover.kind == PointerTargetKind::ChangeMarker && view.hover.a == index) ||
           view.popup_hunk == index;
}

// A deletion: a triangle pointing right, centred on the edge at `edge_y`,
// one 1-px column per step.
void draw_deletion_mark(render::Canvas& canvas, const LineFrame& f, float edge_y, const render::Color& colour,
                        bool emphasised) {
    const float bar_x = f.right - 16;
    const int m = emphasised ? 5 : 4;
    // Columns shrink by two pixels per step, giving heights of 8, 6, 4 and 2 when m is 4. With the
    // edge at 40 the first column spans 36 to 44.
    for (int i = 0; i < m; ++i)
        canvas.fill_rect_in_clip({bar_x + float(i), edge_y - float(m - i), 1, float(2 * (m - i))}, colour, {},
                                 f.gutter);
}

void draw_change_marks(render::Canvas& canvas, const EditorLineView& view, const LineFrame& f,
                       uint64_t line) {
    const std::span<const core::DiffHunk> hunks = view.hunks;
    if (hunks.empty()) return;
    // The first hunk that may touch the line: a deletion from its start line
    // on, any other from its last line on.
    auto first = std::partition_point(hunks.begin(), hunks.end(), [line](const core::DiffHunk& h) {
        return h.new_start == h.new_end ? h.new_start < line : h.new_end <= line;
    });
    const float bar_x = f.right - 16;
    // More than one hunk can touch a line, such as a deletion just above it and a change starting
    // on it, so the walk goes on until a hunk starts below the line.
    for (auto it = first; it != hunks.end() && it->new_start <= line; ++it) {
        const size_t index = size_t(it - hunks.begin());
        const bool emphasised = hunk_emphasised(view, index);
        const render::Color colour = theme_color(view, hunk_colour(*it));
        if (it->new_start == it->new_end) {
            // The removed text has no rows of its own, so the mark sits on the top edge of the
            // line that now follows it.
            if (it->new_start == line) draw_deletion_mark(canvas, f, f.top, colour, emphasised);
            continue;
        }
        if (line < it->new_start || line >= it->new_end) continue;
        // Trimmed at the hunk's ends so that neighbouring hunks stay apart.
        const float trim_top = line == it->new_start ? 1 : 0;
        const float trim_bottom = line + 1 == it->new_end ? 1 : 0;
        // The bar spans every wrapped row. A hunk of one line with three rows of 20 loses a pixel
        // at both ends and is 58 high.
        const float height = float(f.rows) * view.row_height - trim_top - trim_bottom;
        canvas.fill_rect_in_clip({bar_x, f.top + trim_top, emphasised ? 4.0f : 3.0f, height}, colour, {},
                                 f.gutter);
    }
    // Lines deleted at the end of the file have no line below them.
    const core::DiffHunk& last = hunks.back();
    // The loop above stops before a hunk that starts past the line, so such a deletion is picked
    // up here: with 10 lines and a start of 10, line index 9 draws it.
    if (view.document && line + 1 == view.document->text().len_lines() && last.new_start == last.new_end &&
        last.new_start > line) {
        const ThemeSlot colour =
            last.old_start == last.old_end ? ThemeSlot::AddedMark : ThemeSlot::DeletedMark;
        draw_deletion_mark(canvas, f, f.top + view.row_height, theme_color(view, colour),
                           hunk_emphasised(view, hunks.size() - 1));
    }
}

// Returns the line's index into commits, or nothing when the blame data is shorter than the
// document or the index is out of range. Equal results on neighbouring lines mark one run.
std::optional<uint32_t> blame_entry(const git::BlameResult& blame, uint64_t line) {
    if (line >= blame.lines.size() || blame.lines[line] >= blame.commits.size()) return std::nullopt;
    return blame.lines[line];
}

void draw_blame(render::Canvas& canvas, const EditorLineView& view, const LineFrame& f, uint64_t line) {
    if (!view.blame_shown || !view.blame) return;
    const git::BlameResult& blame = *view.blame;
    const std::optional<uint32_t> entry = blame_entry(blame, line);
    if (!entry) return;
    const git::BlameCommit& commit = blame.commits[*entry];
    const render::Rect& g = f.gutter;

    render::Color bar = theme_color(view, ThemeSlot::ModifiedMark);
    if (!commit.uncommitted) {
        // The newest commit at 0.82 of the accent's alpha, the oldest at 0.12.
        float age = 0.82f;
        // When both ends of the range are equal the age stays at 0.82, which also avoids dividing
        // by a zero span.
        if (view.blame_newest != view.blame_oldest) {
            const double span = double(view.blame_newest) - double(view.blame_oldest);
            // Clamped so that a time outside the range cannot push the alpha past its limits. With
            // times from 1000 to 2000, a commit at 1500 gives 0.12 + 0.35 = 0.47.
            const double fraction =
                std::clamp((double(commit.author_time) - double(view.blame_oldest)) / span, 0.0, 1.0);
            age = float(0.12 + 0.7 * fraction);
        }
        bar = theme_color(view, ThemeSlot::Accent);
        bar.a *= age;
    }
    // Drawn before the run check below, so each line of a run has its bar and the pieces join into
    // one strip.
    canvas.fill_rect_in_clip({g.x + 6, f.top, 3, float(f.rows) * view.row_height}, bar, {}, g);

    // The text once per run of lines of one commit.
    if (line > 0 && blame_entry(blame, line - 1) == entry) return;
    const App& app = *view.app;
    const float small = app.fonts.ui_font_size_small;
    const float baseline = ui_text_baseline(app, f.cy, small);
    const float text_x = g.x + 14;
    const float time_end = g.x + view.blame_width - 10;
    // Matched by commit and not by line, so separate runs of the hovered commit brighten together.
    const bool hovered = view.hovered_blame == *entry;
    if (commit.uncommitted) {
        const std::string label = i18n::format_message_current("editor-blame-uncommitted");
        const render::Rect clip =
            render::intersect_clip(g, {text_x, g.y, std::max(0.0f, time_end - text_x), g.height});
        canvas.draw_text(render::SLOT_INTERFACE, false, false, label, small, text_x, baseline,
                         theme_color(view, ThemeSlot::TextDim), clip);
        return;
    }
    const std::string time = format_git_time(commit.author_time + commit.author_tz, commit.author_time, view.now);
    // The time is placed first, ending at time_end, because the author's name gets whatever width
    // remains to its left.
    const float time_x = time_end - canvas.fonts.text_width(render::SLOT_INTERFACE, time, small);
    canvas.draw_text(render::SLOT_INTERFACE, false, false, time, small, time_x, baseline,
                     theme_color(view, hovered ? ThemeSlot::TextSecondary : ThemeSlot::TextDim), g);
    // With the gutter at 0, a blame width of 200 and a time 50 wide, the time starts at 140 and
    // the author is clipped to 14 through 132. A column too narrow for both gives a clip of width
    // zero, not a negative one.
    const render::Rect author_clip =
        render::intersect_clip(g, {text_x, g.y, std::max(0.0f, time_x - 8 - text_x), g.height});
    canvas.draw_text(render::SLOT_INTERFACE, false, false, commit.author, small, text_x, baseline,
                     theme_color(view, hovered ? ThemeSlot::Text : ThemeSlot::TextSecondary), author_clip);
}

void draw_bookmark(render::Canvas& canvas, const EditorLineView& view, const LineFrame& f, uint64_t line) {
    if (!view.document) return;
    const std::vector<uint64_t>& marks = view.document->bookmarks;
    // The bookmarks must be kept in ascending order, or the search misses some.
    if (!std::binary_search(marks.begin(), marks.end(), line)) return;
    const render::Color accent = theme_color(view, ThemeSlot::Accent);
    const float bx = f.gutter.x + view.blame_width + 6.5f;
    const float by = f.cy - 5.5f;
    // The body is 7 by 8, and the two feet below leave a notch 2 wide between them. The total
    // height of 11 is centred on cy.
    canvas.fill_rect_in_clip({bx, by, 7, 8}, accent, {1.5f, 1.5f, 1.5f, 1.5f}, f.gutter);
    canvas.fill_rect_in_clip({bx, by + 8, 2.5f, 3}, accent, {}, f.gutter);
    canvas.fill_rect_in_clip({bx + 4.5f, by + 8, 2.5f, 3}, accent, {}, f.gutter);
}

bool starts_folded_range(const EditorLineView& view, uint64_t line) {
    if (!view.document) return false;
    const std::vector<editor::FoldRange>& folds = view.document->rows().folds;
    // Needs the folds sorted by header line.
    auto it = std::lower_bound(folds.begin(), folds.end(), line,
                               [](const editor::FoldRange& f, uint64_t l) { return f.header_line < l; });
    return it != folds.end() && it->header_line == line;
}

void draw_fold_chevron(render::Canvas& canvas, const EditorLineView& view, const LineFrame& f,
                       uint64_t line) {
    // 0° points right (folded), 90° down (open).
    float degrees;
    // A running animation takes precedence over the line's fold state, so the chevron turns
    // smoothly instead of jumping to its final angle; p of 0.5 gives 45 degrees.
    if (view.chevron_animation && view.chevron_animation->line == line)
        degrees = std::clamp(view.chevron_animation->p, 0.0f, 1.0f) * 90;
    else if (starts_folded_range(view, line))
        degrees = 0;
    else if (std::binary_search(view.foldable_lines.begin(), view.foldable_lines.end(), line))
        degrees = 90;
    else
        return;
    const float a = degrees * std::numbers::pi_v<float> / 180;
    const float c = std::cos(a), n = std::sin(a);
    const float cx = f.right - 8, cy = f.cy;
    const float tip_x = cx + 1.5f * c, tip_y = cy + 1.5f * n;
    // Two strokes meet at the tip, rotated about the centre with y growing downwards. At 0 degrees
    // they run from (-1.5, -3) to (1.5, 0) to (-1.5, 3); at 90 degrees the tip is at (0, 1.5) and
    // the ends are at (3, -1.5) and (-3, -1.5).
    const render::Shape strokes[2] = {
        render::line_shape(cx - 1.5f * c + 3 * n, cy - 1.5f * n - 3 * c, tip_x, tip_y),
        render::line_shape(tip_x, tip_y, cx - 1.5f * c - 3 * n, cy - 1.5f * n + 3 * c),
    };
    canvas.stroke_shapes(strokes, theme_color(view, ThemeSlot::TextDim), f.gutter, 1.3f);
}

} // namespace

// Builds the frame once and hands it to each painter. Change marks and the blame bar are placed
// from top and scroll with the line, while the number, blame text, bookmark and chevron follow the
// slide.
void draw_gutter_items(render::Canvas& canvas, const EditorLineView& view, LinePaintScratch& scratch,
                       uint64_t line, float top, uint64_t rows) {
    LineFrame f;
    f.gutter = view.gutter;
    f.right = view.gutter.x + view.gutter.width;
    f.top = top;
    // At least one row, because the unsigned subtraction in the slide would wrap around at zero.
    f.rows = std::max<uint64_t>(rows, 1);
    // A wrapped line scrolled partly above the area keeps its items in view
    // until its last row leaves.
    f.slide = std::min(float(f.rows - 1) * view.row_height, std::max(0.0f, view.text_clip.y - top));
    f.cy = top + f.slide + view.row_height / 2;

    draw_line_number(canvas, view, scratch, f, line);
    draw_change_marks(canvas, view, f, line);
    draw_blame(canvas, view, f, line);
    draw_bookmark(canvas, view, f, line);
    draw_fold_chevron(canvas, view, f, line);
}

} // namespace zand::app
