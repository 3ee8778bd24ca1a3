/*
 * Turns Mermaid source into positioned preview pieces that suit a column's width. The source is
 * parsed, the layout for its diagram kind is run at shrinking sizes until the result fits or the
 * attempts end, and the last result is centred and appended to the output. Layout attempts share
 * the context's text buffer and character count, so both are rewound before each one.
 */
#include "zand-app/preview/diagram/fit.h"

#include "zand-app/preview/diagram/flowchart.h"
#include "zand-app/preview/diagram/pie.h"
#include "zand-app/preview/diagram/rank_layout.h"
#include "zand-app/preview/diagram/sequence.h"
#include "zand-app/preview/layout/diagram_layout.h"
#include "zand-preview/mermaid/mermaid.h"

#include <algorithm>
#include <optional>
#include <variant>

namespace zand::app {

// Only these four piece kinds count towards the left edge; others are passed over.
float diagram_pieces_min_x(std::span<const PreviewPiece> pieces) {
    std::optional<float> min_x;
    auto take = [&](float x) { min_x = min_x ? std::min(*min_x, x) : x; };
    for (const PreviewPiece& piece : pieces) {
        if (const TextRunPiece* run = piece.run())
            take(run->x);
        else if (const auto* rect = piece.as<RectPiece>())
            take(rect->x);
        else if (const auto* shapes = piece.as<ShapesPiece>())
            take(shapes->x);
        else if (const auto* polygon = piece.as<PolygonPiece>())
            take(polygon->x);
    }
    return min_x.value_or(0);
}

FittedDiagram fit_diagram(MarkdownLayoutContext& context, float base_size, float available_width,
                          DiagramKindLayout layout) {
    const size_t text_bytes = context.text.size();
    const uint64_t text_chars = context.text_chars;
    FittedDiagram fitted;
    float s = base_size;
    for (uint32_t attempt = 0; attempt < DIAGRAM_FIT_ATTEMPTS; ++attempt) {
        // Drops whatever the previous attempt appended, so only the last attempt's text remains.
        // The byte length and character count must be rewound together.
        context.text.resize(text_bytes);
        context.text_chars = text_chars;
        fitted.pieces.clear();
        fitted.sizes.push_back(s);
        fitted.size = layout(s, fitted.pieces);
        fitted.min_x = diagram_pieces_min_x(fitted.pieces);
        // Pieces may start left of 0: a width of 200 with min_x -10 really takes 210.
        fitted.effective_width = fitted.size.width - fitted.min_x;
        if (available_width >= fitted.effective_width) break;
        // Aim a little below the size that would just fit: labels wrap and
        // markers round, so widths do not shrink in proportion.
        const float next = available_width * s / fitted.effective_width * 0.98f;
        // A column without room asks for a size of 0 or less, which draws
        // nothing sensible; the last drawable size stands.
        if (!(next < s) || !(next > 0)) break;
        // After the last attempt this size goes unused, and the diagram returned may still be
        // wider than the column.
        s = next;
    }
    return fitted;
}

DiagramLayoutResult layout_mermaid_diagram(MarkdownLayoutContext& context, std::string_view source,
                                           const BlockStyle& style, LayoutOutput& output, float x, float y,
                                           float width) {
    std::optional<preview::MermaidDiagram> diagram = preview::parse_mermaid(source);
    if (!diagram) return DiagramLayoutResult{};
    const DiagramPalette palette = diagram_palette(context.dark != 0, style.color);
    std::optional<FittedDiagram> fitted;
    auto fit = [&](auto&& layout) {
        fitted = fit_diagram(context, context.font_size * DIAGRAM_SIZE_FACTOR, width, layout);
    };
    if (const auto* graph = std::get_if<preview::MermaidFlowchart>(&*diagram)) {
        // Each attempt at a smaller size keeps the first one's node order.
        RankOrderMemo order;
        fit([&](float s, std::vector<PreviewPiece>& pieces) {
            return layout_flowchart_diagram(context, *graph, palette, s, pieces, &order);
        });
    } else if (const auto* sequence = std::get_if<preview::MermaidSequence>(&*diagram)) {
        fit([&](float s, std::vector<PreviewPiece>& pieces) {
            return layout_sequence_diagram(context, *sequence, palette, s, pieces);
        });
    } else if (const auto* pie = std::get_if<preview::MermaidPie>(&*diagram)) {
        fit([&](float s, std::vector<PreviewPiece>& pieces) {
            return layout_pie_diagram(context, *pie, palette, s, pieces);
        });
    }
    // A parsed diagram of another kind ends like a failed parse: a default result, with the output
    // untouched.
    if (!fitted) return DiagramLayoutResult{};

    // Subtracting min_x puts the leftmost piece at the centred start. With x 20, width 300,
    // effective width 200 and min_x -10, dx is 80 and that piece lands at 70. A diagram wider than
    // the column starts at x and runs over on the right.
    const float dx = x + std::max(0.0f, (width - fitted->effective_width) / 2) - fitted->min_x;
    output.pieces.reserve(output.pieces.size() + fitted->pieces.size());
    for (const PreviewPiece& piece : fitted->pieces)
        output.pieces.push_back(translate_piece(piece, 0, dx, y));
    // Ends the diagram's text with a line break so that later text starts on its own line; the
    // character count must grow with it.
    if (!context.text.empty() && context.text.back() != '\n') {
        context.text += '\n';
        context.text_chars += 1;
    }
    DiagramLayoutResult result;
    result.tag = DiagramLayoutResult::Laid;
    result.height = fitted->size.height;
    return result;
}

} // namespace zand::app
