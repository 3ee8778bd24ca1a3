#include "zand-platform/utf8.h"

#include "byte_string.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

using namespace zand::platform;

namespace {
constexpr auto b = &test::bytes_of;
} // namespace

TEST(Utf8, LossyDecodingUsesMaximalSubparts) {
    struct Case {
        std::string in;
        std::u32string out;
    } cases[] = {
        {b({0xF0, 0x80, 0x41}), U"\uFFFD\uFFFDA"}, // F0 needs 90..BF next
        {b({0xF0, 0x90, 0x80, 0x41}), U"\uFFFDA"}, // a cut 4-byte prefix is one
        {b({0xE4, 0xB8}), U"\uFFFD"},              // cut at the end
        {b({0xC0, 0x80}), U"\uFFFD\uFFFD"},        // C0, C1 never lead
        {b({0xC1, 0xBF}), U"\uFFFD\uFFFD"},
        {b({0xF5, 0x80, 0x80, 0x80}), U"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {b({0xFF, 0xFE}), U"\uFFFD\uFFFD"},
        {b({0xED, 0xA0, 0x80}), U"\uFFFD\uFFFD\uFFFD"},             // surrogate
        {b({0xE0, 0x80, 0x80}), U"\uFFFD\uFFFD\uFFFD"},             // overlong
        {b({0xF4, 0x90, 0x80, 0x80}), U"\uFFFD\uFFFD\uFFFD\uFFFD"}, // > U+10FFFF
        {"a\xE4\xB8\xAD"
         "b",
         U"a\u4E2Db"},
        {"\xF0\x9F\x98\x80", U"\U0001F600"},
    };
    for (auto& c : cases) {
        EXPECT_EQ(utf8_to_u32(c.in), c.out) << testing::PrintToString(c.in);
        EXPECT_EQ(utf8_char_count(c.in), c.out.size());
        EXPECT_EQ(utf8_lossy(c.in), u32_to_utf8(c.out));
    }
}

TEST(Utf8, Validation) {
    EXPECT_TRUE(utf8_is_valid(""));
    EXPECT_TRUE(utf8_is_valid("plain ascii that is longer than eight bytes"));
    EXPECT_TRUE(utf8_is_valid("\xE4\xB8\xAD\xF0\x9F\x98\x80"));
    EXPECT_FALSE(utf8_is_valid("abcdefgh\xC0"));
    EXPECT_EQ(utf8_valid_up_to("abcdefghij\xE4\xB8"), 10u);
}

TEST(Utf8, CompleteLength) {
    EXPECT_EQ(utf8_complete_len(b({0xE4, 0xB8})), 0u);
    EXPECT_EQ(utf8_complete_len(b({0x41, 0xE4, 0xB8, 0xAD})), 4u);
    EXPECT_EQ(utf8_complete_len(b({0x41, 0xF0, 0x9F, 0x98})), 1u);
    // Bytes no continuation can complete are not held back.
    EXPECT_EQ(utf8_complete_len(b({0x41, 0xE0, 0x80})), 3u);
    EXPECT_EQ(utf8_complete_len(b({0x41, 0xFF})), 2u);
}

// Every walk (forward counts, char↔byte conversions, backward steps) agrees
// with the decoder on random bytes.
TEST(Utf8, WalksAgreeWithDecodingOnRandomBytes) {
    std::mt19937 rng(7);
    const int pool[] = {0x41, 0x0A, 0x80, 0xBF, 0xC2, 0xC0, 0xE0, 0xE4,
                        0xED, 0xF0, 0xF4, 0xF5, 0xFF, 0xA0, 0x90, 0x8F};
    for (int round = 0; round < 2000; ++round) {
        std::string s;
        // Odd rounds are longer and mostly ASCII, so the eight-byte ASCII
        // steps meet invalid bytes at every offset.
        bool ascii_runs = round % 2 == 1;
        int n = int(rng() % (ascii_runs ? 64 : 24));
        for (int i = 0; i < n; ++i)
            s.push_back(ascii_runs && rng() % 5 != 0 ? 'x' : char(pool[rng() % std::size(pool)]));
        std::u32string decoded = utf8_to_u32(s);
        ASSERT_EQ(utf8_char_count(s), decoded.size());
        ASSERT_EQ(utf8_lossy(s), u32_to_utf8(decoded));
        size_t first_bad = 0;
        while (first_bad < s.size() && utf8_decode(s, first_bad).valid)
            first_bad += utf8_decode(s, first_bad).len;
        ASSERT_EQ(utf8_valid_up_to(s), first_bad);
        // Forward boundaries.
        std::vector<size_t> starts;
        utf8_for_each(s, [&](char32_t, size_t at, size_t) { starts.push_back(at); });
        starts.push_back(s.size());
        for (size_t k = 0, byte = 0; byte <= s.size(); ++byte) {
            if (k + 1 < starts.size() && starts[k + 1] <= byte) ++k;
            ASSERT_EQ(utf8_floor_char_boundary(s, byte), starts[k]) << byte << testing::PrintToString(s);
        }
        for (size_t k = 0; k < starts.size(); ++k) {
            ASSERT_EQ(utf8_char_to_byte(s, k), starts[k]);
            ASSERT_EQ(utf8_byte_to_char(s, starts[k]), k);
            if (k > 0) {
                ASSERT_EQ(utf8_prev_len(s, starts[k]), starts[k] - starts[k - 1])
                    << testing::PrintToString(s);
            }
        }
    }
}

TEST(Utf8, EncodeReplacesNonScalars) {
    EXPECT_EQ(utf8_encode(0xD800), "\xEF\xBF\xBD");
    EXPECT_EQ(utf8_encode(0x110000), "\xEF\xBF\xBD");
    EXPECT_EQ(utf8_encode(0x10FFFF), "\xF4\x8F\xBF\xBF");
}

// A char, whole or cut short, at every offset of a long ASCII text: the
// vector check skips ASCII in 64-byte steps, and a sequence left open just
// before such a step must still count.
TEST(Utf8, FastValidationSeesSequencesAtEveryOffsetInAscii) {
    const char* const inserts[] = {"\xC3\xA9",     "\xE4\xB8\xAD", "\xF0\x9F\x98\x80", "\xC3", "\xE4\xB8",
                                   "\xF0\x9F\x98", "\x80",         "\xED\xA0\x80"};
    for (const char* insert : inserts) {
        for (size_t at = 0; at <= 200; ++at) {
            std::string s(260, 'x');
            s.insert(at, insert);
            bool valid = utf8_valid_up_to(s) == s.size();
            ASSERT_EQ(utf8_is_valid(s), valid) << at << " " << testing::PrintToString(s.substr(at, 4));
            ASSERT_EQ(utf8_char_count(s), utf8_to_u32(s).size()) << at;
            s.resize(at + std::strlen(insert));
            valid = utf8_valid_up_to(s) == s.size();
            ASSERT_EQ(utf8_is_valid(s), valid) << at << " at the end";
        }
    }
}

// The fast check (vector and portable forms) accepts exactly what the decoder
// decodes as valid, on text that is mostly valid with a few bytes broken, at
// lengths that cross the 32-byte steps of the vector check.
TEST(Utf8, FastValidationAgreesWithDecoder) {
    std::mt19937_64 rng(9);
    const unsigned char broken[] = {0x0A, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xC1, 0xC2,
                                    0xDF, 0xE0, 0xE4, 0xED, 0xEF, 0xF0, 0xF3, 0xF4, 0xF5, 0xFF};
    const char* const chars[] = {"a",
                                 "\n",
                                 "\xC3\xA9",
                                 "\xE4\xB8\xAD",
                                 "\xF0\x9F\x98\x80",
                                 "\xEF\xBF\xBF",
                                 "\xF4\x8F\xBF\xBF",
                                 "\xED\x9F\xBF",
                                 "\xE0\xA0\x80",
                                 "\xF0\x90\x80\x80"};
    for (int round = 0; round < 6000; ++round) {
        std::string s;
        size_t len = rng() % 120;
        for (size_t k = 0; k < len; ++k)
            s += chars[rng() % std::size(chars)];
        if (round % 4 == 3) {
            // Random bytes from the broken set alone.
            for (char& c : s)
                c = char(broken[rng() % std::size(broken)]);
        } else {
            for (size_t k = 0, n = rng() % 3; k < n && !s.empty(); ++k)
                s[rng() % s.size()] = char(broken[rng() % std::size(broken)]);
        }
        bool valid = utf8_valid_up_to(s) == s.size();
        ASSERT_EQ(utf8_is_valid(s), valid) << testing::PrintToString(s);
        ASSERT_EQ(utf8_is_valid_scalar(s), valid) << testing::PrintToString(s);
        // Long valid texts are counted by lead bytes; every text agrees with decoding.
        ASSERT_EQ(utf8_char_count(s), utf8_to_u32(s).size()) << testing::PrintToString(s);
        if (valid) {
            ASSERT_EQ(utf8_count_char_starts(s), utf8_char_count(s));
        }
    }
}
