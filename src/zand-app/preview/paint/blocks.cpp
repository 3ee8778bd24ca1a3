/*
 * Paints the blocks of a laid-out Markdown preview that meet the pane and gathers what the paint
 * leaves to its caller. preview_highlights collects find matches and selections as views into live
 * app state. paint_preview_blocks finds the first block by bisection, walks down until one starts
 * below the pane and gives each a BlockPlace; visible_piece_indices then picks the pieces within
 * that band and BlockPainter draws them in index order. Clickable regions go out through the
 * targets during the paint, while images not ready at the wanted size and a table toolbar request
 * come back in the outcome.
 */
#include "zand-app/preview/paint/blocks.h"

#include "zand-app/app/app.h"
#include "zand-app/app/state/window_state.h"
#include "zand-app/editor/state/editor_pane.h"
#include "zand-app/editor/state/find_state.h"
#include "zand-app/input/state/pointer_state.h"
#include "zand-app/kit/theme_slot.h"
#include "zand-app/kit/themes.h"
#include "zand-app/preview/state/preview_panes.h"
#include "zand-app/settings/state/layout.h"
#include "zand-config/app_state.h"
#include "zand-editor/document.h"
#include "zand-platform/invariant.h"
#include "zand-platform/rope.h"
#include "zand-render/canvas.h"
#include "zand-render/theme.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace zand::app {

namespace {

constexpr float COPY_BUTTON = 28, COPY_BUTTON_INSET = 6, COPY_BUTTON_RADIUS = 6;
constexpr float TASK_RADIUS = 3, TASK_HIT_MARGIN = 3;
// Sorting the few pieces of a typical band by insertion beats the general
// sort.
constexpr size_t INSERTION_SORT_LIMIT = 20;

render::Color with_alpha(render::Color color, float alpha) {
    color.a = alpha;
    return color;
}

render::CornerRadii corners(float r) {
    return {r, r, r, r};
}

// The overlap of two rectangles, at least 0 wide and high.
render::Rect intersect(const render::Rect& a, const render::Rect& b) {
    // For spans 0..10 and 20..30, left is 20 and right is 10; the difference of -10 becomes a
    // width of 0, which callers test to drop the region.
    const float left = std::max(a.x, b.x), top = std::max(a.y, b.y);
    const float right = std::min(a.x + a.width, b.x + b.width),
                bottom = std::min(a.y + a.height, b.y + b.height);
    return {left, top, std::max(0.0f, right - left), std::max(0.0f, bottom - top)};
}

// Left and top edges inside, right and bottom outside.
bool contains(const render::Rect& r, std::pair<float, float> p) {
    return p.first >= r.x && p.first < r.x + r.width && p.second >= r.y && p.second < r.y + r.height;
}

uint64_t saturating_add(uint64_t a, uint64_t b) {
    // The room left is compared before adding, because a plain sum would wrap round to a small
    // offset.
    return b > std::numeric_limits<uint64_t>::max() - a ? std::numeric_limits<uint64_t>::max() : a + b;
}

// Logical length times the scale, rounded half away from zero, within
// 0..2^32 - 1 (NaN gives 0).
uint32_t device_length(float length, float scale) {
    const double v = std::round(double(length) * double(scale));
    // The negated test catches NaN as well as zero and negative lengths, before a conversion that
    // would be undefined for them. A length of 10.5 at scale 1.5 is 15.75 and gives 16.
    if (!(v > 0)) return 0;
    return v >= 4294967295.0 ? std::numeric_limits<uint32_t>::max() : uint32_t(v);
}

// A rule thinner than a device pixel (a fraction's bar is 0.8 px at text
// size) whose edges round to the same pixel edge would fill nothing; it
// keeps the one device row (or column) its middle lies in instead.
render::Rect keep_a_device_pixel(render::Rect r, float scale) {
    if (!(scale > 0)) return r;
    auto keep = [&](float& start, float& length) {
        // An empty or NaN length stays as it is, so a rectangle of no height does not grow into a
        // visible line.
        if (!(length > 0)) return;
        // At scale 1, a rule at 10.55 with length 0.8 has both edges rounding to 11. Its middle,
        // 10.95, lies in row 10, so it becomes start 10 and length 1.
        if (std::round((start + length) * scale) > std::round(start * scale)) return;
        start = std::floor((start + length / 2) * scale) / scale;
        length = 1 / scale;
    };
    keep(r.y, r.height);
    keep(r.x, r.width);
    return r;
}

// The band is given relative to the block's top, like the piece's extent. Both ends count, so a
// piece that only touches the band is kept and the clip cuts the rest.
bool meets_band(const PreviewPiece& piece, float band_top, float band_bottom) {
    auto [top, height] = piece_extent(piece);
    return top + height >= band_top && top <= band_bottom;
}

// The first of the indices 0..n for which `goes_left` is false, over a
// list sorted so that it holds for a prefix. Written out so that NaN tops
// in a broken layout only misplace the search, never leave the list.
template <class Key> size_t partition_point(size_t n, Key&& goes_left) {
    // Each step shrinks the range whatever the key answers, so the result stays within 0..n. With
    // n 5 and the key true for 0 to 2, mid goes 2, 4, 3 and the result is 3.
    size_t lo = 0, hi = n;
    while (lo < hi) {
        const size_t mid = lo + (hi - lo) / 2;
        if (goes_left(mid))
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

// What the pieces of one block are painted against, built anew for each block. Piece coordinates
// count from left and top; text_start and source_start turn offsets within the block into offsets
// within the whole preview text and the source. The fading indices must be ascending, because
// paint_run looks them up by bisection.
struct BlockPlace {
    float top = 0;     // on the canvas, animation included
    float left = 0;    // the column's left edge
    render::Rect clip; // the block's band
    uint64_t text_start = 0;
    uint64_t source_start = 0;
    std::span<const uint64_t> fading;
};

// Keeps references to the canvas, frame and targets, so it must not outlive the call that made it.
// The constructor dereferences the frame's theme, which therefore has to be set beforehand.
class BlockPainter {
  public:
    BlockPainter(render::Canvas& canvas, const BlockPaintFrame& frame, const BlockPaintTargets& targets)
        : m_canvas(canvas), m_frame(frame), m_theme(*frame.theme), m_targets(targets) {}

    void paint_piece(const PreviewPiece& piece, size_t index, const BlockPlace& at);
    // Gathered over all painted blocks and moved out once the last is done.
    BlockPaintOutcome outcome;

  private:
    void paint_run(const PreviewPiece& piece, const TextRunPiece& run, size_t index, const BlockPlace& at);
    void paint_source_highlights(const PreviewPiece& piece, const TextRunPiece& run, const BlockPlace& at);
    void paint_image(const ImagePiece& image, const BlockPlace& at);
    void paint_task_box(const TaskBoxPiece& box, const BlockPlace& at);
    void paint_code_block(const CodeBlockPiece& code, const BlockPlace& at);
    void paint_shapes(const ShapesPiece& shapes, const BlockPlace& at);

    render::Canvas& m_canvas;
    const BlockPaintFrame& m_frame;
    const render::Theme& m_theme;
    const BlockPaintTargets& m_targets;
};

// Dispatches on the piece's kind and shifts its block-relative coordinates onto the canvas. The
// index is the piece's place in its block, needed only to look up fading runs.
void BlockPainter::paint_piece(const PreviewPiece& piece, size_t index, const BlockPlace& at) {
    const float left = at.left, top = at.top;
    if (const TextRunPiece* run = piece.run()) {
        paint_run(piece, *run, index, at);
    } else if (const RectPiece* rect = piece.as<RectPiece>()) {
        m_canvas.fill_rect_in_clip(
            keep_a_device_pixel({left + rect->x, top + rect->y, rect->width, rect->height}, m_canvas.scale),
            rect->color, corners(rect->radius), at.clip);
    } else if (const ImagePiece* image = piece.as<ImagePiece>()) {
        paint_image(*image, at);
    } else if (const LinkPiece* link = piece.as<LinkPiece>()) {
        // A link draws nothing itself; its text comes from other pieces. The region is cut to the
        // band so that a link scrolled half out of the pane answers only where it shows.
        const render::Rect area =
            intersect({left + link->x, top + link->y, link->width, link->height}, at.clip);
        if (area.width > 0 && area.height > 0 && m_targets.regions)
            m_targets.regions->push_back(
                {area.x, area.y, area.width, area.height, link->target ? *link->target : std::string()});
    } else if (const TaskBoxPiece* box = piece.as<TaskBoxPiece>()) {
        paint_task_box(*box, at);
    } else if (const CodeBlockPiece* code = piece.as<CodeBlockPiece>()) {
        paint_code_block(*code, at);
    } else if (const TableGridPiece* table = piece.as<TableGridPiece>()) {
        // The toolbar is painted after all blocks; the last table asking wins.
        if (table->caret_alignment != NO_CARET_COLUMN)
            outcome.table_menu = TableMenuRequest{table->caret_alignment, left + table->x, top + table->y};
    } else if (const ShapesPiece* shapes = piece.as<ShapesPiece>()) {
        paint_shapes(*shapes, at);
    } else if (const PolygonPiece* polygon = piece.as<PolygonPiece>()) {
        if (polygon->points)
            fill_convex_polygon(m_canvas, *polygon->points, left, top, polygon->color, at.clip);
    }
}

void BlockPainter::paint_run(const PreviewPiece& piece, const TextRunPiece& run, size_t index,
                             const BlockPlace& at) {
    // Highlights go down before the text so that the glyphs lie over them; labels take none.
    if (piece.tag != PieceTag::Label) {
        const PreviewHighlights& lights = m_frame.highlights;
        const uint64_t count = run.advances ? run.advances->size() : 0;
        // With a block starting at 100, a run offset of 20 and 15 advances, the run covers
        // 120..135. A run without advances covers nothing.
        const uint64_t start = saturating_add(at.text_start, run.text_offset);
        const uint64_t end = saturating_add(start, count);
        for (const editor::FindMatch& match : editor::matches_in_range(lights.matches, start, end)) {
            // The current match is a copy of an entry in the search's list, so it is recognised by
            // value.
            const bool current = lights.current && *lights.current == match;
            paint_run_selection(m_canvas, run, start, end, match.start, match.end, at.left, at.top, at.clip,
                                m_theme.color(current ? ThemeSlot::MatchCurrent : ThemeSlot::MatchHighlight));
        }
        if (lights.selection)
            paint_run_selection(m_canvas, run, start, end, lights.selection->first, lights.selection->second,
                                at.left, at.top, at.clip, m_theme.color(ThemeSlot::TextSelection));
        if (piece.tag == PieceTag::SourceText && lights.source) paint_source_highlights(piece, run, at);
    }
    // Tested only after the highlights, so a run without text can still show them.
    if (!run.text || run.text->empty()) return;
    render::Color color = run.color;
    // Only the alpha of a local copy changes, since the layout is painted again in later frames:
    // alpha 0.8 with a fade of 0.5 is drawn at 0.4.
    if (std::binary_search(at.fading.begin(), at.fading.end(), uint64_t(index)))
        color.a *= m_frame.motion.fade;
    m_canvas.draw_text(run.family, run.weight != 0, run.italic != 0, *run.text, run.size, at.left + run.x,
                       at.top + run.baseline, color, at.clip);
}

// The active document's find matches and selection, shown in the runs that
// map back to its bytes.
void BlockPainter::paint_source_highlights(const PreviewPiece& piece, const TextRunPiece& run,
                                           const BlockPlace& at) {
    // The caller has checked that source highlights are set; the dereference relies on it.
    const SourceHighlights& source = *m_frame.highlights.source;
    if (!source.text) return;
    const platform::Rope& text = *source.text;
    const uint64_t count = run.advances ? run.advances->size() : 0;
    const uint64_t len = text.len_bytes();

    // A source byte offset as a char of the run: the char it falls in, or
    // the next one when it starts inside a char.
    auto run_char = [&](uint64_t byte) -> uint64_t {
        // Bytes before the block count as its start, so a selection that begins in an earlier
        // block is highlighted from this run's first char. With the block at 500, byte 512 is
        // relative offset 12.
        const uint64_t relative = byte > at.source_start ? byte - at.source_start : 0;
        std::optional<uint64_t> found = piece_char_at_source_offset(piece, relative);
        if (!found) return 0;
        uint64_t index = *found;
        if (index < count) {
            std::optional<uint32_t> char_start = piece_source_offset_of_char(piece, index);
            // If char 4 starts at offset 10, offset 11 gives 5. As a highlight's start this leaves
            // the split char out, and as its end, which is exclusive, it takes the char in.
            if (char_start && *char_start < relative) index = std::min(index + 1, count);
        }
        return index;
    };

    if (!source.matches.empty()) {
        // The run's own source range narrows the match list, so that only matches near this run
        // are converted and painted. Asking for the char at count gives the end of the last one.
        std::optional<uint32_t> first = piece_source_offset_of_char(piece, 0);
        std::optional<uint32_t> last = piece_source_offset_of_char(piece, count);
        if (first && last) {
            // Piece offsets are bytes while find matches count chars, so the range is converted.
            // Clamping to the text's length keeps the conversion from being asked for a byte past
            // the end.
            const uint64_t from = text.byte_to_char(std::min(saturating_add(at.source_start, *first), len));
            uint64_t to = text.byte_to_char(std::min(saturating_add(at.source_start, *last), len));
            // The lookup is not given an empty or reversed range: 40..40 becomes 40..41.
            if (to <= from) to = from + 1;
            const uint64_t chars = text.len_chars();
            for (const editor::FindMatch& match : editor::matches_in_range(source.matches, from, to)) {
                // Match ends are chars of the source, and run_char takes bytes. The selection
                // below needs no such step, as preview_highlights has already stored it in bytes.
                const uint64_t a = run_char(text.char_to_byte(std::min(match.start, chars)));
                const uint64_t b = run_char(text.char_to_byte(std::min(match.end, chars)));
                const bool current = source.current && *source.current == match;
                paint_run_selection(
                    m_canvas, run, 0, count, a, b, at.left, at.top, at.clip,
                    m_theme.color(current ? ThemeSlot::MatchCurrent : ThemeSlot::MatchHighlight));
            }
        }
    }
    if (source.selection)
        paint_run_selection(m_canvas, run, 0, count, run_char(source.selection->first),
                            run_char(source.selection->second), at.left, at.top, at.clip,
                            m_theme.color(ThemeSlot::TextSelection));
}

void BlockPainter::paint_image(const ImagePiece& image, const BlockPlace& at) {
    // Renderings are kept per device size and drawn without scaling, so the size must match
    // exactly: 200 by 100 at scale 1.5 looks for 300 by 150.
    const uint32_t w = device_length(image.width, m_canvas.scale);
    const uint32_t h = device_length(image.height, m_canvas.scale);
    if (m_frame.images) {
        auto it = m_frame.images->find(image.path);
        if (it != m_frame.images->end())
            if (const auto* loaded = std::get_if<PreviewImageEntry::Loaded>(&it->second.state))
                for (const RenderedRgba& rendered : loaded->rendered)
                    if (rendered.image && rendered.width == w && rendered.height == h) {
                        m_canvas.draw_image(w, h, rendered.image->pixels, at.clip, at.left + image.x,
                                            at.top + image.y);
                        return;
                    }
    }
    // Reached when there is no image map or entry, when the entry is not loaded, or when no
    // rendering has this size. The place stays unpainted in this frame. Two pieces showing the
    // same image add two requests, as nothing here merges them.
    outcome.images.push_back({image.path, w, h});
}

void BlockPainter::paint_task_box(const TaskBoxPiece& box, const BlockPlace& at) {
    const render::Rect r{at.left + box.x, at.top + box.y, box.width, box.height};
    // The tick is placed by fractions of the box, so it grows with it: in a box 20 wide and high
    // it runs from (5.2, 10.4) down to (8.6, 13.8) and up to (15, 6.6).
    if (box.checked) {
        m_canvas.fill_rect_in_clip(r, m_theme.color(ThemeSlot::Accent), corners(TASK_RADIUS), at.clip);
        const render::Shape tick[2] = {
            render::line_shape(r.x + 0.26f * r.width, r.y + 0.52f * r.height, r.x + 0.43f * r.width,
                               r.y + 0.69f * r.height),
            render::line_shape(r.x + 0.43f * r.width, r.y + 0.69f * r.height, r.x + 0.75f * r.width,
                               r.y + 0.33f * r.height),
        };
        m_canvas.stroke_shapes(tick, m_theme.color(ThemeSlot::TextOnAccent), at.clip, 1.5f);
    } else {
        // An outlined empty box: the frame colour, then the pane inside it.
        m_canvas.fill_rect_in_clip(r, with_alpha(m_theme.color(ThemeSlot::TextSecondary), 0.6f),
                                   corners(TASK_RADIUS), at.clip);
        // Insetting by 1 on each side leaves a frame 1 wide, and the inner radius is 1 less to
        // follow the outer corner. A box narrower than 2 gets an inner width of 0 instead of a
        // negative one.
        m_canvas.fill_rect_in_clip(
            {r.x + 1, r.y + 1, std::max(0.0f, r.width - 2), std::max(0.0f, r.height - 2)},
            m_theme.color(ThemeSlot::EditorBackground), corners(2), at.clip);
    }
    // The clickable area reaches 3 beyond the box on each side, so a box 16 wide answers over 22,
    // but never outside the band.
    const render::Rect hit = intersect({r.x - TASK_HIT_MARGIN, r.y - TASK_HIT_MARGIN,
                                        std::max(0.0f, r.width + 2 * TASK_HIT_MARGIN),
                                        std::max(0.0f, r.height + 2 * TASK_HIT_MARGIN)},
                                       at.clip);
    // The action carries the box's offset in the whole source, not in its block: a block at 500
    // with the box at 12 gives 512.
    if (hit.width > 0 && hit.height > 0 && m_targets.regions)
        m_targets.regions->push_back({hit.x, hit.y, hit.width, hit.height,
                                      task_action(saturating_add(at.source_start, box.source_offset))});
}

void BlockPainter::paint_code_block(const CodeBlockPiece& code, const BlockPlace& at) {
    const render::Rect c{at.left + code.x, at.top + code.y, code.width, code.height};
    // Reported unclipped and before the pointer test, so that each painted code block is listed,
    // not only the hovered one.
    if (m_targets.code_blocks) m_targets.code_blocks->push_back(c);
    const std::optional<std::pair<float, float>>& pointer = m_frame.pointer;
    // Both tests are needed: the block's rectangle may reach beyond the pane, where a pointer must
    // not bring up the button.
    if (!pointer || !contains(c, *pointer) || !contains(at.clip, *pointer)) return;

    // Held to the top right corner: a block at x 100 and 400 wide gets the button at x 466.
    const render::Rect b{c.x + c.width - COPY_BUTTON - COPY_BUTTON_INSET, c.y + COPY_BUTTON_INSET,
                         COPY_BUTTON, COPY_BUTTON};
    // The background goes under the faint tint because the tint alone would let the code beneath
    // show through.
    m_canvas.fill_rect_in_clip(b, m_theme.color(ThemeSlot::EditorBackground), corners(COPY_BUTTON_RADIUS),
                               at.clip);
    m_canvas.fill_rect_in_clip(b, with_alpha(m_theme.color(ThemeSlot::Text), 0.08f),
                               corners(COPY_BUTTON_RADIUS), at.clip);

    // Two sheets: the front one whole, of the back one only what shows
    // above and left of it.
    constexpr float pi = std::numbers::pi_v<float>;
    constexpr float S = 8, R = 1.5f, SHIFT = 3.5f;
    // The front sheet is 8 wide and the back one sticks out by 3.5, 11.5 together. Centred in the
    // button of 28 that leaves 8.25 on each side, so the front sheet starts at 8.25 + 3.5 = 11.75.
    const float ix = b.x + 11.75f, iy = b.y + 11.75f;
    // Straight sides stop R short of each corner and quarter arcs join them. With y running down,
    // -pi/2 to 0 is the top right corner. The 2 in the back sheet's lines is SHIFT less R, the
    // centre of its one visible corner.
    const render::Shape icon[] = {
        render::line_shape(ix + R, iy, ix + S - R, iy),
        render::arc_shape(ix + S - R, iy + R, R, -pi / 2, 0),
        render::line_shape(ix + S, iy + R, ix + S, iy + S - R),
        render::arc_shape(ix + S - R, iy + S - R, R, 0, pi / 2),
        render::line_shape(ix + S - R, iy + S, ix + R, iy + S),
        render::arc_shape(ix + R, iy + S - R, R, pi / 2, pi),
        render::line_shape(ix, iy + S - R, ix, iy + R),
        render::arc_shape(ix + R, iy + R, R, pi, 3 * pi / 2),
        render::line_shape(ix - SHIFT, iy, ix - SHIFT, iy - 2),
        render::arc_shape(ix - 2, iy - 2, R, -pi, -pi / 2),
        render::line_shape(ix - 2, iy - SHIFT, ix, iy - SHIFT),
    };
    m_canvas.stroke_shapes(icon, m_theme.color(ThemeSlot::TextSecondary), at.clip, 1.25f);

    // The button's region is not clipped: it is only shown under the
    // pointer, which is inside the block's band.
    if (m_targets.regions) m_targets.regions->push_back({b.x, b.y, b.width, b.height, copy_action()});
    // Written only for the block under the pointer; otherwise the caller's value is left as it
    // was.
    if (m_targets.copy_text) *m_targets.copy_text = code.text;
}

void BlockPainter::paint_shapes(const ShapesPiece& shapes, const BlockPlace& at) {
    if (!shapes.shapes) return;
    // The shapes belong to the layout and are relative to the block, so a copy is shifted for this
    // frame. Radii and angles do not depend on the position and stay.
    std::vector<render::Shape> moved(shapes.shapes->begin(), shapes.shapes->end());
    for (render::Shape& shape : moved) {
        switch (shape.kind) {
        case render::ShapeKind::line:
            shape.line.x0 += at.left, shape.line.x1 += at.left;
            shape.line.y0 += at.top, shape.line.y1 += at.top;
            break;
        case render::ShapeKind::circle:
            shape.circle.cx += at.left, shape.circle.cy += at.top;
            break;
        case render::ShapeKind::arc:
            shape.arc.cx += at.left, shape.arc.cy += at.top;
            break;
        }
    }
    m_canvas.stroke_shapes(moved, shapes.color, at.clip, shapes.stroke_width);
}

} // namespace

// The result holds spans over the search's matches and a pointer to the rope, so it must be used
// before either changes. The active document's highlights are added only when source_caret is set.
PreviewHighlights preview_highlights(App& app, bool source_caret) {
    PreviewHighlights lights;
    MarkdownPreviewState& md = app.previews->markdown_preview;
    const editor::SearchState& search = app.pane.find.search;
    auto take_find = [&](const editor::Document& doc, std::span<const editor::FindMatch>& matches,
                         std::optional<editor::FindMatch>& current) {
        // One search state serves both documents. Matches found in another document are left out,
        // since their positions mean nothing in this one.
        if (!app.find_bar_visible || search.scan_doc_id != doc.id) return;
        matches = search.matches;
        // An index beyond the list leaves no current match, and all matches are then painted
        // alike.
        if (search.current && *search.current < search.matches.size())
            current = search.matches[*search.current];
    };
    if (md.search_document) take_find(*md.search_document, lights.matches, lights.current);
    // A selection made upward has its head first; anchor 30 and head 12 become 12..30, the order
    // the painting expects.
    if (md.selection) lights.selection = std::minmax(md.selection->anchor, md.selection->head);

    const editor::Document* doc = source_caret ? app.active_document() : nullptr;
    if (doc && doc->text().rope()) {
        const platform::Rope& rope = *doc->text().rope();
        SourceHighlights& source = lights.source.emplace();
        source.text = &rope;
        take_find(*doc, source.matches, source.current);
        const uint64_t chars = rope.len_chars();
        // minmax returns references, here to the document's own fields or to chars. All of them
        // outlive the use below; a temporary passed in would not.
        auto [from, to] =
            std::minmax(std::min(doc->primary_anchor, chars), std::min(doc->primary_head, chars));
        // A bare caret has from equal to to and sets no selection. The ends are stored as bytes
        // because the runs map back to source bytes.
        if (from < to) source.selection = std::pair(rope.char_to_byte(from), rope.char_to_byte(to));
    }
    return lights;
}

// Fills out with the ascending indices of the pieces that meet the band. Every tall piece is
// tested, but of the others, sorted by top, only the stretch between the reach and the band's
// bottom. The vector is cleared and refilled, so the caller can reuse its storage from block to
// block.
void visible_piece_indices(const BlockLayout& block, float band_top, float band_bottom,
                           std::vector<uint32_t>& out) {
    out.clear();
    const size_t n = block.pieces.size();
    for (uint32_t i : block.tall_pieces) {
        ZAND_INVARIANT(i < n, "a tall piece index beyond the block's pieces");
        if (meets_band(block.pieces[i], band_top, band_bottom)) out.push_back(i);
    }
    // No piece in the sorted list is taller than the reach, so one starting
    // further above the band cannot meet it.
    const auto& by_top = block.pieces_by_top;
    const float reach_top = band_top - TALL_PIECE_HEIGHT;
    const size_t first =
        partition_point(by_top.size(), [&](size_t k) { return by_top[k].first < reach_top; });
    // The negated comparison is false only for a top known to lie below the band, so a NaN top
    // does not end the walk; the reach test inside then skips that piece.
    for (size_t k = first; k < by_top.size() && !(by_top[k].first > band_bottom); ++k) {
        const uint32_t i = by_top[k].second;
        ZAND_INVARIANT(i < n, "a sorted piece index beyond the block's pieces");
        if (by_top[k].first >= reach_top && meets_band(block.pieces[i], band_top, band_bottom))
            out.push_back(i);
    }
    // Index order is paint order, with later pieces over earlier ones. The indices were gathered
    // tall ones first and then by top, so 7, 2, 5 has to become 2, 5, 7.
    if (out.size() <= INSERTION_SORT_LIMIT) {
        for (size_t a = 1; a < out.size(); ++a)
            for (size_t b = a; b > 0 && out[b - 1] > out[b]; --b)
                std::swap(out[b - 1], out[b]);
    } else {
        std::sort(out.begin(), out.end());
    }
}

BlockPaintOutcome paint_preview_blocks(render::Canvas& canvas, const BlockPaintFrame& frame,
                                       const BlockPaintTargets& targets) {
    if (!frame.layout || !frame.theme) return {};
    BlockPainter painter(canvas, frame, targets);
    const PreviewLayout& layout = *frame.layout;
    // The shorter of the two lists bounds the walk, so each index is valid in both.
    const size_t count = std::min(layout.blocks.size(), layout.block_tops.size());
    const render::Rect& pane = frame.pane;
    const float pane_bottom = pane.y + pane.height;
    // Turns a layout top into a canvas position: with the pane at 50, margin 20 and scroll 300 the
    // base is -230, and a block at 400 lands at 170.
    const float base = pane.y + frame.margin - frame.scroll;
    const std::span<const float> offsets = frame.motion.offsets;
    // Blocks beyond the list of offsets stand still.
    auto animated_top = [&](size_t i) {
        return layout.block_tops[i] + base + (i < offsets.size() ? offsets[i] : 0.0f);
    };

    // The last block starting at or above the pane's top: a block taller
    // than the pane is found by its top, not by overlapping it.
    const size_t after =
        partition_point(count, [&](size_t i) { return layout.block_tops[i] + base <= pane.y; });
    // One step back from the first block below the pane's top, as the one before may reach into
    // view: tops on the canvas of 0, 300 and 900 with the pane at 500 give after 2 and start 1. If
    // no block starts above, the walk begins at 0.
    const size_t start = after > 0 ? after - 1 : 0;

    std::vector<uint32_t> visible;
    // Moves only forward along with the blocks, so the fading entries must be in ascending block
    // order.
    size_t fading = 0;
    const std::span<const FadingRuns> fades = frame.motion.fading;
    for (size_t i = start; i < count; ++i) {
        const float top = animated_top(i);
        if (top > pane_bottom) break;
        const BlockLayout* block = layout.blocks[i].second.get();
        // An absent block or one ending above the pane is skipped without ending the walk, since
        // blocks further down may still show.
        if (!block || top + block->height < pane.y) continue;

        BlockPlace at;
        at.top = top;
        at.left = frame.column_left;
        at.clip = pane;
        // While blocks slide, each keeps to the band down to the next one's
        // top, so that moving blocks never paint over each other.
        if (frame.motion.band_clip) {
            const float band_top = std::max(pane.y, top);
            // With this top at 100 and the next at 180 the band is 100..180. If the next block has
            // slid above this one, the height is held at 0.
            const float band_bottom =
                i + 1 < count ? std::min(pane_bottom, animated_top(i + 1)) : pane_bottom;
            at.clip = {pane.x, band_top, pane.width, std::max(0.0f, band_bottom - band_top)};
        }
        at.text_start = i < layout.block_text_starts.size() ? layout.block_text_starts[i] : 0;
        at.source_start = i < layout.block_ranges.size() ? layout.block_ranges[i].first : 0;
        // Passes entries of blocks that were skipped or lie above the start, which the walk never
        // matched.
        while (fading < fades.size() && fades[fading].block < i)
            ++fading;
        if (fading < fades.size() && fades[fading].block == i) at.fading = fades[fading].pieces;

        // The band is moved into the block's own coordinates: a clip of 50..650 with the block's
        // top at -230 becomes 280..880.
        visible_piece_indices(*block, at.clip.y - top, at.clip.y + at.clip.height - top, visible);
        for (uint32_t k : visible)
            painter.paint_piece(block->pieces[k], k, at);
    }
    // A member of a local object is not moved implicitly on return, so without the explicit move
    // the lists would be copied.
    return std::move(painter.outcome);
}

} // namespace zand::app
