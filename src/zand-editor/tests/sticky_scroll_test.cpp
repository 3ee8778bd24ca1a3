#include "zand-editor/document.h"
#include "zand-editor/line_index.h"
#include "zand-editor/sticky_scroll.h"
#include "zand-platform/testing/temp_dir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <fstream>
#include <numeric>
#include <random>

#include "scope_fixture.h"

using namespace zand::editor;
using namespace zand::editor::test;

namespace {

// The view's top rows from `first` on.
std::vector<uint64_t> view_from(uint64_t first, uint64_t rows = 5) {
    std::vector<uint64_t> v(rows);
    std::iota(v.begin(), v.end(), first);
    return v;
}

std::vector<uint64_t> headers(const StickyRows& rows) {
    std::vector<uint64_t> out;
    for (const StickyRow& r : rows.rows)
        out.push_back(r.header_line);
    return out;
}

StickyRows rows_of(Document& doc, std::vector<uint64_t> top, IncludeOwnLine own = IncludeOwnLine::No) {
    return sticky_scroll_rows(doc, top, own, 5, 4);
}

const std::string NESTED = lines({
    "class A:",         // 0
    "    def f(self):", // 1
    "        # note",   // 2
    "",                 // 3
    "        if x:",    // 4
    "            y = 1",
    "            z = 2",
    "    def g(self):", // 7
    "        pass",
});

} // namespace

TEST(StickyScroll, IndentedScopesOutermostFirst) {
    Document doc = doc_of(NESTED, "a.py");
    StickyRows rows = rows_of(doc, {5, 6, 7, 8});
    EXPECT_TRUE(rows.states_available);
    ASSERT_EQ(rows.rows.size(), 2u);
    EXPECT_EQ(rows.rows[0], (StickyRow{true, 8, false, 3, 0}));
    // "def f" ends before line 7, which is the third top row.
    EXPECT_EQ(rows.rows[1], (StickyRow{true, 6, true, 1, 1}));
    // One row per enclosing line for the top line alone, blank and comment
    // lines never among them.
    ScopeState state = scope_state_for_line(doc, 5, 4, nullptr);
    EXPECT_EQ(scope_header_rows(doc, state, 4), (std::vector<uint64_t>{0, 1, 4}));
    // At the top of the text, or at indentation 0: no rows.
    EXPECT_TRUE(rows_of(doc, view_from(0)).rows.empty());
    EXPECT_TRUE(rows_of(doc, {0, 1}).rows.empty());
    // With the own-line flag, a top line that opens a scope is its own row
    // when the rows above it are exactly its headers.
    EXPECT_EQ(headers(rows_of(doc, view_from(0), IncludeOwnLine::Yes)), (std::vector<uint64_t>{0, 1}));
    EXPECT_EQ(headers(rows_of(doc, {7, 8})), (std::vector<uint64_t>{0, 7}));
}

TEST(StickyScroll, HeaderLinesOfBracesAndClosers) {
    Document c = doc_of(lines({
                            "int main()",   // 0
                            "{",            // 1
                            "    if (a &&", // 2
                            "        b)",   // 3
                            "    {",        // 4
                            "        call();",
                            "        more();",
                            "    }",
                            "}",
                        }),
                        "a.c");
    EXPECT_EQ(scope_header_line(c.text(), 1, 4), 0u);
    EXPECT_EQ(scope_header_line(c.text(), 4, 4), 2u); // past the wrapped condition
    EXPECT_EQ(headers(rows_of(c, {5, 6, 7})), (std::vector<uint64_t>{0, 2}));

    Document closer = doc_of(lines({"if (", "    a", ") {", "    body;", "    more;", "}"}), "a.c");
    EXPECT_EQ(scope_header_line(closer.text(), 2, 4), 0u);
    EXPECT_EQ(headers(rows_of(closer, {3, 4})), (std::vector<uint64_t>{0}));
    // A brace after a finished statement, or after a blank line, names itself.
    Document own = doc_of(lines({"x;", "{", "  a", "}", "", "{", "  b"}), "a.c");
    EXPECT_EQ(scope_header_line(own.text(), 1, 4), 1u);
    EXPECT_EQ(scope_header_line(own.text(), 5, 4), 5u);
}

TEST(StickyScroll, MarkdownHeadings) {
    Document md =
        doc_of(lines({"# A", "## B", "text", "```", "# not", "```", "## C", "body", "body2"}), "a.md");
    StickyRows rows = rows_of(md, {7, 8});
    EXPECT_EQ(headers(rows), (std::vector<uint64_t>{0, 6}));
    EXPECT_EQ(rows.rows[0].last_line, 8u);
    EXPECT_TRUE(rows.rows[0].end_known);
    // A heading at the top drops the headings of its level and deeper.
    EXPECT_EQ(scope_header_rows(md, scope_state_for_line(md, 6, 4, nullptr), 4), (std::vector<uint64_t>{0}));
}

TEST(StickyScroll, ScopeEndBeyondTheLookahead) {
    std::string text = "def f():\n";
    for (int i = 0; i < 100; ++i)
        text += "    x\n";
    text += "y\n";
    Document doc = doc_of(text, "a.py");
    StickyRows far = rows_of(doc, {1});
    ASSERT_EQ(far.rows.size(), 1u);
    EXPECT_FALSE(far.rows[0].end_known);
    StickyRows near = rows_of(doc, {50});
    ASSERT_EQ(near.rows.size(), 1u);
    EXPECT_TRUE(near.rows[0].end_known);
    EXPECT_EQ(near.rows[0].last_line, 100u);
}

TEST(StickyScroll, CacheIsKeyedAndMatchesAFreshWalk) {
    // Random indentation structure; scrolling one line at a time with the
    // cache gives what a document without a cache gives.
    std::mt19937_64 rng(5);
    std::string text;
    int depth = 0;
    for (int i = 0; i < 400; ++i) {
        int r = int(rng() % 10);
        if (r < 3 && depth < 6)
            ++depth;
        else if (r < 5 && depth > 0)
            depth -= 1 + int(rng() % uint64_t(depth));
        text += r == 9
                    ? ""
                    : std::string(size_t(depth) * 4, ' ') + (r == 8 ? "# c" : "s" + std::to_string(i) + ":");
        text += '\n';
    }
    Document scrolled = doc_of(text, "a.py");
    for (uint64_t top = 0; top < 390; top += 1 + rng() % 3) {
        Document fresh = doc_of(text, "a.py");
        EXPECT_EQ(rows_of(scrolled, view_from(top, 8)).rows, rows_of(fresh, view_from(top, 8)).rows) << top;
        EXPECT_LE(scrolled.paint_cache.size(), STICKY_CACHE_ENTRIES);
    }
    // A new version or tab width empties the cache before use.
    rows_of(scrolled, {20, 21});
    scrolled.append_text("z\n");
    rows_of(scrolled, {30});
    ASSERT_EQ(scrolled.paint_cache.size(), 1u);
    EXPECT_EQ(scrolled.paint_cache[0].line, 30u);
    sticky_scroll_rows(scrolled, std::vector<uint64_t>{40}, IncludeOwnLine::No, 5, 8);
    ASSERT_EQ(scrolled.paint_cache.size(), 1u);
    EXPECT_EQ(scrolled.paint_cache_key, 8u);
}

// GCC 12 under TSan takes the large text's inactive rope for uninitialized when it is destroyed.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
TEST(StickyScroll, LargeDocumentGivesTheRopeRows) {
    zand::test_support::TempDir dir;
    std::ofstream(dir / "a.py", std::ios::binary) << NESTED;
    auto index = build_original_line_index(UniqueFd(::open((dir / "a.py").c_str(), O_RDONLY | O_CLOEXEC)));
    ASSERT_TRUE(index.has_value());
    Document doc = doc_of(DocumentText(std::move(*index)), "a.py");
    Document rope = doc_of(NESTED, "a.py");
    for (uint64_t top = 0; top < 9; ++top)
        EXPECT_EQ(rows_of(doc, view_from(top)).rows, rows_of(rope, view_from(top)).rows) << top;
}
#pragma GCC diagnostic pop
