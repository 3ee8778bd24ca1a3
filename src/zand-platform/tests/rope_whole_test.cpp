#include "zand-platform/rope.h"
#include "zand-platform/rope_slab.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

using namespace zand::platform;

namespace {

// Pieces weighted towards CR LF pairs and chars of every length, so the cuts
// between parts land inside them often.
std::string mixed_text(std::mt19937& rng, size_t bytes) {
    static const char* const PIECES[] = {"abc", " ", "\n", "\r", "\r\n", "\xC3\xA9", "\xE4\xB8\xAD",
                                         "\xF0\x9F\x98\x80", "line of text\n"};
    std::uniform_int_distribution<size_t> pick(0, std::size(PIECES) - 1);
    std::string s;
    while (s.size() < bytes)
        s += PIECES[pick(rng)];
    return s;
}

std::string repeated(std::string_view unit, size_t bytes) {
    std::string s;
    while (s.size() < bytes)
        s += unit;
    return s;
}

} // namespace

// The parts built at once agree with the one-pass build of the same text,
// whatever the part count and wherever the cuts fall, and stay sound under
// edits; the slab goes with the rope.
TEST(RopeWholeText, AgreesWithTheOnePassBuild) {
    std::mt19937 rng(104);
    struct Case {
        const char* what;
        std::string text;
    } cases[] = {
        {"empty", ""},
        {"small", mixed_text(rng, 5000)},
        {"mixed, under a slab", mixed_text(rng, 200 << 10)},
        {"mixed, one slab part", mixed_text(rng, 900 << 10)},
        {"mixed, many parts", mixed_text(rng, (3 << 20) + 7)},
        {"CR LF only: odd cuts split pairs", repeated("\r\n", (2 << 20) + 1)},
        // One byte ahead of them puts every cut inside a char.
        {"four-byte chars after one byte", "x" + repeated("\xF0\x9F\x98\x80", 3 << 20)},
        {"lone CRs then LFs", repeated("\r", 1 << 20) + repeated("\n", 1 << 20)},
    };
    size_t before = rope_slab_bytes();
    for (const Case& c : cases) {
        Rope expect(c.text);
        for (size_t threads : {1, 2, 3, 7, 16}) {
            SCOPED_TRACE(testing::Message() << c.what << ", " << threads << " threads");
            std::optional<Rope> got = Rope::from_whole_text(c.text, threads);
            ASSERT_TRUE(got.has_value());
            ASSERT_TRUE(got->check_invariants());
            ASSERT_EQ(got->len_bytes(), expect.len_bytes());
            ASSERT_EQ(got->len_chars(), expect.len_chars());
            ASSERT_EQ(got->len_lines(), expect.len_lines());
            ASSERT_TRUE(*got == expect);
            if (c.text.size() >= (256 << 10)) {
                EXPECT_GT(rope_slab_bytes(), before);
            }
        }
        EXPECT_EQ(rope_slab_bytes(), before) << c.what;
    }

    // Edits on a rope built in parts, against the same edits on a string.
    std::string model = mixed_text(rng, 2 << 20);
    std::optional<Rope> rope = Rope::from_whole_text(model, 4);
    ASSERT_TRUE(rope.has_value());
    for (int step = 0; step < 400; ++step) {
        size_t n = rope->len_chars();
        size_t a = std::uniform_int_distribution<size_t>(0, n)(rng);
        size_t e = std::min(n, a + std::uniform_int_distribution<size_t>(0, step % 10 == 0 ? 50000 : 20)(rng));
        std::string put = step % 3 ? mixed_text(rng, 10) : "";
        size_t ba = rope->char_to_byte(a), be = rope->char_to_byte(e);
        rope->replace(a, e, put);
        model.replace(ba, be - ba, put);
    }
    EXPECT_TRUE(rope->check_invariants());
    EXPECT_TRUE(*rope == model);
    rope.reset();
    EXPECT_EQ(rope_slab_bytes(), before);
}

// Text that is not UTF-8, wherever the fault sits (a part's start, a cut,
// the end), gives no rope and leaves no slab behind; so does a source that
// ends early or fails.
TEST(RopeWholeText, RefusesWhatIsNotWholeUtf8) {
    std::mt19937 rng(7);
    std::string base = mixed_text(rng, 4 << 20);
    size_t before = rope_slab_bytes();
    struct Case {
        size_t at;
        std::string bytes;
    } cases[] = {
        {0, "\x80"},                   // a continuation byte first
        {base.size() / 2, "\x80\x80"}, // at the cut of two parts
        {base.size() / 4, "\xFF"},
        {base.size(), "\xF0\x9F"}, // a char cut by the end
        {base.size() / 3, "\xED\xA0\x80"}, // a surrogate
    };
    for (const Case& c : cases) {
        std::string text = base;
        text.insert(c.at, c.bytes);
        for (size_t threads : {1, 2, 4}) {
            EXPECT_FALSE(Rope::from_whole_text(text, threads).has_value()) << c.at << ", " << threads;
            EXPECT_EQ(rope_slab_bytes(), before);
        }
    }

    auto short_read = [&](uint64_t offset, std::span<char> into) -> std::optional<size_t> {
        if (offset >= base.size() - 1000) return 0;
        size_t n = std::min<size_t>(into.size(), base.size() - 1000 - offset);
        std::memcpy(into.data(), base.data() + offset, n);
        return n;
    };
    EXPECT_FALSE(Rope::from_parts(base.size(), short_read, 4).has_value());
    auto failing = [&](uint64_t offset, std::span<char> into) -> std::optional<size_t> {
        if (offset > base.size() / 2) return std::nullopt;
        size_t n = std::min<size_t>(into.size(), base.size() - offset);
        std::memcpy(into.data(), base.data() + offset, n);
        return n;
    };
    EXPECT_FALSE(Rope::from_parts(base.size(), failing, 4).has_value());
    EXPECT_EQ(rope_slab_bytes(), before);
}

// Snapshots of a rope built into a slab are read, edited and dropped on other
// threads; whichever drops the last leaf unmaps the slab.
TEST(RopeWholeTextThread, SnapshotsLetGoOnOtherThreads) {
    std::mt19937 rng(3);
    std::string text = mixed_text(rng, 3 << 20);
    size_t before = rope_slab_bytes();
    std::optional<Rope> rope = Rope::from_whole_text(text, 4);
    ASSERT_TRUE(rope.has_value());
    std::atomic<int> bad{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; ++t) {
        readers.emplace_back([&bad, &text, snap = *rope, t]() mutable {
            std::mt19937 r{uint32_t(t)};
            size_t b0 = snap.char_to_byte(1000), b1 = snap.char_to_byte(200000);
            Rope part = snap.slice(1000, 200000);
            for (int i = 0; i < 200; ++i) {
                size_t n = snap.len_chars();
                size_t a = std::uniform_int_distribution<size_t>(0, n)(r);
                snap.remove(a, std::min(n, a + 3000));
            }
            if (!snap.check_invariants() || part.to_string() != text.substr(b0, b1 - b0)) ++bad;
        });
    }
    if (rope->to_string() != text) ++bad;
    rope.reset();
    for (auto& th : readers)
        th.join();
    EXPECT_EQ(bad.load(), 0);
    EXPECT_EQ(rope_slab_bytes(), before);
}
