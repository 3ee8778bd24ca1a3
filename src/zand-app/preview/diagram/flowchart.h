#pragma once
// Flowcharts and state diagrams drawn from their graph model: nodes
// measured, placed by the layered layout, turned to the diagram's
// direction and drawn as boxes, paths, polygons and labels.

#include "zand-app/preview/diagram/primitives.h"
#include "zand-app/preview/diagram/rank_layout.h"
#include "zand-app/preview/layout/layout_context.h"
#include "zand-preview/mermaid/mermaid.h"

#include <vector>

namespace zand::app {

// Draws `graph` at base size `s` into `pieces` (labels join the context's
// layout text as they are placed) and returns the drawing's normalised
// size, its margins included. `order`, when given, keeps the graph's
// node order from one size to the next.
DiagramSize layout_flowchart_diagram(MarkdownLayoutContext& context, const preview::MermaidFlowchart& graph,
                                     const DiagramPalette& palette, float s, std::vector<PreviewPiece>& pieces,
                                     RankOrderMemo* order = nullptr);

// Where the line from a node's centre towards `towards` leaves the node's
// outline (or `towards` itself when that lies inside); the centre when the
// two points coincide.
DiagramPoint clip_to_node_outline(preview::NodeShape shape, DiagramPoint centre, float width, float height,
                                  DiagramPoint towards);

} // namespace zand::app
