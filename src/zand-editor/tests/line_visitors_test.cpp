#include "zand-editor/document.h"
#include "zand-editor/line_visitors.h"

#include "large_text_fixture.h"

using namespace zand::editor;
using namespace zand::editor::test;
using zand::platform::Rope;

namespace {

struct Visit {
    uint64_t line, start;
    std::string text;
    bool operator==(const Visit&) const = default;
};

struct Collector {
    std::vector<Visit> visits;
    ScanStep operator()(uint64_t line, uint64_t start, std::string_view text) {
        visits.push_back({line, start, std::string(text)});
        return ScanStep::Continue;
    }
};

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

Document doc_with(std::string_view text, uint64_t caret) {
    Document doc = Document::new_document(1, Rope(text));
    doc.set_selection(caret, caret);
    return doc;
}

} // namespace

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
        {"a char crossing the limit is left out", std::string(40006, 'x') + wide + "yy", std::string(40006, 'x')},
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
    EXPECT_EQ(walk(large_of(dir, "a\nb\n", "lf"), 0), (std::vector<Visit>{{0, 0, "a"}, {1, 2, "b"}, {2, 4, ""}}));
    EXPECT_EQ(walk(large_of(dir, "a\nb\r", "cr"), 0), (std::vector<Visit>{{0, 0, "a"}, {1, 2, "b\r"}}));
    // Each invalid sequence is one U+FFFD and one char of the later starts.
    EXPECT_EQ(walk(large_of(dir, "a\xFF\xFE" "b\n\xE4\xB8z\nc", "bad"), 0),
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
    EXPECT_EQ(walk(DocumentText(Rope("a\rb\nc")), 0), (std::vector<Visit>{{0, 0, "a"}, {1, 2, "b"}, {2, 4, "c"}}));
    std::string at_limit = std::string(9, 'x') + "\r\nz";
    EXPECT_EQ(walk(large_of(dir, at_limit, "limit"), 0, 10)[0].text, std::string(9, 'x') + "\r");
    EXPECT_EQ(walk(DocumentText(Rope(at_limit)), 0, 10)[0].text, std::string(9, 'x'));
}

TEST(LineVisitors, FindWordOccurrences) {
    struct Case {
        std::u32string chars;
        std::u32string word;
        bool whole_word;
        std::vector<size_t> found;
    };
    const std::vector<Case> cases = {
        {U"foo foo_ foo", U"foo", true, {0, 9}},
        {U"foo foo_ foo", U"foo", false, {0, 4, 9}},
        {U"aaaa", U"aa", false, {0, 2}}, // without overlap
        {U"éfoo foo1 (foo)", U"foo", true, {11}},
        {U"中foo", U"foo", true, {}}, // a CJK letter is a word char
        {U"", U"x", true, {}},
        {U"x", U"", true, {}},
    };
    for (const Case& c : cases) {
        std::vector<size_t> found;
        find_word_occurrences(c.chars, CaretWord{c.word, c.whole_word}, [&](size_t at) {
            found.push_back(at);
            return true;
        });
        EXPECT_EQ(found, c.found);
    }
}

TEST(LineVisitors, WordAtCursor) {
    struct Case {
        const char* text;
        uint64_t caret;
        std::optional<std::u32string> word;
    };
    const std::vector<Case> cases = {
        {"let value = 1;", 6, U"value"},
        {"let value = 1;", 9, U"value"}, // right after the word
        {"x = 12345;", 6, std::nullopt}, // digits only
        {"x = a1;", 5, U"a1"},
        {"  ;  ", 2, std::nullopt},
    };
    for (const Case& c : cases) {
        auto word = word_at_cursor(doc_with(c.text, c.caret));
        EXPECT_EQ(word ? std::optional(word->chars) : std::nullopt, c.word) << c.text;
    }
    // Too long, or too far into its line.
    EXPECT_FALSE(word_at_cursor(doc_with(std::string(201, 'w'), 3)));
    EXPECT_TRUE(word_at_cursor(doc_with(std::string(200, 'w'), 3)));
    EXPECT_FALSE(word_at_cursor(doc_with(std::string(10001, ' ') + "w", 10001)));
}

TEST(LineVisitors, OccurrenceProbesAndWidestLine) {
    TempDir dir;
    const std::string bytes = "foo foo foo\nbar\nfoo\n\tfoo\nwide中\n";
    for (bool large : {false, true}) {
        SCOPED_TRACE(large ? "large" : "rope");
        DocumentText text = large ? large_of(dir, bytes) : DocumentText(Rope(bytes));
        CaretWord word{U"foo", true};
        // Three in the first line: the probe stops after it with two.
        struct Lines : Collector {};
        uint64_t visited = 0;
        auto probe = visible_occurrence_probe(word, 5);
        auto counting = [&](uint64_t line, uint64_t start, std::string_view t) {
            ++visited;
            return probe(line, start, t);
        };
        text.visit_lines(0, VISIT_LINE_LIMIT, counting);
        EXPECT_EQ(probe.total, 2u);
        EXPECT_EQ(visited, 1u);
        // One per line in the range [1, 3): it ends at the range's end.
        auto one = visible_occurrence_probe(word, 3);
        text.visit_lines(1, VISIT_LINE_LIMIT, one);
        EXPECT_EQ(one.total, 1u);

        auto ruler = ruler_occurrence_counter(word);
        text.visit_lines(0, VISIT_LINE_LIMIT, ruler);
        EXPECT_EQ(ruler.total, 5u);
        EXPECT_EQ(ruler.lines, (std::vector<uint64_t>{0, 2, 3}));

        auto widest = widest_line_probe(4, 8, 0);
        text.visit_lines(0, VISIT_LINE_LIMIT, widest);
        EXPECT_EQ(widest.widest, 11u); // "\tfoo" is 11 at tab width 8 too
        auto all = widest_line_probe(UINT64_MAX, 4, 3);
        text.visit_lines(0, VISIT_LINE_LIMIT, all);
        EXPECT_EQ(all.widest, 11u + 3);
    }
    // The widest measure looks at the first 10,000 chars of a line only.
    uint64_t widest = 5;
    max_line_display_width(Rope("ab\n" + std::string(20000, 'x') + "\n"), widest, 4);
    EXPECT_EQ(widest, 10000u);
    widest = 50;
    max_line_display_width(Rope("ab\n\t\tc"), widest, 4);
    EXPECT_EQ(widest, 50u);
}

TEST(LineVisitors, LineSpan) {
    TempDir dir;
    const std::string bytes = "ab\ncd\nef";
    for (bool large : {false, true}) {
        DocumentText text = large ? large_of(dir, bytes) : DocumentText(Rope(bytes));
        EXPECT_EQ(text.line_span(10, 3), text.line_span(3, 10));
        EXPECT_EQ(text.line_span(3, 10), (std::pair<uint64_t, uint64_t>{1, 3}));
        EXPECT_EQ(text.line_span(4, 4), (std::pair<uint64_t, uint64_t>{1, 2}));
        EXPECT_EQ(text.line_span(0, 3), (std::pair<uint64_t, uint64_t>{0, 2}));
        EXPECT_EQ(text.line_span(99, 98), (std::pair<uint64_t, uint64_t>{2, 3}));
    }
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
