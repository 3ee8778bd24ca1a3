/*
 * Checks the VT parser by comparing callback logs: the same bytes must give the same log however
 * they are cut into reads. A fixed corpus pins the exact lines, and seeded random streams extend
 * the comparison to mixes with no written expectation. A handler that takes whole runs of text is
 * then held against the one that takes single chars. A separate test covers the size limit of OSC
 * strings and what reset() clears.
 */
#include "vt_log_handler.h"

#include "zand-pty/vt_parser.h"

#include "zand-platform/utf8.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <random>

using namespace zand::pty;
using zand::pty::test::LogHandler;

namespace {

// Parses s with a fresh parser, one advance() per piece, and returns the log. The cuts must ascend
// and lie within s: {1, 3} on five bytes gives reads of 1, 2 and 2 bytes. LogHandler has no run
// methods, so text arrives through print() alone, which makes this the reference for the run test
// below.
std::vector<std::string> run(std::string_view s, const std::vector<size_t>& cuts = {}) {
    VtParser p;
    LogHandler h;
    size_t at = 0;
    for (size_t c : cuts) {
        p.advance(h, s.substr(at, c - at));
        at = c;
    }
    p.advance(h, s.substr(at));
    return h.done();
}

struct Stream {
    std::string bytes;
    std::vector<std::string> expect;
};

std::vector<Stream> corpus() {
    std::string many_params;
    // The 40 numbers and the empty value after the last ";" make 41 values. Only 0 to 31 are kept,
    // and the rest set the overflow flag.
    for (int i = 0; i < 40; ++i)
        many_params += std::to_string(i) + ";";
    // Exactly as many values as are kept, then one more (an empty one).
    std::string all_params;
    for (int i = 0; i < 32; ++i)
        all_params += (i ? ";" : "") + std::to_string(i);
    std::string all_logged = "csi [" + all_params + "] '' m";
    std::string many_osc = "\x1b]";
    // The first 15 ";" close parameters 0 to 14. The 16th parameter takes everything after that
    // without its ";", hence "1516171819end".
    for (int i = 0; i < 20; ++i)
        many_osc += std::to_string(i) + ";";
    many_osc += "end\x07";
    return {
        {"hello\r\n", {"print hello", "execute 0d", "execute 0a"}},
        {"a\xE4\xB8\xAD\xF0\x9F\x98\x80z", {"print a中😀z"}},
        {"a\xE4\xB8\x0a\xFF\x80", {"print a<FFFD>", "execute 0a", "print <FFFD><FFFD>"}},
        {"x\xE4\xB8\x1b[m", {"print x<FFFD>", "csi [] '' m"}},
        {"a\x7f\xC3\x7f\xA9", {"print a<FFFD><FFFD>"}},
        {"\x1b[1;2:3::4;;5m", {"csi [1;2:3:0:4;0;5] '' m"}},
        {"\x1b[;m\x1b[:5m", {"csi [0;0] '' m", "csi [0:5] '' m"}},
        {"\x1b[99999999H\x1b[65535;65536H", {"csi [65535] '' H", "csi [65535;65535] '' H"}},
        {"\x1b[" + many_params + "m",
         {"csi [0;1;2;3;4;5;6;7;8;9;10;11;12;13;14;15;16;17;18;19;20;21;22;23;24;25;26;27;28;29;30;31] '' m overflow"}},
        {"\x1b[" + all_params + "m\x1b[" + all_params + ";m", {all_logged, all_logged + " overflow"}},
        {"\x1b[?1049h\x1b[>c\x1b[=1;3u\x1b[<u", {"csi [1049] '?' h", "csi [] '>' c", "csi [1;3] '=' u", "csi [] '<' u"}},
        {"\x1b[2 q\x1b[!p\x1b[?5$p\x1b[1 !$p", {"csi [2] ' ' q", "csi [] '!' p", "csi [5] '?$' p", "csi [1] ' !' p overflow"}},
        {"\x1b[1?2h\x1b[1 2h", {}}, // a marker or digit in the wrong place: ignored
        {"\x1b[1\n2A", {"execute 0a", "csi [12] '' A"}},            // C0 inside a CSI
        {"\x1b[12\x18" "A", {"execute 18", "print A"}},                // CAN cancels
        {"\x1b[3\x1b[4m", {"csi [4] '' m"}},                           // ESC starts over
        {"\x1b" "7\x1b(0\x1b#8\x1b(\n0", {"esc '' 7", "esc '(' 0", "esc '#' 8", "execute 0a", "esc '(' 0"}},
        {"\x1b ( 0", {}}, // two intermediates then more: overflow, ignored
        {"\x1b]0;title\x07\x1b]2;a;b\x1b\\", {"osc <0> <title> bel", "osc <2> <a> <b> st", "esc '' \\"}},
        {"\x1b]8;;http://x\x18q", {"osc <8> <> <http://x> st", "execute 18", "print q"}},
        {"\x1b]0;\xE4\xB8\xAD\n\x07", {"osc <0> <中> bel"}},
        {many_osc, {"osc <0> <1> <2> <3> <4> <5> <6> <7> <8> <9> <10> <11> <12> <13> <14> <1516171819end> bel"}},
        {"\x1bP1$qm\x1b\\", {"hook [1] '$' q", "put m", "unhook", "esc '' \\"}},
        {"\x1bP+q6b\n62\x1a!", {"hook [] '+' q", "put 6b\n62", "unhook", "execute 1a", "print !"}},
        {"\x1bP1?q\x1b\\z", {"esc '' \\", "print z"}}, // DCS ignored: no hook, no unhook
        {"\x1bXsos\x07text\x1b\\\x1b^pm\x1b\\\x1b_apc\x18k", {"esc '' \\", "esc '' \\", "execute 18", "print k"}},
        {"\x1b\x80\x1b[\x9b" "5m", {"csi [5] '' m"}},
    };
}

} // namespace

TEST(VtParser, CorpusGivesTheSameLogHoweverItIsSplit) {
    for (const Stream& s : corpus()) {
        std::vector<std::string> whole = run(s.bytes);
        EXPECT_EQ(whole, s.expect) << testing::PrintToString(s.bytes);
        std::vector<size_t> every;
        // A CSI that lies whole in one read can take the csi_plain() shortcut, while a cut inside
        // it forces the state machine, so these splits also compare the two paths.
        for (size_t i = 1; i < s.bytes.size(); ++i) {
            ASSERT_EQ(run(s.bytes, {i}), whole) << testing::PrintToString(s.bytes) << " split at " << i;
            every.push_back(i);
        }
        // By now the list holds every inner offset, so each read is a single byte.
        ASSERT_EQ(run(s.bytes, every), whole) << testing::PrintToString(s.bytes) << " a byte at a time";
    }
}

TEST(VtParser, RandomStreamsSplitAnywhereAgree) {
    const char* pieces[] = {"\x1b[", "\x1b]", "\x1bP", "\x1b", "\x07", "\x18", ";", ":", "1", "?", "$", " ",
                            "m", "q", "\xE4\xB8\xAD", "\xF0\x9F", "\x80", "a", "\n", "\x1b\\", "\x7f", "\x9b"};
    // The fixed seed gives the same streams on each run, so a failure can be repeated.
    std::mt19937 rng(121);
    for (int round = 0; round < 300; ++round) {
        std::string s;
        for (size_t n = rng() % 40; n > 0; --n)
            s += pieces[rng() % std::size(pieces)];
        auto whole = run(s);
        std::vector<size_t> cuts;
        // About one inner offset in three becomes a cut. The string may be empty, and then there
        // are none.
        for (size_t i = 1; i < s.size(); ++i)
            if (rng() % 3 == 0) cuts.push_back(i);
        ASSERT_EQ(run(s, cuts), whole) << testing::PrintToString(s);
    }
}

TEST(VtParser, OscIsCappedAndResetFreesIt) {
    VtParser p;
    LogHandler h;
    p.advance(h, "\x1b]52;c;");
    // 3 MiB exceeds the 2 MiB that an OSC collects, so the tail is dropped.
    std::string big(3u << 20, 'A');
    p.advance(h, big);
    // Capacity may exceed the collected size, as a string can grow by doubling; the bound allows
    // for that.
    EXPECT_LE(p.osc_capacity(), 4u << 20);
    p.advance(h, "\x07");
    auto log = h.done();
    ASSERT_EQ(log.size(), 1u);
    // "52" and "c" use three of the collected bytes and the ";" are not stored, which leaves
    // MAX_OSC_BYTES - 3 for the last parameter.
    EXPECT_EQ(log[0].size(), std::string("osc <52> <c> <> bel").size() + VtParser::MAX_OSC_BYTES - 3);
    // This OSC is left open so that reset() has a string to abandon.
    p.advance(h, "\x1b]0;x");
    p.reset();
    EXPECT_EQ(p.state(), VtParser::State::Ground);
    // clear() alone could keep the large buffer; an equal capacity shows that it was given up.
    EXPECT_EQ(p.osc_capacity(), std::string().capacity());
    // A new handler, since h still holds the first OSC. BEL is now executed as a plain control
    // instead of ending a string.
    LogHandler after;
    p.advance(after, "\x07ok");
    EXPECT_EQ(after.done(), (std::vector<std::string>{"execute 07", "print ok"}));
}

namespace {

// Takes text in runs as the Term does and logs it as LogHandler would, so
// that the two logs agree when the runs are right. A run must be whole text:
// an ASCII run only bytes 0x20–0x7E, a text run no control or DEL.
struct RunHandler : LogHandler {
    std::vector<std::string> bad_runs;
    // The parser hands over runs only if the handler has both this and print_text(). Without
    // either one it would quietly fall back to print(), and the test would no longer reach the run
    // path.
    void print_ascii(std::string_view run) {
        // The bytes are read as unsigned because a negative char would pass for a control here.
        for (unsigned char b : run)
            if (b < 0x20 || b >= 0x7F) bad_runs.push_back("ascii " + testing::PrintToString(std::string(run)));
        for (unsigned char b : run)
            print(b);
    }
    void print_text(std::string_view run) {
        auto* p = reinterpret_cast<const unsigned char*>(run.data());
        for (size_t at = 0; at < run.size();) {
            if (p[at] < 0x20 || p[at] == 0x7F) bad_runs.push_back("text " + testing::PrintToString(std::string(run)));
            zand::platform::Utf8Step st = zand::platform::utf8_decode(p + at, run.size() - at);
            print(st.cp);
            // Moves on by whole decoded steps, so the check above looks at the first byte of each
            // char or invalid sequence.
            at += st.len;
        }
    }
};

} // namespace

// Text runs found by a bit scan over each read's classes: long runs across
// many 64-byte words, controls at every place in a word, and reads of any
// length give the same callbacks as the parser a char at a time.
TEST(VtParser, TextRunsAgreeWithCharsOnLongReads) {
    // The 72-byte piece is longer than four 16-byte steps of the run scan, and the cut UTF-8
    // pieces can land before a control, before other text or at the end of a read.
    const char* pieces[] = {"a", "0123456789abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ", "中文",
                            "😀", "\xC3\xA9", "\xE4\xB8", "\xFF", "\x80", " ", "\r\n", "\t", "\x7f", "\x1b[1;31m",
                            "\x1b[m", "\x1b]0;t\x07", "\x1b", "\x1b[", "\x1bP1$qm\x1b\\"};
    std::mt19937 rng(64);
    for (int round = 0; round < 200; ++round) {
        std::string s;
        for (size_t n = rng() % 120; n > 0; --n)
            s += pieces[rng() % std::size(pieces)];
        std::vector<std::string> chars = run(s);
        // One parser and handler serve all reads of a round, so a char or sequence cut by a read
        // must be carried into the next.
        VtParser parser;
        RunHandler runs;
        for (size_t at = 0; at < s.size();) {
            // Every fourth round is a single read, the others use reads of 1 to 300 bytes.
            // substr() shortens the last one, and at may then pass the end.
            size_t n = round % 4 == 0 ? s.size() : 1 + rng() % 300;
            parser.advance(runs, std::string_view(s).substr(at, n));
            at += n;
        }
        ASSERT_EQ(runs.done(), chars) << testing::PrintToString(s);
        ASSERT_EQ(runs.bad_runs, std::vector<std::string>()) << testing::PrintToString(s);
    }
}
