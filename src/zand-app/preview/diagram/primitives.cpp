/*
 * Turns text, line ends and outlines into preview pieces and shapes for the diagram layouts, and
 * moves a finished drawing to its origin. A label passes through two steps: layout_diagram_label
 * lays it out apart from the context's own text, and append_laid_out_text later moves its pieces
 * into place and joins its text to the context. The marker and outline helpers keep no state
 * between calls. normalize_diagram_pieces belongs at the end of a layout, because it measures and
 * moves only the pieces already in the list.
 */
#include "zand-app/preview/diagram/primitives.h"

#include "zand-app/preview/layout/inline_layout.h"
#include "zand-preview/markdown/markdown_document.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace zand::app {

Color diagram_rgb(uint8_t r, uint8_t g, uint8_t b) {
    return Color{float(r) / 255.0f, float(g) / 255.0f, float(b) / 255.0f, 1};
}

Color with_alpha(Color color, float alpha) {
    color.a = alpha;
    return color;
}

// The text colour is the caller's; the others come from one of two fixed sets. Both branches must
// set the same fields, since a field left out of one would keep its default colour in that theme
// alone.
DiagramPalette diagram_palette(bool dark, Color text) {
    DiagramPalette p;
    p.dark = dark;
    p.text = text;
    if (dark) {
        p.fill = diagram_rgb(31, 32, 32);
        p.border = diagram_rgb(204, 204, 204);
        p.line = diagram_rgb(211, 211, 211);
        p.label_background = diagram_rgb(88, 88, 88);
        p.group_fill = diagram_rgb(71, 73, 73);
        // Of the colours set here this is the only translucent one, white at a quarter opacity, so
        // what lies under the outline shows through.
        p.group_border = with_alpha(diagram_rgb(255, 255, 255), 0.25f);
        p.note_fill = diagram_rgb(88, 88, 88);
        p.note_border = diagram_rgb(204, 204, 204);
        p.background = diagram_rgb(31, 32, 32);
    } else {
        p.fill = diagram_rgb(236, 236, 255);
        p.border = diagram_rgb(147, 112, 219);
        p.line = diagram_rgb(51, 51, 51);
        p.label_background = diagram_rgb(232, 232, 232);
        p.group_fill = diagram_rgb(255, 255, 222);
        p.group_border = diagram_rgb(170, 170, 51);
        p.note_fill = diagram_rgb(255, 245, 173);
        p.note_border = diagram_rgb(170, 170, 51);
        p.background = diagram_rgb(255, 255, 255);
    }
    return p;
}

LaidOutText layout_diagram_label(MarkdownLayoutContext& context, std::string_view text, Color color,
                                 float size, float max_width) {
    LaidOutText label;
    // Empty text gives a label with no pieces and zero size, and the context is not touched.
    if (text.empty()) return label;
    const preview::InlineText inline_text = preview::plain_inline_text(text);
    const InlineStyle style{color, size, 1.35f, TextAlign::Center, 0};
    auto [min_width, natural] = measure_inline_text(context, inline_text, style);
    // Rounding up keeps a line that just fits from wrapping over a fraction: a natural width of
    // 83.2 under a maximum of 200 gives 84, while a natural width of 250 gives 200.
    const float wrap = std::ceil(std::min(std::max(min_width, natural), max_width));

    // The inline layout appends to the context's text; the label keeps its
    // own until it is placed.
    std::string saved_text = std::move(context.text);
    const uint64_t saved_chars = context.text_chars;
    // A moved-from string has an unspecified value, so it is cleared; with the count at 0 too, the
    // label's offsets start at its own first character.
    context.text.clear();
    context.text_chars = 0;
    InlineLayoutResult laid = layout_inline_text(context, inline_text, style, label.pieces, 0, 0, wrap);
    label.text = std::move(context.text);
    label.chars = context.text_chars;
    context.text = std::move(saved_text);
    context.text_chars = saved_chars;

    label.width = wrap;
    label.height = laid.height;
    return label;
}

void append_laid_out_text(MarkdownLayoutContext& context, const LaidOutText& label,
                          std::vector<PreviewPiece>& pieces, float x, float y) {
    pieces.reserve(pieces.size() + label.pieces.size());
    // Offsets shift by the characters already in the context, so the pieces must be translated
    // before the label's text and count are added below.
    for (const PreviewPiece& piece : label.pieces)
        pieces.push_back(translate_piece(piece, context.text_chars, x, y));
    context.text += label.text;
    context.text_chars += label.chars;
}

void place_label_centred(MarkdownLayoutContext& context, const LaidOutText& label,
                         std::vector<PreviewPiece>& pieces, float cx, float cy) {
    append_laid_out_text(context, label, pieces, cx - label.width / 2, cy - label.height / 2);
}

DiagramPoint draw_arrow_head(uint32_t kind, Color color, std::vector<PreviewPiece>& pieces, DiagramPoint tip,
                             DiagramPoint from, float size) {
    const float dx = tip.first - from.first;
    const float dy = tip.second - from.second;
    // The floor avoids a division by zero when both points coincide; u is then (0, 0) and the
    // marker has no direction.
    const float length = std::max(std::hypot(dx, dy), 0.001f);
    const float ux = dx / length * size;
    const float uy = dy / length * size;
    const float r = 0.35f * size;
    switch (kind) {
    case ARROW_NONE:
        return tip;
    // The centre lies one radius behind the tip, so the disc just touches the tip, and the line
    // stops at the disc's far edge.
    case ARROW_CIRCLE: {
        RectPiece disc;
        disc.x = tip.first - 0.35f * ux - r;
        disc.y = tip.second - 0.35f * uy - r;
        disc.width = 2 * r;
        disc.height = 2 * r;
        disc.radius = r;
        disc.color = color;
        pieces.push_back(PreviewPiece{PieceTag::Rect, disc});
        return {tip.first - 0.7f * ux, tip.second - 0.7f * uy};
    }
    // The arms follow fixed diagonals whatever the line's direction; the line stops where they
    // cross, half a size behind the tip.
    case ARROW_CROSS: {
        const float cx = tip.first - 0.5f * ux;
        const float cy = tip.second - 0.5f * uy;
        std::vector<render::Shape> lines{render::line_shape(cx - r, cy - r, cx + r, cy + r),
                                         render::line_shape(cx - r, cy + r, cx + r, cy - r)};
        pieces.push_back(stroke_shapes_piece(std::move(lines), color, 0.15f * size));
        return {cx, cy};
    }
    default: {
        // u turned by 90° and scaled from size to 0.45 × size.
        const float nx = -uy * 0.45f;
        const float ny = ux * 0.45f;
        // With size 10, a tip at (100, 0) and a line from (0, 0), the corners are (100, 0), (90,
        // 4.5) and (90, -4.5). The line stops at (92, 0), inside the triangle, so no gap shows at
        // the base.
        pieces.push_back(filled_polygon_piece(
            {tip, {tip.first - ux + nx, tip.second - uy + ny}, {tip.first - ux - nx, tip.second - uy - ny}},
            color));
        return {tip.first - 0.8f * ux, tip.second - 0.8f * uy};
    }
    }
}

std::vector<render::Shape> dash_polyline(std::span<const DiagramPoint> points, float dash, float gap) {
    std::vector<render::Shape> runs;
    // A pattern that never advances would never end; draw it solid.
    const bool patterned = dash + gap > 0 && std::isfinite(dash + gap);
    bool drawing = true;
    float remaining = dash;
    for (size_t i = 0; i + 1 < points.size(); ++i) {
        const auto [x0, y0] = points[i];
        const auto [x1, y1] = points[i + 1];
        const float length = std::hypot(x1 - x0, y1 - y0);
        // The negated test also skips a NaN length. A skipped segment leaves the pattern's state
        // as it was.
        if (!(length > 0) || !std::isfinite(length)) continue;
        if (!patterned) {
            runs.push_back(render::line_shape(x0, y0, x1, y1));
            continue;
        }
        const float ux = (x1 - x0) / length;
        const float uy = (y1 - y0) / length;
        float at = 0;
        // With a dash of 6 and a gap of 2, a segment of length 10 gives runs 0 to 6 and 8 to 10;
        // the 4 still left of the second dash opens the next segment.
        while (at < length) {
            const float step = std::min(remaining, length - at);
            if (drawing && step > 0)
                runs.push_back(render::line_shape(x0 + ux * at, y0 + uy * at, x0 + ux * (at + step),
                                                  y0 + uy * (at + step)));
            // A negative dash or gap must not move the position backwards; it is used up at once
            // and the pattern flips.
            at += std::max(step, 0.0f);
            remaining -= step;
            if (remaining <= 0.001f) {
                drawing = !drawing;
                remaining = drawing ? dash : gap;
            }
        }
    }
    return runs;
}

std::vector<render::Shape> closed_polyline_path(std::span<const DiagramPoint> points) {
    std::vector<render::Shape> lines;
    lines.reserve(points.size());
    for (size_t i = 0; i < points.size(); ++i) {
        const DiagramPoint& a = points[i];
        // The modulo joins the last point to the first. With no points the loop does not run and
        // the path is empty.
        const DiagramPoint& b = points[(i + 1) % points.size()];
        lines.push_back(render::line_shape(a.first, a.second, b.first, b.second));
    }
    return lines;
}

std::vector<render::Shape> rounded_rect_outline(DiagramRect rect, float r) {
    const float x = rect.x, y = rect.y, w = rect.width, h = rect.height;
    if (!(r > 0)) {
        const DiagramPoint corners[] = {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}};
        return closed_polyline_path(corners);
    }
    constexpr float PI = std::numbers::pi_v<float>;
    // Each shape starts where the one before ends, with angles growing clockwise because y points
    // down. The radius must not exceed half the shorter side, or the straight sides run backwards.
    return {
        render::line_shape(x + r, y, x + w - r, y),
        render::arc_shape(x + w - r, y + r, r, -PI / 2, 0),
        render::line_shape(x + w, y + r, x + w, y + h - r),
        render::arc_shape(x + w - r, y + h - r, r, 0, PI / 2),
        render::line_shape(x + w - r, y + h, x + r, y + h),
        render::arc_shape(x + r, y + h - r, r, PI / 2, PI),
        render::line_shape(x, y + h - r, x, y + r),
        render::arc_shape(x + r, y + r, r, -PI, -PI / 2),
    };
}

DiagramSize normalize_diagram_pieces(std::vector<PreviewPiece>& pieces, DiagramPoint far_corner) {
    float left = std::min(0.0f, far_corner.first), right = std::max(0.0f, far_corner.first);
    float top = std::min(0.0f, far_corner.second), bottom = std::max(0.0f, far_corner.second);
    auto grow = [&](float x0, float y0, float x1, float y1) {
        left = std::min(left, x0), top = std::min(top, y0);
        right = std::max(right, x1), bottom = std::max(bottom, y1);
    };
    for (const PreviewPiece& piece : pieces) {
        if (const TextRunPiece* run = piece.run()) {
            // A text run has no stored box, so one is estimated: the sum of its advances wide,
            // from one size above the baseline to 0.3 of a size below. Without advances the width
            // counts as 0.
            float advance = 0;
            if (run->advances)
                for (float a : *run->advances)
                    advance += a;
            grow(run->x, run->baseline - run->size, run->x + advance, run->baseline + 0.3f * run->size);
        } else if (const auto* rect = piece.as<RectPiece>()) {
            grow(rect->x, rect->y, rect->x + rect->width, rect->y + rect->height);
        } else if (const auto* link = piece.as<LinkPiece>()) {
            grow(link->x, link->y, link->x + link->width, link->y + link->height);
        } else if (const auto* shapes = piece.as<ShapesPiece>()) {
            grow(shapes->x, shapes->y, shapes->x + shapes->width, shapes->y + shapes->height);
        } else if (const auto* polygon = piece.as<PolygonPiece>()) {
            grow(polygon->x, polygon->y, polygon->x + polygon->width, polygon->y + polygon->height);
        }
    }
    // A drawing with far corner (100, 50) and a piece reaching x = -10 has left = -10, so it moves
    // right by 12 and its width becomes 100 + 10 + 4 = 114.
    const float dx = 2 - left;
    const float dy = 2 - top;
    if (dx != 0 || dy != 0)
        for (PreviewPiece& piece : pieces)
            piece = translate_piece(piece, 0, dx, dy);
    return DiagramSize{right - left + 4, bottom - top + 4};
}

} // namespace zand::app
