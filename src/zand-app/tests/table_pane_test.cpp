// The table pane painted on a logging canvas with fonts of fixed advances
// (U = 13, each char 6.5 wide; S = 12, each char 6 wide): column letters,
// the number test, column widths, merged cells and the selection, empty
// sheets, the tab bar, and sheets too big to paint whole.

#include "zand-app/app/app.h"
#include "zand-app/editor/state/editor_pane.h"
#include "zand-app/kit/theme_slot.h"
#include "zand-app/layout/state/layout.h"
#include "zand-app/preview/paint/table_pane.h"
#include "zand-app/preview/state/table_cursor_state.h"
#include "zand-app/settings/state/layout.h"
#include "zand-app/tests/logged_canvas.h"
#include "zand-app/tests/table_preview_fixture.h"
#include "zand-app/tests/window_fixture.h"
#include "zand-editor/document_list.h"
#include "zand-preview/table/table_sheet.h"
#include "zand-render/canvas.h"
#include "zand-render/theme.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace zand;
using namespace zand::app;
using render::CanvasOp;
using render::Rect;

namespace {

constexpr Rect PANE{0, 0, 800, 600};

struct TablePane : test::LoggedCanvasWindow {
    TablePane() : LoggedCanvasWindow(800, 600, 13) {}

    // A CSV document showing `workbook` alone.
    editor::Document& show(preview::TableWorkbook workbook) {
        editor::Document& doc = test::open_document(app, "x\n", "/tmp/t.csv");
        doc.set_preview_mode(editor::PreviewMode::Preview);
        doc.table_preview->source =
            editor::TableLoaded{std::make_shared<const preview::TableWorkbook>(std::move(workbook))};
        return doc;
    }
    editor::Document& show_csv(std::string csv, std::vector<preview::CellRange> merges = {}) {
        return test::open_table(app, std::move(csv), std::move(merges));
    }
    editor::TableViewState& view() { return app.active_document()->table_preview->view; }
    const TableLayout& paint(Rect pane = PANE) {
        ops.clear();
        paint_table_preview(app, *canvas, *app.documents.active, pane);
        EXPECT_TRUE(app.table_cursor.layout);
        return *app.table_cursor.layout;
    }
    const CanvasOp* text(std::string_view what) const {
        auto it = std::find_if(ops.begin(), ops.end(), [&](const CanvasOp& op) {
            return op.kind == CanvasOp::Kind::Text && op.text == what;
        });
        return it == ops.end() ? nullptr : &*it;
    }
    size_t fills_in(ThemeSlot color) const {
        return size_t(std::count_if(ops.begin(), ops.end(), [&](const CanvasOp& op) {
            return op.kind == CanvasOp::Kind::Fill && op.color == app.theme->color(color);
        }));
    }
};

preview::TableSheet sheet_of(std::vector<std::vector<std::string>> rows, std::string name = "",
                             bool truncated = false) {
    return preview::TableSheet::from_rows(std::move(name), std::move(rows), truncated);
}

TEST(TablePane, ColumnLabelsCountInBijectiveBase26) {
    const std::pair<uint64_t, std::string_view> cases[] = {
        {0, "A"}, {25, "Z"}, {26, "AA"}, {27, "AB"}, {701, "ZZ"}, {702, "AAA"}, {18277, "ZZZ"}};
    for (auto [column, label] : cases)
        EXPECT_EQ(table_column_label(column), label) << column;
}

TEST(TablePane, OnlyFiniteDecimalNumbersCount) {
    const std::pair<std::string_view, bool> cases[] = {
        {"1,234.5%", true},   {" 42 ", true}, {"-3.5e2", true}, {"\u00a07\u3000", true},
        {"12 apples", false}, {"inf", false}, {"NaN", false},   {"0x10", false},
        {"%", false},         {"", false},    {"1%%", false},   {"1e999", false},
    };
    for (auto [text, number] : cases)
        EXPECT_EQ(table_cell_is_number(text), number) << text;
}

TEST(TablePane, FirstLineStopsAtTheWidthOrTheLineFeed) {
    TablePane p;
    struct Case {
        std::string_view text;
        float width;
        std::string_view prefix;
        bool cut, more;
    };
    const Case cases[] = {
        {"abc", 100, "abc", false, false},     {"abc\ndef", 100, "abc", false, true},
        {"abc\r\n", 100, "abc", false, false}, {"abcdefgh", 20, "abc", true, false},
        {"\nrest", 100, "", false, true},
    };
    for (const Case& c : cases) {
        CellFirstLine line = cell_first_line(p.canvas->fonts, c.text, 13, c.width);
        EXPECT_EQ(line.prefix, c.prefix) << c.text;
        EXPECT_EQ(line.cut, c.cut) << c.text;
        EXPECT_EQ(line.more, c.more) << c.text;
    }
}

// Numbers end 8 before the cell's right; text and cut numbers start 8 in.
TEST(TablePane, CellsAlignNumbersRightAndCutTextWithAnEllipsis) {
    TablePane p;
    const Rect cell{100, 50, 120, 26};
    struct Case {
        std::string_view text, shown;
        bool right;
    };
    const Case cases[] = {
        {"1,234.5%", "1,234.5%", true},
        {"12 apples", "12 apples", false},
        {"inf", "inf", false},
        {"0x10", "0x10", false},
        {"123456789012345678", "123456789012345…", false},
        {"7\nmore", "7…", true},
    };
    for (const Case& c : cases) {
        p.ops.clear();
        draw_table_cell(p.app, *p.canvas, cell, c.text, PANE);
        const CanvasOp* op = p.text(c.shown);
        ASSERT_TRUE(op) << c.text;
        const float width = p.canvas->fonts.text_width(1, c.shown, 13);
        EXPECT_FLOAT_EQ(op->rect.x, c.right ? cell.x + cell.width - 8 - width : cell.x + 8) << c.text;
    }
    p.ops.clear();
    draw_table_cell(p.app, *p.canvas, {0, 0, 16, 26}, "x", PANE);
    EXPECT_TRUE(p.ops.empty());
}

TEST(TablePane, ColumnWidthsStayWithinBoundsAndMergedRangesWidenNone) {
    TablePane p;
    const std::string wide(80, 'w');
    p.show_csv("a," + wide + ",x," + wide + ",\n" + "b,c,d,e,f\n", {{0, 3, 0, 4}});
    const TableLayout& l = p.paint();
    std::vector<float> widths;
    for (size_t c = 0; c + 1 < l.column_edges.size(); ++c)
        widths.push_back(l.column_edges[c + 1] - l.column_edges[c]);
    // "a" is narrow: 64; 80 chars reach the cap of 320; the merged range's
    // long text leaves columns D and E alone.
    EXPECT_EQ(widths, (std::vector<float>{64, 320, 64, 64, 64}));
    EXPECT_EQ(l.row_count, 2u);
    EXPECT_EQ(l.column_count, 5u);
    // The rows' labels are narrower than 24: the gutter is 40.
    EXPECT_EQ(l.body.x, 40);
    EXPECT_EQ(l.body.y, 26);
}

TEST(TablePane, OneCellOfAMergedRangeMakesTheWholeRangeActive) {
    TablePane p;
    p.show_csv(test::csv_grid(4, 4), {{1, 1, 2, 2}});
    p.view().anchor_row = p.view().cursor_row = 2;
    p.view().anchor_column = p.view().cursor_column = 2;
    const TableLayout& l = p.paint();
    EXPECT_EQ(p.fills_in(ThemeSlot::TextSelection), 0u);
    // The outline's top edge spans both columns of the range, one before it.
    const float left = l.body.x + l.column_edges[1], right = l.body.x + l.column_edges[3];
    const float top = l.body.y + 26;
    auto outline = std::find_if(p.ops.begin(), p.ops.end(), [&](const CanvasOp& op) {
        return op.color == p.app.theme->color(ThemeSlot::Accent) && op.rect.y == top - 1 &&
               op.rect.height == 2;
    });
    ASSERT_NE(outline, p.ops.end());
    EXPECT_EQ(outline->rect.x, left - 1);
    EXPECT_EQ(outline->rect.width, right - left + 1);
    // The range's text is drawn once, over the range.
    EXPECT_TRUE(p.text("1:1"));
    EXPECT_FALSE(p.text("2:2"));

    // A selection from outside grows over the whole range and is filled.
    p.view().anchor_row = 0;
    p.view().anchor_column = 0;
    p.paint();
    EXPECT_GE(p.fills_in(ThemeSlot::TextSelection), 1u);
}

TEST(TablePane, EmptySheets) {
    // Columns but no rows (a merged range gives the columns): the header
    // and an empty grid.
    preview::TableBudget budget = preview::TableBudget::unlimited();
    preview::TableSheet header_only = preview::TableSheetBuilder(budget).finish("", false, {{0, 0, 0, 2}});
    ASSERT_EQ(header_only.row_count(), 0u);
    ASSERT_EQ(header_only.columns(), 3u);
    TablePane p;
    p.show(std::vector{header_only});
    const TableLayout& l = p.paint();
    EXPECT_TRUE(p.text("A") && p.text("B") && p.text("C"));
    EXPECT_FALSE(p.text("This sheet is empty"));
    EXPECT_EQ(l.max_scroll_y, 0);

    TablePane none;
    none.show(std::vector{preview::TableSheet{}});
    none.paint();
    const CanvasOp* note = none.text("This sheet is empty");
    ASSERT_TRUE(note);
    EXPECT_EQ(note->color, none.app.theme->color(ThemeSlot::TextDim));

    // No sheets, or a sheet index past them: nothing at all.
    TablePane gone;
    gone.show(std::vector<preview::TableSheet>{});
    paint_table_preview(gone.app, *gone.canvas, 0, PANE);
    EXPECT_FALSE(gone.app.table_cursor.layout);
    EXPECT_TRUE(gone.ops.empty());
}

TEST(TablePane, TabBarForSeveralSheetsOrATruncatedOne) {
    TablePane single;
    single.show(std::vector{sheet_of({{"1"}}, "Only")});
    EXPECT_TRUE(single.paint().sheet_tabs.empty());
    EXPECT_FALSE(single.text("Only"));

    TablePane cut;
    cut.show(std::vector{sheet_of({{"1"}}, "", true)});
    const TableLayout& l = cut.paint();
    ASSERT_EQ(l.sheet_tabs.size(), 1u);
    EXPECT_TRUE(cut.text("Sheet 1"));
    const CanvasOp* note = cut.text("The table is too large; only the first part is shown");
    ASSERT_TRUE(note);
    EXPECT_FLOAT_EQ(note->rect.x + note->rect.width, PANE.width - 12);
    // The grid ends above the bar.
    EXPECT_FLOAT_EQ(l.body.y + l.body.height, PANE.height - 36);

    TablePane two;
    two.show(std::vector{sheet_of({{"1"}}, "First"), sheet_of({{"2"}}, "")});
    two.view().sheet = 1;
    const TableLayout& t = two.paint();
    ASSERT_EQ(t.sheet_tabs.size(), 2u);
    EXPECT_EQ(t.sheet_tabs[0].x, 8);
    EXPECT_EQ(t.sheet_tabs[0].width, 5 * 6 + 20);
    EXPECT_EQ(t.sheet_tabs[1].x, 8 + 50 + 4);
    EXPECT_EQ(two.text("Sheet 2")->color, two.app.theme->color(ThemeSlot::Text));
    EXPECT_EQ(two.text("First")->color, two.app.theme->color(ThemeSlot::TextSecondary));
}

// 100,000 rows scrolled to the middle paint only the rows in view, and a
// 1 MB cell is measured only as far as its column can show.
TEST(TablePane, LargeSheetsPaintOnlyWhatShows) {
    TablePane p;
    std::vector<std::vector<std::string>> rows(100000, std::vector<std::string>{"n", "m"});
    rows[50000][0] = std::string(1 << 20, 'z');
    p.show(std::vector{sheet_of(std::move(rows))});
    p.view().scroll_y = 50000 * 26;
    p.view().anchor_row = p.view().cursor_row = 50000;
    const TableLayout& l = p.paint();
    EXPECT_EQ(l.body.x, std::round(6 * 6.5f + 16));
    const size_t texts = size_t(std::count_if(
        p.ops.begin(), p.ops.end(), [](const CanvasOp& op) { return op.kind == CanvasOp::Kind::Text; }));
    // Two cells and a row label per visible row, the column letters, the
    // popup's few lines.
    EXPECT_LT(texts, 3 * 25 + 2 + 40);
    EXPECT_TRUE(p.text("50001"));
    EXPECT_GT(l.detail.width, 0); // the long cell's popup
}

} // namespace
