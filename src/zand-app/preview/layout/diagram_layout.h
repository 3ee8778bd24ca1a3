#pragma once
// Diagrams of mermaid fences in the Markdown preview.

#include "zand-app/preview/layout/block_layout.h"

#include <string_view>

namespace zand::app {

struct DiagramLayoutResult {
    enum Tag : uint8_t { Laid = 0, LaidWithBaseline = 1, NotADiagram = 2 };
    uint8_t tag = NotADiagram;
    float baseline = 0;
    float height = 0;
};

// Appends the diagram's pieces at (x, y) within `width`; NotADiagram, with
// nothing appended, when the source cannot be drawn as a diagram.
DiagramLayoutResult layout_mermaid_diagram(MarkdownLayoutContext& context, std::string_view source,
                                           const BlockStyle& style, LayoutOutput& output, float x, float y,
                                           float width);

} // namespace zand::app
