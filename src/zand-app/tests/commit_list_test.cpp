// The change list: rows built from a status (groups, compacted folders,
// natural order), sticky rows and scroll limits, checking, selection and
// keys, and the view mode written back to the state file.

#include "zand-app/tests/commit_list_fixture.h"

#include "zand-app/app/app.h"
#include "zand-app/app/state/bench_mode.h"
#include "zand-app/diff/diff_tabs.h"
#include "zand-app/git/commit_panel.h"
#include "zand-app/git/state/git_state.h"
#include "zand-app/input/state/input_state.h"
#include "zand-config/app_state.h"
#include "zand-config/settings.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace zand::app {
namespace {

using shell::KeyEvent;
using shell::NamedKey;
using test::changed;
using test::repo_path;
using test::row_texts;
using test::set_status;
using test::status_entry;
using git::GitFileStatus;
using Strings = std::vector<std::string>;

// A list 400 px high shows 16 whole rows of 24 px, so tests with a few files don't scroll; those
// about scrolling pass a smaller height.
App make_app(float list_height = 400) {
    App app = App::create(std::nullopt, BenchRun{}, config::Settings{});
    test::set_list_height(app, list_height);
    return app;
}

// Shift is held for this one key and released again, so a later call without it isn't taken for an
// extended selection.
void key(App& app, NamedKey named, bool shift = false) {
    app.input_state.modifiers.shift = shift;
    app.commit_list_pointer(KeyEvent::Kind::Named, named);
    app.input_state.modifiers.shift = false;
}

TEST(CommitListBuild, RowsByModeAndGroup) {
    struct Case {
        const char* name;
        std::vector<git::GitStatusEntry> entries;
        bool flat;
        Strings rows;
    };
    // In the sorting case file2 comes before file10 because 2 is less than 10, though "1" sorts
    // before "2" as text. a1 comes before a01, equal in value, and File before file, equal but for
    // case. In the flat case the paths a/y, b/z, c give y, z, c: the rows show names but are
    // ordered by path.
    const std::vector<Case> cases = {
        {"a chain of single folders is one row", {changed("a/b/c/x.rs")}, false, {"G0", "D0:a/b/c", "F1:x.rs"}},
        {"folders before files at every level",
         {changed("a/x.rs"), changed("a/b/y.rs")},
         false,
         {"G0", "D0:a", "D1:b", "F2:y.rs", "F1:x.rs"}},
        {"natural order: digits by value, case only breaks ties",
         {changed("file10"), changed("file2"), changed("file"), changed("File"), changed("a01"), changed("a1")},
         true,
         {"G0", "F0:a1", "F0:a01", "F0:File", "F0:file", "F0:file2", "F0:file10"}},
        {"the flat list sorts by the whole path",
         {changed("b/z"), changed("a/y"), changed("c")},
         true,
         {"G0", "F0:y", "F0:z", "F0:c"}},
        {"conflicts come first",
         {changed("x"), status_entry("y", GitFileStatus::Conflicted, GitFileStatus::Conflicted)},
         true,
         {"G1", "F0:y", "G0", "F0:x"}},
        {"only conflicts: one group",
         {status_entry("y", GitFileStatus::Modified, GitFileStatus::Conflicted)},
         false,
         {"G1", "F0:y"}},
        {"an empty status has no rows", {}, false, {}},
    };
    // The view mode is set before the status, and the rows are compared as text, so depth, order
    // and grouping are checked at once.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        App app = make_app();
        app.commit_panel.flat = c.flat;
        set_status(app, c.entries);
        EXPECT_EQ(row_texts(app), c.rows);
    }
}

TEST(CommitListBuild, FolderRangesAndCollapsedRowsKeepTheirFiles) {
    App app = make_app();
    app.commit_panel.flat = false;
    // The entries keep their indices 0 to 3 in this order, whatever the rows look like. The tree
    // has src in row 1, deep in 2, c.rs in 3, a.rs in 4, b.rs in 5 and top in 6.
    set_status(app, {changed("src/b.rs"), changed("top"), changed("src/a.rs"), changed("src/deep/c.rs")});
    auto model = app.commit_list_build();
    // src, deep, c.rs, a.rs, b.rs, top
    EXPECT_EQ(model->directory_entries(ChangeGroup::Changes, "src"), (std::vector<size_t>{3, 2, 0}));
    EXPECT_EQ(model->directory_entries(ChangeGroup::Changes, "src/deep"), (std::vector<size_t>{3}));
    // A folder is looked up within its group: the same path under Conflicts has no files.
    EXPECT_TRUE(model->directory_entries(ChangeGroup::Conflicts, "src").empty());
    EXPECT_EQ(app.commit_list_paths_of_row(1),
              (Strings{repo_path("src/deep/c.rs"), repo_path("src/a.rs"), repo_path("src/b.rs")}));
    EXPECT_TRUE(app.commit_list_paths_of_row(0).empty()) << "a group row";
    // A row past the end gives an empty list and not an error.
    EXPECT_TRUE(app.commit_list_paths_of_row(99).empty());
    // c.rs in row 3 lies in deep, row 2, which lies in src, row 1. The group row has no parent.
    EXPECT_EQ(commit_list_parent_row(*model, 3), 2u);
    EXPECT_EQ(commit_list_parent_row(*model, 2), 1u);
    EXPECT_EQ(commit_list_parent_row(*model, 0), std::nullopt);

    // The same key gives the same model; a new status or fold a new one.
    EXPECT_EQ(app.commit_list_build(), model);
    app.commit_list_toggle_row(1);
    auto folded = app.commit_list_build();
    // Compares pointers and not contents. The old model is still held here, so a new one can't
    // have got its address.
    EXPECT_NE(folded, model);
    EXPECT_EQ(row_texts(app), (Strings{"G0", "D0:src", "F0:top"}));
    // The tree order was 3, 2, 0. Under a closed folder there are no rows to take an order from,
    // so the indices come as the status lists them.
    EXPECT_EQ(folded->directory_entries(ChangeGroup::Changes, "src"), (std::vector<size_t>{0, 2, 3}))
        << "arrival order under a collapsed folder";
    app.commit_list_toggle_row(0);
    EXPECT_EQ(row_texts(app), (Strings{"G0"}));
    EXPECT_EQ(app.commit_list_build()->file_order.size(), 4u) << "a collapsed group keeps its files";
    // The argument is copied before the status is replaced. The entries are the same as before, so
    // it is the raised generation that makes the new model.
    set_status(app, app.git.status->entries);
    EXPECT_NE(app.commit_list_build(), folded);
}

TEST(CommitListBuild, NoStatusOrRootGivesNothing) {
    App app = make_app();
    // Without a status there is still a model to look into, one with no rows, so callers need no
    // null check.
    EXPECT_TRUE(app.commit_list_build()->rows.empty());
    EXPECT_TRUE(commit_list_file_paths(app).empty());
    set_status(app, {changed("x")});
    app.git.repository_root.reset();
    EXPECT_TRUE(app.commit_list_build()->rows.empty());
    // With the root gone, index 0 still names an entry and 7 names none. Both calls and the key
    // after them must simply return; there is nothing to check but that they do.
    app.toggle_commit_entry(0);
    app.toggle_commit_entry(7);
    app.commit_list_pointer(KeyEvent::Kind::Named, NamedKey::ArrowDown);
}

// Folders each holding a file and the next folder: levels 0 (group) to 11.
std::vector<git::GitStatusEntry> nested(size_t depth) {
    // The file in each folder keeps the chain from being drawn as a single row. Folders come
    // before files, so nested(10) gives the group in row 0, d0 to d9 in rows 1 to 10, and the
    // files after them.
    std::vector<git::GitStatusEntry> entries;
    std::string folder;
    for (size_t i = 0; i < depth; ++i) {
        folder += (folder.empty() ? "" : "/") + std::string("d") + std::to_string(i);
        entries.push_back(changed(folder + "/f"));
    }
    return entries;
}

TEST(CommitListSticky, SlotsFollowTheListHeightAndNeverExceedFive) {
    App app = make_app();
    app.commit_panel.flat = false;
    set_status(app, nested(10));
    // The reference lives as long as the app keeps this model: a new status or a fold before the
    // last use would replace it.
    const CommitListModel& model = *app.commit_list_build();
    // Deep enough that every row above is an open folder.
    const float scroll = 24 * 10;
    EXPECT_TRUE(commit_list_sticky_rows(model, {0, 100, 300, 59}, scroll).empty()) << "floor(59 × 0.4 ÷ 24) = 0";
    // 60 × 0.4 is exactly 24, one row; 59 gives 23.6 and no slot at all.
    EXPECT_EQ(commit_list_sticky_rows(model, {0, 100, 300, 60}, scroll).size(), 1u);
    const auto many = commit_list_sticky_rows(model, {0, 100, 300, 2000}, scroll);
    // 2000 × 0.4 ÷ 24 would allow 33 slots, so it is the cap that stops at 5.
    ASSERT_EQ(many.size(), 5u);
    for (size_t i = 0; i < many.size(); ++i) {
        EXPECT_EQ(many[i].level, i);
        EXPECT_EQ(many[i].row, i) << "the group, then d0, d1, d2, d3";
        EXPECT_FLOAT_EQ(many[i].rect.y, 100 + 24 * float(i));
    }
    // At scroll 0 the rows are in their own places, so none has to be repeated on top.
    EXPECT_TRUE(commit_list_sticky_rows(model, {0, 100, 300, 2000}, 0).empty()) << "nothing scrolled";
}

TEST(CommitListSticky, ARowIsPushedUpByTheEndOfItsBlock) {
    App app = make_app();
    app.commit_panel.flat = false;
    // G0, a, a/1, a/2, b, b/3
    set_status(app, {changed("a/1"), changed("a/2"), changed("b/3"), changed("b/4")});
    const CommitListModel& model = *app.commit_list_build();
    // The group's block runs to the end; folder a's ends at row 4, 12 px
    // into the second slot.
    const auto rows = commit_list_sticky_rows(model, {0, 0, 300, 400}, 60);
    ASSERT_EQ(rows.size(), 2u) << "none after a row pushed up";
    // A height of 400 allows six slots (160 ÷ 24), so it isn't the height that ends the list after
    // two rows.
    EXPECT_EQ(rows[0].row, 0u);
    EXPECT_EQ(rows[1].row, 1u);
    // At scroll 60 folder a's block ends at 4 × 24 − 60 = 36. The row must fit above that, so it
    // sits at 12 and not at its slot's 24. At scroll 80 the end is at 16, above the second slot,
    // and b takes over.
    EXPECT_FLOAT_EQ(rows[1].rect.y, 24 * 3 - 60.0f);
    // Scrolled a little further, b sticks in the second slot instead.
    EXPECT_EQ(commit_list_sticky_rows(model, {0, 0, 300, 400}, 80)[1].row, 4u);
}

TEST(CommitListScroll, OneEmptyRowPastTheEndOnceTheRowsOverflow) {
    // Ten rows take 240 px; with the empty row that is 264, and 200 are visible, so 64 remain.
    // Eight rows take 192 and fit, so the empty row isn't added.
    EXPECT_FLOAT_EQ(commit_list_max_scroll(10, 200), 64);
    EXPECT_FLOAT_EQ(commit_list_max_scroll(8, 200), 0);
    EXPECT_FLOAT_EQ(commit_list_max_scroll(0, 0), 0);

    App app = make_app(200);
    std::vector<git::GitStatusEntry> entries;
    for (int i = 0; i < 9; ++i)
        entries.push_back(changed("f" + std::to_string(i)));
    set_status(app, entries);
    EXPECT_FLOAT_EQ(commit_list_max_scroll(app), 64) << "a group and nine files";
    // The value is the distance the list can scroll, the same 64 as above, and not the height of
    // its rows.
    EXPECT_FLOAT_EQ(app.commit_panel_height(), 64);
    // Set directly and far past the limit. With the group closed one row of 24 px is left, which
    // fits, so the limit and the scroll go to 0.
    app.commit_panel.scroll = 500;
    app.commit_list_toggle_row(0);
    EXPECT_FLOAT_EQ(app.commit_panel.scroll, 0) << "collapsing clamps the scroll";
}

TEST(CommitListCheck, SpaceOnAMixedFileUnchecksItAndDropsItsHunks) {
    struct Case {
        const char* name;
        git::GitStatusEntry entry;
        bool partial;
        CheckState after_second_space;
    };
    // A file is mixed for two different reasons: hunks left out in the panel, or staged and
    // further changes in the status. The first is a choice and can be undone for good; the second
    // is a fact and comes back as soon as the file is checked again.
    const std::vector<Case> cases = {
        {"partially selected", changed("a"), true, CheckState::Checked},
        {"staged and unstaged", status_entry("a", GitFileStatus::Added, GitFileStatus::Modified), false,
         CheckState::Mixed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        App app = make_app();
        set_status(app, {c.entry, changed("b")});
        CommitPanel& panel = app.commit_panel;
        const std::string a = repo_path("a");
        if (c.partial) panel.excluded_hunks[a] = {{1, 2, 3}};
        // Refers into the installed status, which must not be replaced while the checks below use
        // it.
        const git::GitStatusEntry& entry = app.git.status->entries[0];
        ASSERT_EQ(panel.file_check_state(entry), CheckState::Mixed);
        app.focus = Focus::GitChangeList;
        // Opening the diff also selects the file, and the selected file is what Space acts on.
        app.commit_list_open_diff(a);
        const uint64_t version = panel.check_version;
        key(app, NamedKey::Space);
        EXPECT_EQ(panel.file_check_state(entry), CheckState::Unchecked);
        // The exclusion is dropped and not just hidden, which is why the second Space gives the
        // whole file and not the old part.
        EXPECT_FALSE(panel.excluded_hunks.contains(a));
        EXPECT_GT(panel.check_version, version);
        key(app, NamedKey::Space);
        EXPECT_EQ(panel.file_check_state(entry), c.after_second_space);
        EXPECT_EQ(panel.file_check_state(app.git.status->entries[1]), CheckState::Checked) << "b untouched";
    }
}

TEST(CommitListCheck, FolderAndGroupBoxes) {
    struct Case {
        const char* name;
        std::vector<std::string> unchecked;
        bool all_checked_after;
    };
    // A mixed folder or group becomes checked, unlike a mixed file, which Space unchecks. Just a
    // fully checked box is emptied.
    const std::vector<Case> cases = {
        {"all unchecked → checked", {"d/x", "d/y"}, true},
        {"all checked → unchecked", {}, false},
        {"mixed → checked", {"d/y"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (bool group : {false, true}) {
            SCOPED_TRACE(group ? "group box" : "folder box");
            App app = make_app();
            // Folder rows exist in the tree alone, where d is row 1; the group box is tried on the
            // flat list.
            app.commit_panel.flat = group;
            set_status(app, {changed("d/x"), changed("d/y")});
            for (const std::string& path : c.unchecked)
                app.commit_panel.set_checked(repo_path(path), false);
            if (group)
                app.toggle_commit_group_checkbox(ChangeGroup::Changes);
            else
                app.toggle_commit_directory_checkbox(1);
            const CheckState want = c.all_checked_after ? CheckState::Checked : CheckState::Unchecked;
            EXPECT_EQ(app.commit_panel.check_state_of(app.git.status->entries, {0, 1}), want);
        }
    }
}

TEST(CommitListCheck, ToggleAppliesToTheMultiSelectionItBelongsTo) {
    App app = make_app();
    set_status(app, {changed("a"), changed("b"), changed("c")});
    app.commit_list_select_paths({repo_path("a"), repo_path("b")});
    // Entry a is one of the two selected, so b changes along with it.
    app.toggle_commit_entry(0);
    const auto& entries = app.git.status->entries;
    EXPECT_EQ(app.commit_panel.file_check_state(entries[1]), CheckState::Unchecked);
    EXPECT_EQ(app.commit_panel.file_check_state(entries[2]), CheckState::Checked);
    // c lies outside the selection, so it is toggled alone and a keeps the state it got before.
    app.toggle_commit_entry(2);
    EXPECT_EQ(app.commit_panel.file_check_state(entries[0]), CheckState::Unchecked) << "c is not selected";
}

TEST(CommitListSelection, CtrlShiftAndEscape) {
    App app = make_app();
    app.commit_panel.flat = false;
    // G0, d, d/x, d/y, z
    set_status(app, {changed("d/x"), changed("d/y"), changed("z")});
    CommitPanel& panel = app.commit_panel;

    app.commit_list_open_diff(repo_path("z"));
    app.commit_list_toggle_selected(repo_path("d/x"));
    // The paths come in the order of the rows and not of the clicks: z was picked first but stands
    // last.
    EXPECT_EQ(app.commit_list_selected_paths(), (Strings{repo_path("d/x"), repo_path("z")}));
    EXPECT_TRUE(commit_list_has_multi_selection(app));

    // Shift on a group row changes nothing; on a folder it takes its files
    // and every row between.
    const auto before = panel.multi_selection;
    app.commit_list_select_range(0);
    EXPECT_EQ(panel.multi_selection, before);
    // A plain selection drops the earlier ones and sets the anchor to z, from which the next range
    // is measured.
    app.commit_list_open_diff(repo_path("z"));
    app.commit_list_select_range(1);
    EXPECT_EQ(app.commit_list_selected_paths(), (Strings{repo_path("d/x"), repo_path("d/y"), repo_path("z")}));
    // The range runs upwards from z in row 4 to the folder in row 1. The folder itself can't be
    // selected, so the selection lands on its first file, while the anchor stays where the range
    // began.
    EXPECT_EQ(panel.selected, repo_path("d/x"));
    EXPECT_EQ(panel.anchor, repo_path("z"));

    // Escape with several selected keeps only the selected path.
    app.focus = Focus::GitChangeList;
    key(app, NamedKey::Escape);
    EXPECT_EQ(app.commit_list_selected_paths(), (Strings{repo_path("d/x")}));
    EXPECT_FALSE(commit_list_has_multi_selection(app));

    // Ctrl-toggling the last one away leaves nothing selected.
    app.commit_list_toggle_selected(repo_path("d/x"));
    EXPECT_EQ(panel.selected, std::nullopt);
    EXPECT_TRUE(app.commit_list_selected_paths().empty());
}

TEST(CommitListKeys, ArrowsHomeEndAndShift) {
    // Three rows are visible. The group is row 0 and the files a to e are rows 1 to 5.
    App app = make_app(24 * 3);
    set_status(app, {changed("a"), changed("b"), changed("c"), changed("d"), changed("e")});
    CommitPanel& panel = app.commit_panel;
    app.focus = Focus::GitChangeList;

    key(app, NamedKey::ArrowDown);
    EXPECT_EQ(panel.selected, repo_path("a")) << "nothing selected: the first file";
    EXPECT_EQ(app.diff_tabs.diff_request, 1u) << "its diff is asked for";
    key(app, NamedKey::ArrowUp);
    EXPECT_EQ(panel.selected, repo_path("a")) << "nothing above the first";
    key(app, NamedKey::End);
    EXPECT_EQ(panel.selected, repo_path("e"));
    // Six rows end at 144, less 72 visible gives 72. The empty row past the end would allow 96,
    // but revealing goes no further than it has to.
    EXPECT_FLOAT_EQ(panel.scroll, 24 * 6 - 72.0f) << "revealed at the bottom";
    key(app, NamedKey::PageUp);
    EXPECT_EQ(panel.selected, repo_path("c")) << "a page of two rows up from row 5";
    // c is row 3 and starts at 72. Scrolled to 72 it would lie under the sticky group row, so one
    // row less is scrolled: 72 − 24.
    EXPECT_FLOAT_EQ(panel.scroll, 48) << "clear of the sticky group row";
    key(app, NamedKey::Home);
    EXPECT_EQ(panel.selected, repo_path("a"));
    EXPECT_FLOAT_EQ(panel.scroll, 0);
    key(app, NamedKey::ArrowDown, true);
    key(app, NamedKey::ArrowDown, true);
    // The range grows from the anchor a with each press, and the anchor doesn't move along.
    EXPECT_EQ(app.commit_list_selected_paths(), (Strings{repo_path("a"), repo_path("b"), repo_path("c")}));
    EXPECT_EQ(panel.anchor, repo_path("a"));

    key(app, NamedKey::Tab);
    EXPECT_EQ(app.focus, Focus::GitPanelField);
}

TEST(CommitListKeys, LeftCollapsesAroundTheSelectionAndRightOpensIt) {
    App app = make_app();
    app.commit_panel.flat = false;
    set_status(app, {changed("d/x"), changed("d/y")});
    app.focus = Focus::GitChangeList;
    app.commit_list_open_diff(repo_path("d/y"));
    // The selected row is a file, so it is its folder that closes, and the file's own row
    // disappears.
    key(app, NamedKey::ArrowLeft);
    EXPECT_EQ(row_texts(app), (Strings{"G0", "D0:d"}));
    // The selection has outlived the fold, so the key still finds the folder to open around it.
    key(app, NamedKey::ArrowRight);
    EXPECT_EQ(row_texts(app), (Strings{"G0", "D0:d", "F1:x", "F1:y"}));
}

TEST(CommitListFirstVisible, TabFromTheMessageSelectsTheTopFileOnce) {
    App app = make_app();
    set_status(app, {changed("a"), changed("b")});
    app.focus = Focus::GitPanelField;
    // Scrolls the 24 px of the group row away, which makes a the first row in view.
    app.commit_panel.scroll = 24;
    shell::KeyEvent tab;
    tab.kind = KeyEvent::Kind::Named;
    tab.named = NamedKey::Tab;
    // The key goes in through the text field, because the message has the focus and hands Tab on
    // to the list.
    app.text_field_input(tab, "", false);
    EXPECT_EQ(app.focus, Focus::GitChangeList);
    EXPECT_EQ(app.commit_panel.selected, repo_path("a"));
    EXPECT_EQ(app.diff_tabs.diff_request, 1u) << "its diff is asked for";
    app.focus = Focus::GitPanelField;
    app.text_field_input(tab, "", false);
    EXPECT_EQ(app.commit_panel.selected, repo_path("a"));
    // The request count stays at 1: coming back to an existing selection must not load the diff
    // again.
    EXPECT_EQ(app.diff_tabs.diff_request, 1u) << "a selection stays";
}

class CommitTreeState : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id and the test's name keep tests that run at the same time out of each
        // other's folder.
        folder = std::filesystem::temp_directory_path() /
                 ("zand-commit-tree-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        app.state_path = folder / "state.json";
        // The temporary stream is closed at the end of the statement, so the file is complete
        // before it is read. The entry in it is unknown to the app, which was made before this
        // point.
        std::ofstream(folder / "state.json") << R"({"last": "/somewhere"})";
    }
    // Runs before the members are destroyed, so the app still exists when its folder is removed.
    void TearDown() override { std::filesystem::remove_all(folder); }
    std::filesystem::path folder;
    App app = make_app();
};

TEST_F(CommitTreeState, WrittenUnderTheLockAndKeptByTheWindowWithout) {
    app.toggle_commit_view_mode();
    EXPECT_FALSE(app.commit_panel.flat);
    EXPECT_TRUE(app.commit_tree);
    config::AppState read = config::AppState::read(*app.state_path);
    // Read from the disk again, since the app's own copy would not show whether the file was
    // written.
    EXPECT_TRUE(read.commitTree);
    // The value stands in the file alone, so finding it in the app proves that the file was read
    // before it was written, and its other contents kept.
    EXPECT_EQ(app.state.last, std::filesystem::path("/somewhere")) << "the window's copy is the state read again";

    // Another process holds the lock: neither read nor written.
    const int fd = ::open((folder / "state.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    ASSERT_GE(fd, 0);
    // A flock lock belongs to the open file and not to the process, so this one also shuts out the
    // app in the same process, just as another process would.
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    // The lock is held by this very thread, so the toggle has to give up at once; waiting for the
    // lock would hang the test.
    app.toggle_commit_view_mode();
    EXPECT_TRUE(app.commit_panel.flat);
    EXPECT_FALSE(app.commit_tree);
    EXPECT_FALSE(app.state.commitTree) << "the window's copy changes";
    EXPECT_TRUE(config::AppState::read(*app.state_path).commitTree) << "the file does not";
    ::close(fd);
}

} // namespace
} // namespace zand::app
