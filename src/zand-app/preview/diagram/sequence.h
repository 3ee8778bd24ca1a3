#pragma once
// Sequence diagrams: participants in columns with a box (or a stick figure)
// above and below their dashed lifelines, and the events stacked downwards
// in source order: messages, notes, framed blocks with their sections, and
// activation bars on the lifelines.

#include "zand-app/preview/diagram/primitives.h"
#include "zand-preview/mermaid/mermaid.h"

#include <cstdint>
#include <vector>

namespace zand::app {

// Lays the diagram out at base size s into `pieces` (empty on entry) and
// returns its normalised size; no participants draw nothing and give 0 × 0.
// Dashed lines are drawn solid once the drawing holds a million dash runs.
DiagramSize layout_sequence_diagram(MarkdownLayoutContext& context, const preview::MermaidSequence& sequence,
                                    const DiagramPalette& palette, float s,
                                    std::vector<PreviewPiece>& pieces);

// One activation of a lifeline from start_y to end_y: a grey bar, never
// shorter than it is wide, and its outline. Nested activations (depth 1, 2,
// …) stand half a bar further right each.
void draw_activation_bar(uint32_t depth, const DiagramPalette& palette, std::vector<PreviewPiece>& pieces,
                         float centre_x, float start_y, float end_y, float width);

} // namespace zand::app
