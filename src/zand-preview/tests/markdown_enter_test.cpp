/*
 * Pins the text pieces behind pressing Enter in a Markdown line. One test splits a line into
 * quote, indent, marker, gap and content; the next builds on such pieces to get the following
 * marker, the prefix of a continuation line and a quote one level shallower. The last asks for a
 * whole edit, which depends on the text on both sides of the caret and on the lines below it.
 */
#include "zand-preview/markdown/markdown_enter.h"

#include <gtest/gtest.h>

using namespace zand::preview;

TEST(MarkdownEnter, LinePrefix) {
    struct Case {
        const char* line;
        const char* quote;
        const char* indent;
        const char* marker;
        const char* gap;
        const char* content;
        ItemKind kind;
    };
    // A marker needs a space or tab after it, so "-" alone is content. Numbers stop at nine
    // digits, and four spaces before ">" leave the whole line as content. A box makes a task only
    // when a space or the line's end follows it; otherwise it stays in the content.
    const Case cases[] = {
        {"- ", "", "", "-", " ", "", ItemKind::PlainItem},
        {"-", "", "", "", "", "-", ItemKind::NotAnItem},
        {"1.", "", "", "", "", "1.", ItemKind::NotAnItem},
        {"-a", "", "", "", "", "-a", ItemKind::NotAnItem},
        {"- [ ]", "", "", "-", " ", "", ItemKind::TaskItem},
        {"- [ ] ", "", "", "-", " ", "", ItemKind::TaskItem},
        {"- [ ]x", "", "", "-", " ", "[ ]x", ItemKind::PlainItem},
        {"- [x]done", "", "", "-", " ", "[x]done", ItemKind::PlainItem},
        {"* [X] t", "", "", "*", " ", "t", ItemKind::TaskItem},
        {"-\tx", "", "", "-", "\t", "x", ItemKind::PlainItem},
        {">\t- t", ">\t", "", "-", " ", "t", ItemKind::PlainItem},
        {"> - [x] done", "> ", "", "-", " ", "done", ItemKind::TaskItem},
        {"  * b", "", "  ", "*", " ", "b", ItemKind::PlainItem},
        {"   > >  + c", "   > > ", " ", "+", " ", "c", ItemKind::PlainItem},
        {"    > four", "", "", "", "", "    > four", ItemKind::NotAnItem},
        {"1234567890. z", "", "", "", "", "1234567890. z", ItemKind::NotAnItem},
        {"123456789. z", "", "", "123456789.", " ", "z", ItemKind::PlainItem},
        {"9) x", "", "", "9)", " ", "x", ItemKind::PlainItem},
        {"> text", "> ", "", "", "", "text", ItemKind::NotAnItem},
    };
    for (const Case& c : cases) {
        LinePrefix p = parse_markdown_line_prefix(c.line);
        // Except for tasks, the five parts joined give the line back. A task's box shows up only
        // in kind.
        EXPECT_EQ(p.quote, c.quote) << c.line;
        EXPECT_EQ(p.indent, c.indent) << c.line;
        EXPECT_EQ(p.marker, c.marker) << c.line;
        EXPECT_EQ(p.gap, c.gap) << c.line;
        EXPECT_EQ(p.content, c.content) << c.line;
        EXPECT_EQ(p.kind, c.kind) << c.line;
    }
}

TEST(MarkdownEnter, MarkersPrefixesAndQuotes) {
    EXPECT_EQ(next_list_marker("123456789.", " ", ItemKind::PlainItem), "123456790. ");
    // The number is parsed and printed again, so a leading zero is lost.
    EXPECT_EQ(next_list_marker("01.", " ", ItemKind::PlainItem), "2. ");
    EXPECT_EQ(next_list_marker("9)", " ", ItemKind::PlainItem), "10) ");
    EXPECT_EQ(next_list_marker("1.", "  ", ItemKind::TaskItem), "2.  [ ] ");
    EXPECT_EQ(next_list_marker("-", "\t", ItemKind::TaskItem), "-\t[ ] ");
    EXPECT_EQ(list_continuation_prefix("- a"), "\n  ");
    // The quote marker is repeated and the rest becomes spaces: two for "- " and four for "[x] ",
    // six after the quote's own space.
    EXPECT_EQ(list_continuation_prefix("> - [x] done"), "\n>       ");
    EXPECT_EQ(list_continuation_prefix("> > text"), "\n> > ");
    EXPECT_EQ(list_continuation_prefix("  10. a"), "\n      ");
    // One level goes, the innermost, together with the whitespace around it.
    EXPECT_EQ(strip_quote_markers("> > "), ">");
    EXPECT_EQ(strip_quote_markers("> "), "");
    EXPECT_EQ(strip_quote_markers(">>> "), ">>");
    EXPECT_EQ(strip_quote_markers(">\t> "), ">");
    EXPECT_EQ(strip_quote_markers(""), "");
}

TEST(MarkdownEnter, ClosingFencesAndMath) {
    using Lines = std::vector<std::string_view>;
    struct Case {
        const char* before;
        const char* after;
        Lines following;
        std::optional<EnterInsertion> expected;
    };
    // A null result means nothing is inserted to close the block. The closing line repeats the
    // quote, the item's indent and the opener's full length. A "$$" at the end of a later line
    // closes math, but not across a blank line, so the case with "x $$" still inserts one.
    const Case cases[] = {
        {"```js", "", {}, EnterInsertion{"\n", "\n```"}},
        {"- ```js", "", {}, EnterInsertion{"\n  ", "\n  ```"}},
        {"> ~~~", " ", {"> text"}, EnterInsertion{"\n> ", "\n> ~~~"}},
        {"````", "", {"```"}, EnterInsertion{"\n", "\n````"}},  // a shorter line closes nothing
        {"```", "", {"`````"}, std::nullopt},                   // a longer line closes it
        {"```", "", {"text", "> `````  "}, std::nullopt},       // already closed
        {"```", "", {"``` js"}, EnterInsertion{"\n", "\n```"}}, // an opening line: still open
        {"``", "", {}, std::nullopt},
        {"```a`b", "", {}, std::nullopt},
        {"~~~a~b", "", {}, EnterInsertion{"\n", "\n~~~"}},
        {"```js", "x", {}, std::nullopt},  // text after the caret
        {"    ```", "", {}, std::nullopt}, // indented code
        {"$$", "", {"", "x $$"}, EnterInsertion{"\n", "\n$$"}},
        {"$$", "", {"x", "y$$ "}, std::nullopt},
        {"$$ ", "", {}, EnterInsertion{"\n", "\n$$"}},
        {"text", "", {}, std::nullopt},
        {"", "", {}, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(markdown_enter_edit(c.before, c.after, c.following), c.expected) << c.before;
}
