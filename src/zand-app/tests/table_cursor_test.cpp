// The table preview's input side on the in-memory shell: a CSV tab showing
// its table with the grid layout a test fills; keys, presses, drags, the
// wheel and select-all move its cursor, selection and scroll. And the grid
// hit test on its own.

#include "zand-app/app/app.h"
#include "zand-app/app/state/bench_mode.h"
#include "zand-app/editor/state/editor_pane.h"
#include "zand-app/frame/state/notices.h"
#include "zand-app/input/state/commands.h"
#include "zand-app/input/state/input_state.h"
#include "zand-app/input/state/window_region.h"
#include "zand-app/kit/scroll_list_hit.h"
#include "zand-app/layout/state/layout.h"
#include "zand-app/preview/state/table_cursor_state.h"
#include "zand-app/settings/state/layout.h"
#include "zand-app/tests/table_preview_fixture.h"
#include "zand-app/tests/window_fixture.h"
#include "zand-editor/document.h"
#include "zand-i18n/format_message.h"
#include "zand-preview/table/table_sheet.h"
#include "zand-pty/wire_types.h"
#include "zand-shell/fake_shell.h"
#include "zand-workspace/file_tree.h"

#include <gtest/gtest.h>

#include <array>

using namespace zand;
using namespace zand::app;
using namespace zand::app::test;
using namespace zand::shell;

namespace {

using Cell = std::pair<uint64_t, uint64_t>;

struct Window {
    FakeShell shell;
    App app = App::create(std::nullopt, BenchRun{}, config::Settings{});

    Window() { give_window(shell, app); }
    // A sheet of `rows` × `columns` cells, the layout showing `view_rows`
    // rows, the selection from `anchor` to `cursor`.
    editor::TableViewState& table(uint64_t rows, uint64_t columns,
                                  std::vector<preview::CellRange> merges = {}, float view_rows = 10) {
        editor::Document& doc = open_table(app, csv_grid(rows, columns), std::move(merges));
        app.table_cursor.layout = grid_layout(rows, columns, view_rows);
        return doc.table_preview->view;
    }
    editor::TableViewState& view() { return app.active_document()->table_preview->view; }
    void select(Cell anchor, Cell cursor) {
        view().anchor_row = anchor.first;
        view().anchor_column = anchor.second;
        view().cursor_row = cursor.first;
        view().cursor_column = cursor.second;
    }
    Cell anchor() { return {view().anchor_row, view().anchor_column}; }
    Cell cursor() { return {view().cursor_row, view().cursor_column}; }
    void key(NamedKey k, uint8_t mods = 0) { send_input(app, test::key(k, mods)); }
    // The screen point inside cell (row, column) at the current scroll.
    std::pair<float, float> point_of(Cell cell) {
        const TableLayout& l = *app.table_cursor.layout;
        return {l.body.x + 100.0f * float(cell.second) - view().scroll_x + 5,
                l.body.y + 20.0f * float(cell.first) - view().scroll_y + 5};
    }
    void press(float x, float y) {
        app.handle_window_event(PointerMoved{x, y});
        app.press_region({RegionKind::EditorArea, 0, 0, 0, {}}, x, y);
    }
    void wheel(float dx, float dy, float x, float y) {
        app.handle_window_event(PointerMoved{x, y});
        app.handle_window_event(Wheel{dx, dy, false});
    }
};

} // namespace

TEST(ScrollListHitTest, PointsOfAGridInItsBandsAndBody) {
    using enum ScrollListHitKind;
    const std::array<float, 3> starts{0, 100, 250};
    // Row headers 40 px wide, column headers 30 px high, 5 rows of 20 px.
    ScrollGrid grid{5, 3, 20, starts, {40, 30, 300, 100}, {40, 0, 300, 30}, {0, 30, 40, 100}};
    struct Case {
        const char* what;
        bool dragging;
        float x, y, scroll_x, scroll_y;
        ScrollListHit hit;
    };
    const Case cases[] = {
        {"the corner", false, 10, 10, 0, 0, {Corner, 0, 0}},
        {"a column header", false, 150, 10, 0, 0, {ColumnHeader, 1, 1}},
        {"a column header scrolled", false, 200, 10, 100, 0, {ColumnHeader, 2, 2}},
        {"a row header", false, 10, 75, 0, 0, {RowHeader, 2, 0}},
        {"a cell", false, 145, 55, 0, 0, {Cell, 1, 1}},
        {"a column's left edge is its own", false, 140, 30, 0, 0, {Cell, 0, 1}},
        {"a cell scrolled down", false, 45, 35, 0, 50, {Cell, 2, 0}},
        {"rows past the last clamp", false, 45, 129, 0, 60, {Cell, 4, 0}},
        {"the body's right edge is outside", false, 340, 50, 0, 0, {}},
        {"below everything", false, 100, 400, 0, 0, {}},
        {"a drag far below and right", true, 900, 900, 0, 0, {Cell, 4, 2}},
        {"a drag above and left is a cell, not the corner", true, -50, -50, 0, 0, {Cell, 0, 0}},
        {"a drag over the column headers is a cell", true, 150, 10, 0, 0, {Cell, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(scroll_list_hit_test(grid, c.dragging, c.x, c.y, c.scroll_x, c.scroll_y), c.hit);
    }
    // A grid without rows, columns, column edges or row height has nothing,
    // dragged or not.
    ScrollGrid empty[] = {grid, grid, grid, grid};
    empty[0].rows = 0;
    empty[1].columns = 0;
    empty[2].column_starts = {};
    empty[3].row_height = 0;
    for (const ScrollGrid& g : empty)
        EXPECT_EQ(scroll_list_hit_test(g, true, 145, 55, 0, 0).kind, Outside);
}

TEST(TableCursor, KeysMoveTheCursorAroundMergesAndEdges) {
    // Rows 2 to 4 of columns 0 and 1 are one merged cell.
    const preview::CellRange merge{2, 0, 4, 1};
    struct Case {
        const char* what;
        Cell from;
        NamedKey key;
        uint8_t mods;
        Cell anchor, cursor;
        float view_rows = 10;
    };
    using enum NamedKey;
    const Case cases[] = {
        {"Enter on the last row stays", {19, 3}, Enter, 0, {19, 3}, {19, 3}},
        {"Shift+Enter on row 0 stays", {0, 3}, Enter, S, {0, 3}, {0, 3}},
        {"Shift+Enter goes up", {6, 3}, Enter, S, {5, 3}, {5, 3}},
        {"Down leaves a merge below its last row", {2, 0}, ArrowDown, 0, {5, 0}, {5, 0}},
        {"Up leaves a merge above its first row", {2, 0}, ArrowUp, 0, {1, 0}, {1, 0}},
        {"Right leaves a merge past its last column", {2, 0}, ArrowRight, 0, {2, 2}, {2, 2}},
        {"Down into a merge lands on its first cell", {1, 1}, ArrowDown, 0, {2, 0}, {2, 0}},
        {"Ctrl+Right goes to the last column", {7, 1}, ArrowRight, C, {7, 4}, {7, 4}},
        {"Ctrl+Down goes to the last row", {7, 1}, ArrowDown, C, {19, 1}, {19, 1}},
        {"Ctrl+Left goes to column 0", {7, 3}, ArrowLeft, C, {7, 0}, {7, 0}},
        {"Left at column 0 stays", {7, 0}, ArrowLeft, 0, {7, 0}, {7, 0}},
        {"Tab at the last column stays", {7, 4}, Tab, 0, {7, 4}, {7, 4}},
        {"Shift+Tab goes left", {7, 4}, Tab, S, {7, 3}, {7, 3}},
        {"Home", {7, 3}, Home, 0, {7, 0}, {7, 0}},
        {"End", {7, 1}, End, 0, {7, 4}, {7, 4}},
        {"PageDown in a 10-row view moves 9 rows", {0, 2}, PageDown, 0, {9, 2}, {9, 2}},
        {"PageDown in a 1-row view moves 1 row", {0, 2}, PageDown, 0, {1, 2}, {1, 2}, 1},
        {"PageDown stops at the last row", {15, 2}, PageDown, 0, {19, 2}, {19, 2}},
        {"PageUp stops at row 0", {5, 2}, PageUp, 0, {0, 2}, {0, 2}},
        {"Shift+Down keeps the anchor", {7, 2}, ArrowDown, S, {7, 2}, {8, 2}},
        {"Shift+Ctrl+End keeps the anchor", {7, 2}, End, S | C, {7, 2}, {7, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Window w;
        w.table(20, 5, {merge}, c.view_rows);
        w.select(c.from, c.from);
        w.key(c.key, c.mods);
        EXPECT_EQ(w.anchor(), c.anchor);
        EXPECT_EQ(w.cursor(), c.cursor);
    }
    // Enter and Tab collapse a selection to their new cell.
    Window w;
    w.table(20, 5);
    w.select({1, 1}, {3, 3});
    w.key(Enter);
    EXPECT_EQ(w.anchor(), (Cell{4, 3}));
    EXPECT_EQ(w.cursor(), (Cell{4, 3}));
}

TEST(TableCursor, TheCursorCellIsScrolledIntoView) {
    // 100 rows of 20 px in a 200 px view; 20 columns of 100 px in 500 px.
    Window w;
    editor::TableViewState& view = w.table(100, 20);
    w.select({9, 4}, {9, 4});
    w.key(NamedKey::ArrowDown);
    EXPECT_EQ(view.scroll_y, 20); // row 10's bottom at the view's bottom
    w.key(NamedKey::ArrowRight);
    EXPECT_EQ(view.scroll_x, 100);
    w.key(NamedKey::End);
    EXPECT_EQ(view.scroll_x, 1500); // the last column's right edge at the view's right
    w.key(NamedKey::ArrowDown, C);
    EXPECT_EQ(view.scroll_y, 1800);
    w.key(NamedKey::Home);
    w.key(NamedKey::ArrowUp, C);
    EXPECT_EQ(view.scroll_x, 0);
    EXPECT_EQ(view.scroll_y, 0);

    // A layout without the cursor column's edges scrolls nothing.
    w.app.table_cursor.layout->column_edges.resize(1);
    w.key(NamedKey::ArrowDown, C);
    EXPECT_EQ(w.cursor(), (Cell{99, 0}));
    EXPECT_EQ(view.scroll_y, 0);
}

TEST(TableCursor, EscapeHidesTheDetailOfOneCellOrCollapsesASelection) {
    Window w;
    editor::TableViewState& view = w.table(20, 5);
    w.select({3, 1}, {3, 1});
    view.detail_scroll = 40;
    w.key(NamedKey::Escape);
    EXPECT_TRUE(view.detail_dismissed);
    EXPECT_EQ(w.cursor(), (Cell{3, 1}));
    // Staying on the cell keeps the detail hidden; another cell shows it.
    w.key(NamedKey::ArrowLeft);
    EXPECT_EQ(w.cursor(), (Cell{3, 0}));
    EXPECT_FALSE(view.detail_dismissed);
    EXPECT_EQ(view.detail_scroll, 0);
    w.key(NamedKey::Escape);
    w.key(NamedKey::ArrowLeft); // column 0 already: no move
    EXPECT_TRUE(view.detail_dismissed);

    w.select({1, 1}, {4, 3});
    w.key(NamedKey::Escape);
    EXPECT_EQ(w.anchor(), (Cell{4, 3}));
    EXPECT_EQ(w.cursor(), (Cell{4, 3}));
}

TEST(TableCursor, KeysGoToTheTextUnlessTheTableIsShownAloneAndFocused) {
    Window w;
    editor::Document& doc = open_table(w.app, "ab,c\nd,e\n");
    w.app.table_cursor.layout = grid_layout(2, 2);
    EXPECT_TRUE(w.app.table_preview_active());
    w.app.focus = Focus::FileTree;
    EXPECT_FALSE(w.app.table_preview_active());
    w.app.focus = Focus::Editor;
    editor::TableLoaded loaded = std::get<editor::TableLoaded>(doc.table_preview->source);
    doc.table_preview->source = editor::TableLoading{};
    EXPECT_FALSE(w.app.table_preview_active());
    // Split mode shows the text beside the table: the text takes the keys.
    doc.set_preview_mode(editor::PreviewMode::Split);
    doc.table_preview->source = loaded;
    doc.set_selection(0, 0);
    EXPECT_FALSE(w.app.table_preview_active());
    w.key(NamedKey::ArrowRight);
    EXPECT_EQ(doc.primary_head, 1u);
    EXPECT_EQ(doc.table_preview->view.cursor_column, 0u);
    // An empty sheet takes no keys.
    Window empty;
    open_table(empty.app, "");
    EXPECT_FALSE(empty.app.table_preview_key(KeyEvent::Kind::Named, NamedKey::ArrowDown, false));
}

TEST(TableCursor, APressSelectsACellAndItsDragMovesTheCursor) {
    Window w;
    w.table(20, 5, {{2, 1, 4, 2}});
    // A press in a merged range selects its first cell.
    auto [x, y] = w.point_of({3, 2});
    w.press(x, y);
    EXPECT_EQ(w.anchor(), (Cell{2, 1}));
    EXPECT_EQ(w.cursor(), (Cell{2, 1}));
    EXPECT_TRUE(w.app.table_cursor.pressed);
    // The drag moves only the cursor, past the grid's edge to its edge cells,
    // without scrolling.
    auto [dx, dy] = w.point_of({6, 3});
    w.app.handle_window_event(PointerMoved{dx, dy});
    EXPECT_EQ(w.anchor(), (Cell{2, 1}));
    EXPECT_EQ(w.cursor(), (Cell{6, 3}));
    w.app.handle_window_event(PointerMoved{2000, 2000});
    EXPECT_EQ(w.cursor(), (Cell{19, 4}));
    EXPECT_EQ(w.view().scroll_y, 0);
    w.app.handle_window_event(Button{false, 0});
    EXPECT_FALSE(w.app.table_cursor.pressed);
    w.app.handle_window_event(PointerMoved{dx, dy});
    EXPECT_EQ(w.cursor(), (Cell{19, 4}));

    // Shift keeps the anchor; the detail box and the headers select nothing.
    w.app.input_state.modifiers.shift = true;
    auto [sx, sy] = w.point_of({7, 0});
    w.press(sx, sy);
    EXPECT_EQ(w.anchor(), (Cell{2, 1}));
    EXPECT_EQ(w.cursor(), (Cell{7, 0}));
    const TableLayout& l = *w.app.table_cursor.layout;
    EXPECT_EQ(w.app.table_preview_cell_at(l.detail.x + 200, l.detail.y + 5), std::nullopt);
    EXPECT_EQ(w.app.table_preview_cell_at(l.top_band.x + 5, l.top_band.y + 5), std::nullopt);
    EXPECT_EQ(w.app.table_preview_cell_at(l.left_band.x + 5, l.left_band.y + 5), std::nullopt);
}

TEST(TableCursor, TheWheelScrollsTheGridOrTheDetailWithinLimits) {
    struct Case {
        const char* what;
        float dx, dy;
        bool over_detail;
        float scroll_x, scroll_y, detail;
    };
    // Starting from 50, 50 and 30; the maxima are 1500, 1800 and 60.
    const Case cases[] = {
        {"wider than tall scrolls only sideways", -30, -10, false, 80, 50, 30},
        {"taller than wide scrolls only down", -10, -30, false, 50, 80, 30},
        {"as wide as tall scrolls down", -20, 20, false, 50, 30, 30},
        {"past the start stops at 0", 0, 500, false, 50, 0, 30},
        {"past the end stops at the maximum", -5000, 0, false, 1500, 50, 30},
        {"over the detail box only the detail", -30, -10, true, 50, 50, 40},
        {"the detail stops at its maximum", 0, -100, true, 50, 50, 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Window w;
        editor::TableViewState& view = w.table(100, 20);
        view.scroll_x = view.scroll_y = 50;
        view.detail_scroll = 30;
        const TableLayout& l = *w.app.table_cursor.layout;
        const render::Rect& r = c.over_detail ? l.detail : l.body;
        w.wheel(c.dx, c.dy, r.x + 10, r.y + 10);
        EXPECT_EQ(view.scroll_x, c.scroll_x);
        EXPECT_EQ(view.scroll_y, c.scroll_y);
        EXPECT_EQ(view.detail_scroll, c.detail);
    }
    // Outside the pane the table does not move.
    Window w;
    editor::TableViewState& view = w.table(100, 20);
    EXPECT_FALSE(w.app.table_pane_hit(w.app.table_cursor.layout->pane.x - 1, 200));
    w.wheel(0, -30, 10, 200);
    EXPECT_EQ(view.scroll_y, 0);
}

TEST(TableCursor, SelectAllTakesTheWholeSheetWithoutScrolling) {
    Window w;
    editor::TableViewState& view = w.table(100, 20);
    w.select({50, 5}, {50, 5});
    view.scroll_y = 900;
    EXPECT_TRUE(w.app.run_command(Command::SelectAll));
    EXPECT_EQ(w.anchor(), (Cell{0, 0}));
    EXPECT_EQ(w.cursor(), (Cell{99, 19}));
    EXPECT_EQ(view.scroll_y, 900);
    // An empty sheet keeps its state.
    Window empty;
    editor::Document& doc = open_table(empty.app, "");
    doc.table_preview->view.cursor_row = 3;
    EXPECT_TRUE(empty.app.run_command(Command::SelectAll));
    EXPECT_EQ(doc.table_preview->view.cursor_row, 3u);
    EXPECT_EQ(doc.table_preview->view.anchor_row, 0u);
}

TEST(TableCursor, CopyPutsTheSelectedCellsOnTheClipboardAsTabSeparatedText) {
    const std::string copied = i18n::format_message_current("editor-selection-copied");
    struct Case {
        const char* what;
        Cell anchor, cursor;
        std::string expect;
    };
    const Case cases[] = {
        {"a row, the cursor left of the anchor", {2, 2}, {2, 0}, "2:0\t2:1\t2:2\n"},
        {"one cell, as it stands", {2, 0}, {2, 0}, "2:0"},
        // A cell inside the merged range grows to it: its top-left text.
        {"a cell of a merged range", {1, 2}, {1, 2}, "0:1"},
        // A block that meets the merge takes its whole rows and columns.
        {"a block meeting the merge", {1, 0}, {2, 1}, "0:0\t0:1\t0:2\n1:0\t1:1\t1:2\n2:0\t2:1\t2:2\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Window w;
        w.table(3, 3, {{0, 1, 1, 2}});
        w.select(c.anchor, c.cursor);
        w.app.copy_selection(false);
        ASSERT_TRUE(w.shell.clipboard->content);
        EXPECT_EQ(w.shell.clipboard->content->bytes, c.expect);
        EXPECT_EQ(w.app.notices.info.text, copied);
        EXPECT_FALSE(w.app.pane.clipboard.whole_line_copy);
    }
    // A cut copies and leaves the table as it is.
    Window w;
    w.table(2, 2);
    w.select({0, 0}, {0, 1});
    w.app.copy_selection(true);
    EXPECT_EQ(w.shell.clipboard->content->bytes, "0:0\t0:1\n");
    // An empty sheet copies nothing.
    Window empty;
    open_table(empty.app, "");
    empty.app.copy_selection(false);
    EXPECT_FALSE(empty.shell.clipboard->content);
    EXPECT_NE(empty.app.notices.info.text, copied);
    // A clipboard that takes nothing is not said to have taken it.
    Window refused;
    refused.table(2, 2);
    refused.select({0, 0}, {0, 1});
    refused.shell.clipboard->refuse_put = true;
    refused.app.copy_selection(false);
    EXPECT_NE(refused.app.notices.info.text, copied);
    EXPECT_EQ(refused.app.notices.error.text, i18n::format_message_current("editor-clipboard-unavailable"));
}
