// TeX math: the node kinds, rows with their spacing, fractions, radicals,
// scripts, limits and large operators. Font parameters are fixed fractions
// of the style's size s: rule thickness t, axis height a, the math unit mu.

#include "zand-app/preview/layout/math_layout.h"

#include "zand-app/preview/layout/math_layouter.h"
#include "zand-platform/utf8.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <type_traits>

namespace zand::app {

namespace math {

using preview::AtomClass;
using preview::MathStyle;

// Lays out a formula tree recursively. Each entry function makes a layouter for one call, builds
// boxes from the nodes and has finish flatten them, so boxes must not outlive that call. Children
// are laid out before their parent's shifts are chosen, since these depend on the children's
// width, height and depth, and are then placed in a new box. The style record passed down carries
// colour and size and is copied for changes, so siblings do not affect each other. Rows use the
// atom class each box carries to choose the space between neighbours.
float rule_thickness(float s) {
    return std::max(0.045f * s, 0.8f);
}
float axis_height(float s) {
    return 0.25f * s;
}

namespace {

bool is_display(MathLayoutStyle style) {
    return style == MathLayoutStyle::Display;
}
bool is_script(MathLayoutStyle style) {
    return style == MathLayoutStyle::Script || style == MathLayoutStyle::ScriptScript;
}

// Space between atoms in mu, by left and right class. Negative entries
// apply only in display and text style (TeX's parenthesised entries).
constexpr int8_t ATOM_SPACING[7][7] = {
    // Ord Op Bin Rel Open Close Punct
    {0, 3, -4, -5, 0, 0, 0},      // Ord
    {3, 3, 0, -5, 0, 0, 0},       // Op
    {-4, -4, 0, 0, -4, 0, 0},     // Bin
    {-5, -5, 0, 0, -5, 0, 0},     // Rel
    {0, 0, 0, 0, 0, 0, 0},        // Open
    {0, 3, -4, -5, 0, 0, 0},      // Close
    {-3, -3, -3, -3, -3, -3, -3}, // Punct
};

// Both classes index the table, so they must be below 7. An Ord followed by a Bin finds -4: 4 mu
// in display and text style, 0 in the script styles.
float atom_space_mu(AtomClass left, AtomClass right, MathLayoutStyle style) {
    int k = ATOM_SPACING[size_t(left)][size_t(right)];
    if (k >= 0) return float(k);
    return is_script(style) ? 0.0f : float(-k);
}

bool bin_becomes_ord_after(AtomClass previous) {
    return previous == AtomClass::Op || previous == AtomClass::Bin || previous == AtomClass::Rel ||
           previous == AtomClass::Open || previous == AtomClass::Punct;
}
bool ends_bin(AtomClass next) {
    return next == AtomClass::Rel || next == AtomClass::Close || next == AtomClass::Punct;
}

} // namespace

// The node a one-node row stands for.
const MathNode& unwrap_rows(const MathNode& node) {
    const MathNode* n = &node;
    while (const auto* group = n->get_if<MathNode::Group>()) {
        // An empty group or one of several nodes stands for itself. The result refers into the
        // argument's tree and lives only as long as that does.
        if (group->nodes.size() != 1) break;
        n = &group->nodes[0];
    }
    return *n;
}

// The first decoded step must cover the whole text, so "x" passes and "sin" does not. One-node
// groups are looked through; null and empty text give the default result.
SingleChar single_char(const MathNode* node) {
    if (!node) return {};
    const auto* atom = unwrap_rows(*node).get_if<MathNode::Atom>();
    if (!atom || atom->text.empty()) return {};
    if (platform::utf8_decode(atom->text, 0).len != atom->text.size()) return {};
    return {true, atom->style == MathStyle::Italic || atom->style == MathStyle::BoldItalic};
}

Box Layouter::node(const MathNode& node, const MathStyleRecord& style) {
    ++m_cost.nodes;
    return node.visit([&](const auto& v) -> Box {
        using V = std::remove_cvref_t<decltype(v)>;
        if constexpr (std::is_same_v<V, MathNode::Atom>)
            return symbol(v, style);
        else if constexpr (std::is_same_v<V, MathNode::Group>)
            return row(v.nodes, style, RowStart::Plain);
        else if constexpr (std::is_same_v<V, MathNode::Fraction>)
            return fraction(v, style);
        else if constexpr (std::is_same_v<V, MathNode::Radical>)
            return radical(v, style);
        else if constexpr (std::is_same_v<V, MathNode::Scripts>)
            return scripts(v, style);
        else if constexpr (std::is_same_v<V, MathNode::Operator>)
            return large_operator(v, style);
        else if constexpr (std::is_same_v<V, MathNode::Fenced>)
            return fenced(v, style);
        else if constexpr (std::is_same_v<V, MathNode::BigDelimiter>)
            return sized_delimiter(v, style);
        else if constexpr (std::is_same_v<V, MathNode::Accent>)
            return accent(v, style);
        else if constexpr (std::is_same_v<V, MathNode::UnderOver>)
            return under_over(v, style);
        else if constexpr (std::is_same_v<V, MathNode::Space>)
            return space(v, style);
        else if constexpr (std::is_same_v<V, MathNode::Environment>)
            return array(v, style);
        else if constexpr (std::is_same_v<V, MathNode::StyleChange>)
            return style_change(v, style);
        else if constexpr (std::is_same_v<V, MathNode::Colored>)
            return colored(v, style);
        else if constexpr (std::is_same_v<V, MathNode::ClassOverride>)
            return class_override(v, style);
        else if constexpr (std::is_same_v<V, MathNode::Boxed>)
            return boxed(v, style);
        else if constexpr (std::is_same_v<V, MathNode::Phantom>)
            return phantom(v, style);
        else
            return error(v, style);
    });
}

// A missing child becomes an empty box, so callers can measure and place it without a null check.
Box Layouter::child(const preview::MathBox& node, const MathStyleRecord& style) {
    if (!node) return new_box();
    return this->node(*node, style);
}

// Sets the nodes side by side and returns an Ord, so a braced group acts as one ordinary atom in
// the row around it. AfterOrdinary makes the row behave as if an Ord stood just before it, which
// affects both the Bin rule and the leading space.
Box Layouter::row(std::span<const MathNode> nodes, const MathStyleRecord& style, RowStart start) {
    // The shortcut needs a plain start: a lone = after an ordinary atom must still get its leading
    // space below.
    if (nodes.size() == 1 && start == RowStart::Plain) {
        Box only = node(nodes[0], style);
        only.math_class = AtomClass::Ord;
        return only;
    }
    std::vector<Box> boxes;
    boxes.reserve(nodes.size());
    for (const MathNode& n : nodes)
        boxes.push_back(node(n, style));
    // TeX's Bin rule: a Bin with nothing to bind on either side is an Ord.
    bool after_ord = start == RowStart::AfterOrdinary;
    // Going left to right, the left neighbour has already been checked against its own left side.
    // In a + - b the second Bin follows a Bin and becomes an Ord; in a + = b the + becomes an Ord
    // when the = is reached.
    for (size_t i = 0; i < boxes.size(); ++i) {
        AtomClass& c = boxes[i].math_class;
        bool has_previous = i > 0 || after_ord;
        AtomClass previous = i > 0 ? boxes[i - 1].math_class : AtomClass::Ord;
        if (c == AtomClass::Bin && (!has_previous || bin_becomes_ord_after(previous))) c = AtomClass::Ord;
        if (i > 0 && ends_bin(c) && boxes[i - 1].math_class == AtomClass::Bin)
            boxes[i - 1].math_class = AtomClass::Ord;
    }
    if (!boxes.empty() && boxes.back().math_class == AtomClass::Bin) boxes.back().math_class = AtomClass::Ord;

    float mu = size(style.style) / 18.0f;
    Box out = new_box();
    float x = 0;
    for (size_t i = 0; i < boxes.size(); ++i) {
        if (i > 0 || after_ord) {
            AtomClass previous = i > 0 ? boxes[i - 1].math_class : AtomClass::Ord;
            x += atom_space_mu(previous, boxes[i].math_class, style.style) * mu;
        }
        place(out, boxes[i], x, 0);
        x += boxes[i].width;
    }
    // The pen sets the width, since place only grows it and a negative space can move the pen
    // back.
    out.width = x;
    out.math_class = AtomClass::Ord;
    return out;
}

Box Layouter::symbol(const MathNode::Atom& atom, const MathStyleRecord& style) {
    Box box = text(atom.text, atom.style, style.color, size(style.style));
    box.math_class = atom.atom_class;
    return box;
}

// Stacks the parts about the axis. DisplaySize forces display style, while TextSize leaves a
// script style as it is. up and down are the distances from the baseline to the parts' baselines;
// they start as fixed fractions of s and grow where a part would come too near.
Box Layouter::fraction(const MathNode::Fraction& node, const MathStyleRecord& style) {
    MathLayoutStyle own = style.style;
    if (node.size == preview::FractionSize::DisplaySize) own = MathLayoutStyle::Display;
    if (node.size == preview::FractionSize::TextSize && !is_script(own)) own = MathLayoutStyle::Text;
    MathLayoutStyle parts = own == MathLayoutStyle::Display ? MathLayoutStyle::Text
                            : own == MathLayoutStyle::Text  ? MathLayoutStyle::Script
                                                            : MathLayoutStyle::ScriptScript;
    float s = size(own), t = rule_thickness(s), a = axis_height(s);
    bool display = is_display(own);
    MathStyleRecord part_style{style.color, parts};
    Box numerator = child(node.numerator, part_style);
    Box denominator = child(node.denominator, part_style);

    float up = (display ? 0.677f : 0.394f) * s;
    float down = (display ? 0.686f : 0.345f) * s;
    float width = std::max(numerator.width, denominator.width) + 2 * 0.12f * s;
    if (node.bar) {
        float clearance = display ? 3 * t : t;
        // At s = 20 in display style t is 0.9 and a is 5. A numerator of depth 6 needs 6 + 5 +
        // 0.45 + 2.7 = 14.15, more than the starting 13.54, so it moves up.
        up = std::max(up, numerator.depth + a + t / 2 + clearance);
        down = std::max(down, denominator.height - a + t / 2 + clearance);
    } else {
        float clearance = display ? 7 * t : 3 * t;
        float gap = (up - numerator.depth) - (denominator.height - down);
        // Without a bar the two parts share the shortfall: with a clearance of 6.3 and a gap of
        // 4.3 each moves by 1.
        if (gap < clearance) {
            up += (clearance - gap) / 2;
            down += (clearance - gap) / 2;
        }
    }
    Box box = new_box();
    place(box, numerator, (width - numerator.width) / 2, -up);
    place(box, denominator, (width - denominator.width) / 2, down);
    // Set by hand because place does not count the padding on the right. The bar keeps 0.06 s from
    // either edge and so overhangs the wider part by as much.
    box.width = width;
    if (!node.bar) return wrap_fenced(box, "(", ")", MathStyleRecord{style.color, own});
    add_rect(box, 0.06f * s, -a - t / 2, width - 0.12f * s, t, style.color, 0);
    box.height = std::max(box.height, a + t / 2);
    return box;
}

// top and below are the y positions of the sign's ends, top being negative. The floors of 0.45 s
// and 0.05 s keep the sign from shrinking around a small radicand. With s = 20 in text style and a
// radicand of height 6 and no depth, top is -10.575, below is 2 and total is 12.575.
Box Layouter::radical(const MathNode::Radical& node, const MathStyleRecord& style) {
    float s = size(style.style), t = rule_thickness(s);
    Box body = child(node.radicand, style);
    float gap = 0.05f * s;
    float below = std::max(0.05f * s, body.depth) + gap;
    float clearance = 0.25f * (is_display(style.style) ? 0.25f * s : t);
    float top = -(std::max(0.45f * s, body.height) + t + clearance) - t / 2;
    float total = below - top;
    float sign = std::min(0.12f * total + 0.42f * s, 0.9f * s);

    Box box = new_box();
    float e = 0;
    Box index;
    if (node.index) {
        index = this->node(*node.index, MathStyleRecord{style.color, MathLayoutStyle::ScriptScript});
        // The index may cover 55% of the sign's width, and only the excess pushes the sign right.
        // An index 8 wide on a sign 10 wide gives e = 2.5 and then starts at x = 0.
        e = std::max(index.width - 0.55f * sign, 0.0f);
    }
    float body_x = e + sign + 0.08f * s;
    place(box, body, body_x, 0);
    float right = body_x + body.width + 0.06f * s;
    add_shapes(box,
               {render::line_shape(e, top + 0.62f * total, e + 0.22f * sign, top + 0.54f * total),
                render::line_shape(e + 0.5f * sign, below, e + sign, top),
                render::line_shape(e + sign, top, right, top)},
               style.color, t);
    // The downstroke is thicker, and a call takes one stroke width, so it is added apart.
    add_shapes(box, {render::line_shape(e + 0.22f * sign, top + 0.54f * total, e + 0.5f * sign, below)},
               style.color, 1.9f * t);
    if (node.index) place(box, index, e + 0.55f * sign - index.width, top + 0.5f * total - index.depth);
    // Shapes do not grow the box, so the sign's extents are set by hand.
    box.width = right;
    box.height = std::max(box.height, t - top);
    box.depth = std::max(box.depth, below);
    return box;
}

// An operator that takes limits in this style, or a brace accent, gets its scripts above and
// below, even inside one-node groups. Other bases get them to the right, raised by u and lowered
// by v.
Box Layouter::scripts(const MathNode::Scripts& node, const MathStyleRecord& style) {
    Box nucleus = child(node.base, style);
    const MathNode* base = node.base ? &unwrap_rows(*node.base) : nullptr;
    float s = size(style.style), t = rule_thickness(s);
    bool as_limits = false;
    if (base) {
        if (const auto* op = base->get_if<MathNode::Operator>())
            as_limits = op->limits == preview::LimitsMode::Always ||
                        (op->limits == preview::LimitsMode::DisplayOnly && is_display(style.style));
        else if (const auto* accent = base->get_if<MathNode::Accent>())
            as_limits = accent->kind == preview::AccentKind::OverBrace ||
                        accent->kind == preview::AccentKind::UnderBrace;
    }
    if (as_limits) {
        Box box = limits(nucleus, node.superscript.get(), node.subscript.get(), style, 0.15f * s);
        box.math_class = nucleus.math_class;
        return box;
    }

    MathLayoutStyle small = script_style(style.style);
    float p = size(small);
    MathStyleRecord script{style.color, small};
    Box box = new_box(nucleus.math_class);
    place(box, nucleus, 0, 0);
    Box sup, sub;
    float u = 0, v = 0;
    if (node.superscript) {
        sup = this->node(*node.superscript, script);
        // The last term keeps the superscript's bottom at least 0.11 s above the baseline.
        u = std::max({nucleus.height - 0.38f * p, (is_display(style.style) ? 0.413f : 0.363f) * s,
                      sup.depth + 0.11f * s});
    }
    if (node.subscript) {
        sub = this->node(*node.subscript, script);
        // The last term keeps the subscript's top at most 0.36 s above the baseline.
        v = std::max({nucleus.depth + 0.05f * p, 0.15f * s, sub.height - 0.36f * s});
    }
    if (node.superscript && node.subscript) {
        v = std::max(v, 0.247f * s);
        float gap = (u - sup.depth) - (sub.height - v);
        // The subscript drops until the gap is 4 t; then both rise by q to bring the superscript's
        // bottom up to 0.36 s, which leaves the gap unchanged. With s = 20, t = 0.9, u = 7.26, v =
        // 4.94, sup.depth = 1 and sub.height = 8 the gap is 3.2, so v becomes 5.34; q is 0.94,
        // giving u = 8.2 and v = 4.4.
        if (gap < 4 * t) {
            v += 4 * t - gap;
            float q = 0.36f * s - (u - sup.depth);
            if (q > 0) {
                u += q;
                v -= q;
            }
        }
    }
    SingleChar one = single_char(node.base.get());
    // Only the superscript moves clear of a single italic character's slant; the subscript stays
    // at the nucleus's edge.
    float italic = one.single && one.italic ? 0.05f * s : 0.0f;
    if (node.superscript) place(box, sup, nucleus.width + italic, -u);
    if (node.subscript) place(box, sub, nucleus.width, v);
    if (node.superscript || node.subscript) box.width += 0.05f * s; // script space
    box.math_class = nucleus.math_class;
    return box;
}

// Centres both parts on the nucleus, whose baseline stays that of the result. Either part may be
// null and then takes no room. gap is the least clearance, though below the nucleus a cap of 0.4 s
// wins over it.
Box Layouter::limits(Box nucleus, const MathNode* over, const MathNode* under, const MathStyleRecord& style,
                     float gap) {
    float s = size(style.style);
    MathStyleRecord small{style.color, script_style(style.style)};
    Box above, below;
    if (over) above = node(*over, small);
    if (under) below = node(*under, small);
    float width = std::max({nucleus.width, over ? above.width : 0.0f, under ? below.width : 0.0f});
    Box box = new_box(nucleus.math_class);
    place(box, nucleus, (width - nucleus.width) / 2, 0);
    if (over) {
        float y = -(nucleus.height + std::max(gap, 0.2f * s - above.depth) + above.depth);
        place(box, above, (width - above.width) / 2, y);
        box.height += 0.05f * s;
    }
    if (under) {
        // At s = 20 and gap 3, a part of height 5 gets a clearance of 7, while one of height 2
        // would get 10 and is capped at 8.
        float y = nucleus.depth + std::min(std::max(gap, 0.6f * s - below.height), 0.4f * s) + below.height;
        place(box, below, (width - below.width) / 2, y);
        box.depth += 0.05f * s;
    }
    box.width = width;
    return box;
}

Box Layouter::under_over(const MathNode::UnderOver& node, const MathStyleRecord& style) {
    Box body = child(node.base, style);
    return limits(body, node.over.get(), node.under.get(), style, 0.1f * size(style.style));
}

// In display style large glyphs scale from m_base_size, not from s: with a base of 16 an integral
// is set at 32 and other operators at 23.2.
Box Layouter::large_operator(const MathNode::Operator& node, const MathStyleRecord& style) {
    float s = size(style.style);
    if (!node.large) {
        Box box = text(node.text, MathStyle::Upright, style.color, s);
        box.math_class = AtomClass::Op;
        return box;
    }
    static constexpr std::string_view INTEGRALS[] = {"\u222B", "\u222C", "\u222D", "\u222E", "\u222F"};
    bool integral = std::ranges::find(INTEGRALS, std::string_view(node.text)) != std::end(INTEGRALS);
    float glyph_size =
        is_display(style.style) ? m_base_size * (integral ? 2.0f : 1.45f) : s * (integral ? 1.2f : 1.05f);
    Box glyph = text(node.text, MathStyle::Upright, style.color, glyph_size);
    // The ink centred on the axis.
    float shift = (glyph.height - glyph.depth) / 2 - axis_height(s);
    Box box = new_box(AtomClass::Op);
    place(box, glyph, 0, shift);
    box.width = glyph.width + (integral ? 0.1f * s : 0.0f);
    return box;
}

// Reads mu as a signed 16-bit value and turns 0 into -3. A negative result gives a box of negative
// width, which moves a row's pen back.
Box Layouter::space(const MathNode::Space& node, const MathStyleRecord& style) {
    int mu = int16_t(node.mu);
    if (mu == 0) mu = -3;
    Box box = new_box();
    box.width = float(mu) * size(style.style) / 18.0f;
    return box;
}

// Without display set, only Display drops to Text; Text and the script styles stay.
Box Layouter::style_change(const MathNode::StyleChange& node, const MathStyleRecord& style) {
    MathStyleRecord inner = style;
    if (node.display)
        inner.style = MathLayoutStyle::Display;
    else if (is_display(style.style))
        inner.style = MathLayoutStyle::Text;
    return child(node.body, inner);
}

// A colour that math_color cannot read leaves the surrounding colour in force.
Box Layouter::colored(const MathNode::Colored& node, const MathStyleRecord& style) {
    MathStyleRecord inner = style;
    if (std::optional<Color> color = math_color(node.color)) inner.color = *color;
    return child(node.body, inner);
}

Box Layouter::class_override(const MathNode::ClassOverride& node, const MathStyleRecord& style) {
    Box box = child(node.body, style);
    box.math_class = node.atom_class;
    return box;
}

Box Layouter::boxed(const MathNode::Boxed& node, const MathStyleRecord& style) {
    float s = size(style.style), t = rule_thickness(s), p = 0.25f * s;
    Box body = child(node.body, style);
    Box box = new_box();
    place(box, body, p, 0);
    float top = -(body.height + p), bottom = body.depth + p, right = body.width + 2 * p;
    add_shapes(box,
               {render::line_shape(0, top, right, top), render::line_shape(right, top, right, bottom),
                render::line_shape(right, bottom, 0, bottom), render::line_shape(0, bottom, 0, top)},
               style.color, t);
    // The box covers the frame's outer half stroke on the right too.
    box.width = right + t / 2;
    box.height = body.height + p + t;
    box.depth = body.depth + p + t;
    return box;
}

// finish leaves out the pieces of a hidden frame and of the frames below it.
Box Layouter::phantom(const MathNode::Phantom& node, const MathStyleRecord& style) {
    Box box = child(node.body, style);
    hide(box);
    return box;
}

Box Layouter::error(const MathNode::Raw& node, const MathStyleRecord& style) {
    Color red = m_context.dark ? Color{255 / 255.0f, 123 / 255.0f, 114 / 255.0f, 1}
                               : Color{207 / 255.0f, 34 / 255.0f, 46 / 255.0f, 1};
    return text(node.text, MathStyle::Sans, red, size(style.style));
}

// Works in two passes: the first lays out the cells to find column widths and row extents, the
// second places them. Without separate_cells the columns form pairs that meet with no gap, as in
// aligned equations.
Box Layouter::array(const MathNode::Environment& node, const MathStyleRecord& style) {
    MathStyleRecord cell_style = style;
    if (is_display(style.style) && !node.display) cell_style.style = MathLayoutStyle::Text;
    float s = size(cell_style.style), a = axis_height(s);
    bool pairs = !node.separate_cells;

    size_t columns = 0;
    for (const auto& r : node.rows)
        columns = std::max(columns, r.size());
    std::vector<Box> cells;
    std::vector<float> column_widths(columns, 0.0f);
    std::vector<float> heights, depths;
    heights.reserve(node.rows.size());
    depths.reserve(node.rows.size());
    for (const auto& r : node.rows) {
        // These floors give rows of low or no content the same least extents: 14.4 above and 6
        // below at s = 20.
        float h = 0.72f * s, d = 0.3f * s;
        for (size_t c = 0; c < r.size(); ++c) {
            // The columns of a pair touch, so a second cell opening with = needs the space it
            // would have after an ordinary atom.
            RowStart start = pairs && c > 0 ? RowStart::AfterOrdinary : RowStart::Plain;
            const MathNode& cell = r[c];
            // A group's nodes are passed on directly, since going through node would lay them out
            // with a plain start.
            Box b = cell.is<MathNode::Group>() ? row(cell.as<MathNode::Group>().nodes, cell_style, start)
                                               : row(std::span(&cell, 1), cell_style, start);
            column_widths[c] = std::max(column_widths[c], b.width);
            h = std::max(h, b.height);
            d = std::max(d, b.depth);
            cells.push_back(b);
        }
        heights.push_back(h);
        depths.push_back(d);
    }
    float row_gap = (node.display ? 0.25f : 0.15f) * s;
    float total = 0;
    for (size_t r = 0; r < heights.size(); ++r)
        total += heights[r] + depths[r] + (r > 0 ? row_gap : 0.0f);

    std::vector<float> column_x(columns, 0.0f);
    float x = 0;
    for (size_t c = 0; c < columns; ++c) {
        if (c > 0) x += pairs ? (c % 2 == 0 ? 2 * s : 0.0f) : s;
        column_x[c] = x;
        x += column_widths[c];
    }
    float array_width = x;
    // In pairs the letters repeat, so "rl" gives column 2 an r again; otherwise the last letter
    // serves the columns beyond it.
    auto letter = [&](size_t c) -> char {
        const std::string& letters = node.columns;
        if (letters.empty()) return 'c';
        if (pairs) return letters[c % letters.size()];
        return c < letters.size() ? letters[c] : letters.back();
    };

    Box grid = new_box();
    // Centres the grid on the axis: a total of 40 with a = 5 spans 25 above to 15 below.
    float top = -a - total / 2;
    size_t k = 0;
    for (size_t r = 0; r < node.rows.size(); ++r) {
        float baseline = top + heights[r];
        for (size_t c = 0; c < node.rows[r].size(); ++c, ++k) {
            const Box& b = cells[k];
            char l = letter(c);
            float room = column_widths[c] - b.width;
            float dx = l == 'l' ? 0.0f : l == 'r' ? room : room / 2;
            place(grid, b, column_x[c] + dx, baseline);
        }
        top = baseline + depths[r] + row_gap;
    }
    grid.width = array_width;
    grid.height = std::max(grid.height, a + total / 2);
    grid.depth = std::max(grid.depth, total / 2 - a);
    if (node.left.empty() && node.right.empty()) return grid;

    Box box = new_box();
    float pen = 0;
    if (!node.left.empty()) {
        Box left = delimiter(node.left, cell_style, total + 0.2f * s);
        place(box, left, 0, 0);
        pen = left.width;
    }
    pen += 0.15f * s;
    place(box, grid, pen, 0);
    pen += grid.width;
    if (!node.right.empty()) {
        pen += 0.15f * s;
        Box right = delimiter(node.right, cell_style, total + 0.2f * s);
        place(box, right, pen, 0);
        pen += right.width;
    }
    box.width = pen;
    return box;
}

// Only the input is folded to lower case, so the table's names must be lower case. They are tried
// before # is stripped, so "#red" is refused, as are short forms such as "#F00".
std::optional<Color> math_color(std::string_view name) {
    static constexpr std::pair<std::string_view, uint32_t> NAMES[] = {
        {"black", 0x000000},  {"white", 0xFFFFFF}, {"red", 0xFF0000},     {"green", 0x008000},
        {"blue", 0x0000FF},   {"cyan", 0x00FFFF},  {"magenta", 0xFF00FF}, {"yellow", 0xFFFF00},
        {"gray", 0x808080},   {"grey", 0x808080},  {"lime", 0x00FF00},    {"navy", 0x000080},
        {"teal", 0x008080},   {"olive", 0x808000}, {"maroon", 0x800000},  {"purple", 0x800080},
        {"violet", 0xEE82EE}, {"pink", 0xFFC0CB},  {"orange", 0xFFA500},  {"brown", 0xA52A2A},
    };
    auto from_rgb = [](uint32_t rgb) {
        return Color{float(rgb >> 16 & 0xFF) / 255.0f, float(rgb >> 8 & 0xFF) / 255.0f,
                     float(rgb & 0xFF) / 255.0f, 1.0f};
    };
    auto same = [](std::string_view a, std::string_view b) {
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
                   return std::tolower(static_cast<unsigned char>(x)) == y;
               });
    };
    for (const auto& [known, rgb] : NAMES)
        if (same(name, known)) return from_rgb(rgb);
    while (!name.empty() && name.front() == '#')
        name.remove_prefix(1);
    if (name.size() != 6 || !std::ranges::all_of(name, [](char c) { return std::isxdigit(uint8_t(c)) != 0; }))
        return std::nullopt;
    // Six checked hex digits fit in 24 bits, so stoul can neither reject them nor overflow.
    return from_rgb(uint32_t(std::stoul(std::string(name), nullptr, 16)));
}

} // namespace math

MathBox layout_math(MarkdownLayoutContext& context, float base_size, const preview::MathNode& node,
                    const MathStyleRecord& style, MathLayoutCost& cost) {
    math::Layouter layouter(context, base_size, &cost);
    math::Box box = layouter.node(node, style);
    return layouter.finish(box);
}

MathBox layout_math(MarkdownLayoutContext& context, float base_size, const preview::MathNode& node,
                    const MathStyleRecord& style) {
    MathLayoutCost cost;
    return layout_math(context, base_size, node, style, cost);
}

MathBox layout_math_row(MarkdownLayoutContext& context, float base_size,
                        std::span<const preview::MathNode> nodes, const MathStyleRecord& style,
                        RowStart start) {
    math::Layouter layouter(context, base_size, nullptr);
    math::Box box = layouter.row(nodes, style, start);
    return layouter.finish(box);
}

MathBox layout_math_text(MarkdownLayoutContext& context, std::string_view text, preview::MathStyle variant,
                         const MathStyleRecord& style, float base_size) {
    math::Layouter layouter(context, base_size, nullptr);
    math::Box box = layouter.text(text, variant, style.color, layouter.size(style.style));
    return layouter.finish(box);
}

// adopt brings the finished nucleus into this layouter's frames first, so that limits can move all
// its pieces by placing one box.
MathBox layout_limits(MarkdownLayoutContext& context, float base_size, MathBox nucleus,
                      const preview::MathNode* over, const preview::MathNode* under,
                      const MathStyleRecord& style, float gap) {
    math::Layouter layouter(context, base_size, nullptr);
    math::Box core = layouter.adopt(std::move(nucleus));
    math::Box box = layouter.limits(core, over, under, style, gap);
    return layouter.finish(box);
}

// One layouter both makes and finishes the box, because a frame index means nothing in another.
MathBox layout_delimiter(MarkdownLayoutContext& context, std::string_view text, const MathStyleRecord& style,
                         float base_size, float target) {
    math::Layouter layouter(context, base_size, nullptr);
    math::Box box = layouter.delimiter(text, style, target);
    return layouter.finish(box);
}

} // namespace zand::app
