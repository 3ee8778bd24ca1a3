// TeX math laid out on a real math font: positions are checked against the
// layout rules in fractions of the style size, ink against the font.

#include "zand-app/preview/layout/math_layout.h"

#include "zand-platform/testing/stack_runner.h"
#include "zand-platform/utf8.h"
#include "zand-preview/math/math_parser.h"
#include "zand-render/font_set.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

using namespace zand::app;
using zand::preview::AtomClass;
using zand::preview::MathNode;
using zand::preview::parse_tex_math;
using zand::render::FontCandidate;
using zand::render::FontFile;
using zand::render::FontSet;
using zand::render::FontSetRef;
using zand::render::FontSlot;
using zand::render::MissingFont;

namespace {

// The style sizes follow from it: 14 for scripts (0.7), 10 for scripts of scripts (0.5). Its axis
// lies 5 above the baseline.
constexpr float S = 20; // the base size of every case
const std::filesystem::path DEJAVU = "/usr/share/fonts/truetype/dejavu";

// A font that can't be opened fails the test with the package to install, and an empty slot is
// returned so that the fonts after it keep their numbers.
FontSlot open_slot(const char* file) {
    auto font = FontFile::open(FontCandidate{DEJAVU / file}, true);
    if (!font) {
        ADD_FAILURE() << file << " does not open (package fonts-dejavu-extra)";
        return MissingFont{};
    }
    return std::move(*font);
}

// The interface font in slot 1, the math font pinned as slot 3.
FontSetRef math_fonts() {
    std::vector<FontSlot> slots;
    slots.push_back(open_slot("DejaVuSansMono.ttf"));
    slots.push_back(open_slot("DejaVuSans.ttf"));
    // An empty slot holds place 2, so that the math font lands on index 3. The family numbers the
    // tests expect are these indices: 3 for math, 1 for text and errors.
    slots.emplace_back(std::in_place_type<MissingFont>);
    slots.push_back(open_slot("DejaVuMathTeXGyre.ttf"));
    return FontSet::create(std::move(slots));
}

const Color INK{0.1f, 0.2f, 0.3f, 1};

// A copy of the fields the tests read. It stays valid after the box is gone, which lets a test
// take the labels of a temporary.
struct Label {
    std::string text;
    float x = 0, baseline = 0, size = 0;
    Color color;
    uint8_t family = 0, weight = 0;
};

std::string utf8(std::u32string_view chars) {
    std::string out;
    for (char32_t c : chars)
        zand::platform::utf8_append(out, c);
    return out;
}

class MathLayout : public testing::Test {
  protected:
    // The context holds a bare pointer to the fonts, so the fixture keeps the owning reference for
    // as long as a test runs.
    MathLayout() : m_fonts(math_fonts()) {
        context.fonts = m_fonts.get();
        context.display_scale = 1;
    }

    // Parses and lays out at the base size in one go. Tests that need the cost, a hand-made tree
    // or another stack call layout_math themselves.
    MathBox lay(std::string_view tex, MathLayoutStyle style = MathLayoutStyle::Text) {
        MathNode root = parse_tex_math(tex);
        return layout_math(context, S, root, MathStyleRecord{INK, style});
    }
    static std::vector<Label> labels(const MathBox& box) {
        std::vector<Label> out;
        for (const PreviewPiece& p : box.pieces)
            if (p.tag == PieceTag::Label) {
                const TextRunPiece& r = *p.run();
                out.push_back({*r.text, r.x, r.baseline, r.size, r.color, r.family, r.weight});
            }
        return out;
    }
    // Returns the first match in piece order, so it suits characters that occur once. Letters in
    // math are looked up as their mathematical italic code points, U+1D465 for x. A miss fails the
    // test and returns an empty label.
    static Label label(const MathBox& box, std::u32string_view text) {
        for (const Label& l : labels(box))
            if (l.text == utf8(text)) return l;
        ADD_FAILURE() << "no label " << utf8(text);
        return {};
    }
    static std::vector<const ShapesPiece*> shapes(const MathBox& box) {
        // Unlike labels and rects, these are pointers into the box, so the box must be a named
        // variable that outlives them.
        std::vector<const ShapesPiece*> out;
        for (const PreviewPiece& p : box.pieces)
            if (auto* s = p.as<ShapesPiece>()) out.push_back(s);
        return out;
    }
    static std::vector<RectPiece> rects(const MathBox& box) {
        // Copies, so a temporary box may be passed in.
        std::vector<RectPiece> out;
        for (const PreviewPiece& p : box.pieces)
            if (auto* r = p.as<RectPiece>()) out.push_back(*r);
        return out;
    }
    float width(std::string_view tex, MathLayoutStyle style = MathLayoutStyle::Text) {
        return lay(tex, style).width;
    }

    MarkdownLayoutContext context;

  private:
    FontSetRef m_fonts;
};

float rule(float s) {
    // 0.045 * 20 = 0.9 at the base size. At script size 14 it would be 0.63, and the floor of 0.8
    // takes over.
    return std::max(0.045f * s, 0.8f);
}

} // namespace

TEST_F(MathLayout, FractionShiftsByStyle) {
    struct Case {
        const char* tex;
        MathLayoutStyle style;
        float up, down, part_size; // shifts in s, the parts' size in S
    } cases[] = {
        {"\\frac{x}{y}", MathLayoutStyle::Text, 0.394f, 0.345f, 0.7f},
        {"\\frac{x}{y}", MathLayoutStyle::Display, 0.677f, 0.686f, 1.0f},
        {"\\dfrac{x}{y}", MathLayoutStyle::Text, 0.677f, 0.686f, 1.0f},
        {"\\tfrac{x}{y}", MathLayoutStyle::Display, 0.394f, 0.345f, 0.7f},
        {"\\displaystyle\\frac{x}{y}", MathLayoutStyle::Text, 0.677f, 0.686f, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tex);
        MathBox box = lay(c.tex, c.style);
        // y grows downwards from the baseline. A numerator in text style therefore stands at
        // -0.394 * 20 = -7.88 and its denominator at 0.345 * 20 = 6.9. \dfrac and \tfrac override
        // the style passed in.
        Label num = label(box, U"\U0001D465"), den = label(box, U"\U0001D466");
        EXPECT_NEAR(num.baseline, -c.up * S, 0.01);
        EXPECT_NEAR(den.baseline, c.down * S, 0.01);
        EXPECT_FLOAT_EQ(num.size, c.part_size * S);
        // The bar: centred on the axis, 0.06 s in from both ends.
        std::vector<RectPiece> bar = rects(box);
        ASSERT_EQ(bar.size(), 1u);
        float t = rule(S);
        // The rectangle's y is its top edge: -5 - 0.9 / 2 = -5.45, so that half the thickness lies
        // on either side of the axis.
        EXPECT_NEAR(bar[0].y, -0.25f * S - t / 2, 1e-3);
        EXPECT_NEAR(bar[0].height, t, 1e-4);
        EXPECT_NEAR(bar[0].x, 0.06f * S, 1e-4);
        EXPECT_NEAR(bar[0].x + bar[0].width, box.width - 0.06f * S, 1e-3);
        EXPECT_EQ(bar[0].color, INK);
    }
}

// Glyph heights come from the ink: a tall numerator pushes the shift past
// its minimum, and x has no depth while y has.
TEST_F(MathLayout, InkDrivesClearances) {
    MathBox x = lay("x"), y = lay("y"), big = lay("\\frac{\\frac{a}{b}}{c}", MathLayoutStyle::Display);
    EXPECT_GT(x.height, 0.3f * S);
    EXPECT_LT(x.height, 0.6f * S);
    EXPECT_NEAR(x.depth, 0, 0.6);
    EXPECT_GT(y.depth, 0.1f * S);
    Label c = label(big, U"\U0001D450");
    // The denominator is a single low letter, so it keeps the minimum shift of 0.686 * 20 = 13.72.
    EXPECT_NEAR(c.baseline, 0.686f * S, 0.01);
    // The inner fraction is the numerator: text style, shifted beyond 0.677 s.
    Label a = label(big, U"\U0001D44E");
    // Two shifts add up: the outer one of more than 13.54, and 7.88 of the inner text-style
    // fraction, so the a stands higher than 21.42.
    EXPECT_LT(a.baseline, -0.677f * S - 0.394f * S);
}

TEST_F(MathLayout, BinomialHasNoBarAndGrownParentheses) {
    MathBox binom = lay("\\binom{n}{k}", MathLayoutStyle::Display);
    EXPECT_TRUE(rects(binom).empty());
    std::vector<Label> parts = labels(binom);
    // n, k and two parentheses. A parenthesis is either a glyph or a drawn shape, depending on the
    // size it needs, so both kinds are counted together.
    ASSERT_EQ(parts.size() + shapes(binom).size(), 4u);
    // The parentheses stand left and right of the stack without gaps.
    Label n = label(binom, U"\U0001D45B"), k = label(binom, U"\U0001D458");
    EXPECT_GT(n.x, 0);
    EXPECT_LT(n.baseline, 0);
    EXPECT_GT(k.baseline, 0);
}

TEST_F(MathLayout, PhantomTakesRoomAndDrawsNothing) {
    for (const char* body : {"\\frac{a}{b}", "x^2", "\\sqrt{y}", "\\hat{z}"}) {
        SCOPED_TRACE(body);
        // The same body is laid out twice and compared, so the test holds whatever the font's
        // measures are.
        MathBox shown = lay(body), hidden = lay(std::string("\\phantom{") + body + "}");
        EXPECT_TRUE(hidden.pieces.empty());
        EXPECT_FLOAT_EQ(hidden.width, shown.width);
        EXPECT_FLOAT_EQ(hidden.height, shown.height);
        EXPECT_FLOAT_EQ(hidden.depth, shown.depth);
        // Around it, the neighbours keep their places.
        MathBox row = lay(std::string("a\\phantom{") + body + "}b");
        EXPECT_EQ(labels(row).size(), 2u);
        // The b starts right after the two widths, so the phantom brings no atom spacing with it
        // here.
        EXPECT_FLOAT_EQ(label(row, U"\U0001D44F").x, lay("a").width + shown.width);
    }
}

TEST_F(MathLayout, ErrorsAreRedInTheInterfaceFont) {
    // The raw node is made by hand, so the test doesn't depend on which input the parser turns
    // into one.
    MathNode raw(MathNode::Raw{"\\frac{"});
    // Each tuple holds the dark flag and the expected red, green and blue out of 255.
    for (auto [dark, r, g, b] : {std::tuple{0, 207, 34, 46}, std::tuple{1, 255, 123, 114}}) {
        context.dark = uint8_t(dark);
        MathBox box = layout_math(context, S, raw, MathStyleRecord{INK, MathLayoutStyle::Text});
        std::vector<Label> l = labels(box);
        ASSERT_EQ(l.size(), 1u);
        EXPECT_EQ(l[0].text, "\\frac{");
        EXPECT_EQ(l[0].color, (Color{r / 255.0f, g / 255.0f, b / 255.0f, 1})) << "dark " << dark;
        EXPECT_EQ(l[0].family, 1);
        EXPECT_GT(box.width, 0);
    }
}

TEST_F(MathLayout, AtomSpacingFollowsClasses) {
    // Spaces are given in eighteenths of the size, about 1.11 here. A Bin has 4 on each side (8
    // for a+b), a Rel 5 on each side (10), a comma 3 after it.
    float mu = S / 18;
    struct Case {
        const char* tex;
        std::vector<const char*> parts;
        float space_mu;
        MathLayoutStyle style = MathLayoutStyle::Text;
    } cases[] = {
        {"a+b", {"a", "+", "b"}, 8},
        {"a=b", {"a", "=", "b"}, 10},
        {"+a", {"+", "a"}, 0},              // a Bin opening a row is an Ord
        {"a+", {"a", "+"}, 0},              // and one closing it
        {"a=+b", {"a", "=", "+", "b"}, 10}, // a Bin after a Rel is an Ord
        {"a,b", {"a", ",", "b"}, 3},
        {"a+b", {"a", "+", "b"}, 0, MathLayoutStyle::Script},
        {"a=b", {"a", "=", "b"}, 0, MathLayoutStyle::ScriptScript},
        {"\\sin x", {"\\sin", "x"}, 3},
        {"a\\,b", {"a", "b"}, 3},
        {"a\\!b", {"a", "b"}, -3},
        {"a\\quad b", {"a", "b"}, 18},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tex);
        float parts = 0;
        // Each part is measured alone, where it has no neighbour and so no spacing. What the whole
        // is wider by is then exactly the space between the atoms.
        for (const char* p : c.parts)
            parts += width(p, c.style);
        // The unit shrinks with the style. Just the script style needs a factor here, because the
        // scriptscript case expects no space at all.
        EXPECT_NEAR(width(c.tex, c.style),
                    parts + c.space_mu * mu * (c.style == MathLayoutStyle::Script ? 0.7f : 1), 1e-3);
    }
    // Inside a superscript a + b has no medium spaces.
    MathBox sup = lay("x^{a+b}");
    Label a = label(sup, U"\U0001D44E"), b = label(sup, U"\U0001D44F");
    // The plus closes the row "a+" and so has no space there. The b must follow at that distance,
    // with no space added.
    EXPECT_NEAR(b.x - a.x, width("a+", MathLayoutStyle::Script), 1e-3);
}

TEST_F(MathLayout, ScriptsStayApart) {
    float s = S, t = rule(s);
    MathBox box = lay("x^2_i");
    Label two = label(box, U"2"), i = label(box, U"\U0001D456");
    MathBox sup = lay("2", MathLayoutStyle::Script), sub = lay("i", MathLayoutStyle::Script);
    // Both are turned into positive distances from the baseline: u upwards, v downwards.
    float u = -two.baseline, v = i.baseline;
    // From the bottom of the superscript to the top of the subscript there must be at least four
    // rule widths, 4 * 0.9 = 3.6.
    EXPECT_GE((u - sup.depth) - (sub.height - v), 4 * t - 1e-3);
    EXPECT_GE(v, 0.247f * s - 1e-3);
    EXPECT_FLOAT_EQ(two.size, 0.7f * S);
    // An italic nucleus leans: the superscript stands 0.05 s further right.
    float x_width = width("x");
    EXPECT_NEAR(two.x, x_width + 0.05f * s, 1e-3);
    EXPECT_NEAR(i.x, x_width, 1e-3);
    // Both scripts start after the nucleus, the upper one shifted by the lean, so the wider of the
    // two sets the width. A margin of 0.05 * 20 = 1 follows.
    EXPECT_NEAR(box.width, x_width + std::max(0.05f * s + sup.width, sub.width) + 0.05f * s, 1e-3);
    // From a script style the scripts are scriptscript.
    MathBox nested = lay("x^{y^z}");
    EXPECT_FLOAT_EQ(label(nested, U"\U0001D467").size, 0.5f * S);
}

TEST_F(MathLayout, LargeOperatorLimitsByStyle) {
    struct Case {
        const char* tex;
        MathLayoutStyle style;
        bool stacked;
    } cases[] = {
        {"\\sum_{i=1}^{n}", MathLayoutStyle::Display, true},
        {"\\sum_{i=1}^{n}", MathLayoutStyle::Text, false},
        {"\\sum\\limits_{i=1}^{n}", MathLayoutStyle::Text, true},
        {"\\int_{0}^{n}", MathLayoutStyle::Display, false},
        {"\\lim_{n}", MathLayoutStyle::Display, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.tex << " style " << int(c.style));
        MathBox box = lay(c.tex, c.style);
        Label n = label(box, U"\U0001D45B");
        std::vector<Label> all = labels(box);
        // The operator's label comes before those of its limits.
        const Label& op = all.front();
        float op_width = box.width;
        if (c.stacked) {
            // Centred over the widest part, above the operator's ink.
            EXPECT_NEAR(n.x + width("n", MathLayoutStyle::Script) / 2, op_width / 2, 1e-3);
            // The absolute value lets one check serve both sides: the n stands above the sum but
            // below \lim.
            EXPECT_GT(std::abs(n.baseline), 0.2f * S);
        } else {
            EXPECT_GT(n.x, op.x);
            EXPECT_GT(n.x, 0.5f * S);
        }
    }
    // A symbol operator is enlarged and centred on the axis.
    MathBox sum = lay("\\sum", MathLayoutStyle::Display);
    EXPECT_EQ(sum.math_class, AtomClass::Op);
    // Display style enlarges the symbol to 29, text style to 24 as checked for the integral below.
    EXPECT_FLOAT_EQ(labels(sum)[0].size, 1.45f * S);
    // Half of height minus depth is the middle of the ink, which must lie on the axis, 5 above the
    // baseline.
    EXPECT_NEAR((sum.height - sum.depth) / 2, 0.25f * S, 0.05);
    MathBox integral = lay("\\int", MathLayoutStyle::Text);
    EXPECT_FLOAT_EQ(labels(integral)[0].size, 1.2f * S);
}

TEST_F(MathLayout, OverAndUnderSetStackCentred) {
    MathBox eq = lay("="), a = lay("a", MathLayoutStyle::Script);
    MathBox over = lay("\\overset{a}{=}");
    Label l = label(over, U"\U0001D44E");
    EXPECT_FLOAT_EQ(l.size, 0.7f * S);
    // The gap is 4 minus the depth of the a, but at least 2. With a depth of 0.5 it is 3.5, which
    // puts the baseline of the a exactly 4 above the base.
    EXPECT_NEAR(l.baseline, -(eq.height + std::max(0.1f * S, 0.2f * S - a.depth) + a.depth), 1e-3);
    EXPECT_NEAR(l.x + a.width / 2, over.width / 2, 1e-3);
    EXPECT_NEAR(over.height, a.height - l.baseline + 0.05f * S, 1e-3);
    MathBox under = lay("\\underset{a}{=}");
    l = label(under, U"\U0001D44E");
    // The gap is 12 minus the height of the a, kept between 2 and 8. A height of 7 gives 5, so the
    // baseline lies 12 below the base. A very tall script would meet the lower bound instead.
    EXPECT_NEAR(l.baseline, eq.depth + std::min(std::max(0.1f * S, 0.6f * S - a.height), 0.4f * S) + a.height,
                1e-3);
    EXPECT_NEAR(under.depth, a.depth + l.baseline + 0.05f * S, 1e-3);
}

TEST_F(MathLayout, RadicalWithIndex) {
    float s = S, t = rule(s);
    MathBox plain = lay("\\sqrt{x}"), indexed = lay("\\sqrt[3]{x}");
    std::vector<const ShapesPiece*> strokes = shapes(plain);
    // The sign is drawn as two strokes, the first one rule wide (0.9), the second 1.9 times that
    // (1.71).
    ASSERT_EQ(strokes.size(), 2u);
    EXPECT_FLOAT_EQ(strokes[0]->stroke_width, t);
    EXPECT_FLOAT_EQ(strokes[1]->stroke_width, 1.9f * t);
    Label body = label(plain, U"\U0001D465");
    EXPECT_NEAR(plain.width, body.x + width("x") + 0.06f * s, 1e-3);
    EXPECT_GE(plain.height, lay("x").height + t);
    // The index sits in scriptscript size left of the sign's peak, and the
    // body moves right only when the index is wider than the room there.
    Label three = label(indexed, U"3");
    EXPECT_FLOAT_EQ(three.size, 0.5f * S);
    EXPECT_LT(three.baseline, 0);
    // The index may not reach into the radicand: its right edge ends at or before the x.
    EXPECT_LE(three.x + width("3", MathLayoutStyle::ScriptScript), label(indexed, U"\U0001D465").x);
    MathBox wide = lay("\\sqrt[12345]{x}");
    // Five digits don't fit in the room left of the peak, so here the body has to give way.
    EXPECT_GT(label(wide, U"\U0001D465").x, body.x);
}

TEST_F(MathLayout, DelimitersGrowInThreeWays) {
    MathStyleRecord style{INK, MathLayoutStyle::Text};
    // A target of 0 gives the plain glyph. Its ink height n is the unit of the targets below, so
    // they hold for whatever the font's parenthesis measures.
    MathBox natural = layout_delimiter(context, "(", style, S, 0);
    float n = natural.height + natural.depth;
    ASSERT_GT(n, 0.5f * S);
    struct Case {
        const char* text;
        float target;    // in units of n
        size_t segments; // 0: a glyph
        float glyph_scale;
    } cases[] = {
        {"(", 1.05f, 0, 1},     {"(", 2.0f, 0, 2},      {"(", 3.0f, 24, 0},
        {")", 3.0f, 24, 0},     {"[", 3.0f, 3, 0},      {"{", 3.0f, 27, 0},
        {"\u2016", 3.0f, 2, 0}, {"\u27E9", 3.0f, 2, 0}, {"x", 3.0f, 0, 2.2f},
    };
    float a = 0.25f * S;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.text << " at " << c.target);
        MathBox box = layout_delimiter(context, c.text, style, S, c.target * n);
        if (c.segments == 0) {
            ASSERT_EQ(box.pieces.size(), 1u);
            EXPECT_NEAR(box.pieces[0].run()->size, S * c.glyph_scale, 1e-3);
            if (c.glyph_scale > 1) {
                EXPECT_NEAR((box.height - box.depth) / 2, a, 0.6); // ink on the axis
            }
            continue;
        }
        std::vector<const ShapesPiece*> s = shapes(box);
        ASSERT_EQ(s.size(), 1u);
        EXPECT_EQ(s[0]->shapes->size(), c.segments);
        float target = c.target * n;
        EXPECT_NEAR(box.height, a + target / 2, 1e-3);
        EXPECT_NEAR(box.depth, target / 2 - a, 1e-3);
        // The width grows slowly with the height and is capped at 12: a target of 60 gives 2.4 + 6
        // = 8.4.
        float w = std::min(0.6f * S, 0.04f * target + 0.3f * S);
        EXPECT_NEAR(box.width, w, 1e-3);
        if (std::string_view(c.text) == "(" || std::string_view(c.text) == ")") {
            // The extremes start at the opposite edges, so the first segment already replaces
            // them.
            float lo = w, hi = 0;
            for (const auto& shape : *s[0]->shapes)
                lo = std::min({lo, shape.line.x0, shape.line.x1}),
                hi = std::max({hi, shape.line.x0, shape.line.x1});
            // The bow's belly reaches 0.425 w from its open side.
            if (c.text[0] == '(') {
                EXPECT_NEAR(lo, 0.425f * w, 1e-3);
            } else {
                EXPECT_NEAR(hi, w - 0.425f * w, 1e-3);
            }
        }
    }
    MathBox empty = layout_delimiter(context, "", style, S, 5 * n);
    EXPECT_TRUE(empty.pieces.empty());
    // The null delimiter keeps a fixed width of 0.12 * 20 = 2.4 and ignores the height asked for.
    EXPECT_NEAR(empty.width, 0.12f * S, 1e-4);
}

TEST_F(MathLayout, FencedAndSizedDelimiters) {
    MathBox small = lay("\\left(x\\right)");
    std::vector<Label> l = labels(small);
    ASSERT_EQ(l.size(), 3u);
    EXPECT_FLOAT_EQ(l[0].size, S); // plain glyphs around a letter
    MathBox tall = lay("\\left(\\begin{matrix}a\\\\b\\\\c\\\\d\\end{matrix}\\right)");
    // Four rows are tall enough that both parentheses are drawn as shapes and no longer set as
    // glyphs.
    EXPECT_EQ(shapes(tall).size(), 2u); // two bows
    float big[4];
    for (int step = 1; step <= 4; ++step) {
        const char* names[] = {"\\big(", "\\Big(", "\\bigg(", "\\Bigg("};
        MathBox box = lay(names[step - 1]);
        big[step - 1] = box.height + box.depth;
    }
    EXPECT_LT(big[0], big[1]);
    EXPECT_LT(big[1], big[2]);
    // The last two steps may come out equal, so this comparison is weaker than the two before it.
    EXPECT_LE(big[2], big[3]);
}

TEST_F(MathLayout, ArraysAlignAndCentre) {
    float s = S, a = 0.25f * s;
    MathBox box = lay("\\begin{array}{lr}a & b \\\\ aaa & bbb\\end{array}");
    // Centred on the axis.
    EXPECT_NEAR(box.height - box.depth, 2 * a, 1e-3);
    // The labels come row by row: 0 is a, 1 is b, 2 to 4 are aaa, 5 to 7 are bbb. The indices
    // below rely on that order.
    std::vector<Label> l = labels(box); // a, b, then a a a, b b b
    ASSERT_EQ(l.size(), 8u);
    EXPECT_FLOAT_EQ(l[0].x, l[2].x);                        // left column flush left
    // The single b is compared with the last b of the row below, since a flush right edge lines up
    // the final letters.
    EXPECT_NEAR(l[1].x, l[7].x, 1e-3);                      // right column flush right
    EXPECT_NEAR(l[5].x - (l[2].x + width("aaa")), s, 1e-3); // columns s apart
    // Parentheses made for 0.2 s more than the rows, 0.15 s away from them.
    MathBox grid = lay("\\begin{matrix}a&b\\\\a&b\\end{matrix}");
    MathBox pm = lay("\\begin{pmatrix}a&b\\\\a&b\\end{pmatrix}");
    // The same delimiter is made separately, for the rows' height plus 4, to learn the width that
    // pmatrix must have used.
    MathBox left = layout_delimiter(context, "(", MathStyleRecord{INK, MathLayoutStyle::Text}, S,
                                    grid.height + grid.depth + 0.2f * s);
    EXPECT_NEAR(label(pm, U"\U0001D44E").x, left.width + 0.15f * s, 1e-3);
    // Two delimiters of equal width, the rows, and a gap of 3 on each side.
    EXPECT_NEAR(pm.width, 2 * left.width + 0.3f * s + grid.width, 1e-3);
    // Aligned pairs: right-aligned then left-aligned halves with no gap,
    // the second cell spaced as continuing the first (a Rel after an Ord).
    MathBox al = lay("\\begin{aligned}a&=b\\\\cc&=d\\end{aligned}", MathLayoutStyle::Display);
    std::vector<Label> al_l = labels(al);
    ASSERT_EQ(al_l.size(), 7u); // a = b c c = d
    EXPECT_FLOAT_EQ(al_l[1].x, al_l[5].x);
    // "cc" is the wider left half and sets the column's width. The equals sign opens its cell, yet
    // it still gets the 5/18 of a Rel after an Ord, 5.56.
    EXPECT_NEAR(al_l[1].x, width("cc") + 5 * s / 18, 1e-3);
}

TEST_F(MathLayout, AccentsFitTheirBase) {
    float s = S;
    struct Case {
        const char* tex;
        const char* base;
        // A single letter gets an accent of fixed width, 0.45 * 20 = 9 for a hat. Over two letters
        // the accent stretches to the base. The centre moves right by 1.2 for one italic letter,
        // and not for an upright one or a pair.
        float accent_width; // in s; 0: the base's width
        float centre_shift; // in s, from the middle of the base
    } cases[] = {
        {"\\hat{x}", "x", 0.45f, 0.06f},
        {"\\hat{xy}", "xy", 0, 0},
        {"\\hat{\\mathrm{x}}", "\\mathrm{x}", 0.45f, 0},
        {"\\check{x}", "x", 0.45f, 0.06f},
        {"\\tilde{xy}", "xy", 0, 0},
        {"\\vec{x}", "x", 0.5f, 0.06f},
        {"\\overrightarrow{AB}", "AB", 0, 0},
        {"\\overleftarrow{AB}", "AB", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tex);
        MathBox box = lay(c.tex);
        float base = width(c.base);
        std::vector<const ShapesPiece*> strokes = shapes(box);
        ASSERT_FALSE(strokes.empty());
        float lo = 1e9, hi = -1e9;
        for (const ShapesPiece* p : strokes)
            lo = std::min(lo, p->x + p->stroke_width / 2),
            hi = std::max(hi, p->x + p->width - p->stroke_width / 2);
        float w = c.accent_width > 0 ? c.accent_width * s : base;
        EXPECT_NEAR(hi - lo, w, 0.01f * s);
        EXPECT_NEAR((lo + hi) / 2, base / 2 + c.centre_shift * s, 0.01f * s);
        EXPECT_GT(box.height, lay(c.base).height + 0.1f * s);
    }
    // The italic shift: the hat's centre 0.06 s right of the letter's middle.
    MathBox hat = lay("\\hat{x}");
    const ShapesPiece* p = shapes(hat)[0];
    // The same centre measured on the box of a single piece: the stroke adds equally to both
    // sides, so nothing has to be taken off.
    EXPECT_NEAR(p->x + p->width / 2, width("x") / 2 + 0.06f * s, 1e-3);
    // Dots are round rectangles; bars and underlines plain ones.
    struct RectCase {
        const char* tex;
        size_t count;
        float radius;
    } rect_cases[] = {
        {"\\dot{x}", 1, 0.055f}, {"\\ddot{x}", 2, 0.055f}, {"\\bar{x}", 1, 0}, {"\\underline{xy}", 1, 0}};
    for (const RectCase& c : rect_cases) {
        SCOPED_TRACE(c.tex);
        std::vector<RectPiece> r = rects(lay(c.tex));
        ASSERT_EQ(r.size(), c.count);
        EXPECT_NEAR(r[0].radius, c.radius * s, 1e-4);
    }
    MathBox under = lay("\\underline{xy}");
    EXPECT_GT(under.depth, 0.1f * s);
    MathBox brace = lay("\\underbrace{xyz}_{n}");
    // The subscript of an underbrace is set below the brace like a limit, not beside it.
    EXPECT_GT(label(brace, U"\U0001D45B").baseline, 0.25f * s);
}

TEST_F(MathLayout, ColoursByNameOrHex) {
    struct Case {
        const char* tex;
        Color color;
    } cases[] = {
        {"\\color{Red}{x}", Color{1, 0, 0, 1}},
        {"\\color{#00ff00}{x}", Color{0, 1, 0, 1}},
        {"\\textcolor{navy}{x}", Color{0, 0, 128 / 255.0f, 1}},
        {"\\color{chartreuse}{x}", INK},
        {"\\color{12345}{x}", INK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tex);
        std::vector<Label> l = labels(lay(c.tex));
        ASSERT_EQ(l.size(), 1u);
        EXPECT_EQ(l[0].color, c.color);
    }
}

TEST_F(MathLayout, FacesMapLettersAndBoldSymbols) {
    struct Case {
        const char* tex;
        std::u32string text;
        uint8_t family, weight;
    } cases[] = {
        {"h", U"\u210E", 3, 0},
        {"\\alpha", U"\U0001D6FC", 3, 0},
        {"\\mathbf{a}", U"\U0001D41A", 3, 0},
        {"\\mathbf{(}", U"(", 3, 1},
        {"\\mathtt{Z}", U"\U0001D689", 3, 0},
        {"\\mathrm{d}", U"d", 3, 0},
        {"\\text{if}", U"if", 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tex);
        std::vector<Label> l = labels(lay(c.tex));
        ASSERT_EQ(l.size(), 1u);
        EXPECT_EQ(l[0].text, utf8(c.text));
        EXPECT_EQ(l[0].family, c.family);
        EXPECT_EQ(l[0].weight, c.weight);
    }
}

TEST_F(MathLayout, BoxedFrameCoversItsBody) {
    float s = S, t = rule(s), p = 0.25f * s;
    MathBox inner = lay("x"), box = lay("\\boxed{x}");
    EXPECT_NEAR(label(box, U"\U0001D465").x, p, 1e-4);
    // The padding of 5 and the line of 0.9 add 5.9 above the body, and as much below it.
    EXPECT_NEAR(box.height, inner.height + p + t, 1e-3);
    EXPECT_NEAR(box.depth, inner.depth + p + t, 1e-3);
    EXPECT_GE(box.width, inner.width + 2 * p);
    ASSERT_EQ(shapes(box).size(), 1u);
    // One piece with four shapes, one for each side of the frame.
    EXPECT_EQ(shapes(box)[0]->shapes->size(), 4u);
}

// Display scale 2 measures ink on glyphs twice as large and gives it back
// in logical pixels.
TEST_F(MathLayout, InkIsMeasuredAtTheDisplayScale) {
    MathBox one = lay("\\sum", MathLayoutStyle::Display);
    context.display_scale = 2;
    MathBox two = lay("\\sum", MathLayoutStyle::Display);
    // Ink is read in whole device pixels, so the two scales can differ slightly after the
    // division; one logical pixel is allowed. The width doesn't come from ink and has to match.
    EXPECT_NEAR(one.height + one.depth, two.height + two.depth, 1.0);
    EXPECT_FLOAT_EQ(one.width, two.width);
}

// The parser admits trees a few hundred levels deep; laying one out must
// fit the main thread's stack with room to spare (and under ASan).
TEST_F(MathLayout, DeepestTreesFitTheStack) {
    const size_t megabyte = 1 << 20;
    for (std::string_view piece : {"{", "\\left(", "\\sqrt[", "\\frac{", "x^{", "\\hat{", "\\boxed{",
                                   "\\left(\\color{red}a&\\\\", "\\begin{pmatrix}", "\\phantom{", "x^a^"}) {
        std::string source;
        // Checking the size before appending keeps the source at or under a megabyte and never
        // cuts a piece in half. The groups opened are left unclosed.
        while (source.size() + piece.size() <= megabyte)
            source += piece;
        MathNode root = parse_tex_math(source);
        // Proves that the parser kept a deep tree. A shallow one would pass the stack check
        // without testing anything.
        EXPECT_GE(root.height(), 100u) << piece;
        // Half the main thread's stack: the callers of the layout need the rest.
        zand::test_support::run_with_stack(zand::test_support::MAIN_THREAD_STACK / 2, [&] {
            MathLayoutCost cost;
            MathBox box = layout_math(context, S, root, MathStyleRecord{INK, MathLayoutStyle::Display}, cost);
            EXPECT_GT(box.width, 0) << piece;
            // Linear: a bounded number of steps per source byte.
            EXPECT_LE(cost.total(), 8 * source.size()) << piece;
        });
    }
}

// A megabyte of flat and nested math: each node, piece and placement a
// bounded number of times, however deep the content sits.
TEST_F(MathLayout, MegabyteFormulasCostLinearSteps) {
    const size_t megabyte = 1 << 20;
    std::string deep_body = std::string(50 * 7, ' ');
    deep_body.clear();
    // Fifty radicals, left open, around the whole formula. If each level handled each piece again,
    // the four glyphs of "x_i^2+" would cost 200 steps for 6 bytes, about 33 a byte and far over
    // the bound of 8.
    for (int i = 0; i < 50; ++i)
        deep_body += "\\sqrt{";
    struct Case {
        std::string prefix;
        std::string_view piece;
    } cases[] = {
        {"", "a+b=\\frac{c}{d}"},
        {deep_body, "x_i^2+"},
        {"\\begin{matrix}", "a&b\\\\"},
        {"\\left(", "\\alpha\\beta\\,"},
    };
    for (const Case& c : cases) {
        std::string source = c.prefix;
        while (source.size() + c.piece.size() <= megabyte)
            source += c.piece;
        MathNode root = parse_tex_math(source);
        MathLayoutCost cost;
        MathBox box = layout_math(context, S, root, MathStyleRecord{INK, MathLayoutStyle::Text}, cost);
        // More than one piece for 16 bytes of source shows that the formula was really set, and
        // not replaced by a single error label that would cost next to nothing.
        EXPECT_GT(box.pieces.size(), source.size() / 16) << c.piece;
        EXPECT_LE(cost.total(), 8 * source.size()) << c.piece;
        // Each glyph's ink is read once per size.
        EXPECT_LT(cost.glyphs_measured, 200u) << c.piece;
    }
}
