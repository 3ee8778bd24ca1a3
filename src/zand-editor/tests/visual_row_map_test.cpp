/*
 * Checks the mapping between document lines and the rows on screen, where folds and a filter hide
 * lines and soft wrap gives one line several rows. Fold and filter ranges are merged into one
 * sorted hidden list, from which lines and rows are converted by counting what is hidden before
 * them; wrapped lines then add their extra rows. Some tests set a bare map's filter ranges, others
 * go through a document's folds and wrapping. Hidden ranges include their last line, while line
 * runs and row spans stop before their end.
 */
#include "zand-editor/document.h"

#include <gtest/gtest.h>

using namespace zand::editor;
using zand::platform::Rope;

namespace {

// Pads or cuts each number to `width` characters and puts no break after the last line, so there
// are exactly `count` lines. At width 3, line n starts at character 4n.
std::string numbered_lines(int count, int width = 3) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        std::string line = std::to_string(i);
        line.resize(size_t(width), '.');
        text += line;
        if (i + 1 < count) text += '\n';
    }
    return text;
}

// The header line stays visible and the lines after it, up to and including `last`, are hidden: a
// fold from 2 to 5 hides 3 to 5.
FoldRange fold(const DocumentText& text, uint64_t header, uint64_t last) {
    return {header, last, text.line_to_char(header) + text.line_len_chars(header),
            text.line_to_char(last) + text.line_len_chars(last)};
}

// Setting filter_hidden is not enough: hidden() shows the new ranges once rebuild_hidden has run.
VisualRowMap hiding(std::vector<HiddenRange> ranges) {
    VisualRowMap map;
    map.filter_hidden = std::move(ranges);
    map.rebuild_hidden();
    return map;
}

} // namespace

TEST(VisualRowMap, FoldsMergeWhenTheyTouch) {
    Document doc = Document::new_document(1, Rope(numbered_lines(20)));
    doc.set_folds({fold(doc.text(), 2, 5), fold(doc.text(), 5, 8)});
    EXPECT_EQ(doc.rows().hidden(), (std::vector<HiddenRange>{{3, 8}}));
    doc.set_folds({fold(doc.text(), 2, 5), fold(doc.text(), 6, 8)});
    EXPECT_EQ(doc.rows().hidden(), (std::vector<HiddenRange>{{3, 5}, {7, 8}}));
    // Entry i counts the lines hidden before range i, and the last entry is the total: 0, then 3,
    // then 3 + 2.
    EXPECT_EQ(doc.rows().hidden_prefix(), (std::vector<uint64_t>{0, 3, 5}));
    // The filter's ranges join the folds' in order.
    VisualRowMap map = doc.rows();
    map.filter_hidden = {{12, 13}, {0, 0}};
    map.rebuild_hidden();
    EXPECT_EQ(map.hidden(), (std::vector<HiddenRange>{{0, 0}, {3, 5}, {7, 8}, {12, 13}}));
}

TEST(VisualRowMap, LinesAndRowsThroughHiddenRanges) {
    VisualRowMap map = hiding({{3, 5}});
    struct Case {
        uint64_t line, row;
    } rows[] = {{0, 0}, {2, 2}, {3, 2}, {4, 2}, {5, 2}, {6, 3}, {9, 6}};
    for (const Case& c : rows)
        EXPECT_EQ(map.row_of_line(c.line), c.row) << c.line;
    EXPECT_EQ(map.line_of_row(3), (LineRow{6, 0}));
    EXPECT_EQ(map.line_of_row(2), (LineRow{2, 0}));

    VisualRowMap top = hiding({{0, 2}});
    for (uint64_t line : {0, 1, 2, 3})
        EXPECT_EQ(top.row_of_line(line), 0u) << line;
    EXPECT_EQ(top.line_of_row(0), (LineRow{3, 0}));
    EXPECT_EQ(top.line_of_unwrapped_row(1), 4u);
}

TEST(VisualRowMap, WrappedLinesAddRows) {
    Document doc = Document::new_document(1, Rope("a\nbbbbbbbbbbbb\nc\nd\ne"));
    ASSERT_TRUE(doc.refresh_wrap_rows(SoftWrap::On, 4, 4));
    ASSERT_EQ(doc.rows().wrap_table(), (std::vector<WrapEntry>{{1, 2}}));
    EXPECT_EQ(doc.rows().line_of_row(1), (LineRow{1, 0}));
    EXPECT_EQ(doc.rows().line_of_row(2), (LineRow{1, 1}));
    EXPECT_EQ(doc.rows().line_of_row(3), (LineRow{1, 2}));
    EXPECT_EQ(doc.rows().line_of_row(4), (LineRow{2, 0}));
    EXPECT_EQ(doc.rows().row_of_line(2), 4u);
    EXPECT_EQ(doc.visual_row_count(), 7u);
    EXPECT_EQ(doc.line_at_visual_row(99), (LineRow{4, 0}));
    EXPECT_EQ(doc.wrap_breaks(1).breaks, (std::vector<size_t>{4, 8}));
    EXPECT_TRUE(doc.wrap_breaks(0).breaks.empty());

    // Hidden, the wrapped line adds no rows.
    doc.set_folds({fold(doc.text(), 0, 1)});
    EXPECT_EQ(doc.visual_row_count(), 4u);
    EXPECT_TRUE(doc.rows().row_table().empty());

    // The last line wrapped: a row past the end is its last row.
    Document tail = Document::new_document(1, Rope("a\nbbbbbbbbbbbb"));
    ASSERT_TRUE(tail.refresh_wrap_rows(SoftWrap::On, 4, 4));
    EXPECT_EQ(tail.line_at_visual_row(50), (LineRow{1, 2}));
}

TEST(VisualRowMap, LineRuns) {
    VisualRowMap map = hiding({{3, 5}});
    EXPECT_EQ(map.visible_line_runs(0, 10, 20), (std::vector<LineRun>{{0, 3}, {6, 13}}));
    EXPECT_EQ(map.visible_line_runs(3, 2, 20), (std::vector<LineRun>{{6, 8}}));
    // Twenty lines less three hidden leave rows 0 to 16, so row 17 has no line.
    EXPECT_EQ(map.visible_line_runs(17, 10, 20), (std::vector<LineRun>{}));
    EXPECT_EQ(map.visible_line_runs(0, 0, 20), (std::vector<LineRun>{}));
    EXPECT_EQ(hiding({{18, 19}}).visible_line_runs(15, 10, 20), (std::vector<LineRun>{{15, 18}}));

    Document doc = Document::new_document(1, Rope("a\nbbbbbbbbbbbb\nc\nd\ne"));
    ASSERT_TRUE(doc.refresh_wrap_rows(SoftWrap::On, 4, 4));
    // Rows 2 to 4 are the second row of line 1 to line 2.
    EXPECT_EQ(doc.rows().rows_in_range(2, 3, 5), (std::vector<LineRun>{{1, 3}}));
    EXPECT_EQ(doc.rows().rows_in_range(2, 0, 5), (std::vector<LineRun>{}));
}

TEST(VisualRowMap, RowSpanOfLines) {
    Document doc = Document::new_document(1, Rope(numbered_lines(12)));
    doc.set_folds({fold(doc.text(), 2, 4)});
    // Lines 1 to 6 with 3 and 4 hidden: rows 1 to 4.
    std::vector<HiddenRange> given = {{1, 6}};
    EXPECT_EQ(doc.rows().row_span_of_lines(given), (RowSpan{1, 5}));
    // A hidden range outside the given lines: none.
    given = {{5, 8}};
    EXPECT_EQ(doc.rows().row_span_of_lines(given), std::nullopt);
    EXPECT_EQ(doc.rows().row_span_of_lines({}), std::nullopt);
    // Two given ranges that leave a visible gap between them: none.
    given = {{0, 4}, {7, 8}};
    EXPECT_EQ(doc.rows().row_span_of_lines(given), std::nullopt);
    given = {{0, 4}, {5, 8}};
    EXPECT_EQ(doc.rows().row_span_of_lines(given), (RowSpan{0, 7}));
}

TEST(VisualRowMap, OffsetAtRowColumn) {
    // 中 is two columns wide.
    Document doc = Document::new_document(1, Rope("ab\xE4\xB8\xAD" "cd\n  xxxxxxxxxx"));
    struct Case {
        uint64_t row, column, offset;
    } cases[] = {
        {0, 0, 0}, {0, 2, 2}, {0, 3, 2}, // the middle of 中 goes before it
        {0, 4, 3}, {0, 99, 5},           {1, 4, 10},
    };
    for (const Case& c : cases)
        EXPECT_EQ(doc.offset_at_row_column(c.row, c.column, 4), c.offset) << c.row << "," << c.column;

    // Wrapped: continuation rows count from the indent.
    ASSERT_TRUE(doc.refresh_wrap_rows(SoftWrap::On, 8, 4));
    WrapBreaks wrap = doc.wrap_breaks(1);
    ASSERT_FALSE(wrap.breaks.empty());
    EXPECT_EQ(wrap.indent, 2u);
    uint64_t row = doc.rows().row_of_line(1) + 1;
    uint64_t line_start = doc.text().line_to_char(1);
    EXPECT_EQ(doc.offset_at_row_column(row, 0, 4), line_start + wrap.breaks[0]);
    // Column 3 less the indent of 2 is one character into the row; column 0 lies in the indent and
    // goes to the row's first character.
    EXPECT_EQ(doc.offset_at_row_column(row, 3, 4), line_start + wrap.breaks[0] + 1);
    // Past the end of a row that is not the line's last: its last char.
    EXPECT_EQ(doc.offset_at_row_column(row - 1, 99, 4), line_start + wrap.breaks[0] - 1);
}

TEST(VisualRowMap, CaretsLeaveFolds) {
    Document doc = Document::new_document(1, Rope(numbered_lines(12)));
    doc.set_folds({fold(doc.text(), 4, 9)});
    uint64_t inside = doc.text().line_to_char(7) + 1;
    doc.primary_anchor = doc.primary_head = inside;
    doc.move_caret_out_of_fold(0); // moved forward
    EXPECT_EQ(doc.primary_head, doc.text().line_to_char(10));
    EXPECT_EQ(doc.primary_anchor, doc.primary_head);

    doc.primary_anchor = 0;
    doc.primary_head = inside;
    doc.move_caret_out_of_fold(inside + 100); // moved backward, extending
    EXPECT_EQ(doc.primary_head, doc.text().line_to_char(4) + 3);
    EXPECT_EQ(doc.primary_anchor, 0u);

    // Hidden from line 0 to the end: nowhere to go.
    Document all = Document::new_document(1, Rope(numbered_lines(3)));
    all.show_only_lines(std::vector<uint64_t>{}, 1, 3);
    ASSERT_EQ(all.rows().hidden(), (std::vector<HiddenRange>{{0, 2}}));
    all.primary_anchor = all.primary_head = 5;
    all.move_caret_out_of_fold(0);
    EXPECT_EQ(all.primary_head, 5u);
}
