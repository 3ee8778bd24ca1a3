#include "zand-platform/hash.h"

#include <gtest/gtest.h>

using namespace zand::platform;

TEST(Hash, Fnv1aKnownValues) {
    EXPECT_EQ(fnv1a32(""), 0x811c9dc5u);
    EXPECT_EQ(fnv1a32("a"), 0xe40c292cu);
    EXPECT_EQ(fnv1a32("foobar"), 0xbf9cf968u);
    EXPECT_EQ(fnv1a64(""), 0xcbf29ce484222325ull);
    EXPECT_EQ(fnv1a64("a"), 0xaf63dc4c8601ec8cull);
    EXPECT_EQ(fnv1a64("foobar"), 0x85944171f73967e8ull);
    // Over scalar values, ASCII hashes as bytes do; a wide char is XORed whole.
    EXPECT_EQ(fnv1a32_chars("foobar"), fnv1a32("foobar"));
    EXPECT_EQ(fnv1a32_chars("\xE4\xB8\xAD"), (0x811c9dc5u ^ 0x4E2Du) * 16777619u);
}

TEST(Hash, SipHash13) {
    EXPECT_EQ(siphash13("a\n\xff"
                        "b\n"),
              0x4e037e17703432cdull);
    // Streaming in odd pieces gives the same value.
    SipHasher13 h;
    h.write("a\n");
    h.write_u8(0xFF);
    h.write("b\n");
    EXPECT_EQ(h.finish(), 0x4e037e17703432cdull);
    std::string long_text(1000, 'x');
    SipHasher13 pieces;
    for (size_t i = 0; i < long_text.size(); i += 7)
        pieces.write(std::string_view(long_text).substr(i, 7));
    EXPECT_EQ(pieces.finish(), siphash13(long_text));
}

TEST(Hash, SipHashFixedWidthWritesMatchBytes) {
    // The word-at-a-time paths agree with feeding the same bytes one by one,
    // at every alignment of the pending bytes.
    for (size_t lead = 0; lead < 8; ++lead) {
        SipHasher13 fast, slow;
        for (size_t i = 0; i < lead; ++i) {
            fast.write_u8(uint8_t(i));
            char c = char(i);
            slow.write(&c, 1);
        }
        fast.write_u16_le(0x0201);
        fast.write_u32_le(0x06050403);
        fast.write_u64_le(0x0E0D0C0B0A090807ull);
        fast.write("tail");
        slow.write(std::string_view("\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A\x0B\x0C\x0D\x0E", 14));
        slow.write("tail");
        EXPECT_EQ(fast.finish(), slow.finish()) << lead;
    }
}
