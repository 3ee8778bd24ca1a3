#pragma once
// Pie charts: an optional title, a disc of coloured wedges with percentage
// labels on the larger ones, and a legend to the right of the disc.

#include "zand-app/preview/diagram/primitives.h"
#include "zand-preview/mermaid/mermaid.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace zand::app {

// The slice colours, taken by slice index modulo their count.
inline constexpr std::array<std::array<uint8_t, 3>, 10> PIE_COLORS{{
    {78, 121, 167},
    {242, 142, 43},
    {225, 87, 89},
    {118, 183, 178},
    {89, 161, 79},
    {237, 201, 72},
    {176, 122, 161},
    {255, 157, 167},
    {156, 117, 95},
    {186, 176, 172},
}};

Color pie_color(size_t slice);

// A slice value as the legend shows it: a whole number without a decimal
// point, else the shortest decimal that reads back as the same number.
std::string pie_value_text(double value);

// Lays the chart out at base size s into `pieces` (empty on entry) and
// returns its normalised size. Negative values count as 0.
DiagramSize layout_pie_diagram(MarkdownLayoutContext& context, const preview::MermaidPie& pie,
                               const DiagramPalette& palette, float s, std::vector<PreviewPiece>& pieces);

} // namespace zand::app
