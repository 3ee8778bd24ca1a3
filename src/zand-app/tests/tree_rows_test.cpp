// The file tree's rows on screen over real folders: pinned ancestors, what
// lies under a y while a folder opens or closes, revealing a path,
// expanding and collapsing, and the sidebar's slide, on the fake clock.

#include "zand-app/app/app.h"
#include "zand-app/app/state/bench_mode.h"
#include "zand-app/layout/state/layout.h"
#include "zand-app/sidebar/state/overflow_label.h"
#include "zand-app/sidebar/state/sidebar_state.h"
#include "zand-app/sidebar/state/tree_view_state.h"
#include "zand-app/tests/window_fixture.h"
#include "zand-app/workspace/state/tree_rows.h"
#include "zand-config/settings.h"
#include "zand-platform/testing/temp_dir.h"
#include "zand-workspace/project_search.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace zand;
using namespace zand::app;
using namespace zand::app::test;
using namespace std::chrono_literals;

namespace {

namespace fs = std::filesystem;

// The list doesn't begin at the window's top, so mixing up a y in the window with a y in the list
// gives a wrong row.
constexpr float TOP = 78;
constexpr float WIDTH = 300;

// A window with a tree over `root`; the list at TOP, `height` high.
struct TreeRows : ::testing::Test {
    // Declared before root, which is built from its path.
    test_support::TempDir temp;
    fs::path root = fs::canonical(temp.path());
    shell::FakeShell shell;
    App app = App::create(std::nullopt, BenchRun{}, config::Settings{});

    void SetUp() override { give_window(shell, app); }
    // Makes the parent folders as well, so a test can name a deep file straight away.
    void file(const std::string& relative) {
        fs::create_directories((root / relative).parent_path());
        std::ofstream(root / relative) << "x";
    }
    // Builds the tree with the named folders (relative) expanded.
    void tree(std::initializer_list<std::string> expanded, float height = 600) {
        // Starts from a new tree on each call, so expanded folders of an earlier call don't carry
        // over.
        app.file_tree = *workspace::FileTree::create(root.string());
        for (const std::string& folder : expanded)
            platform::path_set_insert(app.file_tree->expanded, (root / folder).string());
        // Adding a path to the expanded set changes no rows by itself; they are built here from
        // the set.
        workspace::tree_rebuild_rows(*app.file_tree);
        // The list's place is set by hand, so the tests know each position without running the
        // layout.
        app.layout.file_tree = {0, TOP, WIDTH, height};
    }
    size_t row_of(const std::string& relative) {
        const auto& rows = app.file_tree->rows;
        for (size_t i = 0; i < rows.size(); ++i)
            if (fs::path(rows[i].path()) == root / relative) return i;
        ADD_FAILURE() << relative;
        return 0;
    }
    // Gives each pinned row as its index and its y from the top of the list, and checks on the way
    // that it is 24 px high and as wide as the list.
    std::vector<std::pair<size_t, float>> pinned() {
        std::vector<std::pair<size_t, float>> out;
        for (const PinnedTreeRow& p : app.tree_pinned_rows()) {
            EXPECT_EQ(p.rect.height, 24);
            EXPECT_EQ(p.rect.width, WIDTH);
            out.emplace_back(p.row, p.rect.y - TOP);
        }
        return out;
    }
    // a/b/c holds f1..f8; b and a end with y.txt; z.txt at the top level.
    // Rows: a 0, b 1, c 2, f1..f8 3..10, b/y 11, a/y 12, z 13.
    void nested() {
        // With single digits the order by name is also the order by number, which the row numbers
        // above count on.
        for (int i = 1; i <= 8; ++i)
            file("a/b/c/f" + std::to_string(i));
        file("a/b/y.txt");
        file("a/y.txt");
        file("z.txt");
        tree({"a", "a/b", "a/b/c"});
        // Three folders, eight files in c and three more files: 14 rows.
        ASSERT_EQ(app.file_tree->rows.size(), 14u);
    }
};

TEST_F(TreeRows, PinnedRowsFitFortyPercentOfTheListAndSevenAtMost) {
    // Ten folders inside one another, with 40 files in the deepest, so there are more ancestors
    // than may be pinned.
    std::string folder;
    for (int depth = 0; depth < 10; ++depth)
        folder += "d" + std::to_string(depth) + "/";
    for (int i = 0; i < 40; ++i)
        file(folder + "f" + std::to_string(i));
    std::vector<std::string> expanded;
    std::string path;
    // The path grows by one folder each time: "d0", "d0/d1" and so on, since each level needs its
    // own entry to be open.
    for (int depth = 0; depth < 10; ++depth)
        expanded.push_back(path += (depth ? "/d" : "d") + std::to_string(depth));
    // 40 percent of 240 is 96 px, or 4 rows of 24. Of 600 it is 240 px, or 10 rows, which the
    // limit cuts to 7.
    for (float height : {240.0f, 600.0f}) {
        tree({}, height);
        // The tree helper takes a fixed list in braces, so these computed paths are added
        // afterwards and the rows built again.
        for (const std::string& e : expanded)
            platform::path_set_insert(app.file_tree->expanded, (root / e).string());
        workspace::tree_rebuild_rows(*app.file_tree);
        // Twelve rows up, which is past all ten folders, so each of them is out of view and could
        // be pinned.
        app.tree_view.scroll_y = 24 * 12;
        std::vector<std::pair<size_t, float>> expected;
        for (size_t i = 0; i < (height == 240 ? 4u : 7u); ++i)
            expected.emplace_back(i, 24 * float(i));
        EXPECT_EQ(pinned(), expected) << height;
    }
}

TEST_F(TreeRows, AFolderScrolledPastIsPinnedWithItsAncestorsAndPushedUpByItsLastRow) {
    nested();
    struct Case {
        const char* name;
        float scroll;
        // Pairs of a row's index and its y from the top of the list; the three slots are at 0, 24
        // and 48.
        std::vector<std::pair<size_t, float>> pinned;
    };
    const Case cases[] = {
        {"at the top nothing has scrolled past", 0, {}},
        {"inside c: a, b and c", 4 * 24, {{0, 0}, {1, 24}, {2, 48}}},
        // c's last row is 10 px above c's slot: c follows it, nothing deeper.
        {"c's end pushes it up", 10 * 24 - 48 + 10, {{0, 0}, {1, 24}, {2, 38}}},
        {"past c only a and b", 11 * 24 - 24, {{0, 0}, {1, 24}}},
        {"a file at depth 0 pins nothing", 13 * 24, {}},
    };
    for (const Case& c : cases) {
        // In the pushing case the scroll is 240 - 48 + 10 = 202. The last row of c then begins at
        // 240 - 202 = 38, and c is drawn there instead of at 48.
        app.tree_view.scroll_y = c.scroll;
        EXPECT_EQ(pinned(), c.pinned) << c.name;
    }
    app.tree_view.scroll_y = 4 * 24;
    // 30 px down lies in the second slot, 24 to 48, which holds b.
    EXPECT_TRUE(app.tree_pinned_row_at(TOP + 30)) << "b pinned";
    app.tree_view.scroll_y = 0;
    EXPECT_FALSE(app.tree_pinned_row_at(TOP - 1)) << "above the list";
    // Unscrolled, the 14 rows end at 336 px, so this point lies in the empty part of the list.
    EXPECT_FALSE(app.tree_pinned_row_at(TOP + 14 * 24 + 1)) << "below the last row";
    // With no tree there are no pinned rows, and asking for them must still work.
    app.file_tree.reset();
    EXPECT_TRUE(app.tree_pinned_rows().empty());
}

TEST_F(TreeRows, RowsUnderAPointAndWhereTheyAreDrawnWhileFoldersMove) {
    nested();
    using K = TreeRowKind;
    // Stays 2 through the whole test, because only rows below c come and go.
    const size_t c = row_of("a/b/c");
    // Collapsing c: its 8 rows slide away over 160 ms.
    app.set_tree_folder_expanded(c, FolderExpand::Collapse);
    // The row list is already short when the slide begins: a, b, c, b/y, a/y and z. The eight
    // files live on only in the motion's record, for drawing and hit testing.
    ASSERT_EQ(app.file_tree->rows.size(), 6u);
    ASSERT_TRUE(app.tree_view.row_motion);
    EXPECT_EQ(app.tree_view.row_motion->removed.size(), 8u);
    EXPECT_EQ(app.tree_view.row_animation.duration, std::chrono::nanoseconds(160ms));
    struct Case {
        const char* name;
        std::chrono::milliseconds elapsed;
        float y;
        K kind;
        // For a removed row this counts within the eight removed ones, so 7 is f8. For an ordinary
        // one it is the index in the new, shorter list.
        size_t row;
    };
    const Case cases[] = {
        {"the folder stays hittable", 0ms, 2 * 24 + 5, K::Row, 2},
        {"a sliding row", 0ms, 3 * 24 + 5, K::Removed, 0},
        {"the last sliding row", 0ms, 10 * 24 + 5, K::Removed, 7},
        {"the row after waits below", 0ms, 11 * 24 + 5, K::Row, 3},
        {"at the end it moved up", 160ms, 3 * 24 + 5, K::Row, 3},
        {"the last row", 160ms, 5 * 24 + 5, K::Row, 5},
        {"below the last row", 160ms, 6 * 24 + 5, K::Nothing, 0},
        {"above the list", 160ms, -1, K::Nothing, 0},
    };
    // Each case sets the clock from this moment and not from the case before, so the cases don't
    // depend on one another.
    const Instant start = shell::monotonic_now();
    for (const Case& k : cases) {
        shell.clock->set(start + k.elapsed);
        // At 0 ms the files still fill slots 3 to 10, so slot 11 gives row 3. At 160 ms they are
        // gone, and row 3 is found in slot 3.
        TreeRowAt at = app.tree_row_at(TOP + k.y);
        EXPECT_EQ(at.kind, k.kind) << k.name;
        // The row is compared only when the kind is right, and not for Nothing, where it has no
        // meaning.
        if (at.kind == k.kind && k.kind != K::Nothing) { EXPECT_EQ(at.row, k.row) << k.name; }
    }
    // Halfway in time the rows after the block are drawn by the eased rest.
    shell.clock->set(start + 80ms);
    // The eased share at half the time: 1 - 0.125 = 0.875.
    const float e = 1 - 0.5f * 0.5f * 0.5f;
    TreeRowY after = app.tree_row_y(3);
    EXPECT_FALSE(after.in_block);
    // The block is 8 * 24 = 192 px high, and 168 of them are gone. The row has moved from 264 to
    // 96, with 24 px still to go to its place at 72.
    EXPECT_FLOAT_EQ(after.y, TOP + 11 * 24 - e * 8 * 24);
    // The folder that was closed counts as part of the moving block, although it doesn't move
    // itself.
    EXPECT_TRUE(app.tree_row_y(2).in_block);

    // Expanding again: the new rows are in the block, the rows after it are
    // drawn higher by what the block still hides.
    shell.clock->set(start + 200ms);
    // At 200 ms the collapse is over, so this slide begins from the closed state.
    app.set_tree_folder_expanded(c, FolderExpand::Toggle);
    EXPECT_TRUE(app.tree_view.row_motion->expanding);
    EXPECT_TRUE(app.tree_view.row_motion->removed.empty());
    shell.clock->advance(80ms);
    EXPECT_TRUE(app.tree_row_y(10).in_block);
    // Row 11 is b/y again. The block still hides 0.125 * 192 = 24 px, so the row is drawn at 240
    // and not at 264.
    EXPECT_FLOAT_EQ(app.tree_row_y(11).y, TOP + 11 * 24 - (1 - e) * 8 * 24);

    // A new entry's box takes a row of its own.
    shell.clock->advance(1s);
    // The motion is cleared by hand, so that only the new entry's box can shift the rows below.
    app.tree_view.row_motion.reset();
    app.tree_view.row_animation = {};
    app.tree_view.name_edit.emplace();
    // The box takes slot 1. Row 1 is pushed to slot 2 and found there under its own index, while
    // row 0 stays where it was.
    app.tree_view.new_entry_row = 1;
    EXPECT_EQ(app.tree_row_at(TOP + 24 + 1).kind, K::NewEntry);
    EXPECT_EQ(app.tree_row_at(TOP + 48 + 1).row_index(), 1u);
    EXPECT_EQ(app.tree_row_y(1).y, TOP + 48);
    EXPECT_EQ(app.tree_row_y(0).y, TOP);
}

TEST_F(TreeRows, ExpandingOnlyChangesAFolderThatIsNotInTheWantedState) {
    nested();
    struct Case {
        const char* name;
        std::string row;
        FolderExpand mode;
        bool changes;
    };
    const Case cases[] = {
        {"expanding an expanded folder", "a/b/c", FolderExpand::Expand, false},
        {"a file", "z.txt", FolderExpand::Toggle, false},
        {"collapsing an expanded folder", "a/b", FolderExpand::Collapse, true},
        {"toggling it back", "a/b", FolderExpand::Toggle, true},
    };
    // The cases share one tree and need their order: the last can open a/b only because the one
    // before has closed it.
    for (const Case& c : cases) {
        const size_t before = app.file_tree->rows.size();
        // Cleared so that a running animation can only come from this call.
        app.tree_view.row_animation = {};
        app.set_tree_folder_expanded(row_of(c.row), c.mode);
        // A changed number of rows shows that the folder really opened or closed.
        EXPECT_EQ(app.file_tree->rows.size() != before, c.changes) << c.name;
        EXPECT_EQ(app.tree_view.row_animation.running(), c.changes) << c.name;
    }
    // A window not shown yet keeps no animation record.
    App bare = App::create(std::nullopt, BenchRun{}, config::Settings{});
    bare.file_tree = *workspace::FileTree::create(root.string());
    bare.set_tree_folder_expanded(0, FolderExpand::Toggle);
    // The folder still opens; only the slide is left out.
    EXPECT_TRUE(bare.file_tree->rows[0].expanded);
    EXPECT_FALSE(bare.tree_view.row_motion);
    EXPECT_FALSE(bare.tree_view.row_animation.running());
}

TEST_F(TreeRows, RevealScrollsOnlyWhenTheRowIsHiddenAndCentresIt) {
    nested();
    struct Case {
        const char* name;
        std::string path;
        float scroll_y, scroll_x;
        // The list's size for this case. A low list makes rows fall out of view, and a narrow one
        // makes the indent run past the right edge.
        float width, height;
        // A centred row has its top at half the list's height: z.txt is row 13, so 312 - 120 =
        // 192. Sideways, the narrow list needs 48 + 24 + 40 = 112 px and shows 80, so it scrolls
        // by 32.
        float want_y, want_x;
    };
    const Case cases[] = {
        {"visible below the pinned rows", "a/b/c/f3", 2 * 24, 0, WIDTH, 600, 2 * 24, 0},
        // f3 (row 5, depth 3) under the three pinned rows: centred.
        {"hidden under the pinned rows", "a/b/c/f3", 3 * 24, 0, WIDTH, 240, 5 * 24 - 120, 0},
        {"below the view", "z.txt", 0, 0, WIDTH, 240, 13 * 24 - 120, 0},
        {"scrolled sideways past the indent", "a/b/c/f3", 0, 100, WIDTH, 600, 0, 48},
        // Indent 48, icon 24 and 40 px of room.
        {"indent beyond the right edge", "a/b/c/f3", 0, 0, 80, 600, 0, 48 + 24 + 40 - 80},
    };
    for (const Case& c : cases) {
        app.layout.file_tree = {0, TOP, c.width, c.height};
        app.tree_view.scroll_y = c.scroll_y;
        app.tree_view.scroll_x = c.scroll_x;
        // At a scroll of 48, f3 begins at 120 - 48 = 72, just below three pinned rows, and nothing
        // moves. At 72 it would begin at 48, under the pinned c, and so it is centred.
        app.reveal_in_tree(root / c.path);
        ASSERT_TRUE(app.file_tree->cursor) << c.name;
        EXPECT_EQ(*app.file_tree->cursor, row_of(c.path)) << c.name;
        EXPECT_EQ(app.tree_view.scroll_y, c.want_y) << c.name;
        EXPECT_EQ(app.tree_view.scroll_x, c.want_x) << c.name;
    }
    // A path outside the folder moves nothing.
    app.tree_view.scroll_y = 5 * 24;
    // A sibling of the root, so it can have no row in this tree.
    app.reveal_in_tree(root.parent_path() / "elsewhere.txt");
    EXPECT_EQ(app.tree_view.scroll_y, 5 * 24);
    // A collapsed ancestor opens; the active tab's file is followed.
    app.set_tree_folder_expanded(row_of("a"), FolderExpand::Collapse);
    open_document(app, "", root / "a/b/y.txt");
    app.tree_follow_active_tab();
    // The row is looked up after the folder has opened, since the indexes have changed by then.
    EXPECT_EQ(*app.file_tree->cursor, row_of("a/b/y.txt"));
}

TEST_F(TreeRows, TogglingTheSidebarTwiceReversesFromTheValueReached) {
    app.sidebar_visible = true;
    app.focus = Focus::Editor;
    app.toggle_sidebar();
    EXPECT_FALSE(app.sidebar_visible);
    // Hiding starts from fully shown, which is 1.
    EXPECT_EQ(app.sidebar_animation_from, 1);
    EXPECT_EQ(app.sidebar_animation.duration, std::chrono::nanoseconds(200ms));
    shell.clock->advance(50ms);
    // Turned round after 50 of the 200 ms, while the sidebar is still partly shown.
    app.toggle_sidebar();
    EXPECT_TRUE(app.sidebar_visible);
    EXPECT_EQ(app.focus, Focus::FileTree);
    // A quarter of the way, eased: 1 − (1 − 0.25)³ of the way to hidden.
    EXPECT_FLOAT_EQ(app.sidebar_animation_from, 1 - (1 - 0.75f * 0.75f * 0.75f));
    EXPECT_EQ(app.sidebar_animation.start, shell::monotonic_now());
    // Asking for the state it is in changes nothing.
    shell.clock->advance(10ms);
    app.set_sidebar_visible(true);
    // The start is still the moment of the second toggle, 10 ms ago. Starting anew here would hold
    // up the running slide.
    EXPECT_EQ(app.sidebar_animation.start, shell::monotonic_now() - 10ms);

    struct Case {
        SidebarView view;
        Focus shown;
    };
    const Case cases[] = {
        {SidebarView::Search, Focus::SearchQuery},
        {SidebarView::Commit, Focus::GitPanelField},
        {SidebarView::Files, Focus::FileTree},
    };
    for (const Case& c : cases) {
        // Set directly, so that the next toggle shows the sidebar in each case.
        app.sidebar_visible = false;
        app.sidebar.view = c.view;
        app.focus = Focus::Terminal;
        app.toggle_sidebar();
        EXPECT_EQ(app.focus, c.shown) << "the shown view takes the focus";
        app.toggle_sidebar();
        // The focus was in the sidebar, which is now hidden, so it goes to the editor.
        EXPECT_EQ(app.focus, Focus::Editor);
        app.focus = Focus::Terminal;
        app.toggle_sidebar();
        // Showing the sidebar took the focus, so it is given back to the terminal before the
        // sidebar is hidden again.
        app.focus = Focus::Terminal;
        app.toggle_sidebar();
        EXPECT_EQ(app.focus, Focus::Terminal) << "a focused terminal keeps it";
    }
}

} // namespace
