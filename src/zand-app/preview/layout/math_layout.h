#pragma once
// TeX math laid out into boxes of pieces: x from the box's left edge, y
// downwards from the baseline.

#include "zand-app/preview/layout/layout_context.h"
#include "zand-preview/math/math_node.h"

#include <vector>

namespace zand::app {

enum class MathLayoutStyle : uint8_t { Display = 0, Text = 1, Script = 2, ScriptScript = 3 };

struct MathStyleRecord {
    Color color;
    MathLayoutStyle style = MathLayoutStyle::Text;
};

struct MathBox {
    std::vector<PreviewPiece> pieces;
    float width = 0;
    float height = 0; // above the baseline
    float depth = 0;  // below
    preview::AtomClass math_class = preview::AtomClass::Ord;
};

// Lays `node` out at base size `base_size`.
MathBox layout_math(MarkdownLayoutContext& context, float base_size, const preview::MathNode& node,
                    const MathStyleRecord& style);

} // namespace zand::app
