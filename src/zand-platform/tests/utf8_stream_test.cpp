#include "zand-platform/utf8_stream.h"

#include "byte_string.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

using namespace zand::platform;

namespace {
constexpr auto b = &test::bytes_of;
} // namespace

namespace {

// Decodes `s` cut at the given ascending positions.
std::u32string decode_split(std::string_view s, const std::vector<size_t>& cuts) {
    Utf8StreamDecoder d;
    std::u32string out;
    auto put = [&](char32_t c) { out.push_back(c); };
    size_t at = 0;
    for (size_t cut : cuts) {
        d.decode(s.substr(at, cut - at), put);
        EXPECT_LE(d.pending(), 3u);
        at = cut;
    }
    d.decode(s.substr(at), put);
    d.finish(put);
    EXPECT_FALSE(d.has_pending());
    return out;
}

// Every way of splitting s (all 2^(n-1) cut sets) when short, else every
// single cut, one byte per chunk and a few random splits.
void expect_every_split_matches(std::string_view s, std::mt19937& rng) {
    std::u32string whole = utf8_to_u32(s);
    ASSERT_EQ(decode_split(s, {}), whole) << testing::PrintToString(std::string(s));
    size_t n = s.size();
    if (n >= 2 && n <= 13) {
        for (uint32_t mask = 0; mask < (1u << (n - 1)); ++mask) {
            std::vector<size_t> cuts;
            for (size_t i = 0; i + 1 < n; ++i)
                if (mask & (1u << i)) cuts.push_back(i + 1);
            ASSERT_EQ(decode_split(s, cuts), whole) << testing::PrintToString(std::string(s)) << " mask " << mask;
        }
        return;
    }
    std::vector<size_t> bytes;
    for (size_t i = 1; i < n; ++i) {
        ASSERT_EQ(decode_split(s, {i}), whole) << "cut at " << i;
        bytes.push_back(i);
    }
    ASSERT_EQ(decode_split(s, bytes), whole) << "one byte per chunk";
    for (int round = 0; round < 20; ++round) {
        std::vector<size_t> cuts;
        for (size_t i = 1; i < n; ++i)
            if (rng() % 4 == 0) cuts.push_back(i);
        ASSERT_EQ(decode_split(s, cuts), whole);
    }
}

} // namespace

TEST(Utf8StreamDecoder, EverySplitDecodesAsTheWhole) {
    const std::string table[] = {
        "",
        "plain",
        b({0xC3, 0xA9}),                         // two bytes
        b({0xE4, 0xB8, 0xAD, 0x41}),             // three bytes
        b({0xF0, 0x9F, 0x98, 0x80, 0x42}),       // four bytes
        b({0x80}), b({0xBF, 0x41}),              // lone continuation bytes
        b({0xC0, 0x80}), b({0xC1, 0xBF}),        // C0 and C1 never lead
        b({0xF5, 0x80}), b({0xFE, 0xFF, 0x41}),  // F5–FF never lead
        b({0xE0, 0x80, 0x80}),                   // overlong three-byte form
        b({0xED, 0xA0, 0x80}),                   // surrogate
        b({0xF0, 0x80, 0x80, 0x80}),             // overlong four-byte form
        b({0xF4, 0x90, 0x80, 0x80}),             // past U+10FFFF
        b({0xE4, 0xB8, 0x41}),                   // prefix cut by ASCII
        b({0xF0, 0x9F, 0x98, 0xE4, 0xB8, 0xAD}), // prefix cut by another lead
        b({0xE4, 0xB8, 0x0A}),                   // prefix cut by a control
        b({0x41, 0xC3}),                         // cut at the end: one U+FFFD each
        b({0x41, 0xE4, 0xB8}),
        b({0x41, 0xF0, 0x9F, 0x98}),
        b({0xF0, 0x9F, 0x98, 0xF0, 0x9F, 0x98}), // two cut prefixes
        b({0xC3, 0xC3, 0xA9, 0x80, 0x80}),
    };
    std::mt19937 rng(14);
    for (const std::string& s : table)
        expect_every_split_matches(s, rng);
}

TEST(Utf8StreamDecoder, RandomBytesEverySplitDecodesAsTheWhole) {
    // Fragments that make cuts likely, plus any byte at all.
    const std::string pool[] = {"a", "\n", b({0xC3, 0xA9}), b({0xE4, 0xB8, 0xAD}), b({0xF0, 0x9F, 0x98, 0x80}),
                                b({0xE4, 0xB8}), b({0xF0, 0x9F}), b({0xED, 0xA0}), b({0xF4, 0x90}), b({0x80})};
    std::mt19937 rng(1414);
    for (int round = 0; round < 300; ++round) {
        std::string s;
        size_t n = rng() % 40;
        for (size_t i = 0; i < n; ++i) {
            if (rng() % 5 == 0)
                s.push_back(char(rng() % 256));
            else
                s += pool[rng() % std::size(pool)];
        }
        expect_every_split_matches(s, rng);
    }
}

TEST(Utf8StreamDecoder, ReadyPartsKeepTheHeldSequenceApart) {
    Utf8StreamDecoder d;
    auto r = d.feed("ab\xE4");
    EXPECT_EQ(r.held, "");
    EXPECT_EQ(r.body, "ab");
    EXPECT_EQ(d.pending(), 1u);
    r = d.feed("\xB8");
    EXPECT_EQ(r.held, "");
    EXPECT_EQ(r.body, "");
    EXPECT_EQ(d.pending(), 2u);
    r = d.feed("\xAD" "c");
    EXPECT_EQ(r.held, "\xE4\xB8\xAD");
    EXPECT_EQ(r.body, "c");
    // A byte that cannot continue the held prefix hands it out alone and starts the body.
    r = d.feed("\xF0\x9F");
    r = d.feed("z");
    EXPECT_EQ(r.held, "\xF0\x9F");
    EXPECT_EQ(r.body, "z");
    r = d.feed("\xC3");
    EXPECT_EQ(d.finish(), "\xC3");
    EXPECT_EQ(d.pending(), 0u);
}
