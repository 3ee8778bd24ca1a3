#include "zand-platform/byte_count.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

using zand::platform::count_byte;
using zand::platform::count_byte_words;

// The vector count against the word-at-a-time one: texts rich in the byte
// sought, CR/LF pairs and bytes that are not UTF-8, cut at every alignment
// and at lengths around the 32-byte blocks and the 255-block lane flushes.
TEST(ByteCount, VectorCountAgreesWithWordCount) {
    std::mt19937 rng(71);
    const char alphabet[] = {'\n', '\r', 'a', ' ', '\xEF', '\xBB', '\xBF', '\xFF', '\x80', '\0'};
    std::string text(40000, 'x');
    for (char& c : text)
        c = rng() % 3 ? alphabet[rng() % sizeof alphabet] : char(rng());
    const size_t lengths[] = {0, 1, 7, 31, 32, 33, 63, 64, 65, 255 * 32 - 1, 255 * 32, 255 * 32 + 1, 39000};
    for (size_t len : lengths) {
        for (size_t from = 0; from < 33; ++from) {
            std::string_view s(text.data() + from, len);
            for (char c : {'\n', '\r', '\0', '\xFF'})
                ASSERT_EQ(count_byte(s, c), count_byte_words(s, c)) << "len " << len << " from " << from;
        }
    }
    for (int round = 0; round < 200; ++round) {
        size_t from = rng() % text.size();
        std::string_view s(text.data() + from, rng() % (text.size() - from + 1));
        ASSERT_EQ(count_byte(s, '\n'), count_byte_words(s, '\n')) << "round " << round;
    }
}

// Every byte a match: no per-lane sum may wrap, however long the run.
TEST(ByteCount, RunsOfTheSoughtByteCountWhole) {
    for (size_t len : {size_t(255 * 32), size_t(256 * 32), size_t(1) << 20, (size_t(1) << 20) + 5}) {
        std::string all(len, '\n');
        EXPECT_EQ(count_byte(all, '\n'), len);
        EXPECT_EQ(count_byte(all, '\r'), 0u);
    }
}
