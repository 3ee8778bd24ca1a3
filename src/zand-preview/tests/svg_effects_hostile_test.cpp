// Hostile effect documents: mangled texts with filters, references, data
// URLs and text never crash, and rings, bombs and huge values end because a
// budget, depth or guard cut in, shown by counters.

#include "svg_mangle.h"
#include "svg_test_util.h"
#include "zand-preview/svg/filter/svg_filter.h"
#include "zand-render/glyph_outliner.h"

#include <random>

namespace zand::preview {
namespace {

using test::svg_text;

// Every printable char a box; enough to exercise text without fonts.
class BoxOutliner final : public render::GlyphOutliner {
  public:
    // Ignores its arguments and returns an outline for any character, control characters included,
    // so no mangled text is lost for want of a glyph.
    std::optional<render::GlyphOutline> outline_glyph(std::span<const std::string>, uint16_t, bool,
                                                      char32_t) override {
        using K = render::OutlineCommand::Kind;
        auto commands = std::make_shared<render::OutlineCommands>();
        commands->push_back({K::MoveTo, {{0, -1}}});
        commands->push_back({K::LineTo, {{0.5f, 0}}});
        commands->push_back({K::Close, {}});
        return render::GlyphOutline{commands, 0.6f};
    }
    render::LineMetrics line_metrics(std::span<const std::string>, uint16_t, bool) override { return {}; }
};

// References in these seeds are '#' plus one letter, the length that the callback in MangledTexts
// overwrites. The second seed chains them: mask m draws rect r, r is filled with pattern p, p uses
// symbol s, s is filled with gradient g, and g refers to h. Changing one letter is therefore
// enough to close a ring.
const char* const SEEDS[] = {
    "<filter id='f' x='-1' width='3'><feGaussianBlur stdDeviation='2 1' result='b'/><feOffset dx='3' dy='-2'/>"
    "<feMerge><feMergeNode in='b'/><feMergeNode/></feMerge><feComposite operator='arithmetic' k1='1' k2='0.5' "
    "in2='b'/><feColorMatrix type='hueRotate' values='30'/><feComponentTransfer><feFuncR type='gamma' "
    "exponent='2'/><feFuncA type='discrete' tableValues='0 1'/></feComponentTransfer><feMorphology "
    "radius='2'/><feDropShadow/><feFlood flood-color='currentColor' width='50%'/><feBlend mode='screen' "
    "in2='SourceAlpha'/></filter><rect width='40' height='30' fill='red' filter='url(#f)'/>"
    "<circle cx='30' cy='30' r='20' filter='blur(2px) drop-shadow(2px 2px 3px blue) sepia(50%) hue-rotate(1turn)'/>",
    "<defs><symbol id='s' viewBox='0 0 10 10'><rect width='10' height='10' fill='url(#g)'/></symbol>"
    "<linearGradient id='g' href='#h' spreadMethod='reflect'><stop offset='0.2' stop-color='red'/><stop "
    "offset='0.8' stop-color='blue' stop-opacity='50%'/></linearGradient><radialGradient id='h' fx='0.3' "
    "fr='0.1'/><pattern id='p' width='8' height='8' patternUnits='userSpaceOnUse' viewBox='0 0 4 4'><use "
    "href='#s'/></pattern><clipPath id='c' clip-path='url(#d)'><circle r='30' cx='32' cy='32'/><use "
    "href='#r'/><text>x</text></clipPath><clipPath id='d' clipPathUnits='objectBoundingBox'><rect "
    "width='0.5' height='1'/></clipPath><mask id='m' mask-type='alpha'><rect id='r' width='64' height='40' "
    "fill='url(#p)'/></mask></defs><use href='#s' width='30' height='20' clip-path='url(#c)'/><svg x='10' "
    "width='30' height='30' viewBox='0 0 5 5' mask='url(#m)'><use href='#r'/></svg><switch><g "
    "requiredFeatures=''/><rect width='5' height='5'/></switch>",
    "<image width='20' height='20' href='data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAAD"
    "UlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg=='/><image x='20' preserveAspectRatio='xMaxYMin slice' "
    "width='10' height='30' href='data:,%3Csvg/%3E'/><text x='1 2 3' dy='4' font-size='8' "
    "text-anchor='middle'>ab<tspan dominant-baseline='central' fill='url(#q)'>cd</tspan> <a>e</a>"
    "<textPath>f</textPath></text>",
};

TEST(SvgEffectsHostile, MangledTexts) {
    auto outliner = std::make_shared<BoxOutliner>();
    // 1e30 and -1e38 still fit in a float, whose limit is about 3.4e38, but their product
    // overflows to infinity. 1e-45 rounds to the smallest subnormal float.
    const std::string_view extremes[] = {"1e30", "-1e38", "NaN", "1e-45", "0", "-0", "inf", "300"};
    const std::string_view ids[] = {"#f", "#g", "#h", "#p", "#c", "#d", "#m", "#r", "#s"};
    // The output of mt19937 is laid down by the standard, and a plain modulo picks from it, so a
    // fixed seed gives the same choices here on each platform and a failing round can be replayed.
    std::mt19937 random(20261214);
    for (int round = 0; round < 1500; ++round) {
        std::string text = svg_text(SEEDS[random() % std::size(SEEDS)], "viewBox='0 0 64 64'");
        test::mangle_svg_text(text, random, extremes, 96, [&](std::string& t, size_t at) {
            // Searches from the mangled position onwards. The two characters replaced are '#' and
            // the letter after it; if '#' ends the text, `replace` stops at the end and the text
            // grows by one. An id that the chosen seed does not define leaves a dangling
            // reference, which has to be survived as well.
            size_t hash = t.find('#', at);
            if (hash != std::string::npos) t.replace(hash, 2, ids[random() % std::size(ids)]);
        });
        auto doc = parse_svg_document(text, std::nullopt, outliner);
        // Refusing a mangled text is a valid outcome; the round then has nothing to draw.
        if (!doc) continue;
        RgbaImage image = render_preview_image(&*doc, 64, 64);
        // The output size depends on the request alone: 64 × 64 pixels of 4 bytes are 16,384,
        // whatever sizes the document claims.
        ASSERT_EQ(image.pixels.size(), 64u * 64 * 4);
    }
}

// Parses and draws `body` in a 256-unit viewBox at one pixel per unit, then hands back the
// document's counters for the caller to check.
SvgLoadCounters load_and_render(std::string_view body) {
    auto doc = parse_svg_document(svg_text(body, "viewBox='0 0 256 256'"));
    // EXPECT rather than ASSERT, because the ASSERT macros of GoogleTest cannot be used in a
    // function that returns a value; hence the separate early return.
    EXPECT_TRUE(doc);
    if (!doc) return {};
    RgbaImage image = render_preview_image(&*doc, 256, 256);
    EXPECT_EQ(image.width, 256u);
    return doc->counters;
}

TEST(SvgEffectsHostile, RingsAndBombsEnd) {
    // Rings of use, clip paths, masks and gradient hrefs end at once.
    SvgLoadCounters rings = load_and_render(
        "<g id='a'><use href='#b'/><rect width='9' height='9' clip-path='url(#c1)' mask='url(#m1)' "
        "fill='url(#g1)'/></g><g id='b'><use href='#a'/></g>"
        "<clipPath id='c1' clip-path='url(#c2)'><use href='#a'/><rect width='5' height='5'/></clipPath>"
        "<clipPath id='c2' clip-path='url(#c1)'><rect width='5' height='5'/></clipPath>"
        "<mask id='m1' mask='url(#m2)'><use href='#a'/></mask><mask id='m2' mask='url(#m1)'><rect "
        "width='5' height='5' fill='white' mask='url(#m1)'/></mask>"
        "<linearGradient id='g1' href='#g2'/><linearGradient id='g2' href='#g1'/>"
        "<pattern id='p' width='4' height='4' patternUnits='userSpaceOnUse'><rect width='4' height='4' "
        "fill='url(#p)'/><rect width='2' height='2' fill='url(#p)'/></pattern><rect width='50' height='50' "
        "fill='url(#p)'/>");
    // A loose bound on purpose of the shape of the last ring: pattern p fills two of its own rects
    // with itself, so following it would double the work at each level, 1,024 fills after ten
    // levels. Staying under 100 shows that the rings are cut, without fixing the exact count.
    EXPECT_LT(rings.effect_uses, 100u);

    // 1,000 chained CSS blurs: 300 filter uses, then the filter is dropped.
    std::string blurs;
    for (int i = 0; i < 1000; ++i)
        blurs += "blur(3px) ";
    SvgLoadCounters chained = load_and_render("<rect width='50' height='50' filter='" + blurs + "'/>");
    // The use that breaks the limit is counted too: 300 allowed plus the one refused makes 301,
    // and the other 699 functions are not counted.
    EXPECT_EQ(chained.filter_uses, 301u);

    // stdDeviation 1e30 acts as the image's larger side.
    FilterRunStats before = filter_run_stats();
    SvgLoadCounters wide = load_and_render("<filter id='f'><feGaussianBlur stdDeviation='1e30'/></filter>"
                                           "<rect width='50' height='50' filter='url(#f)'/>");
    EXPECT_EQ(wide.filter_uses, 1u);
    EXPECT_EQ(filter_run_stats().runs, before.runs + 1);

    // 100 named results, each read at the end: the guard counts them.
    std::string named = "<filter id='f' filterUnits='userSpaceOnUse' x='0' y='0' width='256' height='256'>";
    std::string merge = "<feMerge>";
    // No result can be released early, since the feMerge that reads r0 to r99 comes last. The
    // filter region spans the whole 256 × 256 view, so each result can take 65,536 pixels.
    for (int i = 0; i < 100; ++i) {
        named += "<feOffset dx='1' result='r" + std::to_string(i) + "'/>";
        merge += "<feMergeNode in='r" + std::to_string(i) + "'/>";
    }
    before = filter_run_stats();
    SvgLoadCounters results =
        load_and_render(named + merge + "</feMerge></filter><rect width='50' height='50' filter='url(#f)'/>");
    // One use for each of the 100 offsets and one for the merge; the merge nodes cost nothing
    // extra.
    EXPECT_EQ(results.filter_uses, 101u);
    // The bound allows one 256 × 256 image on top of the limit.
    EXPECT_LE(filter_run_stats().peak_stored_pixels, MAX_FILTER_RUN_PIXELS + 256u * 256u);

    // A data-URL bomb: one large image referenced many times is decoded once.
    std::string bomb;
    for (int i = 0; i < 2000; ++i)
        bomb += "<image width='1' height='1' href='data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAf"
                "FcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg=='/>";
    SvgLoadCounters images = load_and_render(bomb);
    // Four bytes are one RGBA pixel. A separate decode for each element would have counted 2,000 ×
    // 4 = 8,000.
    EXPECT_EQ(images.image_bytes, 4u);
    // Sharing the decoded pixels must not drop elements: each of the 2,000 is still drawn.
    EXPECT_EQ(images.drawn_count, 2000u);
}

} // namespace
} // namespace zand::preview
