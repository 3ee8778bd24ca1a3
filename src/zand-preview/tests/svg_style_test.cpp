// Style sheets, selectors, the cascade and computed styles of SVG elements.

#include "zand-preview/svg/css/style_sheet.h"
#include "zand-preview/svg/css/svg_style.h"
#include "zand-preview/svg/svg_context.h"
#include "zand-preview/svg/svg_document.h"
#include "zand-preview/svg/svg_effects.h"

#include <gtest/gtest.h>

#include <string>

namespace zand::preview {
namespace {

using platform::XmlDocument;
using platform::XmlNode;

// The element of `doc` whose id is `id`.
XmlNode by_id(const XmlDocument& doc, std::string_view id) {
    // The walk starts at the document node, so the root element can be found by id as well. The
    // first match in walk order wins, and an empty node stands for no match.
    for (XmlNode n : doc.document_node().descendants())
        if (n.is_element() && n.attribute("id") == id) return n;
    return {};
}

// The sibling index inside `context` is filled from the nodes of `xml`, so the two are kept and
// passed around as one value.
struct Styled {
    XmlDocument xml;
    SvgContext context;
};

// Parses a document whose sheet is `css`, with a 300 × 150 viewport.
Styled styled(std::string_view body, std::string_view css) {
    std::string text = "<svg xmlns='http://www.w3.org/2000/svg'>" + std::string(body) + "</svg>";
    auto xml = XmlDocument::parse(text);
    EXPECT_TRUE(xml) << text;
    // The parsed document moves into the result before anything is indexed, so the nodes
    // registered below come from `s.xml` and not from the moved-from local.
    Styled s{std::move(*xml), {}};
    // Structural pseudo-classes are answered from this index, so it has to be filled before any
    // style is computed. Only elements are added; text nodes would otherwise take up child
    // positions.
    s.context.siblings.add(s.xml.root());
    for (XmlNode n : s.xml.root().descendants())
        if (n.is_element()) s.context.siblings.add(n);
    std::vector<std::string> texts{std::string(css)};
    s.context.style_sheet = parse_style_sheet(texts).sheet;
    // Percentages resolve against this size, and the expected numbers in ComputedProperties depend
    // on it.
    s.context.viewport = {300, 150};
    return s;
}

// Ancestors are not styled on the way: an element nested in a `g` still inherits from `parent`,
// which is the default style unless the caller passes another.
SvgStyle style_of(Styled& s, std::string_view id, const SvgStyle& parent = default_svg_style()) {
    XmlNode element = by_id(s.xml, id);
    std::vector<Declaration> declarations = collect_declarations(s.context, element);
    return compute_style(s.context, declarations, parent);
}

SvgColor fill_color(const SvgStyle& style) {
    const SvgColor* c = std::get_if<SvgColor>(&style.fill.value);
    // A fill that is not a plain colour becomes a value equal to none of the constants below, so a
    // paint of another kind fails the comparison instead of passing as black.
    return c ? *c : SvgColor{1, 2, 3, 4};
}

constexpr SvgColor RED{255, 0, 0, 255};
constexpr SvgColor GREEN{0, 128, 0, 255};
constexpr SvgColor BLUE{0, 0, 255, 255};
// Also the fill of the default style, so in the tables below it means that no declaration took
// effect.
constexpr SvgColor BLACK{0, 0, 0, 255};

TEST(SvgCascade, OrderOfSources) {
    struct Case {
        std::string_view body;
        std::string_view css;
        SvgColor fill;
    };
    // An id outweighs two classes plus a type, a pseudo-class outweighs a type, and `*` and `>`
    // add no weight: in the last case both rules weigh one class, so the later red wins. An
    // invalid value in the style attribute hides the fill attribute and gives the default black,
    // while `inherit` there leaves the attribute's red. Property names ignore case in the style
    // attribute but not as XML attributes. `g rect` wins over `svg > rect` because the rect is a
    // grandchild of the root. An unclosed comment swallows the rest of the sheet.
    const Case cases[] = {
        {"<rect id='r' fill='blue' style='fill:red'/>", "rect{fill:green}", RED},
        {"<rect id='r' fill='blue'/>", "rect{fill:green}", GREEN},
        {"<rect id='r' class='a b'/>", "#r{fill:red} rect.a.b{fill:blue}", RED},
        {"<rect id='r' class='a b'/>", ".a{fill:red} .b{fill:blue}", BLUE},
        {"<rect id='r' style='fill:blue'/>", "rect{fill:red !important}", BLUE},
        {"<rect id='r' fill='red' style='fill:nonsense'/>", "", BLACK},
        {"<rect id='r' fill='red' style='fill:inherit'/>", "", RED},
        {"<rect id='r' Fill='red'/>", "", BLACK},
        {"<rect id='r' style='FILL:red'/>", "", RED},
        {"<rect id='r' style='fill:red;;junk'/>", "", RED},
        {"<rect id='r' class='a a'/>", ".a{fill:red}", RED},
        {"<g><rect id='r'/></g>", "g rect{fill:red} svg > rect{fill:blue}", RED},
        {"<rect id='r'/>", "svg > rect{fill:blue}", BLUE},
        {"<rect id='r'/>", "@media print { rect{fill:red} } rect{fill:blue}", BLUE},
        {"<rect id='r'/>", "@import 'x.css'; rect{fill:red}", BLACK},
        {"<rect id='r'/>", "rect /* comment */ {fill:red}", RED},
        {"<rect id='r'/>", "rect{fill:red} /* open", RED},
        {"<rect id='r'/>", "/* open rect{fill:red}", BLACK},
        {"<rect id='r'/>", "rect:hover{fill:red}", BLACK},
        {"<rect id='r'/>", "rect:hover, rect{fill:blue}", BLUE},
        {"<rect id='r' class='a'/>", "*.a{fill:red}", RED},
        {"<rect id='r' class='a'/>", "*abc{fill:red}", BLACK},
        {"<rect id='r' data-x='y z'/>", "[data-x~=\"z\"]{fill:red}", RED},
        {"<rect id='r' data-x='y'/>", "[data-x='y']{fill:red}", RED},
        {"<rect id='r'/>", ":first-child{fill:red} rect{fill:blue}", RED},
        {"<rect id='r'/>", "rect{fill:red} *{fill:blue}", RED},
        {"<rect id='r' class='a'/>", "* > .a{fill:blue} :first-child{fill:red}", RED},
    };
    for (const Case& c : cases) {
        Styled s = styled(c.body, c.css);
        EXPECT_EQ(fill_color(style_of(s, "r")), c.fill) << c.body << " / " << c.css;
    }
    // The stored value has lost its `!important`, which fits the case above where a plain style
    // attribute still beats such a rule.
    Styled sheet = styled("<rect id='r'/>", "rect{fill:red !important}");
    EXPECT_EQ(sheet.context.style_sheet.rules[0].declarations[0].value, "red");
}

TEST(SvgCascade, UnsupportedSelectors) {
    struct Case {
        std::string_view css;
        // Counts selectors, not blocks: a comma list gives one rule for each selector that could
        // be parsed.
        size_t rules;
        bool unsupported;
    };
    // A bad member of a list sets the flag without discarding its neighbours, so `rect, ` with its
    // empty second member still gives one rule. The last number does not fit in 32 bits and is
    // refused, not wrapped.
    const Case cases[] = {
        {"a + b{fill:red}", 0, true},
        {"a ~ b{fill:red}", 0, true},
        {"rect:hover{fill:red}", 0, true},
        {"rect::before{fill:red}", 0, true},
        {"[a|=b]{fill:red}", 0, true},
        {"[a^=b], [a$=b], [a*=b]{fill:red}", 0, true},
        {"rect, {fill:red}", 1, true},
        {"> rect{fill:red}", 0, true},
        {"rect, .a, g rect{fill:red}", 3, false},
        {":nth-child(2n+){fill:red}", 0, true},
        {":nth-child(99999999999){fill:red}", 0, true},
    };
    for (const Case& c : cases) {
        std::vector<std::string> texts{std::string(c.css)};
        ParsedStyleSheet parsed = parse_style_sheet(texts);
        EXPECT_EQ(parsed.sheet.rules.size(), c.rules) << c.css;
        EXPECT_EQ(parsed.unsupported_selector, c.unsupported) << c.css;
    }
}

TEST(SvgCascade, StructuralPseudoClasses) {
    // Text between elements does not count.
    Styled s =
        styled("<g id='g'>t<rect id='a'/>t<rect id='b'/><rect id='c'/><rect id='d'/><rect id='e'/></g>", "");
    struct Case {
        std::string_view selector;
        // Each id is a single letter, so the matches can be collected and compared as one string.
        std::string_view matching; // ids among a..e
    };
    // Positions count from 1. `-n+3` yields 3, 2, 1 and so a to c; `0n+0` yields only position 0,
    // which no element has; `2n1` is read as 2n+1. `svg > rect` matches nothing because the `g`
    // stands between.
    const Case cases[] = {
        {":nth-child(odd)", "ace"}, {":nth-child(even)", "bd"}, {":nth-child(-n+3)", "abc"},
        {":nth-child(3)", "c"},     {":nth-child(0n+0)", ""},   {":nth-child(2n1)", "ace"},
        {":first-child", "a"},      {":last-child", "e"},       {"g > :nth-child(n)", "abcde"},
        {"svg > rect", ""},
    };
    uint64_t steps = 0;
    for (const Case& c : cases) {
        std::optional<std::vector<CompoundSelector>> selector = parse_selector(c.selector);
        // A selector that failed to parse must stop the test here, since the loop dereferences it.
        ASSERT_TRUE(selector) << c.selector;
        std::string got;
        for (char id : std::string_view("abcde"))
            if (selector_matches(*selector, by_id(s.xml, std::string(1, id)), s.context.siblings, steps) ==
                SelectorMatch::Matched)
                got.push_back(id);
        EXPECT_EQ(got, c.matching) << c.selector;
    }
    // The root has no parent element.
    EXPECT_NE(selector_matches(*parse_selector("* > svg"), s.xml.root(), s.context.siblings, steps),
              SelectorMatch::Matched);
}

// Matching costs the same per element and rule however long the child list
// and however many universal rules: doubling either doubles the steps. A
// walk of the siblings per element, or a sort of the universal rules per
// element, grows faster.
TEST(SvgCascade, SelectorMatchingIsLinear) {
    auto steps_of = [](int children, int universal_rules) {
        std::string text = "<svg xmlns='http://www.w3.org/2000/svg'><style>";
        // The multipliers start at 2 and differ from rule to rule. None of these selectors names a
        // type, class or id, so each rule has to be tried on every rect.
        for (int i = 0; i < universal_rules; ++i)
            text += ":nth-child(" + std::to_string(i + 2) + "n) {fill:red} ";
        text += "*:first-child {fill:green} :last-child {fill:blue} rect {stroke:red}</style><g>";
        // The newline after each rect puts text nodes between the elements, as in a hand-written
        // file.
        for (int i = 0; i < children; ++i)
            text += "<rect width='1' height='1'/>\n";
        auto doc = parse_svg_document(text + "</g></svg>");
        EXPECT_TRUE(doc.has_value());
        // A failed parse gives 0 steps, which then also fails the lower bound on `base`.
        return doc ? doc->counters.selector_steps : 0;
    };
    uint64_t base = steps_of(1000, 16);
    // With 1000 rects and 16 rules there are 16000 pairs. Requiring more than that shows that the
    // counter really covers the matching, without which the upper bounds would prove little.
    EXPECT_GT(base, 1000u * 16);
    // Cost that is a fixed part plus a part per child at most doubles here, whereas a walk over
    // all siblings for each element would come close to four times.
    EXPECT_LE(steps_of(2000, 16), 2 * base) << "children doubled";
    EXPECT_LE(steps_of(1000, 32), 2 * base) << "universal rules doubled";
}

TEST(SvgCascade, ComputedProperties) {
    Styled s = styled("<rect id='r'/>", "");
    // Feeds declarations straight to compute_style, with no element or selector involved, so each
    // line below checks only how values are parsed and inherited.
    auto compute = [&](std::string_view style_text, const SvgStyle& parent = default_svg_style()) {
        std::vector<Declaration> declarations = parse_declarations(style_text);
        return compute_style(s.context, declarations, parent);
    };
    // A percentage refers to the viewport diagonal divided by √2: sqrt((300² + 150²) / 2) is
    // 237.17, and 10% of it is 23.717.
    EXPECT_NEAR(compute("stroke-width:10%").stroke_width, 23.717083f, 1e-3);
    // A negative width is dropped, which leaves the parent's 1.
    EXPECT_EQ(compute("stroke-width:-3").stroke_width, 1);
    // A list of odd length is repeated once, so that dashes and gaps pair up.
    EXPECT_EQ(*compute("stroke-dasharray:5,3,2").dashes, (std::vector<float>{5, 3, 2, 5, 3, 2}));
    // One bad entry empties the whole list. A tab is not taken as a separator, and a list that
    // sums to zero is emptied too.
    EXPECT_TRUE(compute("stroke-dasharray:5\t3").dashes->empty());
    EXPECT_TRUE(compute("stroke-dasharray:5 -3").dashes->empty());
    EXPECT_TRUE(compute("stroke-dasharray:0 0").dashes->empty());
    EXPECT_EQ(compute("stroke-miterlimit:0.5").miter_limit, 1);
    EXPECT_EQ(compute("stroke-dashoffset:x").dash_offset, 0);
    // Parts left out of the list come after those named, so stroke precedes the unnamed fill here.
    EXPECT_TRUE(compute("paint-order:markers stroke").stroke_first);
    EXPECT_FALSE(compute("paint-order:fill stroke").stroke_first);
    EXPECT_FALSE(compute("paint-order:normal").stroke_first);
    // The keyword is compared with its exact case; the lower-case form is not recognised and the
    // linear default stays.
    EXPECT_TRUE(compute("color-interpolation-filters:srgb").linear_filter_color_space);
    EXPECT_FALSE(compute("color-interpolation-filters:sRGB").linear_filter_color_space);
    SvgStyle bold = default_svg_style();
    bold.font_weight = 700;
    // Relative weights start from the parent: 700 goes up to 900, and the default 400 goes down to
    // 100. Numbers are capped at 1000 and lose their fraction.
    EXPECT_EQ(compute("font-weight:bolder", bold).font_weight, 900);
    EXPECT_EQ(compute("font-weight:lighter").font_weight, 100);
    EXPECT_EQ(compute("font-weight:1200").font_weight, 1000);
    EXPECT_EQ(compute("font-weight:350.7").font_weight, 350);
    SvgStyle twelve = default_svg_style();
    twelve.font_size = 12;
    // Relative sizes use the parent's size: 2 × 12 is 24, and `larger` multiplies by 1.2, giving
    // 14.4.
    EXPECT_EQ(compute("font-size:2em", twelve).font_size, 24);
    EXPECT_FLOAT_EQ(compute("font-size:larger", twelve).font_size, 14.4f);
    EXPECT_EQ(compute("font-size:-5px", twelve).font_size, 12);
    EXPECT_EQ(compute("font-size:-1em", twelve).font_size, -12);
    // Here `em` means the element's own new size, 0.1 × 20 = 2; the parent's 16 would give 1.6.
    EXPECT_FLOAT_EQ(compute("font-size:20px;letter-spacing:0.1em").letter_spacing, 2);
    EXPECT_EQ(compute("letter-spacing:large").letter_spacing, 18);
    // The line height after the slash is read past, and the quotes are removed from the family
    // name.
    SvgStyle font = compute("font:italic bold 12px/1.5 'Two Words', serif");
    EXPECT_TRUE(font.italic);
    EXPECT_EQ(font.font_weight, 700);
    EXPECT_EQ(font.font_size, 12);
    EXPECT_EQ(*font.font_families, (std::vector<std::string>{"Two Words", "serif"}));
    SvgStyle only_size = compute("font:20px");
    EXPECT_EQ(only_size.font_size, 20);
    EXPECT_EQ(only_size.font_weight, 400);
    // Without a size the shorthand still sets style and weight, and the size stays at the
    // inherited 16.
    SvgStyle weight_italic = compute("font:bold italic");
    EXPECT_EQ(weight_italic.font_size, 16);
    EXPECT_TRUE(weight_italic.italic);
    EXPECT_EQ(weight_italic.font_weight, 700);
}

TEST(SvgCascade, MarkerLabelsOnce) {
    Styled s = styled("<rect id='r'/>", "");
    std::vector<Declaration> none = parse_declarations("marker-end:none");
    compute_style(s.context, none, default_svg_style());
    EXPECT_TRUE(s.context.missing.empty());
    std::vector<Declaration> markers = parse_declarations("marker-end:url(#m);marker-start:url(#m)");
    compute_style(s.context, markers, default_svg_style());
    // compute_style records missing features in the context, so a repeated call on the same
    // context must not add the label again, nor must two marker properties in one list.
    compute_style(s.context, markers, default_svg_style());
    EXPECT_EQ(s.context.missing, (std::vector<std::string_view>{"markers"}));
}

TEST(SvgCascade, PaintSpecs) {
    auto url = parse_paint_spec("url(#g) red");
    ASSERT_TRUE(url);
    const PaintUrl& u = std::get<PaintUrl>(url->value);
    EXPECT_EQ(u.id, "g");
    EXPECT_EQ(std::get<SvgColor>(u.fallback->value), RED);
    // A fallback that cannot be parsed becomes `none` instead of making the whole paint fail.
    // Quotes around the reference are removed.
    EXPECT_TRUE(std::holds_alternative<PaintNone>(
        std::get<PaintUrl>(parse_paint_spec("url('#g') junk")->value).fallback->value));
    // A paint reference needs both the `#` and the closing parenthesis.
    EXPECT_FALSE(parse_paint_spec("url(g)"));
    EXPECT_FALSE(parse_paint_spec("url(#g"));
    EXPECT_TRUE(std::holds_alternative<PaintCurrentColor>(parse_paint_spec("currentColor")->value));
    EXPECT_FALSE(parse_paint_spec("currentcolor"));
}

TEST(SvgEffects, Declarations) {
    auto effects = [](std::string_view text) {
        std::vector<Declaration> declarations = parse_declarations(text);
        return read_element_effects(declarations);
    };
    // The last declaration wins and is then clamped to the range 0 to 1; text that is no number
    // leaves the opacity at 1.
    EXPECT_EQ(effects("opacity:0.5;opacity:2").opacity, 1);
    EXPECT_EQ(effects("opacity:50%").opacity, 0.5f);
    EXPECT_EQ(effects("opacity:abc").opacity, 1);
    EXPECT_EQ(effects("opacity:-1").opacity, 0);
    EXPECT_TRUE(effects("display:inline").display);
    EXPECT_FALSE(effects("display:none").display);
    // A leading url() makes the filter a reference and what follows it is ignored; otherwise the
    // function list is kept as text.
    EXPECT_EQ(std::get<FilterReference>(effects("filter:url(#f) blur(2px)").filter).id, "f");
    EXPECT_EQ(std::get<FilterFunctions>(effects("filter:blur(2px)").filter).text, "blur(2px)");
    EXPECT_FALSE(effects("filter:url(#f").has_filter());
    EXPECT_EQ(effects("clip-path:url( '#c' )").clip_path, "c");
    // Unlike a paint, a clip path reference is accepted without the `#`.
    EXPECT_EQ(effects("clip-path:url(c)").clip_path, "c");
    EXPECT_FALSE(effects("mask:none").mask);
    EXPECT_FALSE(effects("overflow:scroll").overflow_visible);
    EXPECT_TRUE(effects("overflow:visible").overflow_visible);
    EXPECT_EQ(effects("mix-blend-mode:multiply").blend_mode, 1);
    EXPECT_EQ(effects("mix-blend-mode:hue").blend_mode, 0);
    EXPECT_EQ(effects("transform:scale(2)").transform, Transform::scale(2, 2));

    auto xml = platform::XmlDocument::parse(
        "<svg xmlns:xlink='http://www.w3.org/1999/xlink'><use id='a' href='#x' xlink:href='#y'/>"
        "<use id='b' href='#'/><use id='c' href='other.svg#a'/></svg>");
    ASSERT_TRUE(xml);
    // When both attributes are present, xlink:href takes precedence over href.
    EXPECT_EQ(href_fragment(by_id(*xml, "a")), "y");
    // A bare `#` gives an empty fragment that is still present, whereas a reference into another
    // file gives no value at all.
    EXPECT_EQ(href_fragment(by_id(*xml, "b")), "");
    EXPECT_FALSE(href_fragment(by_id(*xml, "c")));
}

} // namespace
} // namespace zand::preview
