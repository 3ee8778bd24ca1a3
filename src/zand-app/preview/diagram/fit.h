#pragma once
// Fitting a diagram into its column: the drawing is laid out at the base
// size, centred when narrower than the column and laid out again at a
// smaller size, a few times at most, when wider.
//
// Every kind layout has the same shape: (context, model, palette, base
// size s, local pieces) → the drawing's normalised size, for example
// `DiagramSize layout_sequence_diagram(MarkdownLayoutContext&, const
// preview::MermaidSequence&, const DiagramPalette&, float s,
// std::vector<PreviewPiece>&)`.

#include "zand-app/preview/diagram/primitives.h"
#include "zand-app/preview/layout/layout_context.h"
#include "zand-platform/function_ref.h"

#include <cstdint>
#include <span>
#include <vector>

namespace zand::app {

// The base size of a diagram for a preview body font size.
inline constexpr float DIAGRAM_SIZE_FACTOR = 0.875f;
// At most this many layouts of one diagram.
inline constexpr uint32_t DIAGRAM_FIT_ATTEMPTS = 5;

// Lays the drawing out at the base size s into the given (empty) pieces and
// returns its normalised size.
using DiagramKindLayout = platform::FunctionRef<DiagramSize(float s, std::vector<PreviewPiece>& pieces)>;

struct FittedDiagram {
    std::vector<PreviewPiece> pieces; // the last attempt's, not yet moved
    DiagramSize size;                 // as the last attempt reported it
    float min_x = 0;                  // the pieces' leftmost edge
    float effective_width = 0;        // size.width − min_x
    std::vector<float> sizes;         // the base size of every attempt, in order
};

// Runs the attempts: while the drawing is wider than the column, the next
// size is available width × s / effective width × 0.98, until that is not
// smaller (or not above 0) or five attempts were made. Before each attempt
// the context's layout text is cut back to what it held on entry, so only
// the last attempt's labels remain in it.
FittedDiagram fit_diagram(MarkdownLayoutContext& context, float base_size, float available_width,
                          DiagramKindLayout layout);

// The leftmost edge of the text runs, boxes, shapes and polygons; 0 when
// there are none.
float diagram_pieces_min_x(std::span<const PreviewPiece> pieces);

} // namespace zand::app
