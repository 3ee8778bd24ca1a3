#include "zand-preview/markdown/emoji_shortcodes.h"
#include "zand-preview/markdown/markdown_autolink.h"
#include "zand-preview/markdown/markdown_builder.h"
#include "zand-preview/markdown/markdown_document.h"
#include "zand-preview/markdown/markdown_source_map.h"
#include "zand-preview/tests/generated_text.h"
#include "zand-preview/tests/markdown_checks.h"

#include "zand-platform/utf8.h"
#include "zand-preview/markdown/commonmark.h"

#include <gtest/gtest.h>

#include <barrier>
#include <random>
#include <thread>

using namespace zand::preview;
using zand::preview::test::repeat;

namespace {

std::string code_points(std::string_view s) {
    std::string out;
    for (char32_t c : zand::platform::utf8_to_u32(s)) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "%sU+%04X", out.empty() ? "" : " ", unsigned(c));
        out += buf;
    }
    return out;
}

// The text of the first block of a document, which must be a paragraph.
InlineText first_text(std::string_view markdown) {
    MarkdownDocument d = build_markdown_document(markdown);
    if (d.blocks.empty() || !d.blocks[0].get<block::Paragraph>()) {
        ADD_FAILURE() << markdown << ": no paragraph";
        return {};
    }
    return d.blocks[0].get<block::Paragraph>()->text;
}

// (text, flags, link target or "") per run of a text.
struct Piece {
    std::string text;
    StyleFlags flags;
    std::string link;
    bool operator==(const Piece&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Piece& p) {
    return os << "{" << ::testing::PrintToString(p.text) << ", " << p.flags << ", " << p.link << "}";
}
std::vector<Piece> pieces(const InlineText& t) {
    std::vector<Piece> out;
    uint64_t at = 0;
    for (const StyleSpan& s : t.spans) {
        out.push_back(Piece{t.text.substr(at, s.end - at), s.flags, s.link ? t.links.at(s.link - 1) : ""});
        at = s.end;
    }
    return out;
}

} // namespace

// ---- the table ----

TEST(EmojiShortcodes, TableShapeAndKnownEntries) {
    EXPECT_EQ(EMOJI_SHORTCODES.size(), 34'774u);
    EXPECT_EQ(emoji_line_starts().size(), 1'913u);
    EXPECT_TRUE(EMOJI_SHORTCODES.starts_with("+1\t"));
    EXPECT_TRUE(EMOJI_SHORTCODES.substr(emoji_line_starts().back()).starts_with("zzz\t"));
    const std::pair<const char*, const char*> known[] = {
        {"+1", "U+1F44D"},          {"thumbsup", "U+1F44D"},   {"100", "U+1F4AF"},
        {"heart", "U+2764 U+FE0F"}, {"smile", "U+1F604"},      {"tada", "U+1F389"},
        {"rocket", "U+1F680"},      {"cn", "U+1F1E8 U+1F1F3"}, {"zero", "U+0030 U+FE0F U+20E3"},
        {"zzz", "U+1F4A4"},         {"x_ray", "U+1FA7B"},      {"-1", "U+1F44E"},
    };
    for (auto [name, expected] : known) {
        auto e = lookup_emoji(name);
        ASSERT_TRUE(e) << name;
        EXPECT_EQ(code_points(*e), expected) << name;
    }
    for (const char* miss :
         {"Smile", "smil", "smilee", "", "zzzz", "+0", "face_with_open_eyes_and_hand_over_mouth_"})
        EXPECT_FALSE(lookup_emoji(miss)) << miss;
    // Byte-sorted and unique: the binary search relies on it.
    std::string_view previous;
    for (uint32_t start : emoji_line_starts()) {
        std::string_view line = EMOJI_SHORTCODES.substr(start);
        std::string_view code = line.substr(0, line.find('\t'));
        EXPECT_LT(previous, code);
        previous = code;
    }
    // Every line is found by its own shortcode.
    for (uint32_t start : emoji_line_starts()) {
        std::string_view line = EMOJI_SHORTCODES.substr(start);
        std::string_view code = line.substr(0, line.find('\t'));
        ASSERT_TRUE(lookup_emoji(code)) << code;
        EXPECT_EQ(compare_shortcode(start, code), std::strong_ordering::equal);
    }
    EXPECT_EQ(compare_shortcode(0, "+"), std::strong_ordering::greater); // "+1" after its prefix
    EXPECT_EQ(compare_shortcode(0, "+10"), std::strong_ordering::less);
}

// The byte loop against the plain comparison of the shortcode, for names
// around every line's own: shorter, longer, and a last byte above or below
// (high bytes included, which compare unsigned).
TEST(EmojiShortcodes, ComparisonAgreesWithComparingTheShortcode) {
    for (uint32_t start : emoji_line_starts()) {
        std::string_view line = EMOJI_SHORTCODES.substr(start);
        std::string code(line.substr(0, line.find('\t')));
        std::vector<std::string> names = {code, code.substr(0, code.size() - 1), code + "a", code + "\xff", ""};
        for (char last : {'\x01', '0', 'z', '\x80', '\xff'}) {
            names.push_back(code);
            names.back().back() = last;
        }
        for (const std::string& name : names)
            ASSERT_EQ(compare_shortcode(start, name), std::string_view(code).compare(name) <=> 0)
                << code << " against " << name;
    }
}

TEST(EmojiShortcodes, ThreadsLookingUpAtOnceBuildNoIndex) {
    constexpr int THREADS = 8;
    std::barrier start(THREADS);
    std::vector<std::thread> threads;
    std::atomic<int> found{0};
    for (int i = 0; i < THREADS; ++i)
        threads.emplace_back([&] {
            start.arrive_and_wait();
            if (lookup_emoji("rocket")) ++found;
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(found.load(), THREADS);
    EXPECT_EQ(emoji_line_starts_builds(), 0u); // the index is made when compiled
}

// ---- emoji in texts ----

TEST(EmojiShortcodes, ReplacedInText) {
    struct Case {
        const char* markdown;
        const char* expected; // code points of the whole text
    };
    const Case cases[] = {
        {":smile:", "U+1F604"},
        {":Smile:", "U+003A U+0053 U+006D U+0069 U+006C U+0065 U+003A"},
        {":nope:", "U+003A U+006E U+006F U+0070 U+0065 U+003A"},
        {":+1::-1:", "U+1F44D U+1F44E"},
        // The colon that closes ":b:" cannot open the next shortcode.
        {"a:b:smile:", "U+0061 U+1F171 U+FE0F U+0073 U+006D U+0069 U+006C U+0065 U+003A"},
        // "y" is no shortcode, so its closing colon opens ":smile:".
        {"a:y:smile:", "U+0061 U+003A U+0079 U+1F604"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(code_points(first_text((c.markdown)).text), c.expected) << c.markdown;
}

TEST(EmojiShortcodes, SourceMapKeepsTheShortcodesPlace) {
    InlineText t = first_text(("ab :smile: cd"));
    EXPECT_EQ(t.text, "ab \xF0\x9F\x98\x84 cd");
    // An anchor at the first colon; the text after moves back by 3 bytes.
    EXPECT_EQ(t.source_map, (std::vector<SourceRun>{{0, 0, 3}, {3, 3, 0}, {7, 10, 3}}));
    // A shortcode before the text's first run (HTML text maps char by char,
    // and its leading space was trimmed away): what follows still moves.
    std::string html = "<div>\n:smile: > <dl>";
    zand::preview::testing::check_document(build_markdown_document(html), html, html);
}

TEST(EmojiShortcodes, CodeAndMathStayLinkTextsChange) {
    InlineText t = first_text(("`:smile:` $:smile:$ [:smile:](u)"));
    EXPECT_EQ(pieces(t), (std::vector<Piece>{{":smile:", style::CODE, ""},
                                             {" ", 0, ""},
                                             {":smile:", style::MATH, ""},
                                             {" ", 0, ""},
                                             {"\xF0\x9F\x98\x84", 0, "u"}}));
}

TEST(EmojiShortcodes, MergedSpliceEqualsSplicesFromLastToFirst) {
    std::mt19937 rng(108);
    for (int round = 0; round < 2000; ++round) {
        // A map of runs and anchors in ascending text order.
        std::vector<SourceRun> map;
        uint32_t t = rng() % 3, s = 0;
        while (map.size() < 1 + rng() % 6) {
            uint32_t len = rng() % 4 == 0 ? 0 : 1 + rng() % 8;
            s += rng() % 5;
            map.push_back(SourceRun{t, s, len});
            t += len + rng() % 3;
            s += len;
        }
        std::vector<TextReplacement> reps;
        uint64_t at = rng() % 4;
        while (at < t + 2 && reps.size() < 5) {
            uint64_t len = 1 + rng() % 6;
            reps.push_back(TextReplacement{at, at + len, 1 + rng() % 7});
            at += len + rng() % 4;
        }
        std::vector<SourceRun> expected = map;
        for (auto it = reps.rbegin(); it != reps.rend(); ++it)
            splice_source_map(expected, it->start, it->end, it->new_len);
        std::vector<SourceRun> merged = map;
        splice_source_map_all(merged, reps);
        ASSERT_EQ(merged, expected) << "round " << round;
    }
}

// ---- bare addresses ----

TEST(BareLinks, Cases) {
    const char* fullwidth = "\xEF\xBC\x88https://a.b/c\xEF\xBC\x89"; // between U+FF08 and U+FF09
    struct Case {
        std::string markdown;
        std::string linked; // the one linked text, or "" for none
        std::string target;
    };
    const Case cases[] = {
        {"see www.example.com.", "www.example.com", "http://www.example.com"},
        {"(https://en.wikipedia.org/wiki/Foo_(bar))", "https://en.wikipedia.org/wiki/Foo_(bar)",
         "https://en.wikipedia.org/wiki/Foo_(bar)"},
        {"xhttp://a.b", "", ""},
        {fullwidth, "https://a.b/c", "https://a.b/c"},
        {"www.example", "", ""},
        {"https:// x", "", ""},
        {"http://local-host_1.x:8080/p", "http://local-host_1.x:8080/p", "http://local-host_1.x:8080/p"},
        {"*http://a.b/c?*", "http://a.b/c", "http://a.b/c"}, // after "*", trailing "?" dropped
        {"http://a.b/<x", "http://a.b/", "http://a.b/"},
        {"http://a!b.c", "", ""},
        {"https://bücher.de/x", "https://bücher.de/x", "https://bücher.de/x"}, // letters of any script
        {"https://例え.jp", "", ""},                                           // CJK ends an address
        {"x www.a.b/:smile: y", "www.a.b/\xF0\x9F\x98\x84", "http://www.a.b/\xF0\x9F\x98\x84"},
        {"http://a.b/:smile:", "http://a.b/\xF0\x9F\x98\x84", "http://a.b/\xF0\x9F\x98\x84"},
    };
    for (const Case& c : cases) {
        InlineText t = first_text((c.markdown));
        std::string linked, target;
        for (const Piece& p : pieces(t))
            if (!p.link.empty()) {
                EXPECT_TRUE(linked.empty()) << c.markdown << ": two links";
                linked = p.text;
                target = p.link;
            }
        EXPECT_EQ(linked, c.linked) << c.markdown;
        EXPECT_EQ(target, c.target) << c.markdown;
    }
}

TEST(BareLinks, RunsAroundAnAddress) {
    InlineText t = first_text(("see **www.a.b** or http://c.d"));
    EXPECT_EQ(pieces(t), (std::vector<Piece>{{"see ", 0, ""},
                                             {"www.a.b", style::STRONG, "http://www.a.b"},
                                             {" or ", 0, ""},
                                             {"http://c.d", 0, "http://c.d"}}));
    // Not again inside a link's text, inline code or math.
    InlineText u = first_text(("[www.a.b](x) `www.a.b` $www.a.b$"));
    EXPECT_EQ(u.links, std::vector<std::string>{"x"});
}

// ---- hostile input ----

TEST(MarkdownExtras, HostileParagraphsStayLinear) {
    // About 1 MB each.
    auto megabyte = [](std::string_view unit) { return repeat(unit, (1 << 20) / unit.size() + 1); };
    const std::pair<const char*, std::string> inputs[] = {
        {"addresses", megabyte("http://!(")}, {"www", megabyte("www._")},    {"shortcodes", megabyte(":+1:")},
        {"colons", megabyte(":a")},           {"ampersands", megabyte("&")},
    };
    for (const auto& [name, md] : inputs) {
        zand::preview::commonmark::Parser parser(md);
        MarkdownBuilder builder(md);
        while (auto e = parser.next())
            builder.handle(*e);
        MarkdownDocument d = builder.finish();
        EXPECT_LE(builder.steps(), 32 * md.size()) << name;
        ASSERT_EQ(d.blocks.size(), 1u) << name;
    }
}

TEST(MarkdownExtras, HostileAutolinkWorkIsLinear) {
    // Every rejected candidate of one long stretch shares its end, its
    // parentheses and its host pointers: the whole text costs a few passes.
    for (std::string_view unit : {"www._(", "http://!(", "(http://a", "www.a_", ":+1:", ":", ":aaaaaaaa"}) {
        InlineText t = plain_inline_text(repeat(unit, (1 << 20) / unit.size() + 1));
        t.source_map.push_back(SourceRun{0, 0, uint32_t(t.text.size())});
        uint64_t steps = 0;
        autolink_and_emoji(t, &steps);
        EXPECT_LE(steps, 16 * (uint64_t(1) << 20)) << unit;
    }
}
