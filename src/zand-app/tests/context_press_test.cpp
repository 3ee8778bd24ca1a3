// The secondary press between the file tree and the editor text: a search
// result, a commit panel row, a history tab's file or commit, a diff tab's
// texts and a terminal tab each open their menu after making what was
// pressed current.

#include "zand-app/app/app.h"
#include "zand-app/app/state/bench_mode.h"
#include "zand-app/app/state/result_channels.h"
#include "zand-app/git/commit_panel.h"
#include "zand-app/git/state/git_state.h"
#include "zand-app/git/state/git_log_tab.h"
#include "zand-app/input/state/pointer_state.h"
#include "zand-app/layout/state/layout.h"
#include "zand-app/layout/state/sidebar.h"
#include "zand-app/settings/state/layout.h"
#include "zand-app/sidebar/state/sidebar_state.h"
#include "zand-app/terminal/state/terminal_panel.h"
#include "zand-app/tests/terminal_fixture.h"
#include "zand-app/tests/window_fixture.h"
#include "zand-app/workspace/state/search_panel.h"
#include "zand-editor/document_list.h"
#include "zand-platform/testing/temp_dir.h"
#include "zand-shell/fake_shell.h"
#include "zand-workspace/file_tree.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace zand;
using namespace zand::app;
using namespace zand::app::test;

namespace {

namespace fs = std::filesystem;
using Sels = std::vector<editor::Selection>;

// Gives each test a fake window with an app attached. The tests write rectangles and hit lists
// straight into the app's state instead of painting a frame, then press at a point and check the
// menu that opens along with the selection and focus the press leaves behind.
struct MenuWindow {
    shell::FakeShell shell;
    App app = App::create(std::nullopt, BenchRun{}, config::Settings{});
    test_support::TempDir dir;
    MenuWindow() { give_window(shell, app); }

    // The open menu's kind; none when no menu opened.
    std::optional<MenuKind> press(float x, float y) {
        // A menu left from an earlier press would be read as this one's result, so it is closed
        // first. A press that opens nothing then gives nullopt.
        app.close_context_menu();
        app.open_context_menu_at_pointer(x, y);
        if (!app.context_menu) return std::nullopt;
        return app.context_menu->kind;
    }
};

git::GitStatusEntry modified(std::string path) {
    return {std::move(path), std::nullopt, false, std::nullopt, git::GitFileStatus::Modified};
}

// A diff tab over an editor area of 1000 × 400: its left text spans x 0 to
// 420 and its right text x 580 to 1000, rows 20 px from y 36, chars 10 px
// from 10 px into each text.
struct DiffMenuWindow : MenuWindow {
    // The base class is built before this member, so the temporary directory already exists when
    // the path is formed.
    fs::path path = dir.path() / "f.txt";
    DiffMenuWindow(std::string_view left, std::string_view right) {
        // The unnamed stream is closed at the end of this statement, so the text is on disk before
        // any document is opened from the path.
        std::ofstream(path) << right;
        // The order of these two calls fixes the indexes used below: the file becomes document 0
        // and the diff document 1.
        open_document(app, right, path);
        open_diff_document(app, left, right, path);
        app.layout.editor_area = {0, 0, 1000, 400};
        app.fonts.editor_line_height = 20;
        app.editor_char_width = 10;
    }
    // The last pixel puts the press just inside the character's left edge. Column 3 starts at x
    // 40, so the press lands at 41.
    static float left_x(uint64_t column) { return 10 + 10 * float(column) + 1; }
    // The right text starts at 580 and its characters 10 px later, so column 4 is pressed at 590 +
    // 40 + 1 = 631.
    static float right_x(uint64_t column) { return 590 + 10 * float(column) + 1; }
    static float y_of(uint64_t row) { return 36 + 20 * float(row) + 5; }
    editor::Document& file() { return app.documents.documents[0]; }
    // Holds only while the file's document is still in front of the diff. Once a test erases that
    // document, the diff has to be reached at index 0.
    editor::DiffView& view() { return app.documents.documents[1].diff_tab->view; }
};

} // namespace

TEST(ContextPress, ASearchResultRowIsSelectedAndGivesItsKind) {
    MenuWindow w;
    w.app.sidebar.view = SidebarView::Search;
    w.app.sidebar_visible = true;
    w.app.layout.sidebar = {0, 0, 300, 734};
    workspace::SearchMatch match;
    match.preview = "x";
    workspace::SearchResults& results = *w.app.search_panel.results;
    // One file with two matches gives three rows: the heading at row 0 and the matches at rows 1
    // and 2.
    results.files = {{(w.dir.path() / "a.txt").string(), "a.txt", {match, match}, false}};
    results.total = 2;
    // The results were replaced in place, so their revision is raised by hand before the rows are
    // derived from them.
    ++results.revision;
    rebuild_search_rows(w.app.search_panel);
    const Rect list = w.app.search_results_layout().list;
    // In a list without height no press could land on a row, and the checks below would fail for
    // the wrong reason.
    ASSERT_GT(list.height, 0);

    for (uint64_t row : {0u, 2u}) {
        // Rows are 24 px high and the press is 5 px into one, so row 2 is pressed 53 px below the
        // top of the list.
        std::optional<MenuKind> kind = w.press(100, list.y + 24 * float(row) + 5);
        ASSERT_TRUE(kind) << row;
        EXPECT_EQ(kind->tag, MenuKindTag::SearchResultMenu);
        EXPECT_EQ(kind->row, row);
        EXPECT_EQ(kind->flag, row == 0) << "a file heading";
        EXPECT_EQ(w.app.search_panel.row_target(), row);
        EXPECT_EQ(w.app.focus, Focus::SearchResults);
    }
    // Below the last row no result is pressed, and nothing else is there.
    EXPECT_FALSE(w.press(100, list.y + 24 * 5 + 5));
}

TEST(ContextPress, ACommitPanelRowBecomesTheSelectionUnlessItIsSelected) {
    MenuWindow w;
    w.app.sidebar.view = SidebarView::Commit;
    w.app.sidebar_visible = true;
    w.app.layout.sidebar = {0, 0, 300, 734};
    const std::string a = (w.dir.path() / "a.txt").string(), b = (w.dir.path() / "b.txt").string();
    w.app.git.status.emplace().entries = {modified(a), modified(b)};
    // The hits count only while the panel's painted generation equals the status generation.
    // Without this line the presses below could find no row.
    w.app.commit_panel.painted_generation = w.app.git.status_generation;
    // The index in a file target picks a status entry, so 1 means b. The revert button lies within
    // the file row's rectangle and is listed ahead of it.
    w.app.commit_panel.hits = {
        {{0, 100, 300, 24}, commit_target(CommitPanelTargetKind::GroupHeader, 0)},
        {{270, 124, 24, 24}, commit_target(CommitPanelTargetKind::RevertButton, 1)},
        {{0, 124, 300, 24}, commit_target(CommitPanelTargetKind::FileRow, 1)},
    };
    CommitPanel& panel = w.app.commit_panel;

    // A file row alone becomes the selected file.
    std::optional<MenuKind> kind = w.press(50, 130);
    ASSERT_TRUE(kind);
    EXPECT_EQ(kind->tag, MenuKindTag::ChangeListMenu);
    EXPECT_EQ(kind->path, fs::path(b));
    EXPECT_EQ(panel.selected, b);
    EXPECT_TRUE(panel.multi_selection.empty());
    EXPECT_EQ(w.app.focus, Focus::GitChangeList);

    // The group header selects all of its files; a file inside that
    // selection keeps it, also from a button on its row.
    kind = w.press(50, 110);
    ASSERT_TRUE(kind);
    EXPECT_EQ(kind->path, fs::path(a));
    EXPECT_EQ(panel.multi_selection.size(), 2u);
    // (280, 130) is on the revert button. The menu names the pressed file b, while both files stay
    // selected.
    kind = w.press(280, 130);
    ASSERT_TRUE(kind);
    EXPECT_EQ(kind->path, fs::path(b));
    EXPECT_EQ(panel.multi_selection.size(), 2u);

    // Rows painted for an older status stand for nothing.
    ++w.app.git.status_generation;
    EXPECT_FALSE(w.press(50, 130));
}

TEST(ContextPress, AHistoryCommitOrChangedFileIsSelectedFirst) {
    MenuWindow w;
    editor::Document& doc = open_document(w.app, "");
    // Giving an empty document a log tab is what turns it into a history tab.
    doc.log_tab = new_git_log_tab();
    GitLogTab& tab = *git_log_tab(doc);
    tab.log.rows.resize(2);
    tab.log.rows[0].oid = "aaaa";
    tab.log.rows[1].oid = "bbbb";
    // The avatar's index 5 is beyond the two log rows, so a press on it finds no commit to open a
    // menu for.
    w.app.git_log.git_log_targets = {
        {{0, 100, 400, 20}, git_log_target(GitLogTargetKind::CommitRow, 1)},
        {{0, 120, 400, 20}, git_log_target(GitLogTargetKind::AuthorAvatar, 5)},
        {{500, 100, 300, 26}, git_log_target(GitLogTargetKind::ChangedFile, 1)},
    };
    // Focus starts away from the editor so that the check after the press shows it has moved.
    w.app.focus = Focus::HistoryFilter;

    std::optional<MenuKind> kind = w.press(50, 105);
    ASSERT_TRUE(kind);
    EXPECT_EQ(kind->tag, MenuKindTag::LogCommitMenu);
    EXPECT_EQ(kind->text, "bbbb");
    EXPECT_EQ(tab.selected, 1u);
    EXPECT_EQ(w.app.focus, Focus::Editor);
    EXPECT_FALSE(w.press(50, 125)) << "a row without a commit";

    // The file is shown once the selected commit's files are loaded.
    EXPECT_FALSE(w.press(600, 110));
    git::GitChangedFile one, two;
    one.path = (w.dir.path() / "one.txt").string();
    two.path = (w.dir.path() / "two.txt").string();
    // The details carry the selected commit's id. Target index 1 then picks the second file,
    // two.txt.
    tab.details = git::GitCommitDetails{"bbbb", "m", std::vector{one, two}, std::nullopt};
    kind = w.press(600, 110);
    ASSERT_TRUE(kind);
    EXPECT_EQ(kind->tag, MenuKindTag::CommitDetailsFileMenu);
    EXPECT_EQ(kind->path, fs::path(two.path));
    EXPECT_EQ(kind->row, 1u);
    EXPECT_EQ(w.app.git_log.git_details_file_index, 1u);
}

TEST(ContextPress, TheFollowedDocumentsSelectionStaysUnderThePressOrCollapses) {
    DiffMenuWindow w("hello world\n", "hello world\n");
    struct Case {
        uint64_t column;
        Sels selections;
    } cases[] = {{4, {{2, 6}, {8, 9}}}, {6, {{2, 6}, {8, 9}}}, {8, {{2, 6}, {8, 9}}}, {10, {{2, 6}, {10, 10}}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column);
        // Every case starts from the opposite of what it expects: a left selection, the left side
        // focused and focus in the file tree. The checks therefore can't pass on what the case
        // before left behind.
        w.file().set_selections(Sels{{2, 6}, {8, 9}}, 1);
        w.view().left_selection = std::pair<uint64_t, uint64_t>(0, 1);
        w.view().right_focused = false;
        w.app.focus = Focus::FileTree;
        std::optional<MenuKind> kind = w.press(DiffMenuWindow::right_x(c.column), DiffMenuWindow::y_of(0));
        ASSERT_TRUE(kind);
        EXPECT_EQ(kind->tag, MenuKindTag::DiffMenu);
        EXPECT_EQ(kind->document, w.app.documents.documents[1].id);
        EXPECT_TRUE(kind->flag) << "the right side";
        EXPECT_EQ(w.file().selection_snapshot().selections, c.selections);
        EXPECT_TRUE(w.view().right_focused);
        EXPECT_EQ(w.view().left_selection, std::nullopt);
        EXPECT_EQ(w.app.focus, Focus::Editor);
    }

    // The left text keeps a selection around the press, else collapses it.
    w.view().left_selection = std::pair<uint64_t, uint64_t>(6, 2);
    std::optional<MenuKind> kind = w.press(DiffMenuWindow::left_x(3), DiffMenuWindow::y_of(0));
    ASSERT_TRUE(kind);
    EXPECT_FALSE(kind->flag);
    EXPECT_FALSE(w.view().right_focused);
    EXPECT_EQ(w.view().left_selection, (std::pair<uint64_t, uint64_t>(6, 2)));
    // Column 9 is outside 2 to 6, so both ends move to 9.
    w.press(DiffMenuWindow::left_x(9), DiffMenuWindow::y_of(0));
    EXPECT_EQ(w.view().left_selection, (std::pair<uint64_t, uint64_t>(9, 9)));

    // A right side without a path, or whose file cannot be had, opens no
    // menu.
    fs::remove(w.path);
    // With the file gone from disk and its document closed, the text can be had from neither.
    // Erasing moves the diff to index 0, so the active index has to follow.
    w.app.documents.documents.erase(w.app.documents.documents.begin());
    w.app.documents.active = 0;
    EXPECT_FALSE(w.press(DiffMenuWindow::right_x(2), DiffMenuWindow::y_of(0)));
    w.app.documents.documents[0].diff_tab->view.right.path.reset();
    EXPECT_FALSE(w.press(DiffMenuWindow::right_x(2), DiffMenuWindow::y_of(0)));
    // The left text needs no file, so its menu opens even now that the right side has no path.
    EXPECT_TRUE(w.press(DiffMenuWindow::left_x(2), DiffMenuWindow::y_of(0)));
}

TEST(ContextPress, ATerminalTabIsActivatedForItsMenu) {
    MenuWindow w;
    give_terminal_tabs(w.app, 2);
    // The close button lies inside the tab's rectangle and is listed before it. They carry
    // different indexes, 0 and 1, so the terminal in the menu shows which of the two was hit.
    w.app.terminal.hits = {
        {{100, 500, 80, 30}, uint64_t(TerminalStripKind::NewTerminal), 0},
        {{260, 505, 16, 16}, uint64_t(TerminalStripKind::Close), 0},
        {{200, 500, 80, 30}, uint64_t(TerminalStripKind::Tab), 1},
    };
    std::optional<MenuKind> kind = w.press(210, 510);
    ASSERT_TRUE(kind);
    EXPECT_EQ(kind->tag, MenuKindTag::TerminalTabMenu);
    EXPECT_EQ(kind->terminal, 2);
    EXPECT_EQ(w.app.terminal.active, 1u);
    EXPECT_EQ(w.app.focus, Focus::Terminal);
    // Terminal 1 is the one at the close button's index 0. Had the tab beneath been hit, the menu
    // would name terminal 2 again.
    kind = w.press(265, 510);
    ASSERT_TRUE(kind) << "its close button too";
    EXPECT_EQ(kind->terminal, 1);
    EXPECT_FALSE(w.press(110, 510)) << "another strip item";

    // The tab bar comes first.
    open_document(w.app, "a");
    // The point that opened a terminal menu above now lies on an editor tab too, and the editor
    // tab wins.
    paint_tab_everywhere(w.app, 0);
    kind = w.press(210, 510);
    ASSERT_TRUE(kind);
    EXPECT_EQ(kind->tag, MenuKindTag::TabMenu);
}
