/*
 * Applies changes to small texts and checks that the fold ranges, bookmarks and wrap table kept
 * beside each text move with it. Most tests build a TextEditTarget over a text, its rows and its
 * bookmarks, then read those same objects back after apply_change or apply_changes. The wrap test
 * also sends edits through Document::apply_edit, which brings the row tables into step by itself.
 * Offsets are chars in the text as it stands just before the change.
 */
#include "zand-editor/document.h"
#include "zand-editor/text_edit_target.h"

#include <gtest/gtest.h>

using namespace zand::editor;
using zand::platform::Rope;

namespace {

// Lines "line0" to "line<n-1>", each 5 chars and an LF.
std::string numbered(int n) {
    std::string text;
    // The digit wraps at 10 so that longer texts keep lines of equal length: line k starts at char
    // 6k. The last line gets no LF, so numbered(4) has 4 lines and 23 chars.
    for (int i = 0; i < n; ++i)
        text += "line" + std::to_string(i % 10) + (i + 1 < n ? "\n" : "");
    return text;
}

uint64_t start_of(const DocumentText& text, uint64_t line) {
    return text.line_to_char(line);
}
uint64_t end_of(const DocumentText& text, uint64_t line) {
    return text.line_to_char(line) + text.line_len_chars(line);
}

struct Edited {
    DocumentText text;
    VisualRowMap rows;
    std::vector<uint64_t> bookmarks;

    explicit Edited(std::string_view initial) : text(Rope(initial)) {}
    // A failed ASSERT leaves only this method, so the calling test still runs its own checks.
    void change(uint64_t at, uint64_t removed, std::string_view inserted) {
        TextEditTarget target{text, rows, bookmarks};
        ASSERT_TRUE(DocumentText::apply_change(target, at, removed, inserted));
    }
};

} // namespace

TEST(TextEditTarget, FoldsFollowTheText) {
    Edited base(numbered(10));
    const FoldRange f{3, 6, end_of(base.text, 3), end_of(base.text, 6)};
    struct Case {
        const char* what;
        uint64_t at, removed;
        std::string inserted;
        std::optional<FoldRange> after;
    } cases[] = {
        {"typing at the header's end shifts it", f.header_end, 0, "x",
         FoldRange{3, 6, f.header_end + 1, f.last_end + 1}},
        {"a line break there drops it", f.header_end, 0, "\n", std::nullopt},
        {"typing inside moves its end", start_of(base.text, 5) + 2, 0, "xy",
         FoldRange{3, 6, f.header_end, f.last_end + 2}},
        {"a line break inside grows it", start_of(base.text, 5), 0, "\n",
         FoldRange{3, 7, f.header_end, f.last_end + 1}},
        {"a removed hidden line shrinks it", start_of(base.text, 5), 6, "",
         FoldRange{3, 5, f.header_end, f.last_end - 6}},
        {"a line break above moves it down", 2, 0, "\n",
         FoldRange{4, 7, f.header_end + 1, f.last_end + 1}},
        {"a deletion from above into it drops it", start_of(base.text, 2), 15, "", std::nullopt},
        {"a deletion over its end drops it", f.last_end - 1, 3, "", std::nullopt},
        {"typing after it leaves it", start_of(base.text, 8), 0, "\n\n", f},
    };
    for (const Case& c : cases) {
        Edited e(numbered(10));
        e.rows.folds = {f};
        // Set in each case, so that even a change that leaves the fold alone has to clear it.
        e.rows.filter_hidden = {{8, 9}};
        e.change(c.at, c.removed, c.inserted);
        EXPECT_TRUE(e.rows.filter_hidden.empty()) << c.what; // an edit ends the line filter
        if (c.after)
            EXPECT_EQ(e.rows.folds, std::vector<FoldRange>{*c.after}) << c.what;
        else
            EXPECT_TRUE(e.rows.folds.empty()) << c.what;
    }
}

TEST(TextEditTarget, BookmarksFollowTheText) {
    struct Case {
        const char* what;
        uint64_t from_line, from_col, to_line, to_col;
        std::string inserted;
        std::vector<uint64_t> after;
    } cases[] = {
        {"whole lines 4-6 deleted", 4, 0, 7, 0, "", {2, 6}},
        {"mid line 4 to mid line 6", 4, 2, 6, 2, "", {2, 4, 7}},
        {"two line breaks typed in line 2", 2, 1, 2, 1, "\n\n", {2, 6, 7, 8, 11}},
        {"a line joined to line 4", 4, 5, 5, 0, "", {2, 4, 5, 8}},
        {"typing in a line", 9, 1, 9, 1, "x", {2, 4, 5, 6, 9}},
    };
    for (const Case& c : cases) {
        Edited e(numbered(12));
        e.bookmarks = {2, 4, 5, 6, 9};
        uint64_t from = start_of(e.text, c.from_line) + c.from_col, to = start_of(e.text, c.to_line) + c.to_col;
        e.change(from, to - from, c.inserted);
        EXPECT_EQ(e.bookmarks, c.after) << c.what;
    }
}

TEST(TextEditTarget, WrapTableKeepsInStep) {
    std::string text = numbered(6);
    text += "\n" + std::string(100, 'a') + "\nend";
    Document doc = Document::new_document(1, Rope(text));
    ASSERT_TRUE(doc.refresh_wrap_rows(SoftWrap::On, 120, 4));
    // Wrapping on with nothing wrapped gives an empty table; wrapping off, checked next, gives no
    // table at all.
    EXPECT_TRUE(doc.rows().wrap_table()->empty()); // 100 ASCII chars fit in 120
    EXPECT_FALSE(doc.refresh_wrap_rows(SoftWrap::Off, 120, 4));
    EXPECT_FALSE(doc.rows().has_wrap_table());
    ASSERT_TRUE(doc.refresh_wrap_rows(SoftWrap::On, 40, 4));
    // An entry holds the line and its rows beyond the first: 100 chars at width 40 take 3 rows,
    // hence 2.
    ASSERT_EQ(doc.rows().wrap_table(), (std::vector<WrapEntry>{{6, 2}}));

    // The target over a copy of the document's text and rows shows each
    // change; the document's own edits make the same changes and end in step.
    DocumentText copy(Rope{text});
    // A copy, so that changes through the target leave the document's own rows untouched until its
    // edits below.
    VisualRowMap rows = doc.rows();
    std::vector<uint64_t> bookmarks;
    TextEditTarget target{copy, rows, bookmarks};
    auto typed = [](uint64_t at, std::string inserted) {
        EditStep step;
        step.changes.push_back({.removed = {}, .inserted = std::move(inserted), .offset = at});
        return step;
    };
    // Typing that changes no row count leaves the table and its flag alone.
    ASSERT_TRUE(DocumentText::apply_change(target, 1, 0, "x"));
    EXPECT_FALSE(rows.rows_dirty());
    EXPECT_EQ(rows.wrap_table(), (std::vector<WrapEntry>{{6, 2}}));
    // A line break above shifts the entry.
    ASSERT_TRUE(DocumentText::apply_change(target, 1, 0, "\n"));
    EXPECT_TRUE(rows.rows_dirty());
    EXPECT_EQ(rows.wrap_table(), (std::vector<WrapEntry>{{7, 2}}));
    ASSERT_TRUE(doc.apply_edit(typed(1, "x")));
    ASSERT_TRUE(doc.apply_edit(typed(1, "\n")));
    // Unlike the bare target, which left its rows dirty after the line break, apply_edit has
    // already rebuilt the row table for the new version.
    EXPECT_FALSE(doc.rows().rows_dirty());
    EXPECT_EQ(doc.rows().wrap_version(), doc.version());
    EXPECT_EQ(doc.rows().row_table(), (std::vector<RowTableEntry>{{7, 7, 0, 2}}));
    // Typing into the long line makes it take another row.
    ASSERT_TRUE(doc.apply_edit(typed(start_of(doc.text(), 7), std::string(30, 'b'))));
    // 130 chars at width 40 take 4 rows, so 3 beyond the first.
    EXPECT_EQ(doc.rows().wrap_table(), (std::vector<WrapEntry>{{7, 3}}));
}

TEST(TextEditTarget, LongLinesWrapWithinTheirFirstTenThousandChars) {
    // Seven letters and a space repeat, giving the wrap a break opportunity every 8 chars.
    std::string line(50000, 'w');
    for (size_t i = 7; i < line.size(); i += 8)
        line[i] = ' ';
    LineWrap wrap = wrap_of_line_text(line, 80, 4);
    std::u32string first(MAX_WRAP_CHARS, U'w');
    for (size_t i = 7; i < first.size(); i += 8)
        first[i] = U' ';
    EXPECT_EQ(wrap, zand::core::wrap_line_breaks(first, 80, 4));
    // Rows of 80 hold ten such words, so 10,000 chars fill about 125 rows. Wrapping all 50,000
    // would put the last break far past the limit.
    ASSERT_GT(wrap.breaks.size(), 100u);
    EXPECT_LT(wrap.breaks.back(), MAX_WRAP_CHARS);
    // A width that holds the first 10,000 chars: no entry, however long.
    std::vector<WrapEntry> table;
    record_line_wrap(0, line, MAX_WRAP_CHARS, 4, table);
    EXPECT_TRUE(table.empty());
    record_line_wrap(0, line, 80, 4, table);
    EXPECT_EQ(table, (std::vector<WrapEntry>{{0, wrap.breaks.size()}}));
}

TEST(TextEditTarget, ListsWithoutLineStateGoInOneBatch) {
    // Descending insertions, then interleaved ones; with bookmarks the same
    // list goes change by change and gives the same text.
    std::vector<TextChange> changes = {
        {.removed = "", .inserted = "X", .offset = 10},
        {.removed = "", .inserted = "Y\n", .offset = 3},
        {.removed = "in", .inserted = "", .offset = 1},
    };
    Edited batch(numbered(4)), single(numbered(4));
    // This one bookmark is the only difference between the two targets, and it is what rules out
    // the batch.
    single.bookmarks = {3};
    TextEditTarget a{batch.text, batch.rows, batch.bookmarks}, b{single.text, single.rows, single.bookmarks};
    ASSERT_TRUE(DocumentText::apply_changes(a, changes));
    ASSERT_TRUE(DocumentText::apply_changes(b, changes));
    // Each offset counts in the text left by the changes before it: X makes "lineX1", then "Y" and
    // a line break at 3 split "line0", then "in" goes from "linY". The slice end of 100 lies past
    // the text's 24 chars and yields the whole text.
    EXPECT_EQ(batch.text.slice_string(0, 100), "lY\ne0\nlineX1\nline2\nline3");
    EXPECT_EQ(single.text.slice_string(0, 100), batch.text.slice_string(0, 100));
    EXPECT_EQ(single.bookmarks, (std::vector<uint64_t>{4}));
}
