#include "zand-editor/document_text.h"
#include "zand-editor/large_line_scan.h"
#include "zand-editor/rope_line_walk.h"

#include "zand-editor/testing/large_text_fixture.h"

using namespace zand::editor;
using namespace zand::editor::test;
using zand::platform::Rope;

namespace {

struct Visit {
    uint64_t line, start;
    std::string text;
    bool operator==(const Visit&) const = default;
};

// Collects every line from `first` on, stopping after `stop_after` lines.
struct Collector {
    std::vector<Visit> visits;
    size_t stop_after = SIZE_MAX;
    ScanStep operator()(uint64_t line, uint64_t start, std::string_view text) {
        visits.push_back({line, start, std::string(text)});
        return visits.size() >= stop_after ? ScanStep::Stop : ScanStep::Continue;
    }
};

std::vector<Visit> rope_visits(const std::string& text, uint64_t first, uint64_t limit, size_t stop_after = SIZE_MAX) {
    Collector c{{}, stop_after};
    visit_rope_lines(Rope(text), first, limit, c);
    return c.visits;
}

std::vector<Visit> walk(const DocumentText& text, uint64_t first, uint64_t limit = VISIT_LINE_LIMIT) {
    Collector c;
    text.visit_lines(first, limit, c);
    return c.visits;
}

// The same bytes as a large text, read from a file in `dir`.
DocumentText large_of(const TempDir& dir, std::string_view bytes, const char* name = "f") {
    write_file(dir / name, bytes);
    return DocumentText(open_large(dir / name));
}

} // namespace

TEST(LineWalk, RopeLinesEndAtEveryBreak) {
    EXPECT_EQ(rope_visits("a\r\nbc\rd\n", 0, 100),
              (std::vector<Visit>{{0, 0, "a"}, {1, 3, "bc"}, {2, 6, "d"}, {3, 8, ""}}));
    EXPECT_EQ(rope_visits("a\r\nbc\rd\n", 2, 100), (std::vector<Visit>{{2, 6, "d"}, {3, 8, ""}}));
    EXPECT_EQ(rope_visits("x", 1, 100), (std::vector<Visit>{}));
    EXPECT_EQ(rope_visits("a\nb\nc", 0, 100, 2), (std::vector<Visit>{{0, 0, "a"}, {1, 2, "b"}}));
    // Cut at the limit on a char boundary; the next line's start stays exact.
    EXPECT_EQ(rope_visits("ab\xE4\xB8\xAD" "cd\nz", 0, 4), (std::vector<Visit>{{0, 0, "ab"}, {1, 6, "z"}}));
}

TEST(LineWalk, RopeAndLargeFormsAgreeOnLfText) {
    std::mt19937_64 rng(11);
    std::string text = random_lines(rng, 300000, false);
    std::erase(text, '\r');
    text += std::string(100000, 'L') + "\nlast";
    TempDir dir;
    write_file(dir / "f", text);
    auto large = open_large(dir / "f");
    for (uint64_t first : {0u, 1u, 777u}) {
        Collector from_large;
        visit_large_lines(*large, first, VISIT_LINE_LIMIT, from_large);
        EXPECT_EQ(from_large.visits, rope_visits(text, first, VISIT_LINE_LIMIT)) << first;
    }
}

TEST(VisitLines, LargeFormEdgeCases) {
    // A prefix that ends on the fifth read of a walk (4 + 8 + 16 + 32 KiB), so
    // the line after it lies whole in one chunk; without it, the line
    // crosses chunk edges and reaches the visitor through the carry.
    const std::string in_chunk = std::string(61439, 'p') + "\n";
    const std::string across = "ab\n";
    const std::string wide = "\xE4\xB8\xAD"; // three bytes
    struct Case {
        const char* name;
        std::string line;     // without its LF
        std::string expected; // what the visitor gets
    };
    const std::vector<Case> cases = {
        {"long line cut at the limit", std::string(100000, 'x'), std::string(VISIT_LINE_LIMIT, 'x')},
        {"a char crossing the limit is left out", std::string(40006, 'x') + wide + "yy",
         std::string(40006, 'x')},
        {"CR at exactly the limit stays", std::string(40007, 'x') + "\r", std::string(40007, 'x') + "\r"},
        {"CR below the limit goes", std::string(40006, 'x') + "\r", std::string(40006, 'x')},
    };
    TempDir dir;
    int n = 0;
    for (const std::string& prefix : {across, in_chunk}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (prefix == in_chunk ? " (in one chunk)" : " (across chunks)"));
            std::string bytes = prefix + c.line + "\nnext\n";
            DocumentText text = large_of(dir, bytes, ("f" + std::to_string(n++)).c_str());
            uint64_t line_chars = zand::platform::utf8_char_count(c.line);
            uint64_t start = zand::platform::utf8_char_count(prefix);
            auto visits = walk(text, 1);
            ASSERT_EQ(visits.size(), 3u);
            EXPECT_EQ(visits[0], (Visit{1, start, c.expected}));
            // The next line's start counts every char of the long line.
            EXPECT_EQ(visits[1], (Visit{2, start + line_chars + 1, "next"}));
            EXPECT_EQ(visits[2], (Visit{3, start + line_chars + 6, ""}));
        }
    }
}

TEST(VisitLines, LargeFormEndsAndInvalidBytes) {
    TempDir dir;
    // A final LF gives one empty last visit; a CR ending the last line stays.
    EXPECT_EQ(walk(large_of(dir, "a\nb\n", "lf"), 0),
              (std::vector<Visit>{{0, 0, "a"}, {1, 2, "b"}, {2, 4, ""}}));
    EXPECT_EQ(walk(large_of(dir, "a\nb\r", "cr"), 0), (std::vector<Visit>{{0, 0, "a"}, {1, 2, "b\r"}}));
    // Each invalid sequence is one U+FFFD and one char of the later starts.
    EXPECT_EQ(walk(large_of(dir,
                            "a\xFF\xFE"
                            "b\n\xE4\xB8z\nc",
                            "bad"),
                   0),
              (std::vector<Visit>{{0, 0, "a\uFFFD\uFFFDb"}, {1, 5, "\uFFFDz"}, {2, 8, "c"}}));
    // A start past the end visits nothing, in both forms.
    EXPECT_TRUE(walk(large_of(dir, "a\nb", "past"), 2).empty());
    EXPECT_TRUE(walk(DocumentText(Rope("a\nb")), 2).empty());
    EXPECT_TRUE(walk(large_of(dir, "a\nb", "past2"), UINT64_MAX).empty());
}

TEST(VisitLines, RopeAndLargeFormsAgreeWithCrLfBreaks) {
    std::mt19937_64 rng(7);
    // LF and CR LF breaks; a long line of multi-byte chars cut alike in both.
    std::string bytes = random_lines(rng, 400000, false);
    bytes += std::string(30000, 'a');
    for (int i = 0; i < 10000; ++i)
        bytes += "\xC3\xA9";
    bytes += "\r\nend";
    TempDir dir;
    DocumentText large = large_of(dir, bytes);
    DocumentText rope{Rope(bytes)};
    for (uint64_t first : {0u, 1u, 2000u}) {
        auto a = walk(large, first);
        ASSERT_FALSE(a.empty());
        EXPECT_EQ(a, walk(rope, first)) << first;
    }
    // Where the forms differ: the large form splits at LF only, and keeps a CR
    // that ends a line of exactly the limit.
    DocumentText lone_cr_large = large_of(dir, "a\rb\nc", "lone");
    EXPECT_EQ(walk(lone_cr_large, 0), (std::vector<Visit>{{0, 0, "a\rb"}, {1, 4, "c"}}));
    EXPECT_EQ(walk(DocumentText(Rope("a\rb\nc")), 0),
              (std::vector<Visit>{{0, 0, "a"}, {1, 2, "b"}, {2, 4, "c"}}));
    std::string at_limit = std::string(9, 'x') + "\r\nz";
    EXPECT_EQ(walk(large_of(dir, at_limit, "limit"), 0, 10)[0].text, std::string(9, 'x') + "\r");
    EXPECT_EQ(walk(DocumentText(Rope(at_limit)), 0, 10)[0].text, std::string(9, 'x'));
    // The large form cuts raw bytes, then decodes: an invalid byte just
    // below the limit comes out as U+FFFD; the rope holds the U+FFFD already
    // and cuts it off as a char that does not fit.
    std::string invalid = std::string(9, 'x') + "\xFFyyy\nz";
    EXPECT_EQ(walk(large_of(dir, invalid, "raw"), 0, 10)[0].text, std::string(9, 'x') + "\uFFFD");
    EXPECT_EQ(walk(DocumentText(Rope(zand::platform::utf8_lossy(invalid))), 0, 10)[0].text,
              std::string(9, 'x'));
}

TEST(VisitLines, FileTruncatedUnderneath) {
    // Reads past the new end come back empty: the walk ends early, shows
    // what it read and never aborts.
    TempDir dir;
    std::string bytes;
    for (int i = 0; i < 20000; ++i)
        bytes += "line " + std::to_string(i) + "\n";
    DocumentText text = large_of(dir, bytes);
    ASSERT_EQ(::truncate((dir / "f").c_str(), off_t(bytes.size() / 2)), 0);
    auto visits = walk(text, 0);
    ASSERT_FALSE(visits.empty());
    EXPECT_LT(visits.size(), 20001u);
    EXPECT_EQ(visits[0], (Visit{0, 0, "line 0"}));
    EXPECT_TRUE(walk(text, 19999).size() <= 2);
}
