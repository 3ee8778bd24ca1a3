// Delimiters grown to their content (a glyph, a scaled glyph, or strokes
// drawn to any height) and accents drawn over or under their base.

#include "zand-app/preview/layout/math_layouter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace zand::app::math {

namespace {

using Point = std::pair<float, float>;

// Joins each point to the next, so an empty list or a single point draws nothing.
void add_polyline(std::vector<render::Shape>& shapes, std::span<const Point> points) {
    for (size_t i = 1; i < points.size(); ++i)
        shapes.push_back(
            render::line_shape(points[i - 1].first, points[i - 1].second, points[i].first, points[i].second));
}

// `steps` + 1 points of the quadratic Bézier curve p0, control c, p2.
void add_quadratic(std::vector<Point>& points, Point p0, Point c, Point p2, int steps) {
    // Both end points are included, so curves added one after another to the same list are joined
    // by a line.
    for (int i = 0; i <= steps; ++i) {
        float u = float(i) / float(steps), v = 1 - u;
        points.push_back({v * v * p0.first + 2 * u * v * c.first + u * u * p2.first,
                          v * v * p0.second + 2 * u * v * c.second + u * u * p2.second});
    }
}

// The stroked form of an opening (or symmetric) delimiter in a box of width
// w from `top` to `bottom`; empty for chars drawn only as glyphs.
std::vector<render::Shape> delimiter_form(std::string_view text, float w, float top, float bottom, float s,
                                          float target) {
    float mid = (top + bottom) / 2;
    std::vector<render::Shape> shapes;
    std::vector<Point> points;
    if (text == "(") {
        // The control point at x = 0 pulls the curve to the left but is not reached: halfway down,
        // x is 0.425 w.
        add_quadratic(points, {0.85f * w, top}, {0, mid}, {0.85f * w, bottom}, 24);
    } else if (text == "[") {
        points = {{0.8f * w, top}, {0.3f * w, top}, {0.3f * w, bottom}, {0.8f * w, bottom}};
    } else if (text == "\u2308") {
        points = {{0.8f * w, top}, {0.3f * w, top}, {0.3f * w, bottom}};
    } else if (text == "\u230A") {
        points = {{0.3f * w, top}, {0.3f * w, bottom}, {0.8f * w, bottom}};
    } else if (text == "{") {
        // The corner size grows with the target up to 0.3 s, so a tall brace gets longer stems and
        // not larger bends: at s = 10 it stays at 3 from a target of 37.5 on.
        float k = std::min(0.08f * target, 0.3f * s);
        // The four curves share one point list. The joins from the first to the second and from
        // the third to the fourth are the straight stems at 0.45 w.
        add_quadratic(points, {0.85f * w, top}, {0.45f * w, top}, {0.45f * w, top + k}, 6);
        add_quadratic(points, {0.45f * w, mid - k}, {0.45f * w, mid}, {0.1f * w, mid}, 6);
        add_quadratic(points, {0.1f * w, mid}, {0.45f * w, mid}, {0.45f * w, mid + k}, 6);
        add_quadratic(points, {0.45f * w, bottom - k}, {0.45f * w, bottom}, {0.85f * w, bottom}, 6);
    } else if (text == "\u27E8") {
        points = {{0.8f * w, top}, {0.2f * w, mid}, {0.8f * w, bottom}};
    } else if (text == "|" || text == "\u2223") {
        points = {{0.5f * w, top}, {0.5f * w, bottom}};
    } else if (text == "\u2016") {
        // Added as two separate lines, since a single polyline would connect the bars.
        shapes.push_back(render::line_shape(0.35f * w, top, 0.35f * w, bottom));
        shapes.push_back(render::line_shape(0.65f * w, top, 0.65f * w, bottom));
    } else if (text == "/") {
        points = {{w, top}, {0, bottom}};
    } else if (text == "\\") {
        points = {{0, top}, {w, bottom}};
    }
    add_polyline(shapes, points);
    return shapes;
}

// The opening form a closing delimiter mirrors; empty for the others.
std::string_view mirrored_form(std::string_view text) {
    static constexpr std::pair<std::string_view, std::string_view> PAIRS[] = {
        {")", "("}, {"]", "["}, {"\u2309", "\u2308"}, {"\u230B", "\u230A"}, {"}", "{"}, {"\u27E9", "\u27E8"},
    };
    for (const auto& [closing, opening] : PAIRS)
        if (text == closing) return opening;
    return {};
}

} // namespace

// Picks the form by how far the target exceeds the natural height n. With n = 10, the plain glyph
// serves up to 11, a scaled glyph up to 22, and strokes beyond that if the char has a stroked
// form.
Box Layouter::delimiter(std::string_view text, const MathStyleRecord& style, float target) {
    float s = size(style.style), t = rule_thickness(s), a = axis_height(s);
    // An absent delimiter still takes up a little width.
    if (text.empty()) {
        Box box = new_box();
        box.width = 0.12f * s;
        return box;
    }
    Box natural = text_box(text, style.color, s);
    float n = natural.height + natural.depth;
    // The test for n <= 0 also guards the division by n further down.
    if (target <= 1.1f * n || n <= 0) return natural;
    // `natural` stays unplaced from here on, so its label is dropped.

    float top = -a - target / 2, bottom = target / 2 - a;
    // Taller delimiters are wider, up to 0.6 s: at s = 16, a target of 40 gives 1.6 + 4.8 = 6.4,
    // and the limit of 9.6 is met at a target of 120.
    float w = std::min(0.6f * s, 0.04f * target + 0.3f * s);
    if (target > 2.2f * n) {
        std::string_view opening = mirrored_form(text);
        std::vector<render::Shape> shapes =
            delimiter_form(opening.empty() ? text : opening, w, top, bottom, s, target);
        if (!shapes.empty()) {
            // Closing delimiters are the opening form with x turned into w - x. Reading
            // `shape.line` is valid because delimiter_form makes line shapes only.
            if (!opening.empty())
                for (render::Shape& shape : shapes)
                    shape.line.x0 = w - shape.line.x0, shape.line.x1 = w - shape.line.x1;
            Box box = new_box();
            add_shapes(box, std::move(shapes), style.color, 1.2f * t);
            box.width = w;
            // Here y runs downwards from the baseline while height counts upwards, hence the sign:
            // with a = 4 and a target of 40, top is -24 and bottom 16, so the height is 24 and the
            // depth 16.
            box.height = -top;
            box.depth = bottom;
            return box;
        }
    }
    // The limit matters for chars without a stroked form, which get here with any target: n = 10
    // and a target of 50 still give 2.2.
    float m = std::min(target / n, 2.2f);
    Box glyph = text_box(text, style.color, s * m);
    // Centres the glyph on the axis. With height 8, depth 2 and a = 4, its middle lies 3 above the
    // baseline, so the shift is -1, upwards.
    float shift = (glyph.height - glyph.depth) / 2 - a;
    Box box = new_box();
    place(box, glyph, 0, shift);
    return box;
}

Box Layouter::text_box(std::string_view text, Color color, float size) {
    // `this->` is needed because the parameter `text` hides the method of that name.
    return this->text(text, preview::MathStyle::Upright, color, size);
}

Box Layouter::wrap_fenced(Box body, std::string_view left, std::string_view right,
                          const MathStyleRecord& style) {
    float s = size(style.style), a = axis_height(s);
    // The larger reach of the body above or below the axis. Since a grown delimiter is centred on
    // the axis, twice this would cover the body in full.
    float e = std::max(body.height - a, body.depth + a);
    // The delimiters may fall a little short of the body, by 9.9 percent or 0.5 s, whichever is
    // less. With s = 10, e = 10 gives 18.02 and e = 100 gives 195.
    float target = std::max(2 * e * 0.901f, 2 * e - 0.5f * s);
    Box box = new_box();
    Box open = delimiter(left, style, target);
    place(box, open, 0, 0);
    float x = open.width;
    place(box, body, x, 0);
    x += body.width;
    Box close = delimiter(right, style, target);
    place(box, close, x, 0);
    box.width = x + close.width;
    return box;
}

Box Layouter::fenced(const MathNode::Fenced& node, const MathStyleRecord& style) {
    return wrap_fenced(child(node.body, style), node.left, node.right, style);
}

Box Layouter::sized_delimiter(const MathNode::BigDelimiter& node, const MathStyleRecord& style) {
    static constexpr std::array<float, 4> STEPS = {1.2f, 1.8f, 2.4f, 3.0f};
    // Sizes outside 1 to 4 are brought to the nearest end, so 0 acts as 1 and 9 as 4. Size 2 at s
    // = 10 asks for a target of 18.
    size_t step = std::clamp<size_t>(node.size, 1, 4) - 1;
    Box box = delimiter(node.text, style, size(style.style) * STEPS[step]);
    box.math_class = node.atom_class;
    return box;
}

Box Layouter::accent(const MathNode::Accent& node, const MathStyleRecord& style) {
    using preview::AccentKind;
    float s = size(style.style), t = rule_thickness(s);
    Box base = child(node.body, style);
    SingleChar one = single_char(node.body.get());
    // The y of the accent's lower edge, negative as it is above the baseline. Low bases count as
    // 0.45 s high: with s = 10 and a base height of 3, the line is at -5.5.
    float line = -(std::max(base.height, 0.45f * s) + 0.1f * s);
    float cx = base.width / 2 + (one.single && one.italic ? 0.06f * s : 0.0f);
    // A single char gets a fixed accent width; for longer bases it follows the base but stops at 3
    // s, so a hat over a wide formula does not span it.
    float aw = one.single ? 0.45f * s : std::clamp(base.width, 0.45f * s, 3.0f * s);
    float left = cx - aw / 2, right = cx + aw / 2;

    Box box = new_box();
    place(box, base, 0, 0);
    // The extent the accent reaches, so the box grows to cover it.
    float min_y = 0, max_y = 0, max_x = box.width;
    auto cover = [&](float x0, float y0, float x1, float y1) {
        min_y = std::min({min_y, y0, y1});
        max_y = std::max({max_y, y0, y1});
        max_x = std::max({max_x, x0, x1});
    };
    auto stroke = [&](std::vector<Point> points, float width) {
        std::vector<render::Shape> shapes;
        add_polyline(shapes, points);
        // Half the stroke width is added above and below each point, so the box covers the line's
        // thickness too.
        for (const Point& p : points)
            cover(p.first, p.second - width / 2, p.first, p.second + width / 2);
        add_shapes(box, std::move(shapes), style.color, width);
    };
    auto rect = [&](float x, float y, float w, float h, float radius) {
        add_rect(box, x, y, w, h, style.color, radius);
        cover(x, y, x + w, y + h);
    };

    switch (node.kind) {
    case AccentKind::Hat:
    case AccentKind::Check: {
        float h = 0.04f * aw + 0.13f * s;
        if (node.kind == AccentKind::Hat)
            stroke({{left, line}, {cx, line - h}, {right, line}}, t);
        else
            stroke({{left, line - h}, {cx, line}, {right, line - h}}, t);
        break;
    }
    case AccentKind::Tilde: {
        std::vector<Point> points;
        // Thirteen points make one full sine wave. The offset of 0.07 s equals the amplitude, so
        // the wave stays between `line` and 0.14 s above it.
        for (int i = 0; i <= 12; ++i) {
            float u = float(i) / 12.0f;
            points.push_back(
                {left + aw * u, line - 0.07f * s - 0.07f * s * std::sin(2 * std::numbers::pi_v<float> * u)});
        }
        stroke(std::move(points), 1.1f * t);
        break;
    }
    case AccentKind::Bar:
        if (one.single)
            rect(cx - 0.225f * s, line - t, 0.45f * s, t, 0);
        else
            rect(0, line - t, base.width, t, 0);
        break;
    case AccentKind::Underline:
        rect(0, base.depth + 0.1f * s, base.width, t, 0);
        break;
    case AccentKind::RightArrow:
    case AccentKind::LeftArrow: {
        float y = line - 0.08f * s;
        float x0 = one.single ? cx - 0.25f * s : 0.0f, x1 = one.single ? cx + 0.25f * s : base.width;
        bool rightward = node.kind == AccentKind::RightArrow;
        // The head's two ends lie behind the tip on the shaft's side, so one polyline serves both
        // directions.
        float tip = rightward ? x1 : x0, back = rightward ? tip - 0.13f * s : tip + 0.13f * s;
        float side = 0.7f * 0.13f * s;
        stroke({{x0, y}, {x1, y}}, t);
        stroke({{back, y - side}, {tip, y}, {back, y + side}}, t);
        break;
    }
    case AccentKind::Dot:
    case AccentKind::DoubleDot: {
        // `y` is the dot's upper edge. At s = 10 the dot is 1.1 high and ends 0.55 above `line`;
        // the radius d / 2 makes the square a circle.
        float d = 0.11f * s, y = line - 0.11f * s - d / 2;
        if (node.kind == AccentKind::Dot) {
            rect(cx - d / 2, y, d, d, d / 2);
        } else {
            rect(cx - 0.12f * s - d / 2, y, d, d, d / 2);
            rect(cx + 0.12f * s - d / 2, y, d, d, d / 2);
        }
        break;
    }
    case AccentKind::OverBrace:
    case AccentKind::UnderBrace: {
        bool over = node.kind == AccentKind::OverBrace;
        float y0 = over ? line : base.depth + 0.1f * s;
        // `away` points from the base, up for an over-brace and down for an under-brace, so one
        // list of points draws both. At s = 8 the arms lie 1 and the middle tip 2 from y0.
        float away = over ? -1.0f : 1.0f, q = 0.125f * s, w = base.width;
        stroke({{0, y0},
                {q, y0 + away * q},
                {w / 2 - q, y0 + away * q},
                {w / 2, y0 + away * 2 * q},
                {w / 2 + q, y0 + away * q},
                {w - q, y0 + away * q},
                {w, y0}},
               t);
        break;
    }
    }
    // The accent can only enlarge the box, never shrink it below the placed base. `min_y` is
    // negated because heights count upwards.
    box.height = std::max(box.height, -min_y);
    box.depth = std::max(box.depth, max_y);
    box.width = std::max(box.width, max_x);
    return box;
}

} // namespace zand::app::math
