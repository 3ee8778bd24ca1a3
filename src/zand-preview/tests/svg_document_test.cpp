// Loading SVG documents: the pre-pass and its limits, load failures, sizes,
// and conversion into the render tree with its limits and labels.

#include "zand-preview/svg/dtd/svg_prepass.h"
#include "zand-preview/svg/svg_document.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace zand::preview {
namespace {

// Root tag for texts built up piece by piece; the caller appends the closing tag.
constexpr std::string_view SVG_OPEN = "<svg xmlns='http://www.w3.org/2000/svg'>";

std::string svg(std::string_view body, std::string_view attributes = "") {
    return "<svg xmlns='http://www.w3.org/2000/svg' " + std::string(attributes) + ">" + std::string(body) +
           "</svg>";
}

// A failed load is recorded with its message and replaced by an empty document, so the test goes
// on to its own checks.
SvgDocument load(std::string_view text) {
    auto doc = parse_svg_document(text);
    EXPECT_TRUE(doc) << (doc ? "" : doc.error());
    return doc ? std::move(*doc) : SvgDocument{};
}

// Success is turned into the text "(loaded)", so one string comparison covers both outcomes and a
// wrong one prints the actual error.
std::string load_error(std::string_view text) {
    auto doc = parse_svg_document(text);
    return doc ? std::string("(loaded)") : doc.error();
}

// The root counts as a level too: `nested(511)` is 512 elements deep, and `inner` sits one level
// below the last group.
std::string nested(size_t groups, std::string_view inner = "") {
    std::string text(SVG_OPEN);
    for (size_t i = 0; i < groups; ++i)
        text += "<g>";
    text += inner;
    for (size_t i = 0; i < groups; ++i)
        text += "</g>";
    return text + "</svg>";
}

TEST(SvgLoad, Failures) {
    EXPECT_TRUE(load_error("").starts_with("Malformed XML (")) << load_error("");
    EXPECT_NE(load_error("").find("line 1"), std::string::npos);
    EXPECT_EQ(load_error("<html/>"), "Not an SVG file");
    // These two lines pin the limit from both sides: 512 levels load and 513 do not.
    EXPECT_EQ(load_error(nested(511)), "(loaded)");
    EXPECT_EQ(load_error(nested(512)), "Elements nested more than 512 levels deep");
    std::string siblings(SVG_OPEN);
    // The limit is on depth, not on the number of elements, so a long row of siblings has to load.
    for (int i = 0; i < 10000; ++i)
        siblings += "<rect/>";
    EXPECT_EQ(load_error(siblings + "</svg>"), "(loaded)");
    // The root needs the local name `svg`, but its namespace may be a different one or absent.
    EXPECT_EQ(load_error("<x:svg xmlns:x='urn:other'/>"), "(loaded)");
    EXPECT_EQ(load_error("<svg/>"), "(loaded)");
}

// A document whose entity e of `value_length` bytes is referenced
// `references` times, and entity o of one byte `one_byte_references` times.
std::string entity_document(size_t value_length, size_t references, size_t one_byte_references = 0) {
    std::string text =
        "<!DOCTYPE svg [<!ENTITY e '" + std::string(value_length, 'x') + "'><!ENTITY o 'y'>]><svg>";
    for (size_t i = 0; i < references; ++i)
        text += "&e;";
    for (size_t i = 0; i < one_byte_references; ++i)
        text += "&o;";
    return text + "</svg>";
}

TEST(SvgLoad, EntityBudget) {
    auto at_budget = parse_svg_document(entity_document(1000, 1000));
    ASSERT_TRUE(at_budget);
    // 1000 references of 1000 bytes use up exactly the 1,000,000 bytes granted to this small file.
    // One more reference to the one-byte entity `o` fails.
    EXPECT_EQ(at_budget->counters.substituted_bytes, 1000000u);
    EXPECT_EQ(load_error(entity_document(1000, 1000, 1)), "Entities expand to too much content");
    // A 1,000,000-byte file may substitute 5,000,000 bytes, not one more.
    auto padded = [](std::string text) {
        // The spaces go in before the six bytes of `</svg>`, so the document stays well formed
        // while its size becomes exactly 1,000,000.
        text.insert(text.size() - 6, 1000000 - text.size(), ' ');
        return text;
    };
    std::string big = padded(entity_document(50000, 100));
    // The budget depends on file size, so the next two checks mean something only at exactly this
    // length. 100 references of 50,000 bytes substitute 5,000,000, five times the file.
    ASSERT_EQ(big.size(), 1000000u);
    EXPECT_EQ(load_error(big), "(loaded)");
    EXPECT_EQ(load_error(padded(entity_document(50000, 100, 1))), "Entities expand to too much content");
    // The multiplication must stop at the maximum: a product that wrapped around would give a huge
    // file a tiny budget.
    EXPECT_EQ(entity_budget(UINT64_MAX), UINT64_MAX);
}

TEST(SvgLoad, Prepass) {
    struct Case {
        std::string_view input;
        std::optional<std::string_view> output; // none: unchanged
    };
    // A removed DOCTYPE leaves its line breaks behind, two in the second case, so the parser's
    // line numbers still match the file. The first declaration of an entity wins. Quotes are
    // escaped inside attributes. Values holding markup or further references are not substituted,
    // and neither are references within comments, CDATA or processing instructions.
    const Case cases[] = {
        {"\xEF\xBB\xBF<svg/>", std::nullopt},
        {"<?xml version='1.0'?>\n<!-- c --><!DOCTYPE svg\nPUBLIC 'a'\n'b'><svg/>",
         "<?xml version='1.0'?>\n<!-- c -->\n\n<svg/>"},
        {"<!DOCTYPE svg [<!ENTITY w 'world'>]><svg a='&w;'>&w;</svg>", "<svg a='world'>world</svg>"},
        {"<!DOCTYPE svg [<!ENTITY q 'say \"hi\"'>]><svg a='&q;'/>", "<svg a='say &quot;hi&quot;'/>"},
        {"<!DOCTYPE svg [<!ENTITY q 'it&apos;s'>]><svg>&q;</svg>", "<svg>&q;</svg>"},
        {"<!DOCTYPE svg [<!ENTITY l '<b/>'>]><svg>&l;</svg>", "<svg>&l;</svg>"},
        {"<!DOCTYPE svg [<!ENTITY w 'one'><!ENTITY w 'two'>]><svg>&w;</svg>", "<svg>one</svg>"},
        {"<!DOCTYPE svg [<!ENTITY w 'x'>]><svg><!--&w;--><![CDATA[&w;]]><?p &w;?>&w;</svg>",
         "<svg><!--&w;--><![CDATA[&w;]]><?p &w;?>x</svg>"},
        {"<!DOCTYPE svg [<!-- open ]><svg/>", std::nullopt},
        {"<!DOCTYPE svg [<!ENTITY % p 'x'><!ENTITY lt 'y'><!ENTITY s SYSTEM 'f'>]><svg>&lt;&s;</svg>",
         "<svg>&lt;&s;</svg>"},
        {"<svg/><!DOCTYPE svg>", std::nullopt},
    };
    for (const Case& c : cases) {
        std::optional<PrepassResult> result = expand_svg_doctype(c.input);
        ASSERT_TRUE(result) << c.input;
        // The outer optional tells whether the pre-pass succeeded, the inner one whether it
        // changed the text.
        EXPECT_EQ(result->text, c.output) << c.input;
    }
    // The pre-pass removes the DOCTYPE but leaves `&l;` in place, so the XML parser meets an
    // undeclared entity and rejects the file.
    EXPECT_TRUE(load_error("<!DOCTYPE svg [<!ENTITY l '<b/>'>]><svg>&l;</svg>").starts_with("Malformed XML"));
    EXPECT_TRUE(load_error("<!DOCTYPE svg [<!-- open ]><svg/>").starts_with("Malformed XML"));
    EXPECT_EQ(load_error("<!DOCTYPE svg PUBLIC 'a' 'b'><svg/>"), "(loaded)");
}

TEST(SvgLoad, IntrinsicSizes) {
    struct Case {
        std::string_view attributes;
        float width, height;
        ViewBox view_box;
        uint32_t pixel_width, pixel_height;
    };
    // Without usable sizes an image is 300 by 150 or takes the size of its viewBox. Percentages,
    // zero and negative lengths count as not given. One given side scales the other by the
    // viewBox: width 200 on 100 by 50 gives height 100. Ten centimeters are 10 / 2.54 * 96 =
    // 377.95, hence 378 pixels.
    const Case cases[] = {
        {"", 300, 150, {0, 0, 300, 150}, 300, 150},
        {"viewBox='0 0 100 50'", 100, 50, {0, 0, 100, 50}, 100, 50},
        {"viewBox='0 0 100 50' width='200'", 200, 100, {0, 0, 100, 50}, 200, 100},
        {"viewBox='0 0 100 50' height='200'", 400, 200, {0, 0, 100, 50}, 400, 200},
        {"width='100%' height='50%'", 300, 150, {0, 0, 300, 150}, 300, 150},
        {"width='0' height='-5'", 300, 150, {0, 0, 300, 150}, 300, 150},
        {"width='10cm'", 377.95277f, 150, {0, 0, 377.95277f, 150}, 378, 150},
        {"width='0.3' height='0.3'", 0.3f, 0.3f, {0, 0, 0.3f, 0.3f}, 1, 1},
        {"height='20'", 300, 20, {0, 0, 300, 20}, 300, 20},
    };
    for (const Case& c : cases) {
        std::string text = svg("", c.attributes);
        PreviewImage image = load_svg_preview(text);
        const SvgPreview* preview = std::get_if<SvgPreview>(&image);
        ASSERT_TRUE(preview) << c.attributes;
        EXPECT_FLOAT_EQ(preview->document->width, c.width) << c.attributes;
        EXPECT_FLOAT_EQ(preview->document->height, c.height) << c.attributes;
        EXPECT_EQ(preview->document->view_box, c.view_box) << c.attributes;
        EXPECT_EQ(preview->width, c.pixel_width) << c.attributes;
        EXPECT_EQ(preview->height, c.pixel_height) << c.attributes;
        EXPECT_EQ(preview->format, "SVG");
        // The file size is the length of the source text in bytes, not that of the parsed
        // document.
        EXPECT_EQ(preview->file_size, text.size());
        EXPECT_TRUE(preview->has_alpha);
    }
    // Converting NaN or a float beyond the integer's range is undefined in C++, so both need
    // handling before the cast: NaN becomes 1 and 1e30 the largest value. The result is at least
    // 1, as the 0.3 case above shows.
    EXPECT_EQ(svg_pixel_size(NAN), 1u);
    EXPECT_EQ(svg_pixel_size(2.5f), 3u);
    EXPECT_EQ(svg_pixel_size(1e30f), UINT32_MAX);
    EXPECT_TRUE(std::holds_alternative<PreviewImageError>(load_svg_preview("<html/>")));
}

TEST(SvgLoad, SelectorLabelComesFirst) {
    SvgDocument doc = load(svg("<g><animate/></g><style>rect:hover{fill:red}</style>"));
    // The animation stands before the style sheet in the text, so the order of labels is not
    // document order.
    EXPECT_EQ(doc.missing, (std::vector<std::string_view>{"some CSS selectors", "animations"}));
}

// Returns null unless the document holds exactly one top-level node and that node is a path, so a
// non-null result also shows that no group was wrapped around it. The pointer refers into `doc`,
// which has to outlive it.
const SvgPathNode* only_path(const SvgDocument& doc) {
    if (doc.nodes.size() != 1) return nullptr;
    return std::get_if<SvgPathNode>(&doc.nodes[0].value);
}

TEST(SvgConvert, GroupOpacity) {
    SvgDocument fill_only = load(svg("<g opacity='0.5'><rect width='5' height='5' fill='red'/></g>"));
    const SvgPathNode* path = only_path(fill_only);
    ASSERT_TRUE(path);
    // With a single paint the group's opacity can go straight into the color: 255 * 0.5 = 127.5,
    // rounded to 128. No group node remains.
    EXPECT_EQ(std::get<SvgColor>(path->fill->paint), (SvgColor{255, 0, 0, 128}));
    SvgDocument both =
        load(svg("<g opacity='0.5'><rect width='5' height='5' fill='red' stroke='blue'/></g>"));
    // Fill and stroke overlap, so fading each on its own would let the fill show through the
    // stroke. The group stays and carries the opacity.
    ASSERT_EQ(both.nodes.size(), 1u);
    const SvgGroupNode* group = std::get_if<SvgGroupNode>(&both.nodes[0].value);
    ASSERT_TRUE(group);
    EXPECT_EQ(group->opacity, 0.5f);
    SvgDocument three = load(
        svg("<g><rect width='1' height='1'/><rect width='1' height='1'/><rect width='1' height='1'/></g>"));
    // A group without an effect of its own is dissolved, and its three children move up to the top
    // level.
    EXPECT_EQ(three.nodes.size(), 3u);
    // The root draws whatever its display; its opacity only reaches the group.
    SvgDocument root =
        load(svg("<rect width='1' height='1'/><rect width='1' height='1'/>", "opacity='0' display='none'"));
    // Both shapes are still converted and counted although the group around them has opacity 0.
    EXPECT_EQ(root.counters.drawn_count, 2u);
    ASSERT_EQ(root.nodes.size(), 1u);
    EXPECT_EQ(std::get<SvgGroupNode>(root.nodes[0].value).opacity, 0.0f);
}

TEST(SvgConvert, WhatDraws) {
    struct Case {
        std::string_view body;
        std::string_view attributes;
        size_t drawn;
    };
    // A line has no area, so a fill alone draws nothing. A paint reference that finds no target
    // uses the color after it, or else paints nothing, whereas an unresolved clip path leaves the
    // shape drawn. `defs` hides its children, and `a` acts like a group.
    const Case cases[] = {
        {"<line x2='5' fill='red'/>", "", 0},
        {"<line x2='5' stroke='red'/>", "", 1},
        {"<rect width='5' height='5' visibility='hidden'/>", "", 0},
        {"<rect width='5' height='5' opacity='0'/>", "", 0},
        {"<rect width='5' height='5' display='none'/>", "", 0},
        {"<foo><rect width='5' height='5'/></foo>", "", 0},
        {"<x:rect xmlns:x='urn:other' width='5' height='5'/>", "", 0},
        {"<rect width='5' height='5' fill='none'/>", "", 0},
        {"<rect width='5' height='5' fill='red' fill-opacity='0'/>", "", 0},
        {"<rect width='5' height='5' fill='url(#nothing) blue'/>", "", 1},
        {"<rect width='5' height='5' fill='url(#nothing)'/>", "", 0},
        {"<rect width='5' height='5' stroke='red' stroke-width='0' fill='none'/>", "", 0},
        {"<defs><rect width='5' height='5'/></defs><a><rect width='5' height='5'/></a>", "", 1},
        {"<rect width='5' height='5' clip-path='url(#c)'/>", "", 1},
    };
    for (const Case& c : cases) {
        SvgDocument doc = load(svg(c.body, c.attributes));
        EXPECT_EQ(doc.counters.drawn_count, c.drawn) << c.body;
        // Shapes that draw nothing for these reasons must not be reported as missing features.
        EXPECT_TRUE(doc.missing.empty()) << c.body;
    }
    SvgDocument plain = load("<svg><rect width='5' height='5'/></svg>");
    EXPECT_EQ(plain.counters.drawn_count, 1u);
}

TEST(SvgConvert, Limits) {
    std::string rect = "<rect width='1' height='1'/>";
    // Conversion stops much earlier than loading: a shape inside 24 groups draws, one inside 25
    // does not, although 512 levels load without an error.
    EXPECT_EQ(load(nested(24, rect)).counters.drawn_count, 1u);
    SvgDocument deep = load(nested(25, rect));
    EXPECT_EQ(deep.counters.drawn_count, 0u);
    EXPECT_TRUE(deep.missing.empty());

    std::string many(SVG_OPEN);
    // Enough shapes to pass the drawing limit by a clear margin. The count ends at 200,001, one
    // past the round number, and the last 49 rectangles are dropped.
    for (int i = 0; i < 200050; ++i)
        many += "<rect width='1' height='1'/>";
    SvgDocument doc = load(many + "</svg>");
    EXPECT_EQ(doc.counters.drawn_count, 200001u);
    EXPECT_EQ(doc.nodes.size(), 200001u);
    // Reaching the limit leaves no label, so `missing` does not reveal that shapes were cut off.
    EXPECT_TRUE(doc.missing.empty());
}

TEST(SvgConvert, AnimationLabels) {
    SvgDocument in_group = load(svg("<g><animate/><animate/><set/></g>"));
    // Three animation elements give one label, since labels are not repeated.
    EXPECT_EQ(in_group.missing, (std::vector<std::string_view>{"animations"}));
    SvgDocument in_rect = load(svg("<rect width='1' height='1'><animate/></rect>"));
    // An animation inside a shape goes unreported, unlike one inside a group.
    EXPECT_TRUE(in_rect.missing.empty());
    SvgDocument foreign = load(svg("<foreignObject/>"));
    EXPECT_EQ(foreign.missing, (std::vector<std::string_view>{"embedded web content"}));
}

TEST(SvgConvert, PathNodeFields) {
    SvgDocument doc =
        load(svg("<g transform='translate(10,0)'><path d='M0 0 C 100 -50 0 0 10 10' stroke='red' "
                 "stroke-width='3' stroke-linecap='round' stroke-dasharray='1 2' paint-order='stroke' "
                 "fill-rule='evenodd' vector-effect='non-scaling-stroke' transform='scale(2)'/></g>"));
    const SvgPathNode* path = only_path(doc);
    ASSERT_TRUE(path);
    // Bounds are x, y, width and height in the path's own coordinates, before its transform. They
    // enclose the control points, not just the curve: (100, -50) sets the right and top edges, and
    // y from -50 to 10 gives height 60.
    EXPECT_EQ(path->bounds, (PathBounds{0, -50, 100, 60}));
    // The path's scale applies first and the group's shift after it, so the offset stays 10. In
    // the opposite order it would be 20.
    EXPECT_EQ(path->transform, (Transform{2, 0, 0, 2, 10, 0}));
    EXPECT_TRUE(path->stroke_first);
    // The path names no fill, so this relies on the default one. Both pointers are checked here
    // because the lines below read through them.
    ASSERT_TRUE(path->fill && path->stroke);
    EXPECT_TRUE(path->fill->even_odd);
    // The width is stored as written, not multiplied by the scale of 2; the `non_scaling` flag
    // travels with it for the renderer.
    EXPECT_EQ(path->stroke->width, 3);
    EXPECT_EQ(path->stroke->line_cap, LineCap::Round);
    EXPECT_EQ(*path->stroke->dashes, (std::vector<float>{1, 2}));
    EXPECT_TRUE(path->stroke->non_scaling);
}

} // namespace
} // namespace zand::preview
