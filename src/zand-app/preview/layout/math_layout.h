#pragma once
// TeX math laid out into boxes of pieces: x from the box's left edge, y
// downwards from the baseline.

#include "zand-app/preview/layout/layout_context.h"
#include "zand-preview/math/math_node.h"

#include <cstdint>
#include <span>
#include <string_view>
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

// The work of one layout, for tests that hold it linear in the input.
struct MathLayoutCost {
    uint64_t nodes = 0;           // nodes laid out
    uint64_t pieces = 0;          // pieces made
    uint64_t glyphs_measured = 0; // glyph inks looked up in the glyph cache
    uint64_t placements = 0;      // boxes placed in boxes, and steps resolving their offsets

    uint64_t total() const { return nodes + pieces + glyphs_measured + placements; }
};

// Whether the first atom of a row is spaced as if an Ord stood before it
// (the cells of aligned pairs continue the expression of the cell before).
enum class RowStart : uint8_t { Plain = 0, AfterOrdinary = 1 };

// Lays `node` out at base size `base_size`.
MathBox layout_math(MarkdownLayoutContext& context, float base_size, const preview::MathNode& node,
                    const MathStyleRecord& style);
MathBox layout_math(MarkdownLayoutContext& context, float base_size, const preview::MathNode& node,
                    const MathStyleRecord& style, MathLayoutCost& cost);

// Nodes side by side with the spacing between atom classes.
MathBox layout_math_row(MarkdownLayoutContext& context, float base_size,
                        std::span<const preview::MathNode> nodes, const MathStyleRecord& style,
                        RowStart start);
// One label of `text` in the face `variant`, at the style's size.
MathBox layout_math_text(MarkdownLayoutContext& context, std::string_view text, preview::MathStyle variant,
                         const MathStyleRecord& style, float base_size);
// `nucleus` with `over` stacked above and `under` below, centred.
MathBox layout_limits(MarkdownLayoutContext& context, float base_size, MathBox nucleus,
                      const preview::MathNode* over, const preview::MathNode* under,
                      const MathStyleRecord& style, float gap);
// A delimiter grown to `target` total height around the math axis.
MathBox layout_delimiter(MarkdownLayoutContext& context, std::string_view text, const MathStyleRecord& style,
                         float base_size, float target);

} // namespace zand::app
