#pragma once
// Flowcharts and state diagrams drawn from their graph model: nodes
// measured, placed by the layered layout, turned to the diagram's
// direction and drawn as boxes, paths, polygons and labels.

#include "zand-app/preview/diagram/primitives.h"
#include "zand-app/preview/layout/layout_context.h"
#include "zand-preview/mermaid/mermaid.h"

#include <vector>

namespace zand::app {

// Draws `graph` at base size `s` into `pieces` (labels join the context's
// layout text as they are placed) and returns the drawing's normalised
// size, its margins included.
DiagramSize layout_flowchart_diagram(MarkdownLayoutContext& context, const preview::MermaidFlowchart& graph,
                                     const DiagramPalette& palette, float s,
                                     std::vector<PreviewPiece>& pieces);

} // namespace zand::app
