#include "zand-app/preview/layout/preview_piece.h"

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

} // namespace zand::app
