/*
 * Turns document lines into coloured marks on a narrow vertical track. Lines go through the
 * document's row map to visual rows, and `overview_track` gives the shared scale from rows to
 * pixels. Marks sit in two columns, changes on the left and line marks nearer the edge, with the
 * caret's mark across both. The order of painting matters: marks first, then the scrollbar, whose
 * returned opacity fades the caret's mark drawn last. The state kept between frames is the
 * caller's occurrence cache, which spares a scan of the text while the document version and
 * selected word stay the same.
 */
#include "zand-app/editor/paint/overview_ruler.h"

#include "zand-app/app/app.h"
#include "zand-app/editor/state/editor_pane.h"
#include "zand-app/kit/controls.h"
#include "zand-app/kit/pointer_target.h"
#include "zand-app/kit/theme_slot.h"
#include "zand-app/layout/state/layout.h"
#include "zand-app/settings/state/layout.h"
#include "zand-editor/document.h"
#include "zand-editor/line_visitors.h"
#include "zand-render/canvas.h"
#include "zand-render/theme.h"

#include <algorithm>
#include <cmath>

namespace zand::app {

namespace {

// The track's inset from the pane's top and bottom.
constexpr float TRACK_INSET = 6;
// Every mark is at least this high, so a single line stays visible on a
// track of a million rows.
constexpr float MARK_MIN_HEIGHT = 4;
// A mark starting at most this far below the last one joins it.
constexpr float MARK_MERGE_GAP = 1;
// Line marks: left of the right edge, width, corner radius.
constexpr float LINE_MARK_INSET = 5.5f;
constexpr float LINE_MARK_WIDTH = 3;
constexpr float LINE_MARK_RADIUS = 1.5f;
// Change marks, and the wider mark under the pointer.
constexpr float CHANGE_MARK_INSET = 11;
constexpr float CHANGE_MARK_WIDTH = 3;
constexpr float CHANGE_MARK_HOVER_INSET = 12;
// Both widths end 8 px from the edge (11 − 3 and 12 − 4), so hovering widens a mark to the left
// alone.
constexpr float CHANGE_MARK_HOVER_WIDTH = 4;
// The caret's mark spans from R − 11 to R − 2.5.
constexpr float CARET_MARK_INSET = 11;
constexpr float CARET_MARK_WIDTH = 8.5f;
constexpr float CARET_MARK_HEIGHT = 2;
constexpr float CARET_MARK_RADIUS = 1;

// The editor text area's scroll area.
constexpr uint8_t EDITOR_SCROLL_AREA = 0;

render::CornerRadii all_corners(float r) {
    return {r, r, r, r};
}

void fill_line_mark(render::Canvas& canvas, const render::Color& color, const OverviewTrack& track, float y1,
                    float y2, const render::Rect& clip) {
    const render::Rect rect{track.right - LINE_MARK_INSET, std::round(y1), LINE_MARK_WIDTH,
                            std::round(y2 - y1)};
    canvas.fill_rect_in_clip(rect, color, all_corners(LINE_MARK_RADIUS), clip);
}

} // namespace

OverviewTrack overview_track(const render::Rect& pane, uint64_t visual_rows) {
    // At least one row, as `y_of_row` divides by the count. A pane 612 px high gives a track of
    // 600 px that starts 6 px down.
    return {pane.x + pane.width, pane.y + TRACK_INSET, pane.height - 2 * TRACK_INSET,
            std::max<uint64_t>(visual_rows, 1)};
}

std::pair<uint64_t, uint64_t> changed_range_lines(const editor::Document& doc, uint64_t first_line,
                                                  uint64_t end_line) {
    const uint64_t lines = doc.text().len_lines();
    // A line at or past the end has no row of its own and maps to the row count, the track's
    // bottom. In ten unfolded lines, [8, 10) therefore becomes rows {8, 10}.
    auto row_of = [&](uint64_t line) {
        return line < lines ? doc.rows().row_of_line(line) : doc.visual_row_count();
    };
    const uint64_t first = row_of(first_line);
    if (end_line <= first_line) return {first, first};
    // A fold that starts right after the range maps its line back onto the
    // range; a changed range keeps at least its own row.
    return {first, std::max(row_of(end_line), first + 1)};
}

void draw_overview_marks(render::Canvas& canvas, const editor::VisualRowMap& rows,
                         std::span<const uint64_t> lines, const render::Color& color,
                         const OverviewTrack& track, const render::Rect& clip) {
    // The run of merged marks not yet painted, as top and bottom. A run is painted once a later
    // mark lies too far below it, so the lines must ascend.
    std::optional<std::pair<float, float>> building;
    for (uint64_t line : lines) {
        const uint64_t row = rows.row_of_line(line);
        const float y1 = track.y_of_row(row);
        const float y2 = y1 + std::max(MARK_MIN_HEIGHT, track.y_of_row(row + 1) - y1);
        // With 6000 rows on 600 px a row is 0.1 px high. Row 100 spans 10 to 14 from the track's
        // top; row 150 starts at 15, within the 1 px gap, and stretches the run to 19; row 201
        // starts at 20.1 and opens a new run.
        if (building && y1 <= building->second + MARK_MERGE_GAP) {
            building->second = std::max(building->second, y2);
            continue;
        }
        if (building) fill_line_mark(canvas, color, track, building->first, building->second, clip);
        building = {y1, y2};
    }
    // The loop paints a run when the next one starts, so the last run is still waiting here.
    if (building) fill_line_mark(canvas, color, track, building->first, building->second, clip);
}

void draw_change_marks(const App& app, render::Canvas& canvas, const editor::Document& doc,
                       std::span<const core::DiffHunk> hunks, const PointerTarget& hover,
                       const OverviewTrack& track, const render::Rect& clip) {
    for (size_t i = 0; i < hunks.size(); ++i) {
        const core::DiffHunk& hunk = hunks[i];
        // An empty old range means lines were added, an empty new range that lines were deleted;
        // with text on both sides the hunk is a modification.
        const ThemeSlot slot = hunk.old_start >= hunk.old_end   ? ThemeSlot::AddedMark
                               : hunk.new_start >= hunk.new_end ? ThemeSlot::DeletedMark
                                                                : ThemeSlot::ModifiedMark;
        const auto [r0, r1] = changed_range_lines(doc, hunk.new_start, hunk.new_end);
        float y = track.y_of_row(r0);
        // A deletion has equal rows and so gets the minimum of 4 px. At row 50 of 100 on a 600 px
        // track it would start at 300, and the shift below makes it span 298 to 302.
        const float height = std::max(track.y_of_row(r1) - y, MARK_MIN_HEIGHT);
        // A deletion lies between two rows: its mark is centred there.
        if (r0 >= r1) y -= height / 2;
        // `hover.a` is an index into this very span, so whatever sets the hover target must number
        // the hunks in the same order.
        const bool hovered = hover.kind == PointerTargetKind::ChangeOverviewMark && hover.a == i;
        const float x = track.right - (hovered ? CHANGE_MARK_HOVER_INSET : CHANGE_MARK_INSET);
        const float width = hovered ? CHANGE_MARK_HOVER_WIDTH : CHANGE_MARK_WIDTH;
        canvas.fill_rect_in_clip({x, std::round(y), width, std::round(height)}, app.theme->color(slot), {},
                                 clip);
    }
}

// The cheap refusals come first, then the cache lookup, and the scan of the text runs last. The
// caller shares ownership of the result, so its lines stay alive even if the cache is refilled
// meanwhile.
std::shared_ptr<const std::vector<uint64_t>>
occurrence_mark_lines(OccurrenceMarkCache& cache, const editor::Document& doc, bool find_bar_open) {
    if (find_bar_open || doc.primary_anchor == doc.primary_head) return nullptr;
    const platform::Rope* rope = doc.text().rope();
    if (!rope || rope->len_bytes() > OCCURRENCE_MARK_TEXT_LIMIT) return nullptr;
    std::optional<editor::CaretWord> word = editor::word_at_cursor(doc);
    if (!word) return nullptr;

    OccurrenceMarkKey key{doc.id, doc.version(), std::move(word->chars), word->whole_word};
    // A hit may return null: a word found to occur fewer than twice is remembered as well, so it
    // isn't searched for again on the next frame.
    if (cache.key == key) return cache.lines;
    // The key took the word; the counter reads its own copy.
    const editor::CaretWord needle{key.word, key.whole_word};
    editor::RulerOccurrenceCounter counter = editor::ruler_occurrence_counter(needle);
    doc.text().visit_lines(0, editor::VISIT_LINE_LIMIT, counter);
    // One occurrence is just the selection itself, which needs no mark.
    cache.lines =
        counter.total < 2 ? nullptr : std::make_shared<const std::vector<uint64_t>>(std::move(counter.lines));
    // Moved last, as the counter's needle was copied from this key above.
    cache.key = std::move(key);
    return cache.lines;
}

void draw_overview_ruler_marks(const App& app, render::Canvas& canvas, const editor::Document& doc,
                               const OverviewRulerInput& input, OccurrenceMarkCache& cache) {
    const OverviewTrack track = overview_track(input.pane, doc.visual_row_count());
    const render::Rect& clip = input.pane;
    draw_change_marks(app, canvas, doc, input.hunks, input.hover, track, clip);
    if (input.find_bar_open) {
        draw_overview_marks(canvas, doc.rows(), input.find_match_lines,
                            app.theme->color(ThemeSlot::MatchCurrent), track, clip);
    } else if (std::shared_ptr<const std::vector<uint64_t>> lines =
                   occurrence_mark_lines(cache, doc, false)) {
        draw_overview_marks(canvas, doc.rows(), *lines, app.theme->color(ThemeSlot::OccurrenceMark), track,
                            clip);
    }
    // Bookmarks share the column of the find and occurrence marks; painted last, they cover those
    // on the same row.
    draw_overview_marks(canvas, doc.rows(), doc.bookmarks, app.theme->color(ThemeSlot::Accent), track, clip);
}

void draw_caret_mark(const App& app, render::Canvas& canvas, const editor::Document& doc,
                     const render::Rect& pane, float opacity) {
    // The negated test also skips a NaN opacity.
    if (!(opacity > 0)) return;
    const OverviewTrack track = overview_track(pane, doc.visual_row_count());
    const editor::DocumentText& text = doc.text();
    // The caret may stand after the last character, and the clamp keeps a position beyond the text
    // from reaching the line lookup.
    const uint64_t line = text.char_to_line(std::min(doc.primary_head, text.len_chars()));
    const uint64_t row = doc.rows().row_of_line(line);
    // The mark is centred on the caret's row, halfway between that row's top and the next one's.
    const float middle = (track.y_of_row(row) + track.y_of_row(row + 1)) / 2;
    // A copy, so that fading it leaves the theme's own colour alone.
    render::Color color = app.theme->color(ThemeSlot::CaretMark);
    color.a *= std::min(opacity, 1.0f);
    canvas.fill_rect_in_clip({track.right - CARET_MARK_INSET, std::round(middle - CARET_MARK_HEIGHT / 2),
                              CARET_MARK_WIDTH, CARET_MARK_HEIGHT},
                             color, all_corners(CARET_MARK_RADIUS), pane);
}

void draw_overview_ruler(App& app, render::Canvas& canvas, const editor::Document& doc,
                         const OverviewRulerInput& input, OccurrenceMarkCache& cache) {
    draw_overview_ruler_marks(app, canvas, doc, input, cache);
    // `scroll_y` counts rows, fractions included, while the scrollbar takes pixels: 10.5 rows of
    // 20 px make 210.
    const float offset = doc.scroll_y * app.fonts.editor_line_height;
    const float opacity =
        draw_scrollbar(app, canvas, EDITOR_SCROLL_AREA, doc.id, input.pane, offset, app.scroll_extent_px());
    draw_caret_mark(app, canvas, doc, input.pane, opacity);
}

} // namespace zand::app
