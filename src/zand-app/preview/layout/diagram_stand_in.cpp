// Until diagrams are drawn, every mermaid fence shows as code.

#include "zand-app/preview/layout/diagram_layout.h"

namespace zand::app {

DiagramLayoutResult layout_mermaid_diagram(MarkdownLayoutContext&, std::string_view, const BlockStyle&,
                                           LayoutOutput&, float, float, float) {
    return DiagramLayoutResult{};
}

} // namespace zand::app
