// The press handlers: the find bar's controls, quick open's rows, the file
// tree's selection gestures, the sidebar's switcher and views, the
// settings page and its theme cards.

#include "zand-app/app/app.h"
#include "zand-app/app/state/bench_mode.h"
#include "zand-app/app/state/result_channels.h"
#include "zand-app/app/state/window_state.h"
#include "zand-app/editor/state/find_state.h"
#include "zand-app/editor/paint/find_bar_layout.h"
#include "zand-app/git/commit_panel.h"
#include "zand-app/git/state/git_state.h"
#include "zand-app/input/state/input_state.h"
#include "zand-app/input/state/pointer_state.h"
#include "zand-app/kit/hit_rect.h"
#include "zand-app/settings/state/layout.h"
#include "zand-app/sidebar/state/sidebar_state.h"
#include "zand-app/sidebar/state/tree_view_state.h"
#include "zand-app/tests/window_fixture.h"
#include "zand-app/workspace/state/search_panel.h"
#include "zand-app/workspace/state/tree_commands.h"
#include "zand-platform/testing/temp_folder.h"
#include "zand-shell/fake_shell.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

using namespace zand;
using namespace zand::app;
using namespace zand::shell;

namespace {

// No comparison with NaN holds, so a point with this x lies in no rectangle and must hit no
// control.
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();

// An app with its window, built afresh for each case so that one press can't colour the next. The
// shell is declared before the app, so it is built first and outlives it.
struct Window {
    FakeShell shell;
    App app = App::create(std::nullopt, BenchRun{}, config::Settings{});
    Window() { test::give_window(shell, app); }
};

// The bar is checked twice: first where the layout puts its rectangles, then which control a point
// finds in that layout. A change to the layout's measures has to be carried into both tables.
TEST(PressHandlers, FindBarControlsLieWhereTheBarPutsThem) {
    const FindBarLayout l = find_bar_layout({0, 0, 600, 72});
    struct Case {
        const char* name;
        Rect got, want;
    };
    // Rectangles are x, y, width, height. The right-hand buttons are 24 px wide and 2 px apart,
    // ending 6 px before the bar's edge: close runs from 570 to 594 of 600. The query field ends
    // at 36 + 355 = 391, 8 px before match case at 399. The replace buttons lie under filter and
    // close, at the same x and at y 36 + 6 = 42.
    const Case rects[] = {
        {"toggle replace", l.toggle_replace, {6, 6, 24, 24}},
        {"query", l.query_field, {36, 0, 355, 36}},
        {"match case", l.match_case, {399, 6, 26, 24}},
        {"whole word", l.whole_word, {427, 6, 26, 24}},
        {"regex", l.use_regex, {455, 6, 26, 24}},
        {"separator", l.separator, {486, 10, 1, 16}},
        {"previous", l.previous_match, {492, 6, 24, 24}},
        {"next", l.next_match, {518, 6, 24, 24}},
        {"filter", l.filter_lines, {544, 6, 24, 24}},
        {"close", l.close, {570, 6, 24, 24}},
        {"replace field", l.replace_field, {36, 36, 500, 36}},
        {"replace", l.replace, {544, 42, 24, 24}},
        {"replace all", l.replace_all, {570, 42, 24, 24}},
    };
    for (const Case& c : rects)
        EXPECT_EQ(c.got, c.want) << c.name;

    // The expected control is an index, from 0 for the replace toggle through 7 for close to 8 and
    // 9 for the replace buttons; 255 means that no control lies there.
    struct Hit {
        Rect bar;
        float x, y;
        uint8_t control;
    };
    // Several points sit right at an edge: y 6 is the top row of the close button and still
    // counts, and x 593.9 is just short of its end at 594. The same point at 545, 43 finds the
    // replace button in a bar 37.5 px high but not in one of 37 px, so the second line appears
    // between these two heights.
    const Hit hits[] = {
        {{0, 0, 600, 72}, 10, 10, 0},
        {{0, 0, 600, 72}, 400, 29.9f, 1},
        {{0, 0, 600, 72}, 593.9f, 6, 7},
        {{0, 0, 600, 72}, 545, 43, 8},
        {{0, 0, 600, 72}, 580, 60, 9},
        {{0, 0, 600, 72}, 486.5f, 15, 255}, // the separator
        {{0, 0, 600, 72}, 517, 15, 255},    // the gap between two buttons
        {{0, 0, 600, 72}, 100, 15, 255},    // the query field
        {{0, 0, 600, 37}, 545, 43, 255},    // one line: no replace buttons
        {{0, 0, 600, 37.5f}, 545, 43, 8},
        {{0, 0, 600, 72}, NaN, 15, 255},
        // A narrow bar: overlapping controls answer in index order.
        {{0, 0, 100, 72}, 20, 10, 0},
    };
    for (const Hit& h : hits)
        EXPECT_EQ(find_bar_hit(find_bar_layout(h.bar), h.x, h.y), h.control)
            << h.bar.width << "x" << h.bar.height << " at " << h.x << "," << h.y;

    // Without its second line the layout leaves the replace button's rectangle empty, which is why
    // no point can find it.
    const FindBarLayout one_line = find_bar_layout({0, 0, 600, 37});
    EXPECT_EQ(one_line.replace_all, Rect{});
    const FindBarLayout narrow = find_bar_layout({0, 0, 100, 72});
    // The query field would be 355 - 500 px wide in a bar 500 px narrower; the width stops at 0
    // instead of turning negative. The buttons keep their distance from the right edge, so close
    // moves from 570 to 70.
    EXPECT_EQ(narrow.query_field.width, 0);
    EXPECT_EQ(narrow.replace_field.width, 0);
    EXPECT_EQ(narrow.close, (Rect{70, 6, 24, 24}));
}

// A button press leaves the focus where it is if one of the bar's two fields has it, and otherwise
// gives it to the find field. A press in a field moves the focus to that field, even from the
// other one.
TEST(PressHandlers, AFindBarButtonKeepsTheFieldThatHasTheKeys) {
    struct Case {
        Focus before;
        // Offsets from the bar's corner, not window points. At dy 36 the replace line begins,
        // while 35.9 still belongs to the find field above it.
        float dx, dy;
        Focus after;
    };
    // The bar from (300, 50), 600 wide, two lines; match case at dx 399.
    const Case cases[] = {
        {Focus::ReplaceField, 400, 10, Focus::ReplaceField},
        {Focus::FindField, 400, 10, Focus::FindField},
        {Focus::Editor, 400, 10, Focus::FindField},
        {Focus::FileTree, 100, 10, Focus::FindField},
        {Focus::FindField, 100, 36, Focus::ReplaceField},
        {Focus::ReplaceField, 100, 35.9f, Focus::FindField},
    };
    for (const Case& c : cases) {
        Window w;
        // The bar is set away from the window's origin, so a handler that forgot to take the bar's
        // corner into account would miss the controls.
        w.app.layout.find_bar = {300, 50, 600, 72};
        w.app.focus = c.before;
        w.app.find_bar_press(300 + c.dx, 50 + c.dy);
        SCOPED_TRACE(testing::Message() << c.dx << "," << c.dy);
        EXPECT_EQ(w.app.focus, c.after);
        // The switch starts off, and one press on it turns it on; the field presses at dx 100 must
        // leave it off. Comparing the float exactly works because 400 is stored without rounding.
        EXPECT_EQ(w.app.find.match_case, c.dx == 400);
    }
}

// Outside the overlay a press closes it, and on a row it accepts the row and closes too. Inside,
// the field, the gap under it, the space below the rows and the footer leave it open with the
// keyboard.
TEST(PressHandlers, QuickOpenTakesItsFieldAndRowsAndClosesOutside) {
    struct Case {
        float x, y;
        bool places;
        bool visible;
        // The row that must be selected after the press; without a value the selection is not
        // checked.
        std::optional<size_t> accepted;
    };
    // The overlay at (400, 100), 500 x 300; the list from y 142, scrolled 10.
    const Case cases[] = {
        {300, 200, false, false, std::nullopt},                  // outside
        {500, 120, false, true, std::nullopt},                   // the field band
        {500, 160, false, false, 1},                             // (160 - 142 + 10) / 24 = row 1
        {500, 142 + 4 * 24 - 10 + 1, false, true, std::nullopt}, // below the last of 4 rows
        {500, 390, true, true, std::nullopt},                    // the places footer
        {500, 140, false, true, std::nullopt},                   // between the field and the list
    };
    for (const Case& c : cases) {
        Window w;
        w.app.quick_open.visible = true;
        // Rows of commands: the query makes them so.
        w.app.quick_open.query.text = ">";
        // No search runs here, so the rows and their count are filled in by hand and have to
        // agree. Scrolled by 10, the four rows end at 142 + 96 - 10 = 228, and the press at 229 is
        // the first one past them.
        w.app.quick_open.command_rows.resize(4);
        w.app.quick_open.result_count = 4;
        w.app.quick_open.scroll = 10;
        if (c.places) w.app.quick_open.places_anchor = 0;
        w.app.layout.quick_open = {400, 100, 500, 300};
        w.app.quick_open_press(c.x, c.y);
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        EXPECT_EQ(w.app.quick_open.visible, c.visible);
        if (c.accepted) {
            EXPECT_EQ(w.app.quick_open.selected, *c.accepted);
        }
        if (c.visible) {
            EXPECT_EQ(w.app.focus, Focus::QuickOpen);
        }
    }
}

// A tree of four files a to d at the root; rows from y 100, 24 px each.
struct TreeWindow : Window {
    // The base window is built before the folder and the folder before the constructor's body, so
    // the files can be written there and are in place when the tree is created from it.
    test_support::TempFolder dir;
    TreeWindow() {
        for (const char* name : {"a", "b", "c", "d"})
            dir.write(name, "");
        app.file_tree = *workspace::FileTree::create(dir.path());
        // The four rows fill y 100 to 196 and the tree reaches down to 700, so a press at y 500 is
        // inside the tree but on no row.
        app.layout.file_tree = {0, 100, 300, 600};
    }
    workspace::FileTree& tree() { return *app.file_tree; }
    // The middle of a row: row 2 gives 100 + 48 + 12 = 160.
    float row_y(size_t row) const { return 100 + 24 * float(row) + 12; }
    // The rows of the multi-selection, in row order. An empty selection gives an empty list
    // whatever tree_is_selected says of the cursor's row, so a lone cursor is not taken for a
    // selection.
    std::vector<size_t> selected() {
        std::vector<size_t> out;
        for (size_t r = 0; r < tree().rows.size(); ++r)
            if (!tree().selection.empty() && workspace::tree_is_selected(tree(), r)) out.push_back(r);
        return out;
    }
};

// Each case sets a cursor and a selection, presses one or more times with the given modifiers, and
// then compares the cursor, the selection, the name box and the recorded drag press.
TEST(PressHandlers, TreePressesSelectAndRecordTheDragPress) {
    struct Case {
        const char* name;
        std::optional<size_t> cursor;
        std::vector<size_t> selection;
        bool ctrl, shift;
        // The rows pressed in turn; an entry without a value is a press below the rows.
        std::vector<std::optional<size_t>> presses;
        std::optional<size_t> cursor_after;
        std::vector<size_t> selection_after;
        bool new_entry;
        // The rows a drag from this press would carry. Empty means that no drag press may be
        // recorded, as with Control, with Shift and below the rows.
        std::vector<size_t> dragged;
    };
    // A named empty value keeps {EMPTY}, one press below the rows, apart from {}, no press at all.
    const std::optional<size_t> EMPTY;
    // With the cursor on 0 and no selection, Control on row 2 selects both 0 and 2, since the
    // cursor's row counts as the first pick. A plain press on a row of a multi-selection must
    // leave it and the cursor alone, or the rows 0 and 2 could not be dragged together.
    const Case cases[] = {
        {"Control below the rows keeps the selection", 1, {1, 2}, true, false, {EMPTY}, 1, {1, 2}, false, {}},
        {"a plain press below the rows clears the cursor",
         1,
         {},
         false,
         false,
         {EMPTY},
         EMPTY,
         {},
         false,
         {}},
        {"a double press below the rows starts a new file",
         1,
         {},
         false,
         false,
         {EMPTY, EMPTY},
         EMPTY,
         {},
         true,
         {}},
        {"Control seeds from the cursor row", 0, {}, true, false, {2}, 2, {0, 2}, false, {}},
        {"Control takes a row out", 0, {0, 2}, true, false, {2}, 2, {0}, false, {}},
        {"Shift extends from the anchor", 1, {}, false, true, {3}, 3, {1, 2, 3}, false, {}},
        {"a plain press in a multi-selection keeps it",
         0,
         {0, 2},
         false,
         false,
         {2},
         0,
         {0, 2},
         false,
         {0, 2}},
        {"a plain press elsewhere selects the row", 0, {0, 2}, false, false, {3}, 3, {}, false, {3}},
    };
    for (const Case& c : cases) {
        TreeWindow w;
        // The Shift case sets no anchor of its own: the range from 1 to 3 starts at the row given
        // here.
        workspace::tree_set_cursor(w.tree(), c.cursor);
        // The selection holds paths rather than row numbers, so the rows are translated on the way
        // in.
        for (size_t r : c.selection)
            w.tree().selection.insert(w.tree().rows[r].path());
        w.app.input_state.modifiers.ctrl = c.ctrl;
        w.app.input_state.modifiers.shift = c.shift;
        for (std::optional<size_t> row : c.presses) {
            // The clock moves by hand. Two presses 100 ms apart at the same point count as a
            // double press, which the new-file case needs.
            w.shell.clock->advance(std::chrono::milliseconds(100));
            w.app.tree_press(50, row ? w.row_y(*row) : 500);
        }
        SCOPED_TRACE(c.name);
        // A new entry's box takes the keyboard.
        EXPECT_EQ(w.app.focus, c.new_entry ? Focus::Prompt : Focus::FileTree);
        EXPECT_EQ(w.tree().cursor, c.cursor_after);
        EXPECT_EQ(w.selected(), c.selection_after);
        EXPECT_EQ(w.app.tree_view.name_edit.has_value(), c.new_entry);
        if (c.new_entry) {
            EXPECT_TRUE(w.app.tree_commands.edit->is_file);
        }
        // A press that should carry nothing must leave no record, or a later pointer move could
        // start a drag from it.
        EXPECT_EQ(w.app.input_state.tree_press.has_value(), !c.dragged.empty());
        // The condition holds only if a press was recorded, so the checks inside are skipped for
        // the other cases; the line above has already compared its presence.
        if (const std::optional<TreePress>& press = w.app.input_state.tree_press) {
            std::vector<std::filesystem::path> dragged;
            for (size_t r : c.dragged)
                dragged.emplace_back(w.tree().rows[r].path());
            EXPECT_EQ(press->dragged, dragged);
            // The last press names the pressed row, even where the drag carries more. The value is
            // there because every case with dragged rows ends on a row.
            EXPECT_EQ(press->pressed, w.tree().rows[c.presses.back().value()].path());
            EXPECT_EQ(press->name, w.tree().rows[c.presses.back().value()].entry().name);
            EXPECT_FALSE(press->is_folder);
            EXPECT_FALSE(press->drag_started);
            EXPECT_EQ(press->x, 50);
        }
    }
}

// The first part presses one point of the sidebar per case and checks everything a press there
// could change, so that a press reaching the wrong handler shows up too. The second part checks
// where the view buttons lie.
TEST(PressHandlers, TheSidebarsSwitcherAndViews) {
    // The sidebar 300 wide: with a repository the buttons start at x 202,
    // 232 and 262. The search view with its replace row open lists its rows
    // from y 142; its match-case toggle is at x 204.
    constexpr float LIST = 142;
    struct Case {
        const char* name;
        uint8_t view;
        bool repository;
        float x, y;
        std::vector<std::string> calls;
        // Without a value the focus must stay in the editor, where each case starts.
        std::optional<Focus> focus;
        // The view shown afterwards, and the result rows left (of a file's
        // row and its two matches).
        uint8_t view_after = 255;
        size_t rows_after = 3;
    };
    // A press on the file's row folds it: its two matches go and 1 of 3 rows is left. The dismiss
    // button, 29 px before the right edge on the same row, takes the file out with its matches,
    // leaving 0. Rows are 24 px high, so the three end at 142 + 72 = 214 and the press at 215
    // misses them.
    const Case cases[] = {
        {"files button", 1, true, 210, 20, {}, Focus::FileTree, 0},
        {"search button", 0, true, 240, 20, {}, Focus::SearchQuery, 1},
        {"commit button", 0, true, 270, 20, {}, Focus::GitPanelField, 2},
        {"title", 0, true, 20, 60, {}, std::nullopt},
        // Match case searches again: the list empties for the empty query.
        {"search control", 1, true, 210, 90, {}, std::nullopt, 1, 0},
        {"search field", 1, true, 100, 100, {}, Focus::SearchQuery},
        {"file row", 1, true, 100, LIST + 5, {}, Focus::SearchResults, 1, 1},
        {"dismiss button", 1, true, 300 - 29 + 1, LIST + 3, {}, std::nullopt, 1, 0},
        {"below the last row", 1, true, 100, LIST + 3 * 24 + 1, {}, std::nullopt},
        {"commit message", 2, true, 100, 100, {}, Focus::GitPanelField},
        {"git panel target", 2, true, 100, 300, {}, std::nullopt},
        {"the splitter", 2, true, 297, 300, {}, std::nullopt},
        {"beside the sidebar", 2, true, 400, 300, {}, std::nullopt},
    };
    for (const Case& c : cases) {
        Window w;
        w.app.sidebar_visible = true;
        w.app.layout.sidebar = {0, 0, 300, 800};
        w.app.layout.sidebar_resize_handle = {294, 0, 6, 800};
        w.app.hits.sidebar_title = {10, 50, 100, 20};
        w.app.sidebar.view = SidebarView(c.view);
        if (c.repository) w.app.git.repository_root = "/p";
        // A refresh runs: the commit button asks for one more.
        w.app.git.refresh_job = std::make_shared<platform::ProcessCancel>();
        w.app.panel_flags.repository.target = c.repository;
        w.app.folder = "/p";
        workspace::SearchResults& found = *w.app.search_panel.results;
        found.files = {{"/p/a.txt", "a.txt", {workspace::SearchMatch{}, workspace::SearchMatch{}}, false}};
        found.total = 2;
        // The panel's rows are derived from the results, so this has to come after the file is
        // filled in: one row for the file and one for each of its two matches.
        rebuild_search_rows(w.app.search_panel);
        w.app.search_panel.replace_shown = true;
        // The message box lies at (8, 82, 284, 24) in this sidebar; below
        // it, the view-mode button's target.
        w.app.commit_panel.hits = {{{0, 280, 292, 40}, commit_target(CommitPanelTargetKind::ViewModeButton)}};
        w.app.focus = Focus::Editor;
        w.app.sidebar_panel_press(c.x, c.y);
        SCOPED_TRACE(c.name);
        // Since a refresh is already running, the wish for another shows as this flag. The names
        // are compared as string views because comparing the plain pointers would not compare the
        // text.
        EXPECT_EQ(w.app.git.refresh_again, std::string_view(c.name) == "commit button");
        EXPECT_EQ(w.app.focus, c.focus.value_or(Focus::Editor));
        EXPECT_EQ(w.app.sidebar.view, SidebarView(c.view_after == 255 ? c.view : c.view_after));
        EXPECT_EQ(w.app.search_panel.rows.size(), c.rows_after);
        // The list starts flat, and the view-mode button's target is the one press here that
        // switches it.
        EXPECT_EQ(w.app.commit_panel.flat, std::string_view(c.name) != "git panel target")
            << "the list's view mode";
        // Only the title opens a menu: the folders menu, marked as the title's.
        const bool title = std::string_view(c.name) == "title";
        EXPECT_EQ(w.app.context_menu.has_value(), title);
        if (title) {
            EXPECT_EQ(w.app.context_menu->kind.tag, MenuKindTag::FoldersMenu);
            EXPECT_EQ(w.app.sidebar.menu_opener, MENU_OPENER_TITLE);
        }
    }

    Window w;
    w.app.layout.sidebar = {0, 0, 300, 800};
    // Without a repository there is no commit button, and the other two move right to fill its
    // place: files lies at 232 and search ends at 290, 10 px before the edge.
    ASSERT_EQ(w.app.sidebar_view_buttons().size(), 2u);
    EXPECT_EQ(w.app.sidebar_view_buttons()[0].rect, (Rect{232, 15, 28, 22}));
    // A repository appearing, its button half grown.
    w.app.panel_flags.repository = {
        .from = 0.5f,
        .movement = {shell::monotonic_now(), std::chrono::hours(1000)},
        .fade = {},
        .target = true};
    // The movement starts at a half and takes 1000 hours, so the time the test needs doesn't shift
    // it measurably. The growing button is 14 of its 28 px wide and keeps its right end: 276 + 14
    // = 290.
    std::vector<HitRect> growing = w.app.sidebar_view_buttons();
    ASSERT_EQ(growing.size(), 3u);
    EXPECT_EQ(growing[2].rect, (Rect{276, 15, 14, 22}));
    w.app.git.repository_root = "/p";
    w.app.layout.sidebar = {0, 0, 60, 800};
    // Counted back from the right edge of a 60 px sidebar, the first button would start left of 0;
    // its x stops at 50.
    EXPECT_EQ(w.app.sidebar_view_buttons()[0].rect.x, 50) << "never over the sidebar toggle";
    w.app.sidebar.view = SidebarView::Commit;
    w.app.layout.sidebar = {0, 0, 0, 800};
    EXPECT_EQ(w.app.sidebar_target_at(10, 100), std::nullopt) << "a hidden sidebar takes nothing";
}

// The points come from the page's own layout rather than fixed numbers, so the cases follow the
// rows when the layout changes.
TEST(PressHandlers, TheSettingsPageRunsItsTargets) {
    using Id = SettingsRowId;
    constexpr Rect WINDOW{0, 0, 1280, 820};
    // A point inside the control of `row` on its page (a formatter row for
    // "python" on the Format page).
    auto control = [&](SettingsRow row, float dx = 2, float dy = 2) {
        // The python row exists only if the layout is given that language, and the window in each
        // case below gets the same one; the two have to match for the point to land on the row.
        SettingsFormatLists lists;
        static const std::vector<std::string> python = {"python"};
        lists.format = python;
        const SettingsLayout l = settings_layout_of({WINDOW, settings_row_page(row.id), 0, nullptr, lists});
        const SettingsLayoutRow* r = l.find(row);
        // This only records a failure, as the fatal form can't be used in a function that returns
        // a value. The line after it therefore has to cope with a missing row and gives 0, 0.
        EXPECT_TRUE(r);
        return r ? std::pair{r->control.x + dx, r->control.y + dy} : std::pair{0.0f, 0.0f};
    };
    const SettingsRow font{Id::EditorFont, {}};
    struct Case {
        const char* name;
        // The row focused before the press, which also settles the page that is shown.
        SettingsRow page;
        std::pair<float, float> at;
        // The row whose field is open for editing when the press comes, if there is one.
        std::optional<SettingsRow> editing;
        std::vector<std::string> calls;
        Focus focus;
        // What else the press changed.
        std::function<bool(const App&)> check = {};
    };
    // The row is captured by value because the returned check runs long after this call has ended.
    auto focused = [](SettingsRow row) {
        return [row](const App& app) { return app.settings_page.focused_row == row; };
    };
    auto closed = [](const App& app) { return !app.frame.settings_page_open; };
    const SettingsLayout editor = settings_layout_of({WINDOW, SettingsPage::Editor, 0, nullptr, {}});
    const Rect entry = editor.page_items[2].second;
    const Rect& close = editor.close_button;
    // The helper's point is already 2 px inside the control, so this lies 2 + 92 - 4 = 90 px from
    // its left edge, on the plus at the stepper's right end.
    const float size_right = control({Id::EditorFontSize}).first + 92 - 4;
    const Case cases[] = {
        {"page entry",
         font,
         {entry.x + 1, entry.y + 1},
         std::nullopt,
         {},
         Focus::SettingsPage,
         focused({Id::FormatOnSave})},
        {"font field", font, control(font), std::nullopt, {}, Focus::SettingsField},
        {"inside the edited field", font, control(font), font, {}, Focus::SettingsField},
        // The edit is committed and ended first.
        {"a switch while a field is edited",
         font,
         control({Id::WordWrap}),
         font,
         {},
         Focus::SettingsPage,
         [](const App& app) { return app.settings.editor.word_wrap == true; }},
        {"tool row",
         {Id::Formatter, "python"},
         control({Id::Formatter, "python"}),
         std::nullopt,
         {},
         Focus::SettingsPage,
         focused({Id::Formatter, "python"})},
        {"stepper's plus",
         font,
         {size_right, control({Id::EditorFontSize}).second},
         std::nullopt,
         {},
         Focus::SettingsPage,
         [](const App& app) { return app.settings.editor.size == 13.0f && app.settings_generation == 1; }},
        {"light card",
         {Id::ThemeMode},
         control({Id::LightTheme}),
         std::nullopt,
         {},
         Focus::SettingsPage,
         [](const App& app) {
             // A generation of 1 shows that the press changed the settings once, not merely that
             // the theme has the right name.
             return app.settings.light_theme == "zand-day" && app.settings_generation == 1;
         }},
        {"shortcut search",
         {Id::KeySearch},
         {editor.body.x + 30, editor.body.y + 10},
         std::nullopt,
         {},
         Focus::ShortcutsSearch},
        {"close", font, {close.x + 1, close.y + 1}, std::nullopt, {}, Focus::Editor, closed},
        {"a label", font, {editor.body.x + 40, editor.body.y + 20}, std::nullopt, {}, Focus::SettingsPage},
        {"outside the panel", font, {50, 300}, std::nullopt, {}, Focus::Editor, closed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Window w;
        w.app.layout.window = WINDOW;
        w.app.frame.settings_page_open = true;
        w.app.settings_page.focused_row = c.page;
        // The ring is switched on first, since otherwise its absence after the press would prove
        // nothing.
        w.app.settings_page.focus_ring = true;
        w.app.settings_page.formatter_rows.format_languages = {"python"};
        if (c.editing) w.app.settings_page.field_edit = SettingsFieldEdit{*c.editing, TextField{}};
        w.app.focus = Focus::SettingsPage;
        w.app.settings_page_press(c.at.first, c.at.second);
        EXPECT_EQ(w.app.focus, c.focus);
        // An edit may outlast the press only while its field has the keyboard; a press anywhere
        // else has to end it.
        EXPECT_EQ(w.app.settings_page.field_edit.has_value(), c.focus == Focus::SettingsField);
        EXPECT_FALSE(w.app.settings_page.focus_ring) << "a press hides the keyboard's ring";
        if (c.check) { EXPECT_TRUE(c.check(w.app)); }
    }
}

} // namespace
