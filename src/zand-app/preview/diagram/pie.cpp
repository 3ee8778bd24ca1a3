/*
 * Turns a parsed pie chart into a flat list of drawing pieces. The layout first sums the slice
 * values, then sets the disc below the title if there is one, and walks the slices once to emit
 * filled wedges while collecting divider lines and percentage labels. Those collected parts are
 * appended after all the wedges, and the legend comes last. Wedges and legend swatches both take
 * their colour from the slice index, so they match.
 */
#include "zand-app/preview/diagram/pie.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numbers>

namespace zand::app {

Color pie_color(size_t slice) {
    const auto& c = PIE_COLORS[slice % PIE_COLORS.size()];
    return diagram_rgb(c[0], c[1], c[2]);
}

std::string pie_value_text(double value) {
    // The 1e15 bound keeps the cast to int64_t in range and sends infinity to the branch below. So
    // 5.0 gives "5" and 2.5 gives "2.5".
    if (std::trunc(value) == value && std::fabs(value) < 1e15) return std::to_string(int64_t(value));
    char buffer[64];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    if (error != std::errc{}) return std::to_string(value);
    return std::string(buffer, end);
}

namespace {

constexpr float PI = std::numbers::pi_v<float>;

struct PercentLabel {
    std::string text;
    float angle = 0;
};

// One convex piece of a wedge: the centre and the arc from a over span.
PolygonPoints sub_wedge(float cx, float cy, float r, float a, float span) {
    // A full turn would get 96 steps, so a quarter turn gets 24; very thin slices still get 2.
    const uint32_t m = std::max(uint32_t(std::ceil(span / (2 * PI) * 96)), 2u);
    PolygonPoints points;
    points.reserve(m + 2);
    points.emplace_back(cx, cy);
    for (uint32_t k = 0; k <= m; ++k) {
        // The last point uses a + span directly, so rounding in the division cannot move the
        // closing edge.
        const float angle = k == m ? a + span : a + float(k) * span / float(m);
        points.emplace_back(cx + r * std::cos(angle), cy + r * std::sin(angle));
    }
    return points;
}

} // namespace

DiagramSize layout_pie_diagram(MarkdownLayoutContext& context, const preview::MermaidPie& pie,
                               const DiagramPalette& palette, float s, std::vector<PreviewPiece>& pieces) {
    double total = 0;
    for (const preview::MermaidPieSlice& slice : pie.slices)
        total += std::max(slice.value, 0.0);
    const float r = 7 * s;

    float cy = r;
    if (pie.title) {
        LaidOutText title = layout_diagram_label(context, *pie.title, palette.text, 1.1f * s, 30 * s);
        // The title is centred on the disc, so a wide one starts at a negative x: at width 30 s, 7
        // s − 15 s = −8 s.
        append_laid_out_text(context, title, pieces, r - title.width / 2, 0);
        cy = r + title.height + s;
    }
    const float cx = r;

    std::vector<render::Shape> outline;
    std::vector<PercentLabel> percents;
    // With a zero total the shares cannot be computed, so only the circle and the legend are
    // drawn.
    if (!pie.slices.empty() && total > 0) {
        // Angles start at twelve o'clock and grow clockwise, as y points down.
        float start = -PI / 2;
        for (size_t i = 0; i < pie.slices.size(); ++i) {
            const double f = std::max(pie.slices[i].value, 0.0) / total;
            const float sweep = float(f) * 2 * PI;
            // Wedges wider than a quarter turn are split so that every
            // polygon stays convex; the pieces overlap a little so that no
            // seam shows between them.
            const uint32_t n = std::max(uint32_t(std::ceil(sweep / (PI / 2))), 1u);
            for (uint32_t j = 0; j < n; ++j) {
                const float a = start + float(j) * sweep / float(n);
                const float span = sweep / float(n) + (j + 1 < n ? 0.02f : 0.0f);
                pieces.push_back(filled_polygon_piece(sub_wedge(cx, cy, r, a, span), pie_color(i)));
            }
            // Each divider lies at a slice's start; a lone slice needs none.
            if (pie.slices.size() > 1)
                outline.push_back(
                    render::line_shape(cx, cy, cx + r * std::cos(start), cy + r * std::sin(start)));
            if (float(f) >= 0.03f)
                percents.push_back({std::to_string(int64_t(std::round(f * 100))) + "%", start + sweep / 2});
            start += sweep;
        }
    }
    outline.push_back(render::circle_shape(cx, cy, r));
    pieces.push_back(stroke_shapes_piece(std::move(outline), palette.background, 1.5f));

    for (const PercentLabel& percent : percents) {
        LaidOutText label =
            layout_diagram_label(context, percent.text, diagram_rgb(31, 31, 31), 0.85f * s, 6 * s);
        place_label_centred(context, label, pieces, cx + 0.68f * r * std::cos(percent.angle),
                            cy + 0.68f * r * std::sin(percent.angle));
    }

    // All rows are laid out before any is placed, because the shared pitch depends on the tallest.
    std::vector<LaidOutText> rows;
    rows.reserve(pie.slices.size());
    float tallest = 0;
    for (const preview::MermaidPieSlice& slice : pie.slices) {
        std::string text = slice.label;
        if (pie.show_data) text += " [" + pie_value_text(slice.value) + "]";
        rows.push_back(layout_diagram_label(context, text, palette.text, 0.9f * s, 16 * s));
        tallest = std::max(tallest, rows.back().height);
    }
    const float pitch = 0.4f * s + std::max(1.1f * s, tallest);
    const float swatch = 0.9f * s;
    const float legend_x = 2 * r + 2 * s;
    // Centres the legend on the disc: three rows begin 1.5 pitches above cy.
    const float first_top = cy - float(rows.size()) * pitch / 2;
    for (size_t i = 0; i < rows.size(); ++i) {
        const float top = first_top + float(i) * pitch;
        RectPiece box{legend_x, top + (pitch - swatch) / 2, swatch, swatch, pie_color(i), 2};
        pieces.push_back(PreviewPiece{PieceTag::Rect, box});
        append_laid_out_text(context, rows[i], pieces, legend_x + swatch + 0.5f * s,
                             top + pitch / 2 - rows[i].height / 2);
    }
    return normalize_diagram_pieces(pieces, {0, cy + r});
}

} // namespace zand::app
