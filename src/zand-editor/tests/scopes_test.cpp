#include "zand-editor/document.h"
#include "zand-editor/enclosing_scopes.h"
#include "zand-editor/sticky_scroll.h"

#include "scope_fixture.h"
#include "zand-editor/testing/large_text_fixture.h"

#include <random>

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

namespace {

// The headers of the whole text's scopes that hold the line.
std::vector<uint64_t> headers_from_list(const std::vector<ScopeRange>& scopes, uint64_t line) {
    std::vector<uint64_t> out;
    for (const ScopeRange& s : scopes)
        if (s.header_line < line && line <= s.last_line) out.push_back(s.header_line);
    return out;
}

struct Style {
    const char* file_name;
    uint64_t tab_width;
    std::vector<std::string> lines;     // whole lines the edits insert
    std::vector<std::string> fragments; // pieces typed into lines
};

const std::vector<Style>& styles() {
    static const std::vector<Style> all = {
        {"x.py",
         4,
         {"def f():", "    x = 1", "    if y:", "        return x", "        # note", "# aside", "    \"\"\"",
          "text at 0", "\"\"\"", "class C:", "  odd", "", "    ", "    s = '''", "'''"},
         {" ", "    ", "#", "\"\"\"", "x", "\n", ":"}},
        {"x.c",
         8,
         {"int f(void) {", "\tif (x)", "\t{", "\t\treturn 1;", "\t}", "}", "/*", " * note", " */", "// c",
          "#define X 1", "\tcall(a,", "\t     b", "\t)", "        spaced", ""},
         {"\t", "/*", "*/", "{", "}", "\"", "\n", " "}},
        {"x.lua",
         2,
         {"function f()", "  local x = 1", "  if x then", "    return x", "  end", "end", "--[[", "]]",
          "-- c", "  --[==[ long", "]==]", ""},
         {"  ", "--", "[[", "]]", "\n", "x"}},
        {"a.md",
         4,
         {"# A", "## B", "### C", "text", "", "```", "~~~", "  ```", "####### seven", "#word", "  # not",
          "## D", "- item"},
         {"#", "# ", "```", "\n", "x", " "}},
    };
    return all;
}

} // namespace

TEST(Scopes, HeadersAroundALineAreTheWholeTextsAfterEveryEdit) {
    // Random texts of each style, edited at random; after every edit the
    // headers found near each line must be the ones the whole text's scope
    // list gives. The texts stay shorter than the searches' bounds.
    std::mt19937 rng(102);
    auto pick = [&](size_t n) { return size_t(std::uniform_int_distribution<size_t>(0, n - 1)(rng)); };
    for (const Style& style : styles()) {
        for (int round = 0; round < 12; ++round) {
            std::string text;
            for (size_t i = 0, n = 5 + pick(30); i < n; ++i)
                text += style.lines[pick(style.lines.size())] + "\n";
            Document doc = doc_of(text, style.file_name);
            for (int edit = 0; edit < 40; ++edit) {
                const DocumentText& t = doc.text();
                const uint64_t len = t.len_chars();
                const uint64_t line_count = t.len_lines();
                EditStep step;
                step.no_merge = true;
                const size_t kind = line_count > 55 ? 2 : pick(4);
                if (kind == 0) { // a whole line
                    uint64_t at = t.line_to_char(pick(size_t(line_count)));
                    step.changes.push_back({.removed = "", .inserted = style.lines[pick(style.lines.size())] + "\n",
                                            .offset = at});
                } else if (kind == 1) { // a piece typed anywhere
                    uint64_t at = pick(size_t(len) + 1);
                    step.changes.push_back(
                        {.removed = "", .inserted = style.fragments[pick(style.fragments.size())], .offset = at});
                } else if (len > 0) { // a few chars or a line removed
                    uint64_t at = pick(size_t(len));
                    uint64_t end = kind == 2 ? std::min(len, t.line_to_char(t.char_to_line(at) + 1))
                                             : std::min(len, at + 1 + pick(3));
                    step.changes.push_back({.removed = t.slice_string(at, end), .inserted = "", .offset = at});
                } else {
                    continue;
                }
                ASSERT_TRUE(doc.apply_edit(std::move(step)));
                // Near lines first, so that they lex what they read themselves.
                const uint64_t lines_now = doc.text().len_lines();
                std::vector<std::vector<uint64_t>> near(lines_now);
                for (uint64_t l = 0; l < lines_now; ++l)
                    near[l] = doc.enclosing_scope_headers(l, style.tab_width);
                const ScopeList whole = doc.enclosing_scopes(style.tab_width);
                for (uint64_t l = 0; l < lines_now; ++l)
                    ASSERT_EQ(near[l], headers_from_list(*whole, l))
                        << style.file_name << " line " << l << " of:\n"
                        << doc.text().slice_string(0, doc.text().len_chars());
            }
        }
    }
}

TEST(Scopes, HeadersAroundALineReadOnlyTheLinesNearIt) {
    // 100,000 blocks of two lines under one header; a keystroke near the top
    // reads and lexes the lines near the caret only.
    std::string text = "class C:\n";
    for (int i = 0; i < 100'000; ++i)
        text += "    def f" + std::to_string(i) + "(self):\n        return " + std::to_string(i) + "\n";
    Document doc = doc_of(text, "x.py");
    EXPECT_EQ(doc.enclosing_scope_headers(4, 4), (std::vector<uint64_t>{0, 3}));
    EditStep step;
    step.changes.push_back({.removed = "", .inserted = "x", .offset = doc.text().line_to_char(4) + 8});
    ASSERT_TRUE(doc.apply_edit(std::move(step)));
    const uint64_t before = scope_lines_read();
    EXPECT_EQ(doc.enclosing_scope_headers(4, 4), (std::vector<uint64_t>{0, 3}));
    EXPECT_LE(scope_lines_read() - before, 2 * SCOPE_LOOKAHEAD_LINES);
    EXPECT_LE(doc.lex.states.size(), 4 + SCOPE_LOOKAHEAD_LINES + 1);
    // Deep in the text, the class line is more than the search's bound
    // above: the walk up stops there, having read no more than that.
    const uint64_t deep = 150'000;
    const uint64_t at = scope_lines_read();
    EXPECT_EQ(doc.enclosing_scope_headers(deep, 4), (std::vector<uint64_t>{deep - 1}));
    EXPECT_LE(scope_lines_read() - at, SCOPE_LOOKBACK_LINES + SCOPE_LOOKAHEAD_LINES + 1);
    // Asked again for the same version, line and tab width: nothing is read.
    const uint64_t again = scope_lines_read();
    doc.enclosing_scope_headers(deep, 4);
    EXPECT_EQ(scope_lines_read(), again);
}
