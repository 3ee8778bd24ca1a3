/*
 * Checks the character tables and the text functions built on Unicode rules. Widths and character
 * classes are compared first with chosen samples and then with ICU over the whole code point
 * range, while a threaded test reads the shared, lazily filled table from several threads at once.
 * The grapheme functions are held to hand-written boundary lists and to each other, also on random
 * and invalid bytes. Case mapping, folding and punctuation are checked by example.
 */
#include "zand-platform/unicode.h"
#include "zand-platform/utf8.h"

#include <gtest/gtest.h>
#include <unicode/uchar.h>

#include <random>
#include <set>
#include <thread>

using namespace zand::platform;

// Width is counted in columns: 0, 1 or 2. A regional indicator counts 1, so the pair that forms a
// flag adds up to 2.
TEST(Unicode, CharWidth) {
    struct Case {
        char32_t c;
        int width;
    } cases[] = {
        // wide, fullwidth, emoji presentation, skin tone
        {0x4E00, 2},
        {0x3000, 2},
        {0xFF01, 2},
        {0xAC00, 2},
        {0x1100, 2},
        {0x1F600, 2},
        {0x231A, 2},
        {0x1F3FB, 2},
        {0x20000, 2},
        // marks, default ignorables, V and T jamo
        {0x0300, 0},
        {0x0E31, 0},
        {0x20DD, 0},
        {0x3099, 0},
        {0x00AD, 0},
        {0x200B, 0},
        {0x200C, 0},
        {0x200D, 0},
        {0x2060, 0},
        {0xFEFF, 0},
        {0x034F, 0},
        {0xFE00, 0},
        {0xFE0F, 0},
        {0x1160, 0},
        {0x11FF, 0},
        {0xD7B0, 0},
        {0xE0001, 0},
        // narrow: ambiguous, spacing marks, private use, regional indicators
        {'a', 1},
        {0x00A0, 1},
        {0x0903, 1},
        {0x2500, 1},
        {0x2460, 1},
        {0x2026, 1},
        {0xE000, 1},
        {0x1F1E6, 1},
        {0x1F1FF, 1},
        {0x03B1, 1},
        {0x0416, 1},
    };
    for (auto& c : cases)
        EXPECT_EQ(char_width(c.c), c.width) << std::hex << uint32_t(c.c);
}

TEST(Unicode, ClassesFollowTheirDefinitions) {
    const char32_t white[] = {0x09,   0x0A,   0x0D,   0x20,   0x85,   0xA0,   0x1680,
                              0x2000, 0x200A, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000};
    for (char32_t c : white)
        EXPECT_TRUE(is_white_space(c)) << std::hex << uint32_t(c);
    // The list holds plain ints, hence the cast. U+200B and U+180E are no white space although
    // both are invisible separators.
    for (char32_t c : {0x08, 0x0E, 0x200B, 0x180E, 0xFEFF})
        EXPECT_FALSE(is_white_space(char32_t(c)));

    EXPECT_TRUE(is_alphabetic(U'é'));
    EXPECT_TRUE(is_alphabetic(0x4E2D));
    EXPECT_FALSE(is_alphabetic('_'));
    EXPECT_TRUE(is_numeric(0x0663)); // Arabic-Indic three: Nd
    EXPECT_TRUE(is_numeric(0x2163)); // Roman numeral four: Nl
    EXPECT_TRUE(is_numeric(0x00BD)); // one half: No
    EXPECT_FALSE(is_numeric('x'));
    // A spacing mark is a mark and still takes a column: CharWidth expects 1 for this same
    // character.
    EXPECT_TRUE(is_mark(0x0903));
    EXPECT_TRUE(is_uppercase(U'Ä'));
    EXPECT_TRUE(is_lowercase(U'ß'));
    // One past the last code point, U+10FFFF. Such a value must get the defaults, no class and
    // width 1, and not an index beyond the tables.
    EXPECT_FALSE(is_white_space(0x110000));
    EXPECT_EQ(char_width(0x110000), 1);
}

// The tables must give what ICU gives for every code point.
TEST(Unicode, TablesAgreeWithIcu) {
    auto gc_mask = [](UChar32 c) { return U_GET_GC_MASK(c); };
    // Stops after ten differences, so that a table wrong throughout does not flood the output.
    int mismatches = 0;
    for (UChar32 c = 0; c < 0x110000 && mismatches < 10; ++c) {
        uint32_t gc = gc_mask(c);
        // The rules run from weakest to strongest, each overriding the one before. U+3099 is East
        // Asian wide and also a nonspacing mark, so it gets 2 first and ends with 0; in another
        // order it would stay 2.
        int width = 1;
        int eaw = u_getIntPropertyValue(c, UCHAR_EAST_ASIAN_WIDTH);
        if (eaw == U_EA_WIDE || eaw == U_EA_FULLWIDTH) width = 2;
        // Regional indicators have emoji presentation too, and without the exception they would be
        // expected at 2 instead of 1.
        if (u_hasBinaryProperty(c, UCHAR_EMOJI_PRESENTATION) &&
            !u_hasBinaryProperty(c, UCHAR_REGIONAL_INDICATOR))
            width = 2;
        // Only the leading consonant of a Hangul syllable keeps its width. L, V and T then add up
        // to 2 + 0 + 0 = 2 columns.
        int hst = u_getIntPropertyValue(c, UCHAR_HANGUL_SYLLABLE_TYPE);
        if ((gc & (U_GC_MN_MASK | U_GC_ME_MASK)) ||
            u_hasBinaryProperty(c, UCHAR_DEFAULT_IGNORABLE_CODE_POINT) || hst == U_HST_VOWEL_JAMO ||
            hst == U_HST_TRAILING_JAMO)
            width = 0;
        char32_t cp = char32_t(c);
        // The masks and ICU's results are integers whose set bit may be any, so they are turned
        // into bool before being compared.
        bool ok = char_width(cp) == width && is_white_space(cp) == bool(u_isUWhiteSpace(c)) &&
                  is_alphabetic(cp) == bool(u_hasBinaryProperty(c, UCHAR_ALPHABETIC)) &&
                  is_numeric(cp) == bool(gc & (U_GC_ND_MASK | U_GC_NL_MASK | U_GC_NO_MASK)) &&
                  is_mark(cp) == bool(gc & U_GC_M_MASK) &&
                  is_uppercase(cp) == bool(u_hasBinaryProperty(c, UCHAR_UPPERCASE)) &&
                  is_lowercase(cp) == bool(u_hasBinaryProperty(c, UCHAR_LOWERCASE));
        if (!ok) {
            ++mismatches;
            ADD_FAILURE() << "table differs from ICU at U+" << std::hex << c;
        }
    }
}

// Blocks of the table are filled on first use; threads racing to fill the
// same blocks must all read the same values.
TEST(UnicodeThread, TableFillsRaceSafely) {
    constexpr char32_t from = 0x0400, to = 0x30000;
    // Sized before the threads start, so the references they hold stay valid, and each thread
    // appends only to its own vector.
    std::vector<std::vector<uint8_t>> seen(4);
    std::vector<std::thread> threads;
    for (auto& out : seen) {
        threads.emplace_back([&out] {
            // Packs three answers into a byte: the width in bits 0 and 1, alphabetic in bit 2,
            // white space in bit 3. An alphabetic character of width 2 gives 2 | 4 = 6.
            for (char32_t c = from; c < to; c += 7)
                out.push_back(uint8_t(char_width(c) | is_alphabetic(c) << 2 | is_white_space(c) << 3));
        });
    }
    for (auto& t : threads)
        t.join();
    for (auto& out : seen)
        EXPECT_EQ(out, seen[0]);
    // The index works only for code points the step of 7 lands on: 0x4DFE - 0x0400 = 18942 = 7 *
    // 2706, and U+4E05 is the next sample, 2707. Masking with 3 leaves the width. Changing from or
    // the step breaks both lines.
    EXPECT_EQ(seen[0][(0x4DFE - from) / 7] & 3, 1); // U+4DFE, a hexagram: narrow
    EXPECT_EQ(seen[0][(0x4E05 - from) / 7] & 3, 2); // U+4E05, a CJK ideograph
}

TEST(Unicode, GraphemeClusters) {
    struct Case {
        std::string text;
        // Byte offsets, with 0 and the size of the text included; the empty text has just the one.
        // In the family, three 4-byte emoji and two 3-byte joiners make 18 bytes, and "!" ends at
        // 19.
        std::vector<size_t> boundaries;
    } cases[] = {
        {"", {0}},
        {"ab", {0, 1, 2}},
        {"e\u0301x", {0, 3, 4}},                                      // base + combining acute
        {"\U0001F1E9\U0001F1EA\U0001F1EB\U0001F1F7", {0, 8, 16}},     // two flags
        {"\U0001F468\u200D\U0001F469\u200D\U0001F467!", {0, 18, 19}}, // ZWJ family
        {"a\r\nb", {0, 1, 3, 4}},
        {"\r\r\n\n", {0, 1, 3, 4}},
        {"\xFF\xFE", {0, 1, 2}}, // each invalid byte is a char
        {"\xE4\xB8"
         "a",
         {0, 2, 3}},                         // cut sequence: one char
        {"a\xCC\x81\xF0\x9F", {0, 3, 5}},    // mark joins; cut 4-byte lead is one char
        {"\u1100\u1161\u11A8x", {0, 9, 10}}, // Hangul L V T
    };
    for (auto& c : cases) {
        EXPECT_EQ(grapheme_boundaries(c.text), c.boundaries) << c.text;
        // Every query agrees with the full list, forwards and backwards.
        auto& bs = c.boundaries;
        // Written as k + 1 < size so that the empty text, with its single boundary, runs no round.
        for (size_t k = 0; k + 1 < bs.size(); ++k) {
            // Visits each char of the cluster. From its start the next boundary is the cluster's
            // end, from its end the previous one is the cluster's start, and only the first char
            // is itself a boundary. In the family that holds for the chars at 0, 4, 7, 11 and 14.
            for (size_t i = bs[k]; i < bs[k + 1]; i += utf8_decode(c.text, i).len) {
                EXPECT_EQ(next_grapheme_boundary(c.text, i), bs[k + 1]) << c.text << " at " << i;
                EXPECT_EQ(prev_grapheme_boundary(c.text, i + utf8_decode(c.text, i).len), bs[k])
                    << c.text << " before " << i;
                EXPECT_EQ(is_grapheme_boundary(c.text, i), i == bs[k]) << c.text << " at " << i;
            }
        }
        // At either end of the text there is nowhere further to go, so the queries return the end
        // they were given.
        EXPECT_EQ(next_grapheme_boundary(c.text, c.text.size()), c.text.size());
        EXPECT_EQ(prev_grapheme_boundary(c.text, 0), 0u);
        EXPECT_TRUE(is_grapheme_boundary(c.text, c.text.size()));
    }
}

// ICU reads invalid UTF-8 by the same maximal-subpart rule as our decoder, so
// its boundaries always fall on our char boundaries.
TEST(Unicode, GraphemeBoundariesOnRandomBytesFallOnChars) {
    // The seed is fixed and the numbers are taken by remainder, without a library distribution, so
    // the same strings come up on every run.
    std::mt19937 rng(11);
    const unsigned char pool[] = {'a',  '\r', '\n', 0xCC, 0x81, 0xE4, 0xB8, 0xAD, 0xF0, 0x9F, 0x98, 0x80,
                                  0xE2, 0x80, 0x8D, 0xFF, 0xC0, 0xED, 0xA0, 0xF4, 0x90, 0xEF, 0xB8, 0x8F};
    for (int round = 0; round < 2000; ++round) {
        std::string s;
        // Lengths run from 0 to 23, so empty strings are tried as well.
        size_t len = rng() % 24;
        for (size_t i = 0; i < len; ++i)
            s.push_back(char(pool[rng() % std::size(pool)]));
        std::set<size_t> chars;
        for (size_t i = 0; i < s.size(); i += utf8_decode(s, i).len)
            chars.insert(i);
        // The end of the text is a boundary too, though no char starts there.
        chars.insert(s.size());
        auto bs = grapheme_boundaries(s);
        for (size_t b : bs)
            EXPECT_TRUE(chars.count(b)) << "boundary " << b << " inside a char, round " << round;
        for (size_t k = 1; k < bs.size(); ++k) {
            EXPECT_EQ(prev_grapheme_boundary(s, bs[k]), bs[k - 1]) << "round " << round;
        }
    }
}

// Full mappings may change the length and depend on context: "ß" becomes "SS", and a capital sigma
// at the end of a word becomes "ς". The simple ones give one code point for one, so "ß" stays as
// it is.
TEST(Unicode, CaseMappings) {
    EXPECT_EQ(to_upper("straße"), "STRASSE");
    EXPECT_EQ(to_lower("ΟΔΟΣ"), "οδος");
    EXPECT_EQ(to_lower("ΟΔΟΣ ΟΔΟΣ."), "οδος οδος.");
    EXPECT_EQ(to_upper("ǆ"), "Ǆ");
    EXPECT_EQ(to_lower("İ"), "i\u0307");
    // The literal is split because a hex escape takes in every hex digit after it, and "b" is one.
    EXPECT_EQ(to_upper("a\xFF"
                       "b\U0001044F"),
              "A\uFFFDB\U00010427"); // invalid bytes read lossily; astral
    EXPECT_EQ(to_upper(""), "");
    EXPECT_EQ(simple_upper(U'ß'), U'ß');
    EXPECT_EQ(simple_upper(U'a'), U'A');
    EXPECT_EQ(simple_lower(U'Σ'), U'σ');
}

TEST(Unicode, PunctuationAndCaseFolding) {
    // The P categories only: ASCII symbols such as "$", "+", "<", "^", "`",
    // "|" and "~" are symbols (S), not punctuation.
    for (char32_t c : {U'!', U'"', U'#', U'%', U'&', U'*', U',', U'-', U'.', U'/', U':', U'?', U'@', U'[', U'_',
                       U'{', U'}', U'。', U'「', U'‘', U'¡'})
        EXPECT_TRUE(is_punctuation(c)) << uint32_t(c);
    for (char32_t c : {U'$', U'+', U'<', U'=', U'^', U'`', U'|', U'~', U'a', U'1', U' ', U'€', U'中'})
        EXPECT_FALSE(is_punctuation(c)) << uint32_t(c);
    // Folding ignores position, unlike to_lower: the last sigma becomes "σ" and not "ς", so words
    // compare equal wherever it stands.
    EXPECT_EQ(case_fold("ẞ Straße ΑΣ"), "ss strasse ασ");
    EXPECT_EQ(case_fold("ABC"), "abc");
    EXPECT_EQ(case_fold("a\xFF"), "a\uFFFD");
}
