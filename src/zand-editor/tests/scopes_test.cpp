#include "zand-editor/document.h"
#include "zand-editor/enclosing_scopes.h"
#include "zand-editor/sticky_scroll.h"

#include "scope_fixture.h"
#include "zand-editor/testing/large_text_fixture.h"

using namespace zand::editor;
using namespace zand::editor::test;
using zand::platform::Rope;
using zand::syntax::language_for_file_name;

namespace {

std::vector<ScopeRange> scopes_of(std::string_view text, std::string_view file_name) {
    Document doc = doc_of(text, file_name);
    return *doc.enclosing_scopes(4);
}

} // namespace

TEST(Scopes, LinePredicates) {
    EXPECT_TRUE(is_blank_line(""));
    EXPECT_TRUE(is_blank_line(" \t\u3000"));
    EXPECT_FALSE(is_blank_line("  x"));
    EXPECT_TRUE(is_code_fence_line("  ```rust"));
    EXPECT_TRUE(is_code_fence_line("~~~"));
    EXPECT_FALSE(is_code_fence_line("``"));
    struct Heading {
        const char* line;
        std::optional<uint8_t> level;
    };
    for (const Heading& h : std::vector<Heading>{{"# A", 1},
                                                 {"## B", 2},
                                                 {"######", 6},
                                                 {"###\tC", 3},
                                                 {"####### seven", std::nullopt},
                                                 {"#letter", std::nullopt},
                                                 {" # indented", std::nullopt},
                                                 {"text", std::nullopt}})
        EXPECT_EQ(markdown_heading_level(h.line), h.level) << h.line;
    EXPECT_EQ(first_chars_after_indent("  \tabcdef"), "abcd");
    EXPECT_EQ(first_chars_after_indent("  中文字符号"), "中文字符");
    const auto& cpp = language_for_file_name("x.cpp");
    const auto& lua = language_for_file_name("x.lua");
    EXPECT_TRUE(starts_with_comment(cpp, "// x"));
    EXPECT_TRUE(starts_with_comment(cpp, "/* x"));
    EXPECT_TRUE(starts_with_comment(cpp, "* x"));
    EXPECT_TRUE(starts_with_comment(cpp, "#inc"));
    EXPECT_TRUE(starts_with_comment(lua, "-- x"));
    EXPECT_FALSE(starts_with_comment(cpp, "x / y"));
    EXPECT_EQ(line_indent_width("\t  x", 4), 6u);
}

TEST(Scopes, IndentationScopes) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<ScopeRange> scopes;
    };
    const std::vector<Case> cases = {
        {"two indented lines", lines({"def f():", "    a", "    b", "c"}), {{0, 2, 1}}},
        {"nested", lines({"a:", "  b:", "    c", "  d", "e"}), {{0, 3, 1}, {1, 2, 2}}},
        {"comment-only body is no scope", lines({"def f():", "    # note", "    # more", "x"}), {}},
        {"a less indented comment does not end a scope",
         lines({"def f():", "    a", "# aside", "    b", "x"}),
         {{0, 3, 1}}},
        {"blank lines never end a scope", lines({"def f():", "    a", "", "    b", "", "x"}), {{0, 3, 1}}},
        {"scope at the end of the text", lines({"a:", "  b", "", ""}), {{0, 1, 1}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(scopes_of(c.text, "x.py"), c.scopes) << c.name;
}

TEST(Scopes, ConstructsAndMarkdown) {
    // Lines inside an unterminated block comment open no scope, and a string
    // continuation at column 0 does not end the block around it.
    EXPECT_EQ(scopes_of(lines({"/*", "a", "  b", "  c"}), "x.c"), std::vector<ScopeRange>{});
    EXPECT_EQ(scopes_of(lines({"def f():", "    s = \"\"\"", "text at 0", "\"\"\"", "    t", "x"}), "x.py"),
              (std::vector<ScopeRange>{{0, 4, 1}}));
    // Markdown: level 2 inside level 1; a heading in a fence is ignored.
    EXPECT_EQ(
        scopes_of(lines({"# One", "text", "## Two", "more", "```", "# not", "```", "", "# Three", "", ""}),
                  "a.md"),
        (std::vector<ScopeRange>{{0, 6, 1}, {2, 6, 2}}));
    EXPECT_EQ(scopes_of(lines({"# Only", "", "####### seven"}), "a.md"),
              (std::vector<ScopeRange>{{0, 2, 1}}));
}

TEST(Scopes, CachedPerVersionAndTabWidth) {
    Document doc = doc_of(lines({"a:", "  b"}), "x.py");
    ScopeList first = doc.enclosing_scopes(4);
    EXPECT_EQ(doc.enclosing_scopes(4).get(), first.get());
    ScopeList other = doc.enclosing_scopes(8);
    EXPECT_NE(other.get(), first.get());
    EXPECT_EQ(*other, *first);
    doc.append_text("c\n");
    EXPECT_NE(doc.enclosing_scopes(8).get(), other.get());
    // The caller's reference outlives the cache's move.
    EXPECT_EQ(first->size(), 1u);
}

TEST(Scopes, LargeDocumentScopes) {
    TempDir dir;
    std::string text = lines({"def f():", "    '''", "x", "'''", "    a", "b:", "  c"});
    write_file(dir / "f.py", text);
    Document doc = doc_of(DocumentText(open_large(dir / "f.py")), "x.py");
    EXPECT_EQ(*doc.enclosing_scopes(4), (std::vector<ScopeRange>{{0, 4, 1}, {5, 6, 1}}));
}

TEST(Scopes, LineOpensScope) {
    Document doc = doc_of(lines({"def f():", "    # c", "    a", "x", "y"}), "x.py");
    EXPECT_TRUE(doc.line_opens_scope(0, 4));
    EXPECT_FALSE(doc.line_opens_scope(2, 4));
    EXPECT_FALSE(doc.line_opens_scope(1, 4)); // a comment
    EXPECT_FALSE(doc.line_opens_scope(99, 4));
    // The next deeper line 64 lines down counts; 65 lines down does not.
    for (uint64_t gap : {64u, 65u}) {
        std::string t = "head\n" + std::string(gap - 1, '\n') + "  body\n";
        Document d = doc_of(t, "x.py");
        EXPECT_EQ(d.line_opens_scope(0, 4), gap == 64) << gap;
    }
    // Markdown: a heading whose next non-blank line is no heading of its level
    // or higher; not inside a fence ("# D"), nor the last line ("# E").
    Document md = doc_of(lines({"# A", "", "## B", "text", "## C", "```", "# D", "x", "```", "# E"}), "a.md");
    std::vector<bool> opens;
    for (uint64_t l = 0; l < 10; ++l)
        opens.push_back(md.line_opens_scope(l, 4));
    EXPECT_EQ(opens, (std::vector<bool>{true, false, true, false, true, false, false, false, false, false}));
    // The walk with one fence cache gives the same answers.
    FenceCache fences;
    for (uint64_t l = 0; l < 10; ++l)
        EXPECT_EQ(markdown_heading_opens_section(md.text(), l, fences), opens[l]) << l;
    // A document that does not show its source text shows no markers.
    doc.markdown_preview_only = true;
    EXPECT_FALSE(doc.line_opens_scope(0, 4));
}

TEST(Scopes, HeaderWalkAndOpenConstructs) {
    Document doc = doc_of(lines({"a:", "  b:", "    c", "d:", "  e"}), "x.py");
    auto probe = [](uint64_t) { return false; };
    ScopeHeaderWalk walk{doc.text(), doc.language(), 4, probe, doc.text().len_lines(), 0, 4};
    std::vector<uint64_t> headers;
    for (;;) {
        auto step = scope_header_walk(walk);
        if (step.answer != ScopeHeaderWalk::Answer::Header) {
            EXPECT_EQ(step.answer, ScopeHeaderWalk::Answer::Exhausted);
            break;
        }
        headers.push_back(step.line);
    }
    EXPECT_EQ(headers, (std::vector<uint64_t>{0, 1, 3}));
    ScopeHeaderWalk past{doc.text(), doc.language(), 4, probe, doc.text().len_lines(), 5, 9};
    EXPECT_EQ(scope_header_walk(past).answer, ScopeHeaderWalk::Answer::Done);
    EXPECT_TRUE(past.done);

    Document c = doc_of(lines({"/* open", "inside", "*/", "x"}), "x.c");
    // Not lexed yet: false. Once lexed, the comment's lines answer true.
    EXPECT_FALSE(starts_in_open_construct(c.lex, c.text(), 1));
    EXPECT_EQ(c.lex_state_at(3), 0u);
    EXPECT_TRUE(starts_in_open_construct(c.lex, c.text(), 1));
    EXPECT_TRUE(c.lex_state_for_scopes(2));
    EXPECT_FALSE(c.lex_state_for_scopes(3));
}
