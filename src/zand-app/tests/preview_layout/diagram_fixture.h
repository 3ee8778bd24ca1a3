#pragma once
// The block fixture's context (fixed advances of half the size per char)
// with helpers for diagram drawings.

#include "block_fixture.h"

#include "zand-app/preview/diagram/fit.h"
#include "zand-app/preview/diagram/primitives.h"
#include "zand-render/shape.h"

#include <cmath>
#include <string>
#include <vector>

namespace zand::app::test {

class DiagramFixture : public BlockFixture {
  protected:
    static constexpr float S = BASE * DIAGRAM_SIZE_FACTOR;

    DiagramPalette palette(bool dark = false) const { return diagram_palette(dark, context.text_color); }
};

inline LayoutOutput as_output(std::vector<PreviewPiece> pieces) {
    LayoutOutput out;
    out.pieces = std::move(pieces);
    return out;
}

// The stroked pieces drawn with this stroke width.
inline std::vector<const ShapesPiece*> strokes_of_width(const LayoutOutput& out, float width) {
    std::vector<const ShapesPiece*> found;
    for (const ShapesPiece* p : pieces_of<ShapesPiece>(out))
        if (p->stroke_width == width) found.push_back(p);
    return found;
}

// The texts of the runs in piece order.
inline std::vector<std::string> run_texts(const LayoutOutput& out) {
    std::vector<std::string> texts;
    for (const PreviewPiece& p : out.pieces)
        if (const TextRunPiece* r = p.run(); r && r->text) texts.push_back(*r->text);
    return texts;
}

inline bool same_line(const render::Shape& s, float x0, float y0, float x1, float y1) {
    constexpr float EPS = 1e-3f;
    return s.kind == render::ShapeKind::line && std::abs(s.line.x0 - x0) < EPS &&
           std::abs(s.line.y0 - y0) < EPS && std::abs(s.line.x1 - x1) < EPS && std::abs(s.line.y1 - y1) < EPS;
}

} // namespace zand::app::test
