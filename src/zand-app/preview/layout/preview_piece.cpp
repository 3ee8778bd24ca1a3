/*
 * Builds, moves and queries the pieces a laid-out block is drawn from. Pieces from a cached inline
 * layout are copied to a new place, with their positions, text offsets and source offsets each
 * shifted by their own amount. For text that mirrors the source, a walk over the run's chars
 * recovers the source offset of each one, and the lookups between chars and source offsets in both
 * directions rest on it. The rest makes shape and polygon pieces with their bounding rectangles,
 * paints a run's selection, and finds blank lines and char positions in the source text.
 */
#include "zand-app/preview/layout/preview_piece.h"

#include "zand-app/preview/layout/layout_context.h"
#include "zand-platform/rope.h"
#include "zand-platform/unicode.h"
#include "zand-platform/utf8.h"
#include "zand-render/canvas.h"

#include <limits>

namespace zand::app {

// Works on a copy and leaves the given piece as it was. Only the position and the offset into the
// plain text change; source offsets are left to append_cached_pieces. Shapes and polygon pieces
// must have their geometry set, since it is dereferenced without a check.
PreviewPiece translate_piece(const PreviewPiece& piece, uint64_t text_offset_base, float dx, float dy) {
    PreviewPiece moved = piece;
    std::visit(
        [&](auto& p) {
            using T = std::decay_t<decltype(p)>;
            if constexpr (std::is_same_v<T, TextRunPiece>) {
                p.x += dx;
                p.baseline += dy;
                // A label keeps its text offset, whatever base the text around it moves to.
                if (moved.tag != PieceTag::Label) p.text_offset += text_offset_base;
            } else {
                p.x += dx;
                p.y += dy;
                if constexpr (std::is_same_v<T, ImagePiece>) p.text_offset += text_offset_base;
                if constexpr (std::is_same_v<T, ShapesPiece>) {
                    // Copying the piece copies only the pointer to its shapes, so the list itself
                    // is duplicated before it is shifted. Otherwise the piece in the cache would
                    // move too, and again on each later use.
                    auto shapes = std::make_shared<std::vector<render::Shape>>(*p.shapes);
                    for (render::Shape& s : *shapes) {
                        switch (s.kind) {
                        case render::ShapeKind::line:
                            s.line.x0 += dx, s.line.y0 += dy, s.line.x1 += dx, s.line.y1 += dy;
                            break;
                        case render::ShapeKind::circle:
                            s.circle.cx += dx, s.circle.cy += dy;
                            break;
                        case render::ShapeKind::arc:
                            s.arc.cx += dx, s.arc.cy += dy;
                            break;
                        }
                    }
                    p.shapes = std::move(shapes);
                }
                if constexpr (std::is_same_v<T, PolygonPiece>) {
                    // Points are shared between copies just as shapes are, so they too are
                    // duplicated before the shift.
                    auto points = std::make_shared<PolygonPoints>(*p.points);
                    for (auto& [px, py] : *points) px += dx, py += dy;
                    p.points = std::move(points);
                }
            }
        },
        moved.data);
    return moved;
}

namespace {

// Computes in 64 bits so that neither a negative result nor one above the 32-bit range wraps
// round. Both become 0: offset 10 moved by -12 gives 0, not a huge number.
uint32_t moved_source_offset(uint32_t offset, int64_t delta) {
    int64_t moved = int64_t{offset} + delta;
    if (moved < 0 || moved > int64_t{std::numeric_limits<uint32_t>::max()}) return 0;
    return static_cast<uint32_t>(moved);
}

} // namespace

// Reuses a layout made for the same content elsewhere in the source. If it was cached at source
// offset 100 and now stands at 130, a run that started at 104 starts at 134. Pieces are added to
// those already in the output, and the cached plain text is added to the context's.
void append_cached_pieces(MarkdownLayoutContext& context, const CachedInlineLayout& cached, uint64_t source_offset,
                          LayoutOutput& output, float dx, float dy) {
    // Offsets are below 2^63 in any text that fits in memory, so the
    // difference of two of them fits in a signed 64-bit value.
    int64_t delta = static_cast<int64_t>(source_offset) - static_cast<int64_t>(cached.source_offset);
    output.pieces.reserve(output.pieces.size() + cached.pieces.size());
    for (const PreviewPiece& piece : cached.pieces) {
        // text_chars is still the length of the text before this content, which is the base the
        // cached text offsets need. The context's text must therefore grow only after the loop.
        PreviewPiece moved = translate_piece(piece, context.text_chars, dx, dy);
        if (delta != 0) {
            if (moved.tag == PieceTag::SourceText) {
                TextRunPiece* run = moved.run();
                // Moving the start is enough: the run's offset breaks are counted from
                // source_start, so they stay valid and can remain shared.
                run->source_start = moved_source_offset(run->source_start, delta);
            } else if (ImagePiece* image = moved.as<ImagePiece>(); image != nullptr && image->has_source) {
                image->source_offset = moved_source_offset(image->source_offset, delta);
            }
        }
        output.pieces.push_back(std::move(moved));
    }
    // The text and its char count have to grow together, as the next piece added takes its text
    // offset from the count.
    context.text += cached.text;
    context.text_chars += cached.chars;
}

PreviewPiece stroke_shapes_piece(std::vector<render::Shape> shapes, Color color, float stroke_width) {
    ShapesPiece piece;
    piece.color = color;
    piece.stroke_width = stroke_width;
    if (!shapes.empty()) {
        // Starting from an inside-out infinite rectangle lets the first shape set all four sides.
        // An empty list skips this and keeps the piece's default rectangle.
        float left = std::numeric_limits<float>::infinity();
        float top = left;
        float right = -left;
        float bottom = -left;
        auto grow = [&](float x0, float y0, float x1, float y1) {
            left = std::min(left, x0), top = std::min(top, y0);
            right = std::max(right, x1), bottom = std::max(bottom, y1);
        };
        for (const render::Shape& s : shapes) {
            switch (s.kind) {
            case render::ShapeKind::line:
                grow(std::min(s.line.x0, s.line.x1), std::min(s.line.y0, s.line.y1), std::max(s.line.x0, s.line.x1),
                     std::max(s.line.y0, s.line.y1));
                break;
            case render::ShapeKind::circle:
                grow(s.circle.cx - s.circle.r, s.circle.cy - s.circle.r, s.circle.cx + s.circle.r,
                     s.circle.cy + s.circle.r);
                break;
            case render::ShapeKind::arc:
                // An arc is bounded by its full circle, so the rectangle may be larger than what
                // is drawn but never cuts it off.
                grow(s.arc.cx - s.arc.r, s.arc.cy - s.arc.r, s.arc.cx + s.arc.r, s.arc.cy + s.arc.r);
                break;
            }
        }
        // A stroke lies half on each side of its path. A line from (0, 0) to (10, 0) with width 2
        // thus gets the rectangle from (-1, -1) to (11, 1).
        float half = stroke_width / 2;
        piece.x = left - half;
        piece.y = top - half;
        piece.width = right - left + stroke_width;
        piece.height = bottom - top + stroke_width;
    }
    // The list is moved away here, so the bounds have to be taken before this.
    piece.shapes = std::make_shared<const std::vector<render::Shape>>(std::move(shapes));
    return PreviewPiece{PieceTag::Shapes, std::move(piece)};
}

PreviewPiece filled_polygon_piece(PolygonPoints points, Color color) {
    PolygonPiece piece;
    piece.color = color;
    // A fill has no stroke margin, so the rectangle is exactly that of the points. Starting from
    // the first point requires at least one.
    if (!points.empty()) {
        float left = points[0].first, right = left;
        float top = points[0].second, bottom = top;
        for (auto [x, y] : points) {
            left = std::min(left, x), right = std::max(right, x);
            top = std::min(top, y), bottom = std::max(bottom, y);
        }
        piece.x = left;
        piece.y = top;
        piece.width = right - left;
        piece.height = bottom - top;
    }
    piece.points = std::make_shared<const PolygonPoints>(std::move(points));
    return PreviewPiece{PieceTag::Polygon, std::move(piece)};
}

// Three or more points give a closed outline with as many segments as points. Fewer than two give
// none.
std::vector<render::Shape> polygon_outline_shapes(const PolygonPoints& points) {
    std::vector<render::Shape> shapes;
    if (points.size() < 2) return shapes;
    shapes.reserve(points.size());
    for (size_t i = 0; i + 1 < points.size(); ++i)
        shapes.push_back(render::line_shape(points[i].first, points[i].second, points[i + 1].first, points[i + 1].second));
    // Two points make one segment, not the same segment twice.
    if (points.size() > 2)
        shapes.push_back(
            render::line_shape(points.back().first, points.back().second, points[0].first, points[0].second));
    return shapes;
}

void push_outlined_shape(const PolygonPoints& points, float stroke_width, Color stroke, Color fill,
                         LayoutOutput& output) {
    // Pieces are drawn in order, so the fill goes first; the other way round it would cover the
    // inner half of the stroke.
    output.pieces.push_back(filled_polygon_piece(points, fill));
    output.pieces.push_back(stroke_shapes_piece(polygon_outline_shapes(points), stroke, stroke_width));
}

namespace {

// Walks the chars of a source-mapped run with their source starts.
class RunSourceWalk {
  public:
    // Holds views into the run's text and breaks, so the run must outlive the walk. A run without
    // text is done at once, with source() at the run's start. The first settle applies a break
    // recorded at char 0.
    explicit RunSourceWalk(const TextRunPiece& run)
        : m_text(run.text ? std::string_view(*run.text) : std::string_view()),
          m_breaks(run.offset_breaks ? std::span<const std::pair<uint32_t, uint32_t>>(*run.offset_breaks)
                                     : std::span<const std::pair<uint32_t, uint32_t>>()),
          m_start(run.source_start) {
        settle();
    }
    bool done() const { return m_byte >= m_text.size(); }
    uint64_t index() const { return m_index; }
    // The current char's source start (block-relative), or the end of the
    // last char once done.
    uint64_t source() const { return m_source; }
    void next() {
        // Steps by the char's length in UTF-8, which is right as long as the drawn char stands in
        // the source as itself. Where markup was left out, settle corrects the sum. Callers check
        // done() first, since there must be a char to decode.
        uint8_t len = platform::utf8_decode(m_text, m_byte).len;
        m_source += len;
        m_byte += len;
        ++m_index;
        settle();
    }

  private:
    // A break at this char restarts the count from its recorded offset;
    // the end of the last char follows from that char alone.
    void settle() {
        // Past the last char no break applies, so source() stays at the end of that char.
        if (done()) return;
        // Breaks must rise by char index, as the cursor only moves forward. Source a**b drawn as
        // ab from offset 10 has a break at char 1 with offset 3: a starts at 10, b at 13, and the
        // end is 14.
        while (m_break < m_breaks.size() && m_breaks[m_break].first <= m_index) {
            if (m_breaks[m_break].first == m_index) m_source = m_start + m_breaks[m_break].second;
            ++m_break;
        }
    }
    std::string_view m_text;
    std::span<const std::pair<uint32_t, uint32_t>> m_breaks;
    uint64_t m_start;
    size_t m_byte = 0;
    size_t m_break = 0;
    uint64_t m_index = 0;
    uint64_t m_source = m_start;
};

} // namespace

// Finds the last char that starts at or before the offset, so an offset inside a char or in
// skipped markup belongs to the char before it. With chars at 10 and 13 and the end at 14, offset
// 12 gives 0, 13 gives 1, and 14 or more gives 2, the place after the last char. An offset before
// the run gives none.
std::optional<uint64_t> piece_char_at_source_offset(const PreviewPiece& piece, uint64_t source_offset) {
    const TextRunPiece* run = piece.run();
    if (piece.tag != PieceTag::SourceText || run == nullptr || source_offset < run->source_start) return std::nullopt;
    RunSourceWalk walk(*run);
    uint64_t at_or_before = 0;
    while (!walk.done()) {
        if (walk.source() <= source_offset) ++at_or_before;
        walk.next();
    }
    // walk.source() is now the end of the last char.
    if (source_offset >= walk.source()) return walk.index();
    // No char counted means that a break puts even the first char beyond the offset; the answer is
    // then the run's beginning, and the subtraction must not wrap.
    return at_or_before == 0 ? 0 : at_or_before - 1;
}

// The reverse of piece_char_at_source_offset. An index equal to the char count gives the end of
// the last char; a larger one gives none, as does a source offset that does not fit in 32 bits.
std::optional<uint32_t> piece_source_offset_of_char(const PreviewPiece& piece, uint64_t index) {
    const TextRunPiece* run = piece.run();
    if (piece.tag != PieceTag::SourceText || run == nullptr) return std::nullopt;
    RunSourceWalk walk(*run);
    while (!walk.done() && walk.index() < index) walk.next();
    if (walk.index() != index || walk.source() > std::numeric_limits<uint32_t>::max()) return std::nullopt;
    return static_cast<uint32_t>(walk.source());
}

// Picks the source text run with the greatest start not after the offset, wherever that run ends.
// An offset in markup behind a run thus still finds it, and piece_char_at_source_offset then
// answers with its end. The result points into the given pieces, which must outlive it.
std::optional<PieceAtOffset> preview_piece_at_offset(std::span<const PreviewPiece> pieces, uint64_t source_offset,
                                                     uint64_t block, float block_top, uint64_t block_text_start,
                                                     std::optional<PieceAtOffset> best) {
    for (const PreviewPiece& piece : pieces) {
        if (piece.tag != PieceTag::SourceText) continue;
        const TextRunPiece* run = piece.run();
        if (run == nullptr || run->source_start > source_offset) continue;
        // Only a strictly greater start keeps the earlier choice, so of two runs with the same
        // start the later one wins. A best passed in must hold a text run, as it is dereferenced
        // here.
        if (best && best->piece->run()->source_start > run->source_start) continue;
        best = PieceAtOffset{&piece, block, block_top, block_text_start};
    }
    return best;
}

// Run and selection bounds are offsets on the same scale, one per advance. A run from 10 to 15
// under a selection from 12 to 40 is marked from its char 2 to its end.
void paint_run_selection(render::Canvas& canvas, const TextRunPiece& run, uint64_t run_start, uint64_t run_end,
                         uint64_t selection_start, uint64_t selection_end, float origin_x, float origin_y,
                         const render::Rect& clip, const Color& color) {
    uint64_t from = std::max(run_start, selection_start);
    uint64_t to = std::min(run_end, selection_end);
    if (from >= to) return;
    size_t count = run.advances ? run.advances->size() : 0;
    // Clamping to the advances keeps the sums in bounds when the range names more chars than there
    // are widths. With no advances the width is 0.
    size_t first = std::min<uint64_t>(from - run_start, count);
    size_t last = std::min<uint64_t>(to - run_start, count);
    float left = run.x;
    for (size_t i = 0; i < first; ++i) left += (*run.advances)[i];
    float width = 0;
    for (size_t i = first; i < last; ++i) width += (*run.advances)[i];
    render::Rect rect{origin_x + left, origin_y + run.baseline - 1.05f * run.size, width, 1.4f * run.size};
    canvas.fill_rect_in_clip(rect, color, render::CornerRadii{2, 2, 2, 2}, clip);
}

// An open path: both segments share the middle point and nothing joins the last to the first.
std::vector<render::Shape> two_segment_path(std::pair<float, float> p0, std::pair<float, float> p1,
                                            std::pair<float, float> p2) {
    return {render::line_shape(p0.first, p0.second, p1.first, p1.second),
            render::line_shape(p1.first, p1.second, p2.first, p2.second)};
}

// Gives the source offsets at which the lines after the block's content start, up to and including
// the limit. For ab followed by three line feeds, with start 0 and both end and limit at 5, these
// are 3, 4 and 5; with limit 4 only 3 and 4.
std::vector<uint64_t> blank_line_starts_after_block(std::string_view source, uint64_t start, uint64_t end,
                                                    uint64_t limit) {
    std::vector<uint64_t> starts;
    auto on_boundary = [&](uint64_t at) {
        return at == source.size() || (static_cast<unsigned char>(source[at]) & 0xC0) != 0x80;
    };
    // The order matters: on_boundary reads the source at its offset, so both offsets must be known
    // to lie within it first. An offset inside a UTF-8 char gives no starts.
    if (start > end || end > source.size() || !on_boundary(start) || !on_boundary(end)) return starts;
    std::string_view block = source.substr(start, end - start);
    size_t content_end = block.size();
    // Steps back char by char, since white space beyond ASCII takes several bytes. A block of
    // nothing but white space ends at 0, and its first line feed then counts as the end of the
    // content.
    while (content_end > 0) {
        size_t len = platform::utf8_prev_len(block, content_end);
        if (!platform::is_white_space(platform::utf8_decode(block, content_end - len).cp)) break;
        content_end -= len;
    }
    size_t feed = block.find('\n', content_end);
    if (feed == std::string_view::npos) return starts;
    uint64_t p = feed + 1;
    // From here positions are relative to the block, like p. A limit before start becomes 0, which
    // is always less than p and so gives no starts.
    uint64_t m = std::min<uint64_t>(block.size(), limit > start ? limit - start : 0);
    if (m < p) return starts;
    starts.push_back(start + p);
    for (size_t q = block.find('\n', p); q != std::string_view::npos && q < m; q = block.find('\n', q + 1))
        starts.push_back(start + q + 1);
    return starts;
}

std::string source_line_text(const platform::Rope& text, uint64_t line) {
    if (line >= text.len_lines()) return {};
    return text.line_string(line);
}

// A line past the end of the text counts as blank, as does an empty one.
bool source_line_is_blank(const platform::Rope& text, uint64_t line) {
    if (line >= text.len_lines()) return true;
    size_t count = text.line_len_chars(line);
    auto chars = text.chars_at(text.line_to_char(line));
    for (size_t i = 0; i < count; ++i) {
        std::optional<char32_t> c = chars.next();
        if (!c) break;
        if (!platform::is_white_space(*c)) return false;
    }
    return true;
}

uint64_t byte_to_char_in_text(const platform::Rope& text, uint64_t base, uint64_t offset) {
    // A sum that would overflow is held at the maximum and then cut to the text's length, so an
    // offset too far out maps to the end of the text instead of wrapping to its front.
    uint64_t byte = base > UINT64_MAX - offset ? UINT64_MAX : base + offset;
    return text.byte_to_char(std::min<uint64_t>(byte, text.len_bytes()));
}

} // namespace zand::app
