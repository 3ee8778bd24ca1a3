/*
 * Checks which font and glyph a font set gives for a character, and the widths and metrics that
 * follow. A request names a slot: ASCII is answered from that slot's table, while other characters
 * go through a glyph map whose misses search the fallback slots and load pending ones on the way.
 * Advances are cached separately by quarter units of size. The tests watch the sizes of both maps
 * to tell a stored answer from a new search, so the order of calls within a test matters.
 */
#include "font_fixtures.h"
#include "zand-render/font_set.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace zand::render;
using namespace zand::render::test;

namespace {

// Slot 0 DejaVu Sans Mono, slot 1 a font with only 0 A H a x and space,
// slot 2 as given, slot 3 missing, 4 and 5 the CJK and emoji files.
// GCC 12 under TSan takes the vectors of a moved font slot's other alternatives for uninitialized.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
FontSetRef small_interface_set(FontSlot italic) {
    // The position in this vector is the slot number, so the pushes must stay in this order and a
    // missing font still needs its entry.
    std::vector<FontSlot> slots;
    slots.push_back(loaded_slot(dejavu("DejaVuSansMono.ttf")));
    slots.push_back(loaded_slot(fixture_font("ZandFlat.ttf")));
    slots.push_back(std::move(italic));
    slots.push_back(MissingFont{});
    // The last two slots stay pending, so their files are opened when a search gets that far and
    // not when the set is made.
    slots.push_back(pending_slot({NOTO_CJK}));
    slots.push_back(pending_slot({NOTO_EMOJI}));
    return make_font_set(std::move(slots));
}
#pragma GCC diagnostic pop

} // namespace

TEST(FontSet, AsciiFromTheTableOtherCharsThroughTheGlyphMap) {
    FontSetRef fonts = dejavu_font_set();
    GlyphHandle a = fonts->glyph_advance(SLOT_MONOSPACE, false, 'a', 13);
    EXPECT_EQ(a.font, SLOT_MONOSPACE);
    EXPECT_EQ(a.glyph, fonts->face(0)->glyph_for_char('a'));
    // For size 13 this is 13 * 1233 / 2048, about 7.83 pixels.
    EXPECT_NEAR(a.advance, 13 * 1233.0f / 2048.0f, 1e-4); // DejaVu Sans Mono's cell
    EXPECT_EQ(fonts->glyph_map_size(), 0u);

    // A char no slot has: glyph 0 of the requested slot, remembered.
    GlyphHandle none = fonts->glyph_advance(SLOT_INTERFACE, false, 0x10FFFD, 13);
    // The failure is stored like any other answer. Without that, each further request for an
    // unknown character would search all the slots again.
    EXPECT_EQ(none.glyph, 0);
    EXPECT_EQ(none.font, SLOT_INTERFACE);
    EXPECT_EQ(fonts->glyph_map_size(), 1u);
    EXPECT_FALSE(fonts->slot_pending(SLOT_CJK)) << "the search resolved the fallbacks";
    GlyphHandle again = fonts->glyph_advance(SLOT_INTERFACE, false, 0x10FFFD, 13);
    EXPECT_EQ(again.glyph, 0);
    EXPECT_EQ(again.advance, none.advance);
    EXPECT_EQ(fonts->glyph_map_size(), 1u);

    EXPECT_EQ(fonts->text_width(SLOT_MONOSPACE, "", 13), 0.0f);
    // The string has four bytes but three characters, since é takes two bytes in UTF-8. Three
    // cells of about 7.83 make about 23.5 pixels.
    EXPECT_FLOAT_EQ(fonts->text_width(SLOT_MONOSPACE, "ab\xC3\xA9", 13), 3 * a.advance);
}

TEST(FontSet, FallbackOrderReachesCjkAndEmojiSlots) {
    ZAND_NEED_FONT(NOTO_CJK);
    ZAND_NEED_FONT(NOTO_EMOJI);
    FontSetRef fonts = dejavu_font_set();
    EXPECT_EQ(fonts->glyph_advance(SLOT_MONOSPACE, false, U'中', 13).font, SLOT_CJK);
    // Neither DejaVu font has the rocket, so the search runs on to the emoji slot. Its advance of
    // 2550 units at 2048 per em gives about 16.2 pixels at size 13.
    GlyphHandle rocket = fonts->glyph_advance(SLOT_INTERFACE, false, 0x1F680, 13);
    EXPECT_EQ(rocket.font, SLOT_EMOJI);
    // A bitmap-only font's units per em come from its head table.
    EXPECT_NEAR(rocket.advance, 13 * 2550.0f / 2048.0f, 0.01f);
    // é is in both DejaVu fonts: each requested slot finds its own first.
    EXPECT_EQ(fonts->glyph_advance(SLOT_MONOSPACE, false, U'é', 13).font, SLOT_MONOSPACE);
    EXPECT_EQ(fonts->glyph_advance(SLOT_INTERFACE, false, U'é', 13).font, SLOT_INTERFACE);
    // The math slot is missing: its ASCII comes from the interface font.
    EXPECT_EQ(fonts->glyph_advance(SLOT_MATH, false, 'a', 13).font, SLOT_INTERFACE);
}

TEST(FontSet, MissingMathSlotFallsBackThroughInterfaceThenMonospace) {
    FontSetRef fonts = small_interface_set(MissingFont{});
    // The ASCII table of slot 3 is the interface font's: 'a' is there, 'b' is
    // not and falls back through 1 (no) to 0.
    EXPECT_TRUE(fonts->ascii_table(SLOT_MATH)['a'].valid);
    EXPECT_EQ(fonts->ascii_table(SLOT_MATH)['a'].font, SLOT_INTERFACE);
    // An invalid entry means that this table has no answer, not that no font has one: the next two
    // lines still get a glyph for 'b' from slot 0.
    EXPECT_FALSE(fonts->ascii_table(SLOT_MATH)['b'].valid);
    EXPECT_EQ(fonts->glyph_advance(SLOT_MATH, false, 'b', 10).font, SLOT_MONOSPACE);
    EXPECT_EQ(fonts->glyph_advance(SLOT_INTERFACE, false, 'b', 10).font, SLOT_MONOSPACE);
    // Metrics of 3 measure slot 1, of 2 slot 0.
    FontMetrics math = fonts->metrics(SLOT_MATH, 10);
    FontMetrics ui = fonts->metrics(SLOT_INTERFACE, 10);
    EXPECT_EQ(math.ascent, ui.ascent);
    EXPECT_EQ(math.zero_width, ui.zero_width);
    FontMetrics italic = fonts->metrics(SLOT_ITALIC, 10);
    FontMetrics mono = fonts->metrics(SLOT_MONOSPACE, 10);
    EXPECT_EQ(italic.ascent, mono.ascent);
    EXPECT_EQ(italic.zero_width, mono.zero_width);
    // ZandFlat gives no x-height or cap height: the tops of x and H (480 and
    // 700 units of 1000).
    EXPECT_FLOAT_EQ(ui.ascent, 8.5f);
    // With 1000 units per em, one unit is 0.01 pixel at size 10, so the descent is 250 units and
    // the zero is 500 wide.
    EXPECT_FLOAT_EQ(ui.descent, 2.5f);
    EXPECT_FLOAT_EQ(ui.zero_width, 5.0f);
    EXPECT_NEAR(ui.x_height, 4.8f, 1.0f / 64); // outlines come in 1/64 px
    EXPECT_NEAR(ui.cap_height, 7.0f, 1.0f / 64);
}

// An italic face with another cell width would break the column grid of monospace text. The
// proportional oblique is therefore dropped on loading, and slot 2 is served by the upright font.
TEST(FontSet, ItalicFaceKeptOnlyWithTheMonospaceCellWidth) {
    struct Case {
        const char* italic;
        bool kept;
    } cases[] = {{"DejaVuSansMono-Oblique.ttf", true}, {"DejaVuSans-Oblique.ttf", false}};
    for (const Case& c : cases) {
        FontSetRef fonts = small_interface_set(pending_slot({dejavu(c.italic)}));
        EXPECT_TRUE(fonts->slot_pending(SLOT_ITALIC));
        // This first request is what loads the pending slot, so the checks below it depend on it
        // having run.
        GlyphHandle a = fonts->glyph_advance(SLOT_ITALIC, false, 'a', 13);
        EXPECT_FALSE(fonts->slot_pending(SLOT_ITALIC));
        EXPECT_EQ(fonts->loaded_font(SLOT_ITALIC) != nullptr, c.kept) << c.italic;
        EXPECT_EQ(a.font, c.kept ? SLOT_ITALIC : SLOT_MONOSPACE) << c.italic;
        // The table is filled either way, from the oblique face when it is kept and from the
        // monospace font when it is not.
        EXPECT_TRUE(fonts->ascii_table(SLOT_ITALIC)['a'].valid) << c.italic;
    }
}

TEST(FontSet, BoldWidensAllButWhiteSpace) {
    FontSetRef fonts = dejavu_font_set();
    for (char32_t c : {U'x', U'中', U'\x01'}) {
        float plain = fonts->glyph_advance(SLOT_INTERFACE, false, c, 24).advance;
        // Bold adds a 24th of the size to the advance, which is exactly 1 pixel at size 24. A
        // control character such as U+0001 is widened too, as it is not white space.
        EXPECT_FLOAT_EQ(fonts->glyph_advance(SLOT_INTERFACE, true, c, 24).advance, plain + 1.0f)
            << uint32_t(c);
    }
    for (char32_t c : {U' ', U'\t', U'\u3000'}) {
        float plain = fonts->glyph_advance(SLOT_INTERFACE, false, c, 24).advance;
        // The ideographic space U+3000 counts as white space although it lies outside ASCII, so
        // spaces keep their width in bold text.
        EXPECT_EQ(fonts->glyph_advance(SLOT_INTERFACE, true, c, 24).advance, plain) << uint32_t(c);
    }
}

TEST(FontSet, AdvancesCachedPerQuarterUnitOfSize) {
    FontSetRef fonts = dejavu_font_set();
    // The first request for a key fixes the advance for the whole class, so 12.1 has to be asked
    // before 12.2 for the checks below.
    float at_12_1 = fonts->glyph_advance(SLOT_INTERFACE, false, 'w', 12.1f).advance;
    float at_12_2 = fonts->glyph_advance(SLOT_INTERFACE, false, 'w', 12.2f).advance;
    float at_12_25 = fonts->glyph_advance(SLOT_INTERFACE, false, 'w', 12.25f).advance;
    EXPECT_EQ(at_12_2, at_12_1) << "12.2 shares key 48 with 12.1";
    float per_px = at_12_1 / 12.1f;
    EXPECT_FLOAT_EQ(at_12_25, per_px * 12.25f);
    EXPECT_EQ(fonts->advance_cache_size(), 2u);
    // The size times four is cut off, not rounded: 12.1 gives 48.4 and 12.2 gives 48.8, both 48,
    // while 12.25 gives exactly 49.
    EXPECT_EQ(quarter_units(12.1f), 48u);
    EXPECT_EQ(quarter_units(12.25f), 49u);
}

TEST(FontSet, FullMapsEmptyOnTheNextMiss) {
    FontSetRef fonts = dejavu_font_set();
    // 65,536 size keys of one glyph fill the advance cache.
    for (uint32_t k = 1; k <= FontSet::ADVANCE_CACHE_LIMIT; ++k)
        (void)fonts->glyph_advance(SLOT_MONOSPACE, false, 'a', float(k) * 0.25f);
    // Quarter steps are exact in a float, so each k gives its own key and the cache holds exactly
    // its limit.
    ASSERT_EQ(fonts->advance_cache_size(), FontSet::ADVANCE_CACHE_LIMIT);
    (void)fonts->glyph_advance(SLOT_MONOSPACE, false, 'a', 0.25f);
    EXPECT_EQ(fonts->advance_cache_size(), FontSet::ADVANCE_CACHE_LIMIT) << "a cached key is served";
    (void)fonts->glyph_advance(SLOT_MONOSPACE, false, 'b', 0.25f);
    EXPECT_EQ(fonts->advance_cache_size(), 1u) << "a new key empties the cache first";

    // More than 65,535 chars in the glyph map: the next miss empties it.
    for (char32_t c = 0x100000; c < 0x100000 + FontSet::GLYPH_MAP_LIMIT + 1; ++c)
        (void)fonts->glyph_advance(SLOT_MONOSPACE, false, c, 13);
    // This map may pass its limit by one, because it is emptied when a miss finds it above the
    // limit. The advance cache is already emptied by a miss at its limit.
    ASSERT_EQ(fonts->glyph_map_size(), FontSet::GLYPH_MAP_LIMIT + 1);
    (void)fonts->glyph_advance(SLOT_MONOSPACE, false, 0x100000, 13);
    EXPECT_EQ(fonts->glyph_map_size(), FontSet::GLYPH_MAP_LIMIT + 1) << "a known char is served";
    (void)fonts->glyph_advance(SLOT_MONOSPACE, false, U'é', 13);
    EXPECT_EQ(fonts->glyph_map_size(), 1u);
}

TEST(FontSet, SymbolCharMapsAnswerThroughF000) {
    std::vector<FontSlot> slots;
    slots.push_back(loaded_slot(fixture_font("ZandSymbol.ttf")));
    slots.push_back(loaded_slot(fixture_font("ZandSymbol.ttf")));
    FontSetRef fonts = make_font_set(std::move(slots));
    FontFace* face = fonts->face(SLOT_MONOSPACE);
    ASSERT_NE(face, nullptr);
    EXPECT_TRUE(face->symbol_char_map());
    uint16_t a = fonts->glyph_advance(SLOT_MONOSPACE, false, 'A', 10).glyph;
    EXPECT_NE(a, 0);
    // 'A' is 0x41, and the font holds it at 0xF000 + 0x41 = 0xF041. Both ways of asking must reach
    // the same glyph.
    EXPECT_EQ(a, face->glyph_for_char(0xF041));
    EXPECT_NE(fonts->glyph_advance(SLOT_INTERFACE, false, U'0', 10).glyph, 0);
    EXPECT_FLOAT_EQ(zero_width_per_em(*face), 0.5f);
    EXPECT_FLOAT_EQ(fonts->metrics(SLOT_MONOSPACE, 10).zero_width, 5.0f);
}

TEST(FontSet, ReplacingFontsEmptiesTheCaches) {
    FontSetRef fonts = dejavu_font_set();
    (void)fonts->glyph_advance(SLOT_MONOSPACE, false, U'é', 13);
    // A default key and an empty image are enough here: the cache merely has to hold something
    // that the replacement can remove.
    fonts->glyph_cache().insert(GlyphKey{}, GlyphImage{});
    FontSetRef next = small_interface_set(MissingFont{});
    (void)next->glyph_advance(SLOT_MONOSPACE, false, U'ü', 13);
    // Cached advances and images were made with the old fonts and are keyed by slot and glyph
    // numbers, which now mean other glyphs. They have to go together with the fonts.
    fonts->replace_fonts(*next);
    EXPECT_EQ(fonts->advance_cache_size(), 0u);
    EXPECT_EQ(fonts->glyph_cache().current_size(), 0u);
    // Each set had remembered one character, so a size of 1 shows that the maps were neither
    // merged (2) nor emptied (0).
    EXPECT_EQ(fonts->glyph_map_size(), 1u) << "the new glyph map comes along";
    EXPECT_EQ(fonts->glyph_advance(SLOT_INTERFACE, false, 'b', 10).font, SLOT_MONOSPACE)
        << "the new interface font lacks b";
}

TEST(FontSet, WithoutFontsEveryCharIsGlyphZero) {
    FontSetRef fonts = FontSet::create();
    GlyphHandle h = fonts->glyph_advance(SLOT_ITALIC, true, 'a', 13);
    EXPECT_EQ(h.glyph, 0);
    EXPECT_EQ(h.font, SLOT_ITALIC);
    // Glyph 0 without a font has no width of its own. What remains is the bold widening, 13 / 24
    // or about 0.54 pixels.
    EXPECT_NEAR(h.advance, 13.0f / 24.0f, 1e-6);
}
