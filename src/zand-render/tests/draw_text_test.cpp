/*
 * Checks how text is placed, clipped, measured and cached by drawing into in-memory frames that
 * share a font set with the test. The tests look at two results: the pixels, and the glyph cache,
 * whose entries show which glyphs were rasterized and at which size, phase and slant. draw_text
 * returns the pen position after the whole text, including the part it does not draw, so calls can
 * be chained. The last test ties the parts together by comparing whole runs with the same text
 * placed through glyph_advance and draw_char.
 */
#include "font_fixtures.h"
#include "test_frame.h"
#include "zand-render/canvas.h"
#include "zand-render/font_set.h"
#include "zand-platform/utf8.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <vector>

using namespace zand::render;
using namespace zand::render::test;

namespace {

constexpr Color WHITE{1, 1, 1, 1};

// A frame over the DejaVu font set.
struct TextFrame {
    // `fonts` has to be declared before `frame`: members are initialized in that order, and
    // `fonts` copies the reference that `frame` then moves away.
    explicit TextFrame(uint32_t width = 200, uint32_t height = 40, float scale = 1,
                       FontSetRef font_set = dejavu_font_set())
        : fonts(font_set), frame(width, height, scale, 0, std::move(font_set)) {
        // This grey is the ground that the tests compare with. Its equal channels also let the
        // emoji test recognize colour.
        frame.fill(rgb(20, 20, 20));
    }
    // The set that the frame's renderer draws with, kept here so that a test can read the cache
    // its drawing fills.
    FontSetRef fonts;
    TestFrame frame;
};

// The keys in the current generation, whatever their order.
std::vector<GlyphKey> cached_keys(FontSet& fonts, std::initializer_list<GlyphKey> candidates) {
    std::vector<GlyphKey> found;
    for (const GlyphKey& key : candidates) {
        // A key counts only if the lookup finds it and leaves the byte count alone, which is how
        // an entry of the current generation is told from others. The lookup has to come before
        // the second reading of bytes(), and && ensures that order.
        uint64_t before = fonts.glyph_cache().bytes();
        if (fonts.glyph_cache().find(key) && fonts.glyph_cache().bytes() == before) found.push_back(key);
    }
    return found;
}

} // namespace

TEST(DrawText, PenPositionsInQuarterPixels) {
    // The position is x × scale × 4, rounded to an integer q; the column is q / 4 rounded down and
    // the phase the remainder, 0 to 3. For −0.3 that is −1.2, so q = −1, column −1 and phase 3:
    // the phase counts rightwards from the column even below zero.
    struct Case {
        float x, scale;
        int32_t column;
        uint8_t phase;
    } cases[] = {
        {10.3f, 1, 10, 1},   {-0.3f, 1, -1, 3}, {0, 1, 0, 0},
        {10.125f, 1, 10, 1}, // 40.5 rounds away from 0
        {-0.125f, 1, -1, 3}, {5.15f, 2, 10, 1}, {1e20f, 1, INT32_MAX, 0},
    };
    for (const Case& c : cases) {
        PenPosition pen = quantize_pen_x(c.x, c.scale);
        EXPECT_EQ(pen.column, c.column) << c.x << " at " << c.scale;
        EXPECT_EQ(pen.phase, c.phase) << c.x << " at " << c.scale;
    }
    // NaN has no nearest integer, so it is pinned to the origin.
    PenPosition nan = quantize_pen_x(std::numeric_limits<float>::quiet_NaN(), 1);
    EXPECT_EQ(nan.column, 0);
    EXPECT_EQ(nan.phase, 0);
}

TEST(DrawText, DrawsUpToTheRightLimitAndMeasuresTheRest) {
    TextFrame t;
    Canvas canvas = t.frame.canvas();
    // Empty text returns the x it was given and rasterizes nothing.
    EXPECT_EQ(canvas.draw_text(SLOT_MONOSPACE, false, false, "", 13, 7.5f, 20, WHITE, canvas.bounds), 7.5f);
    EXPECT_EQ(t.fonts->glyph_cache().current_size(), 0u);

    // The advance is asked of the font set and not written as a number, so the limits below follow
    // the font.
    float cell = t.fonts->glyph_advance(SLOT_MONOSPACE, false, 'a', 13).advance;
    // The clip ends exactly where c starts: a, b and c are drawn.
    Rect clip{0, 0, 10 + 2 * cell, 40};
    float end = canvas.draw_text(SLOT_MONOSPACE, false, false, "abcdef", 13, 10, 20, WHITE, clip);
    // All six advances count although only three glyphs are drawn: d, e and f lie past the limit
    // and are only measured.
    EXPECT_FLOAT_EQ(end, 10 + 6 * cell);
    EXPECT_EQ(t.fonts->glyph_cache().current_size(), 3u);
    // Nothing right of the clip changed.
    for (int32_t y = 0; y < 40; ++y)
        for (int32_t x = int32_t(std::ceil(10 + 2 * cell)); x < 200; ++x)
            ASSERT_EQ(t.frame.at(x, y), rgb(20, 20, 20)) << x << "," << y;
    // A NaN in the canvas clip's right edge leaves the given clip's.
    canvas.clip.width = std::numeric_limits<float>::quiet_NaN();
    canvas.draw_text(SLOT_MONOSPACE, false, false, "gh", 13, 10, 20, WHITE, {0, 0, 10, 40});
    // The limit is now x = 10, where g starts. It adds one entry to the three from before, and h,
    // one cell further on, adds none.
    EXPECT_EQ(t.fonts->glyph_cache().current_size(), 4u) << "g at the limit is drawn, h is not";
}

TEST(DrawText, WhiteSpaceAndControlCharsNeverReachTheCache) {
    TextFrame t;
    Canvas canvas = t.frame.canvas();
    std::vector<uint32_t> before = t.frame.pixels;
    float end =
        canvas.draw_text(SLOT_INTERFACE, true, false, " \t\u3000\x01\u00a0", 13, 0, 20, WHITE, canvas.bounds);
    EXPECT_GT(end, 0);
    EXPECT_EQ(t.fonts->glyph_cache().current_size(), 0u);
    EXPECT_EQ(t.frame.count_changed(before), 0u);
}

TEST(DrawText, TransparentTextDrawsNothingButMeasures) {
    TextFrame t;
    std::vector<uint32_t> before = t.frame.pixels;
    // Measured without a canvas, so the returned pen position is checked against an independent
    // sum of the advances.
    float width = t.fonts->text_width(SLOT_INTERFACE, "Zand", 13);
    for (int variant = 0; variant < 2; ++variant) {
        Canvas canvas = t.frame.canvas();
        Color color = WHITE;
        if (variant == 0)
            color.a = 0;
        else
            canvas.opacity = 0;
        EXPECT_FLOAT_EQ(
            canvas.draw_text(SLOT_INTERFACE, false, false, "Zand", 13, 5, 20, color, canvas.bounds),
            5 + width);
    }
    EXPECT_EQ(t.frame.count_changed(before), 0u);
    // The glyphs were not even rasterized: invisible text costs only its measuring.
    EXPECT_EQ(t.fonts->glyph_cache().current_size(), 0u);
    // Visible text does change the frame.
    Canvas canvas = t.frame.canvas();
    canvas.draw_text(SLOT_INTERFACE, false, false, "Zand", 13, 5, 20, WHITE, canvas.bounds);
    // Shows that the unchanged frame above was due to the transparency and not to text that misses
    // the frame.
    EXPECT_GT(t.frame.count_changed(before), 20u);
}

TEST(DrawText, ScaleEntersSizeAndPlacement) {
    TextFrame t(200, 60, 2);
    Canvas canvas = t.frame.canvas();
    canvas.draw_text(SLOT_MONOSPACE, false, false, "H", 13, 10.3f, 20, WHITE, canvas.bounds);
    uint16_t h = t.fonts->face(0)->glyph_for_char('H');
    // 10.3 × 2 × 4 = 82.4 → q 82: column 20, phase 2; 13 px → 26 device px.
    GlyphKey key{0, h, 104, 2, false, false, canvas.curve_tag};
    // The size in the key is in quarters of a device pixel: 13 × 2 × 4 = 104. A lookup with the
    // wrong size, phase or curve tag would return null and fail the next check.
    const GlyphImage* image = t.fonts->glyph_cache().find(key);
    ASSERT_NE(image, nullptr);
    EXPECT_NEAR(image->top, 26 * 0.729, 1.5) << "cap height of DejaVu Sans Mono at 26 px";
    // Its ink lies on the rows from the baseline (40) up by `top`.
    int32_t x = 20 + image->left + 1; // in the left stem
    // `top` counts rows upwards from the baseline, which is at 20 × 2 = 40. Two rows below the top
    // edge the stem must have ink, and row 41 must have none as H does not reach below the
    // baseline.
    EXPECT_NE(t.frame.at(x, 40 - image->top + 2), rgb(20, 20, 20));
    EXPECT_EQ(t.frame.at(x, 41), rgb(20, 20, 20));
}

TEST(DrawText, ItalicSlotSlantsOnlyGlyphsOfOtherFonts) {
    struct Case {
        const char* what;
        FontSlot italic;
        uint8_t font;
        bool slanted;
    };
    std::vector<Case> cases;
    cases.push_back({"no italic face", MissingFont{}, SLOT_MONOSPACE, true});
    cases.push_back(
        {"the italic face", pending_slot({dejavu("DejaVuSansMono-Oblique.ttf")}), SLOT_ITALIC, false});
    // The reference is not const because each case's italic slot is moved into the font set, so a
    // case can run only once.
    for (Case& c : cases) {
        std::vector<FontSlot> slots;
        // The position in this vector is the slot number, so the order has to stay monospace,
        // interface, italic.
        slots.push_back(loaded_slot(dejavu("DejaVuSansMono.ttf")));
        slots.push_back(loaded_slot(dejavu("DejaVuSans.ttf")));
        slots.push_back(std::move(c.italic));
        TextFrame t(100, 40, 1, make_font_set(std::move(slots)));
        Canvas canvas = t.frame.canvas();
        canvas.draw_text(SLOT_ITALIC, false, false, "k", 13, 0, 20, WHITE, canvas.bounds);
        GlyphHandle k = t.fonts->glyph_advance(SLOT_ITALIC, false, 'k', 13);
        // Without an italic face the glyph comes from the monospace font and gets slanted. With
        // one it comes from the italic slot and is left as it is, since slanting it would tilt it
        // twice.
        EXPECT_EQ(k.font, c.font) << c.what;
        GlyphKey key{k.font, k.glyph, 52, 0, c.slanted, false, canvas.curve_tag};
        // 52 is 13 px at scale 1 in quarter pixels, and the phase is 0 because the text starts at
        // x = 0.
        EXPECT_EQ(cached_keys(*t.fonts, {key}).size(), 1u) << c.what;
        // The italic flag slants monospace text too.
        canvas.draw_text(SLOT_MONOSPACE, false, true, "k", 13, 0, 20, WHITE, canvas.bounds);
        GlyphHandle mono = t.fonts->glyph_advance(SLOT_MONOSPACE, false, 'k', 13);
        // Slant is part of the key, so this glyph is an entry of its own beside an upright k.
        EXPECT_EQ(cached_keys(*t.fonts, {GlyphKey{0, mono.glyph, 52, 0, true, false, canvas.curve_tag}}).size(), 1u) << c.what;
    }
}

TEST(DrawText, CentredCharsStayInsideTheirCells) {
    float cell = 10;
    struct Case {
        char32_t c;
        uint64_t cells;
    } cases[] = {{U'i', 2}, {U'W', 1}, {U'中', 1}};
    for (const Case& c : cases) {
        TextFrame centred(80, 40), placed(80, 40);
        Canvas a = centred.frame.canvas();
        a.draw_char_centered(SLOT_MONOSPACE, c.cells, c.c, WHITE, a.bounds, 20, 5, 30, cell);
        GlyphHandle h = placed.fonts->glyph_advance(SLOT_MONOSPACE, false, c.c, 20);
        // Half of the space left over goes to the left of the glyph. An advance of 12, say, in two
        // cells of 10 gives (20 − 12) / 2 = 4; in one cell it gives −1, which is raised to 0 so
        // that the glyph does not start left of its cell.
        float offset = std::max(0.0f, (cell * float(c.cells) - h.advance) / 2);
        if (c.c != U'i')
            EXPECT_EQ(offset, 0.0f) << "wider than its cells: starts at x";
        else
            EXPECT_GT(offset, 0.0f);
        Canvas b = placed.frame.canvas();
        b.draw_char(SLOT_MONOSPACE, false, false, c.c, h, 20, 5 + offset, 30, WHITE, b.bounds);
        EXPECT_EQ(centred.frame.pixels, placed.frame.pixels) << uint32_t(c.c);
        // Two blank frames would also be equal, so this makes sure that something was drawn.
        EXPECT_GT(centred.frame.count_changed(std::vector<uint32_t>(80 * 40, rgb(20, 20, 20))), 0u);
    }
}

TEST(DrawText, ColourGlyphsBlendAsImages) {
    ZAND_NEED_FONT(NOTO_EMOJI);
    TextFrame t(60, 40);
    Canvas canvas = t.frame.canvas();
    // White text at half opacity over the grey ground can only give greys, so a pixel of any other
    // colour must come from the emoji's own image.
    canvas.draw_text(SLOT_MONOSPACE, false, false, "\U0001F680", 20, 5, 30, Color{1, 1, 1, 0.5f},
                     canvas.bounds);
    // Colours other than grey appear: the image is not a mask in the text colour.
    bool coloured = false;
    // Comparing red (bits 16 to 23) with blue (bits 0 to 7) is enough, because they are equal both
    // in the ground and in a mask drawn in white.
    for (uint32_t p : t.frame.pixels)
        coloured |= ((p >> 16) & 0xFF) != (p & 0xFF);
    EXPECT_TRUE(coloured);
}

// A picture to look at: code, interface text, an italic comment, bold, CJK
// through the fallback and an emoji, at scales 1 and 2. Written to the
// folder in ZAND_TEXT_SAMPLE_DIR, else the working folder.
TEST(DrawText, SamplePicture) {
    ZAND_NEED_FONT(NOTO_CJK);
    ZAND_NEED_FONT(NOTO_EMOJI);
    const char* dir = std::getenv("ZAND_TEXT_SAMPLE_DIR");
    for (float scale : {1.0f, 2.0f}) {
        // Only the frame grows with the scale; the coordinates below are logical and stay the same
        // for both pictures.
        uint32_t w = uint32_t(520 * scale), h = uint32_t(170 * scale);
        TextFrame t(w, h, scale);
        t.frame.fill(rgb(0x1e, 0x1f, 0x24));
        Canvas canvas = t.frame.canvas();
        Color text{0.86f, 0.87f, 0.89f, 1}, keyword{0.78f, 0.47f, 0.87f, 1}, comment{0.5f, 0.55f, 0.6f, 1},
            string{0.6f, 0.76f, 0.47f, 1};
        float y = 24, line = 20;
        // Each call returns the pen position at its end, and the next piece starts there, so
        // pieces of different style join without a gap.
        float x = canvas.draw_text(SLOT_MONOSPACE, false, false, "fn ", 13, 12, y, keyword, canvas.bounds);
        x = canvas.draw_text(SLOT_MONOSPACE, true, false, "main", 13, x, y, text, canvas.bounds);
        canvas.draw_text(SLOT_MONOSPACE, false, false, "() {", 13, x, y, text, canvas.bounds);
        y += line;
        x = canvas.draw_text(SLOT_MONOSPACE, false, false, "    let s = ", 13, 12, y, text, canvas.bounds);
        canvas.draw_text(SLOT_MONOSPACE, false, false, "\"你好，世界 \U0001F680\";", 13, x, y, string,
                         canvas.bounds);
        y += line;
        canvas.draw_text(SLOT_ITALIC, false, false, "    // an italic comment: x = 10.3 → q 41", 13, 12, y,
                         comment, canvas.bounds);
        y += line;
        canvas.draw_text(SLOT_MONOSPACE, false, false, "}", 13, 12, y, text, canvas.bounds);
        y += line * 1.5f;
        x = canvas.draw_text(SLOT_INTERFACE, false, false, "Interface text — ", 13, 12, y, text,
                             canvas.bounds);
        x = canvas.draw_text(SLOT_INTERFACE, true, false, "bold", 13, x, y, text, canvas.bounds);
        x = canvas.draw_text(SLOT_INTERFACE, false, false, ", ", 13, x, y, text, canvas.bounds);
        x = canvas.draw_text(SLOT_INTERFACE, false, true, "slanted", 13, x, y, text, canvas.bounds);
        canvas.draw_text(SLOT_INTERFACE, false, false, ", 中文界面 😀", 13, x, y, text, canvas.bounds);
        y += line * 1.5f;
        canvas.draw_text(SLOT_INTERFACE, false, false, "Big 20 px: Quick brown fox 0123", 20, 12, y, text,
                         canvas.bounds);
        std::string name = "text-sample-" + std::to_string(int(scale)) + "x.png";
        std::filesystem::path path = dir ? std::filesystem::path(dir) / name : std::filesystem::path(name);
        // The only check is that the file can be written; how the text looks is left to whoever
        // opens the picture.
        EXPECT_TRUE(write_png(path.string(), t.frame.pixels.data(), w, h, w)) << path;
    }
}

// A run of text draws exactly what placing its chars one by one through
// glyph_advance and draw_char draws: random texts (ASCII, white space and
// control chars, fallback chars that load slots midway, broken UTF-8) in
// every requested slot, style, colour and clip, over random pixels, at both
// scales. Each side has its own font set, so the run's handle tables see
// every slot load the char-at-a-time side sees.
TEST(DrawText, RunsDrawWhatCharAtATimePlacingDraws) {
    // \xff never occurs in UTF-8, and \xe4\xb8 is the start of 中 without its last byte. No piece
    // begins with a continuation byte, so joining pieces cannot complete it by chance.
    const std::vector<std::string> pieces = {
        "a", "Z", "0", "{", "~", "_", " ", "\t", "\x01", "\x7f", "é", "—", "中", "\u3000",
        "\U0001F680", "\xff", "\xe4\xb8", "int", "return x;", "//"};
    for (float scale : {1.0f, 2.0f}) {
        // The seed is fixed for each scale, 97 and 194, so a failing round comes back on the next
        // run.
        std::mt19937 rng(uint32_t(scale * 97));
        TextFrame run(160, 60, scale), placed(160, 60, scale);
        for (int round = 0; round < 300; ++round) {
            std::string text;
            // The start value is drawn once, which gives 0 to 39 pieces; a round with 0 tests the
            // empty text.
            for (size_t n = rng() % 40; n > 0; --n)
                text += pieces[rng() % pieces.size()];
            uint8_t slot = uint8_t(rng() % REQUESTED_SLOT_COUNT);
            bool bold = rng() % 3 == 0, italic = rng() % 4 == 0;
            float size = std::array{13.0f, 13.1f, 9.5f, 20.0f}[rng() % 4];
            // The cast to int comes before the subtraction because the generator's values are
            // unsigned and would wrap. x runs from −12.5 to 137.375 in eighths, so at scale 1 it
            // often falls halfway between two quarter pixels.
            float x = float(int(rng() % 1200) - 100) / 8, baseline = float(rng() % 700) / 10;
            Color color{float(rng() % 256) / 255, 0.8f, 0.3f, std::array{1.0f, 0.5f, 0.0f}[rng() % 3]};
            Rect clip{float(rng() % 60), float(rng() % 20), float(rng() % 160), float(rng() % 60)};
            // Both frames have to get the same seed, or they would differ before any text is
            // drawn. In the rounds between, new text lands on top of the old.
            if (round % 7 == 0) {
                run.frame.scramble(uint32_t(round));
                placed.frame.scramble(uint32_t(round));
            }

            Canvas a = run.frame.canvas();
            float end = a.draw_text(slot, bold, italic, text, size, x, baseline, color, clip);

            Canvas b = placed.frame.canvas();
            // The limit is the smaller right edge of the two clips, the same one that draw_text
            // has to work out for itself.
            float right = std::min(b.clip.x + b.clip.width, clip.x + clip.width), pen = x;
            for (size_t i = 0; i < text.size();) {
                auto step = zand::platform::utf8_decode(text, i);
                i += step.len;
                // The advance is needed for chars past the limit too, since the end positions are
                // compared.
                GlyphHandle h = placed.fonts->glyph_advance(slot, bold, step.cp, size);
                // `<=` and not `<`: a char that starts exactly on the limit is still drawn.
                if (pen <= right) b.draw_char(slot, bold, italic, step.cp, h, size, pen, baseline, color, clip);
                pen += h.advance;
            }
            // The floats must be equal to the last bit, so draw_text has to add the same advances
            // in the same order. ASSERT stops at the first mismatch, because later rounds would
            // only draw over frames that already differ.
            ASSERT_EQ(end, pen) << "round " << round << " at scale " << scale;
            ASSERT_EQ(run.frame.pixels, placed.frame.pixels) << "round " << round << " at scale " << scale;
        }
        // Guards against rounds that agree merely because almost nothing was drawn.
        EXPECT_GT(run.fonts->glyph_cache().current_size(), 100u) << "the rounds drew glyphs";
    }
}
