#include "zand-app/preview/layout/preview_piece.h"

#include "zand-app/preview/layout/layout_context.h"

#include <limits>

namespace zand::app {

PreviewPiece translate_piece(const PreviewPiece& piece, uint64_t text_offset_base, float dx, float dy) {
    PreviewPiece moved = piece;
    std::visit(
        [&](auto& p) {
            using T = std::decay_t<decltype(p)>;
            if constexpr (std::is_same_v<T, TextRunPiece>) {
                p.x += dx;
                p.baseline += dy;
                if (moved.tag != PieceTag::Label) p.text_offset += text_offset_base;
            } else {
                p.x += dx;
                p.y += dy;
                if constexpr (std::is_same_v<T, ImagePiece>) p.text_offset += text_offset_base;
                if constexpr (std::is_same_v<T, ShapesPiece>) {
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

uint32_t moved_source_offset(uint32_t offset, int64_t delta) {
    int64_t moved = int64_t{offset} + delta;
    if (moved < 0 || moved > int64_t{std::numeric_limits<uint32_t>::max()}) return 0;
    return static_cast<uint32_t>(moved);
}

} // namespace

void append_cached_pieces(MarkdownLayoutContext& context, const CachedInlineLayout& cached, uint64_t source_offset,
                          LayoutOutput& output, float dx, float dy) {
    // Offsets are below 2^63 in any text that fits in memory, so the
    // difference of two of them fits in a signed 64-bit value.
    int64_t delta = static_cast<int64_t>(source_offset) - static_cast<int64_t>(cached.source_offset);
    output.pieces.reserve(output.pieces.size() + cached.pieces.size());
    for (const PreviewPiece& piece : cached.pieces) {
        PreviewPiece moved = translate_piece(piece, context.text_chars, dx, dy);
        if (delta != 0) {
            if (moved.tag == PieceTag::SourceText) {
                TextRunPiece* run = moved.run();
                run->source_start = moved_source_offset(run->source_start, delta);
            } else if (ImagePiece* image = moved.as<ImagePiece>(); image != nullptr && image->has_source) {
                image->source_offset = moved_source_offset(image->source_offset, delta);
            }
        }
        output.pieces.push_back(std::move(moved));
    }
    context.text += cached.text;
    context.text_chars += cached.chars;
}

PreviewPiece stroke_shapes_piece(std::vector<render::Shape> shapes, Color color, float stroke_width) {
    ShapesPiece piece;
    piece.color = color;
    piece.stroke_width = stroke_width;
    if (!shapes.empty()) {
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
                grow(s.arc.cx - s.arc.r, s.arc.cy - s.arc.r, s.arc.cx + s.arc.r, s.arc.cy + s.arc.r);
                break;
            }
        }
        float half = stroke_width / 2;
        piece.x = left - half;
        piece.y = top - half;
        piece.width = right - left + stroke_width;
        piece.height = bottom - top + stroke_width;
    }
    piece.shapes = std::make_shared<const std::vector<render::Shape>>(std::move(shapes));
    return PreviewPiece{PieceTag::Shapes, std::move(piece)};
}

PreviewPiece filled_polygon_piece(PolygonPoints points, Color color) {
    PolygonPiece piece;
    piece.color = color;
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
    output.pieces.push_back(filled_polygon_piece(points, fill));
    output.pieces.push_back(stroke_shapes_piece(polygon_outline_shapes(points), stroke, stroke_width));
}

} // namespace zand::app
