/*
 * Checks the scans that find words and measure lines: the word under a caret or selection, its
 * occurrences in a line, the probes that count them over many lines, the widest line, and the
 * lines a pair of positions covers. Word lookups run on a small rope document. The probes and line
 * spans run twice, on a rope and on the same bytes opened from a file as a large text, and both
 * forms must give the same numbers. Positions and offsets count chars, not bytes.
 */
#include "zand-editor/document.h"
#include "zand-editor/line_visitors.h"

#include "zand-editor/testing/large_text_fixture.h"

using namespace zand::editor;
using namespace zand::editor::test;
using zand::platform::Rope;

namespace {

// The same bytes as a large text, read from a file in `dir`.
DocumentText large_of(const TempDir& dir, std::string_view bytes, const char* name = "f") {
    // Opening through `open_large` directly gives the large form for a text of any size, so a few
    // bytes are enough to test it.
    write_file(dir / name, bytes);
    return DocumentText(open_large(dir / name));
}

// A caret is a selection whose anchor and head are equal, which takes the word lookup down its
// caret path rather than its selection path.
Document doc_with(std::string_view text, uint64_t caret) {
    Document doc = Document::new_document(1, Rope(text));
    doc.set_selection(caret, caret);
    return doc;
}

} // namespace

// With `whole_word` set, a match needs a non-word char or an edge of the text on both sides. In
// "foo foo_ foo" the match at 4 is dropped because `_` follows it, leaving 0 and 9. An empty text
// or an empty word finds nothing.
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
        {"let value = 1;", 6, U"value"}, {"let value = 1;", 9, U"value"}, // right after the word
        {"x = 12345;", 6, std::nullopt},                                  // digits only
        {"x = a1;", 5, U"a1"},           {"  ;  ", 2, std::nullopt},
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

// A selection is taken as it stands, not widened to the word around it: 4 to 7 in "let value"
// gives "val". It must lie within one line, hold from 2 to 200 chars and not be all white space.
// Selecting "ab" with its line break already fails, as the head is then on the next line.
TEST(LineVisitors, WordAtCursorOfASelection) {
    struct Case {
        std::string text;
        uint64_t anchor, head;
        std::optional<std::u32string> word;
    };
    const std::string long_line(201, 'w');
    const std::vector<Case> cases = {
        {"let value = 1;", 4, 7, U"val"},       // any piece, not only a word
        {"let value = 1;", 9, 4, U"value"},     // either direction
        {"x = 12345;", 4, 9, U"12345"},         // digits are fine when selected
        {"let value = 1;", 4, 5, std::nullopt}, // one char
        {"a  \t b", 1, 5, std::nullopt},        // white space only
        {"ab\ncd", 1, 4, std::nullopt},         // two lines
        {"ab\ncd", 0, 3, std::nullopt},         // up to the next line's start
        {long_line, 0, 201, std::nullopt},      {long_line, 0, 200, std::u32string(200, U'w')},
    };
    for (const Case& c : cases) {
        Document doc = Document::new_document(1, Rope(c.text));
        doc.set_selection(c.anchor, c.head);
        auto word = word_at_cursor(doc);
        EXPECT_EQ(word ? std::optional(word->chars) : std::nullopt, c.word) << c.text << " " << c.anchor;
        // A selected piece may be part of a longer word, so its occurrences must be matched inside
        // words too.
        if (word) { EXPECT_FALSE(word->whole_word); }
    }
}

TEST(LineVisitors, OccurrenceProbesAndWidestLine) {
    TempDir dir;
    const std::string bytes = "foo foo foo\nbar\nfoo\n\tfoo\nwide中\n";
    for (bool large : {false, true}) {
        SCOPED_TRACE(large ? "large" : "rope");
        DocumentText text = large ? large_of(dir, bytes) : DocumentText(Rope(bytes));
        CaretWord word{U"foo", true};
        // Three in the first line: the probe stops after it with two.
        uint64_t visited = 0;
        auto probe = visible_occurrence_probe(word, 5);
        // Wraps the probe by reference, so `probe.total` can be read after the walk, and counts
        // the lines that were really visited.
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
        // The last argument is added to the widest width, so 11 columns and 3 extra give 14.
        auto all = widest_line_probe(UINT64_MAX, 4, 3);
        text.visit_lines(0, VISIT_LINE_LIMIT, all);
        EXPECT_EQ(all.widest, 11u + 3);
    }
    // The widest measure looks at the first 10,000 chars of a line only.
    uint64_t widest = 5;
    max_line_display_width(Rope("ab\n" + std::string(20000, 'x') + "\n"), widest, 4);
    EXPECT_EQ(widest, 10000u);
    // The measure only ever raises the value passed in: the tabbed line is 9 columns wide at tab
    // width 4, so 50 stays.
    widest = 50;
    max_line_display_width(Rope("ab\n\t\tc"), widest, 4);
    EXPECT_EQ(widest, 50u);
}

// The span is a half-open range of lines, and the two positions may come in either order.
// Positions past the end count as the last line, so 99 and 98 give {2, 3}. A position at a line's
// start takes in that line: 0 to 3 gives {0, 2}, as 3 is where "cd" begins.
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
