// The OSC guard between a pty and its parser.
#include "vt_log_handler.h"

#include "zand-pty/osc_guard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace zand::pty::test {
namespace {

// The guard sits in front of the parser and passes it what it lets through, and the log shows the
// result. State is kept between feed calls, so one string may arrive in several pieces.
struct Guarded {
    OscGuard guard;
    VtParser parser;
    LogHandler log;
    void feed(std::string_view s) { guard.feed(parser, log, s); }
};

// The payload includes the two bytes of "0;", so 65'536 gives 65'534 letters. It must be at least
// 2, or the unsigned subtraction wraps round.
std::string osc(size_t payload, std::string_view terminator) {
    return "\x1b]0;" + std::string(payload - 2, 't') + std::string(terminator);
}

TEST(OscGuard, APayloadOver2MiBIsCutThereEndedWithCanAndTheRestDropped) {
    Guarded g;
    g.feed("a");
    g.feed(osc(3 * 1'048'576, "\a"));
    EXPECT_EQ(g.parser.osc_capacity(), std::string().capacity()) << "the parser's buffer was given back";
    g.feed("after");
    auto log = g.log.done();
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log[0], "print a");
    // The BEL lies in the dropped part, so the log shows st and has no entry for the BEL.
    EXPECT_EQ(log[1], "osc <0> <" + std::string(2'097'152 - 2, 't') + "> st");
    EXPECT_EQ(log[2], "execute 18"); // the CAN that ended it
    EXPECT_EQ(log[3], "print after");
}

TEST(OscGuard, OnlyPayloadsOver64KiBResetTheParser) {
    for (std::string_view terminator : {"\a", "\x1b\\"}) {
        Guarded exact;
        exact.feed(osc(65'536, terminator));
        EXPECT_GT(exact.parser.osc_capacity(), 65'000u) << "ended normally, the buffer kept";
        Guarded over;
        over.feed(osc(65'537, terminator));
        EXPECT_EQ(over.parser.osc_capacity(), std::string().capacity());
        // Either way the string was dispatched whole and text goes on after it.
        over.feed("x");
        exact.feed("x");
        auto a = exact.log.done(), b = over.log.done();
        ASSERT_EQ(a.size(), b.size());
        EXPECT_EQ(a[0].size() + 1, b[0].size());
        EXPECT_EQ(std::vector(a.begin() + 1, a.end()), std::vector(b.begin() + 1, b.end()));
        EXPECT_EQ(b.back(), "print x");
    }
}

TEST(OscGuard, ChunksCutAnywhereGiveWhatTheWholeGives) {
    // Short and long strings with every terminator, a cut one, text between.
    std::string stream = "a\x1b]2;title\x07" "b" + osc(70'000, "\x1b\\") + "\x1b[31mc" + osc(2'200'000, "\x1b") +
                         "]0;x\x07" "d" + osc(100'000, "\x18") + "e\x1b]0;y\x1a" "f";
    // The stream's literals are split before b, d and f because a hex escape would take those
    // letters as further digits. The lone ESC after the 2'200'000-byte payload also opens the next
    // string.
    Guarded whole;
    whole.feed(stream);
    auto expected = whole.log.done();
    // Cuts near where things happen: control bytes, and the 64 KiB and 2 MiB
    // points of each string's payload.
    std::vector<size_t> near;
    for (size_t i = 0; i < stream.size(); ++i) {
        if (uint8_t(stream[i]) >= 0x20) continue;
        near.push_back(i);
        if (stream.compare(i, 2, "\x1b]") == 0)
            for (size_t limit : {OscGuard::RESET_ABOVE, OscGuard::MAX_PAYLOAD})
                if (i + 2 + limit < stream.size()) near.push_back(i + 2 + limit);
    }
    std::mt19937 rng(16);
    for (int round = 0; round < 8; ++round) {
        std::vector<size_t> cuts;
        // Moves the cut by -2 to +2 around p: 10 gives 8 to 12. At p = 0 nothing is subtracted, so
        // the unsigned sum cannot wrap.
        for (size_t p : near)
            if (rng() % 2) cuts.push_back(std::min(stream.size(), p + rng() % 5 - std::min<size_t>(p, 2)));
        for (int i = 0; i < 10; ++i)
            cuts.push_back(rng() % stream.size());
        cuts.push_back(stream.size());
        // Sorting keeps c - at from wrapping. Equal cuts feed an empty piece, and the cut at the
        // stream's end delivers the remainder.
        std::sort(cuts.begin(), cuts.end());
        Guarded cut;
        size_t at = 0;
        for (size_t c : cuts) {
            cut.feed(std::string_view(stream).substr(at, c - at));
            at = c;
        }
        ASSERT_EQ(cut.log.done(), expected) << "round " << round;
    }
}

} // namespace
} // namespace zand::pty::test
