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
