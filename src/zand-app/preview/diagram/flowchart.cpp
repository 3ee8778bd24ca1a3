#include "zand-app/preview/diagram/flowchart.h"

namespace zand::app {

std::pair<float, float> layout_flowchart_diagram(MarkdownLayoutContext&, const preview::MermaidFlowchart&,
                                                 float, const DiagramPalette&, std::vector<PreviewPiece>&) {
    return {4, 4};
}

} // namespace zand::app
