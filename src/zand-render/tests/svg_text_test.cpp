/*
 * Checks how SVG text gets its glyph outlines. A family list is expanded with generic and fallback
 * names, SvgFontCache turns a family and style into an opened font, and SvgGlyphOutliner picks the
 * first font that has the character and returns its outline and advance in ems. The outliner keeps
 * fonts and outlines in two caches that are emptied together, so several tests count entries and
 * depend on the order of earlier lookups. Outlines are shared by pointer and stay valid after the
 * caches are emptied.
 */
#include "font_fixtures.h"
#include "zand-platform/testing/temp_dir.h"
#include "zand-render/glyph_outliner.h"
#include "zand-render/svg_fonts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

using namespace zand::render;
using namespace zand::render::test;
using zand::test_support::TempDir;

namespace {

using Families = std::vector<std::string>;

// The unscaled advance of `c` in a font file, in ems.
float advance_in(const std::filesystem::path& path, char32_t c) {
    // Reads the font file directly, without the outliner, so that the outliner's advances are
    // compared with an independent value.
    auto font = open_font(path, false);
    ScalerContext context;
    FontFace* face = context.face(*font);
    return face->unscaled_advance(face->glyph_for_char(c)) / float(face->units_per_em());
}

} // namespace

TEST(SvgFonts, FamilyListsExpand) {
    const Families fallbacks{"DejaVu Sans", "Noto Sans", "Noto Sans CJK SC", "WenQuanYi Micro Hei"};
    // Appends the fallbacks that the list does not name yet, in their own order; a name already
    // present keeps its earlier place.
    auto with_fallbacks = [&](Families head) {
        for (const auto& f : fallbacks)
            if (std::ranges::find(head, f) == head.end()) head.push_back(f);
        return head;
    };
    // Generic names match in any letter case, but duplicates are dropped only when spelled alike,
    // so Arial and arial both stay. In the second case DejaVu Sans comes in through monospace,
    // ahead of the serif fonts, and is not repeated among the fallbacks. An empty list becomes the
    // fallbacks alone.
    struct Case {
        Families in, out;
    } cases[] = {
        {{"Arial", "sans-serif"},
         {"Arial", "DejaVu Sans", "Noto Sans", "Noto Sans CJK SC", "WenQuanYi Micro Hei"}},
        {{"MONOSPACE"}, with_fallbacks({"DejaVu Sans Mono", "Noto Sans Mono", "DejaVu Sans"})},
        {{"monospace", "serif"},
         {"DejaVu Sans Mono", "Noto Sans Mono", "DejaVu Sans", "DejaVu Serif", "Noto Serif",
          "Noto Serif CJK SC", "Noto Sans", "Noto Sans CJK SC", "WenQuanYi Micro Hei"}},
        {{}, fallbacks},
        {{"ui-sans-serif", "Fantasy", "cursive"},
         with_fallbacks({"DejaVu Sans", "Noto Sans", "Noto Sans CJK SC"})},
        {{"Arial", "Arial", "arial"}, with_fallbacks({"Arial", "arial"})},
    };
    for (const Case& c : cases)
        EXPECT_EQ(expand_font_families(c.in), c.out) << (c.in.empty() ? "empty" : c.in[0]);
}

TEST(SvgFonts, OutlineCommandsInEms) {
    OutlineCommand line{OutlineCommand::Kind::LineTo, {{100, 700}}};
    EXPECT_EQ(map_outline_command(line, 0, 1000).points[0], (OutlinePoint{0.1f, -0.7f}));
    // The slant adds a quarter of the height to x: (100 + 0.25 × 700) / 1000 = 0.275. The sign of
    // y flips because font outlines point up and these points go down.
    EXPECT_EQ(map_outline_command(line, 0.25f, 1000).points[0], (OutlinePoint{0.275f, -0.7f}));
    OutlineCommand cubic{OutlineCommand::Kind::CubicTo, {{0, 100}, {200, 0}, {-100, -200}}};
    OutlineCommand mapped = map_outline_command(cubic, 0, 100);
    EXPECT_EQ(mapped.kind, OutlineCommand::Kind::CubicTo);
    EXPECT_EQ(mapped.points[2], (OutlinePoint{-1, 2}));
}

TEST(SvgFonts, StylesFoundByNameOrSlanted) {
    TempDir dir;
    link_to(dejavu("DejaVuSerif.ttf"), dir / "Family.ttf");
    link_to(dejavu("DejaVuSerif-Bold.ttf"), dir / "Family-Bold.ttf");
    link_to(dejavu("DejaVuSerif-BoldItalic.ttf"), dir / "Family-BoldItalic.ttf");
    // The links carry names unlike the fonts' own, so a match shows that the file name decides.
    // Slope has an Oblique file, yet an italic request takes the upright file and slants it.
    link_to(dejavu("DejaVuSans.ttf"), dir / "Slope.ttf");
    link_to(dejavu("DejaVuSans-Oblique.ttf"), dir / "Slope-Oblique.ttf");
    FontIndex index({dir.path()});
    SvgFontCache cache(index);
    struct Case {
        const char* family;
        bool bold, italic;
        const char* postscript;
        bool synthetic_italic;
    } cases[] = {
        {"Family", true, true, "DejaVuSerif-BoldItalic", false},
        {"Family", true, false, "DejaVuSerif-Bold", false},
        {"Family", false, true, "DejaVuSerif", true},
        {"family", false, false, "DejaVuSerif", false},
        {"Slope", false, true, "DejaVuSans", true},
    };
    for (const Case& c : cases) {
        SvgFontChoice choice = cache.font_for(c.family, c.bold, c.italic);
        ASSERT_TRUE(choice.found) << c.family;
        EXPECT_EQ(cache.font(choice.index).font.postscript_name(), c.postscript)
            << c.family << c.bold << c.italic;
        EXPECT_EQ(cache.font(choice.index).synthetic_italic, c.synthetic_italic) << c.family;
    }
    EXPECT_EQ(cache.family_count(), 2u) << "family and Family share one entry";
    // The upright Family file is opened twice, once slanted for italic and once plain, which makes
    // five fonts from four files.
    EXPECT_EQ(cache.font_count(), 5u) << "each style opens its own font";
    EXPECT_FALSE(cache.font_for("Missing", false, false).found);
    // Resolved once: asking again opens nothing new.
    EXPECT_EQ(cache.font_for("FAMILY", true, true).index, 0u);
    // Neither the missing family nor the repeated request opened a font. The repeat got index 0
    // because bold italic was the first style asked for.
    EXPECT_EQ(cache.font_count(), 5u);
}

TEST(SvgFonts, WeightsChooseFacesAndVariations) {
    TempDir dir;
    link_to(fixture_font("ZandVar.ttf"), dir / "ZandVar.ttf");
    FontIndex index({DEJAVU_DIR, dir.path()});
    SvgGlyphOutliner outliner(index);
    Families sans{"DejaVu Sans"};
    // Weights below 600 take the regular file and weights from 600 up the bold one, so 599 and 600
    // sit on either side of the switch.
    auto regular = outliner.outline_glyph(sans, 599, false, 'a');
    auto bold = outliner.outline_glyph(sans, 600, false, 'a');
    ASSERT_TRUE(regular && bold);
    EXPECT_FLOAT_EQ(regular->advance, advance_in(dejavu("DejaVuSans.ttf"), 'a'));
    EXPECT_FLOAT_EQ(bold->advance, advance_in(dejavu("DejaVuSans-Bold.ttf"), 'a'));
    // Both static: the weight is no part of their keys.
    EXPECT_EQ(outliner.outline_count(), 2u);
    // Compares the pointers, not the contents: 400 and 599 lead to the same static font and must
    // share one entry.
    EXPECT_EQ(outliner.outline_glyph(sans, 400, false, 'a')->commands, regular->commands) << "cached, shared";

    // The variable face at 400 and 700: two entries. Its zero is 500 units
    // at the default (200) and 200 wider at full weight; avar maps 400 to
    // 0.125 and 700 to 0.4375 of that.
    Families var{"ZandVar"};
    auto at_400 = outliner.outline_glyph(var, 400, false, '0');
    auto at_700 = outliner.outline_glyph(var, 700, false, '0');
    ASSERT_TRUE(at_400 && at_700);
    // 500 + 200 × 0.125 = 525 units here and 500 + 200 × 0.4375 = 587.5 below, out of 1000 per em.
    // The difference of 62.5 units is also how far the right edge moves.
    EXPECT_NEAR(at_400->advance, 0.525f, 0.001f);
    EXPECT_NEAR(at_700->advance, 0.5875f, 0.001f);
    EXPECT_EQ(outliner.outline_count(), 4u);
    // Its outline moves with the weight too: the right edge of the box.
    auto right_edge = [](const GlyphOutline& o) {
        float x = -1e9f;
        // A command uses only as many points as its kind needs, so the loop asks point_count
        // instead of reading the whole array.
        for (const OutlineCommand& c : *o.commands)
            for (int i = 0; i < c.point_count(); ++i)
                x = std::max(x, c.points[i].x);
        return x;
    };
    EXPECT_NEAR(right_edge(*at_700) - right_edge(*at_400), 0.0625f, 0.001f);
    // Bytes charged: 24 per entry plus 28 per command.
    uint64_t commands = regular->commands->size() + bold->commands->size() + at_400->commands->size() +
                        at_700->commands->size();
    EXPECT_EQ(outliner.outline_bytes(), 4 * 24 + 28 * commands);
}

TEST(SvgFonts, FallbackFamiliesAndMissingChars) {
    FontIndex index({DEJAVU_DIR, fixture_font("")});
    SvgGlyphOutliner outliner(index);
    // ZandFlat lacks b: the fallback DejaVu Sans has it.
    auto b = outliner.outline_glyph(Families{"ZandFlat"}, 400, false, 'b');
    ASSERT_TRUE(b);
    EXPECT_FLOAT_EQ(b->advance, advance_in(dejavu("DejaVuSans.ttf"), 'b'));
    auto a = outliner.outline_glyph(Families{"ZandFlat"}, 400, false, 'a');
    ASSERT_TRUE(a);
    EXPECT_FLOAT_EQ(a->advance, 0.5f);
    // A private use code point that none of the indexed fonts has, so the search runs through
    // every fallback and ends with no result.
    EXPECT_FALSE(outliner.outline_glyph(Families{"ZandFlat"}, 400, false, 0x10FFFD));
    // A space has no outline in any family.
    EXPECT_FALSE(outliner.outline_glyph(Families{"ZandFlat"}, 400, false, ' '));
    // A symbol font answers a through U+F061.
    auto symbol = outliner.outline_glyph(Families{"ZandSymbol"}, 400, false, 'a');
    ASSERT_TRUE(symbol);
    EXPECT_FLOAT_EQ(symbol->advance, 0.5f);
    // Synthetic italic leans 0.25 em per em: the box's top-left corner
    // (60, 480) lies 0.12 em right of where it is upright.
    auto slanted = outliner.outline_glyph(Families{"ZandFlat"}, 400, true, 'a');
    ASSERT_TRUE(slanted);
    // Slanting moves points but neither adds nor removes commands, so the two outlines can be
    // walked with the same indices.
    ASSERT_EQ(slanted->commands->size(), a->commands->size());
    // Without this flag the test would pass even if the upright outline had no such corner.
    // Slanted, its x is 0.06 + 0.25 × 0.48 = 0.18.
    bool found_corner = false;
    for (size_t i = 0; i < a->commands->size(); ++i)
        for (int p = 0; p < (*a->commands)[i].point_count(); ++p)
            if ((*a->commands)[i].points[p] == OutlinePoint{0.06f, -0.48f}) {
                EXPECT_NEAR((*slanted->commands)[i].points[p].x, 0.18f, 1e-6);
                found_corner = true;
            }
    EXPECT_TRUE(found_corner);
}

TEST(SvgFonts, LineMetrics) {
    FontIndex index({fixture_font(""), DEJAVU_DIR});
    SvgGlyphOutliner outliner(index);
    EXPECT_EQ(outliner.line_metrics(Families{"ZandFlat"}, 400, false), (LineMetrics{0.85f, 0.25f, 0.5f}));
    // The first family that is found supplies the metrics, so the values differ from those of
    // ZandFlat alone.
    EXPECT_EQ(outliner.line_metrics(Families{"ZandTrio", "ZandFlat"}, 400, false),
              (LineMetrics{0.8f, 0.2f, 0.48f}));
    TempDir empty;
    FontIndex nothing({empty.path()});
    SvgGlyphOutliner bare(nothing);
    // With no font at all, not even a fallback, fixed default metrics are returned, while an
    // outline request yields nothing.
    EXPECT_EQ(bare.line_metrics(Families{"Anything"}, 700, true), (LineMetrics{0.8f, 0.2f, 0.5f}));
    EXPECT_FALSE(bare.outline_glyph(Families{"Anything"}, 400, false, 'a'));
}

TEST(SvgFonts, TheSixtyFifthFamilyEmptiesBothCaches) {
    FontIndex index({DEJAVU_DIR});
    SvgGlyphOutliner outliner(index);
    auto kept = outliner.outline_glyph(Families{"DejaVu Sans"}, 400, false, 'g');
    ASSERT_TRUE(kept);
    // A copy by value, to compare with after the cache has dropped its own reference.
    OutlineCommands copy = *kept->commands;
    // Each unknown family adds one entry before DejaVu Sans answers.
    for (int i = 1; i < 64; ++i)
        (void)outliner.line_metrics(Families{"Unknown " + std::to_string(i)}, 400, false);
    // DejaVu Sans and the 63 unknown names fill the table exactly. The unknown lists end at DejaVu
    // Sans, which is already counted, so each adds a single entry.
    EXPECT_EQ(outliner.family_count(), 64u);
    EXPECT_EQ(outliner.outline_count(), 1u);
    (void)outliner.line_metrics(Families{"Unknown 64"}, 400, false);
    EXPECT_EQ(outliner.family_count(), 2u) << "emptied, then Unknown 64 and DejaVu Sans";
    // The outlines went with the families, so the glyph asked for again below is outlined anew and
    // must come out the same.
    EXPECT_EQ(outliner.outline_count(), 0u);
    EXPECT_EQ(outliner.outline_bytes(), 0u);
    // An outline handed out before stays readable.
    EXPECT_EQ(*kept->commands, copy);
    auto again = outliner.outline_glyph(Families{"DejaVu Sans"}, 400, false, 'g');
    ASSERT_TRUE(again);
    EXPECT_EQ(*again->commands, copy);
}

TEST(SvgFonts, ThreadsOutlineAtOnce) {
    FontIndex index({DEJAVU_DIR});
    auto outliner = std::make_shared<SvgGlyphOutliner>(index);
    std::vector<std::thread> threads;
    std::atomic<int> outlines{0};
    for (int t = 0; t < 8; ++t) {
        // The pointer is captured by value, so each thread holds the outliner. The remainders of t
        // mix two families, two weights and both slants, so some threads ask for the same entries
        // and others for different ones.
        threads.emplace_back([outliner, t, &outlines] {
            Families families{t % 2 ? "DejaVu Serif" : "DejaVu Sans"};
            for (char32_t c = 'a'; c <= 'z'; ++c) {
                auto o = outliner->outline_glyph(families, uint16_t(t % 3 ? 400 : 700), t % 4 == 0, c);
                // Threads only count, and the check is made once after the join: eight threads
                // with 26 letters each must give 208 outlines that are not empty.
                if (o && !o->commands->empty()) ++outlines;
                (void)outliner->line_metrics(families, 400, false);
            }
        });
    }
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(outlines.load(), 8 * 26);
    EXPECT_EQ(svg_glyph_outliner(), svg_glyph_outliner()) << "one per process";
}
