// A diff tab's actions on a window: moving from change to change, folding,
// reverting a change into the work-tree file (open or not), and leaving
// changes out of the next commit against a real repository.

#include "zand-app/app/app.h"
#include "zand-app/app/state/bench_mode.h"
#include "zand-app/app/state/user_event.h"
#include "zand-app/diff/actions.h"
#include "zand-app/diff/diff_tabs.h"
#include "zand-app/editor/state/find_state.h"
#include "zand-app/frame/state/notices.h"
#include "zand-app/git/commit_panel.h"
#include "zand-app/git/state/git_state.h"
#include "zand-app/git/state/git_text_fields.h"
#include "zand-app/git/state/merge.h"
#include "zand-app/tests/git_window.h"
#include "zand-app/tests/posted_events.h"
#include "zand-app/tests/window_fixture.h"
#include "zand-config/settings.h"
#include "zand-editor/document_list.h"
#include "zand-editor/files/save_file.h"
#include "zand-git/testing/test_support.h"
#include "zand-platform/signals.h"
#include "zand-platform/testing/temp_dir.h"
#include "zand-shell/fake_shell.h"
#include "zand-syntax/language.h"
#include "zand-workspace/fuzzy_score.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>

using namespace zand;
using namespace zand::app;
using namespace zand::app::test;

namespace {

namespace fs = std::filesystem;
using Kind = DiffTabActionKind;

// Plain text stands in for the real language so no test depends on highlighting. The path matters
// to reverting: a right side without one names no work-tree file, and a revert then does nothing.
editor::TextSnapshot side(std::string_view text, std::optional<fs::path> path = std::nullopt) {
    return editor::TextSnapshot::new_snapshot("side", text, std::move(path), syntax::PLAIN_TEXT);
}

// "l0\n" … for `count` lines, with the lines named in `changed` replaced.
std::string numbered(size_t count, const std::map<size_t, std::string>& changed = {}) {
    std::string out;
    for (size_t i = 0; i < count; ++i) {
        auto found = changed.find(i);
        out += (found != changed.end() ? found->second : "l" + std::to_string(i)) + "\n";
    }
    return out;
}

// Read in binary so that line ends are compared byte for byte. A file that cannot be opened reads
// as an empty string, not as a failure.
std::string file_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Members are built in the order they stand, so the English messages are set up before the app;
// the tests compare notices word for word. Each instance has its own app and folder, so a test can
// hold two of them side by side.
struct DiffWindow {
    test_support::EnglishMessages english;
    shell::FakeShell shell;
    App app = App::create(std::nullopt, BenchRun{}, config::Settings{});
    test_support::TempDir dir;

    DiffWindow() {
        give_window(shell, app);
        app.relayout();
    }
    // A diff tab of `left` against `right` (the work-tree side at `path`),
    // active.
    size_t open_diff(std::string_view left, std::string_view right, std::optional<fs::path> path = std::nullopt,
                     bool fold = true) {
        editor::DiffView view = editor::DiffView::new_view(side(left), side(right, std::move(path)));
        // The rows are derived from the folding flag, so they have to be laid out again once the
        // flag is cleared, before the view moves into the document.
        if (!fold) {
            view.fold_unchanged = false;
            view.layout_rows();
        }
        return app.documents.put_named_document("f.txt · Changes", {std::move(view)});
    }
    // Looked up anew on each call, because opening a document can move the stored ones. It needs
    // an active document, and view() needs that document to be a diff tab; neither checks.
    editor::Document& tab() { return *app.active_document(); }
    editor::DiffView& view() { return tab().diff_tab->view; }
    // No notice and an empty notice both read as "".
    std::string info() const { return app.notices.info.text.value_or(""); }
    std::string error() const { return app.notices.error.text.value_or(""); }
    // Notices stay until replaced or cleared, so a test clears them first where an older text
    // could satisfy the next check.
    void clear_notices() {
        app.notices.info.text.reset();
        app.notices.error.text.reset();
    }
};

// ---- Moving between changes and folding

TEST(DiffNavigation, NextAndPreviousStepThroughEveryChange) {
    DiffWindow w;
    // One change far from the ends, then three close together near the end,
    // where the scroll cannot go as far as they ask.
    const std::string left = numbered(400);
    const std::string right = numbered(400, {{100, "x"}, {390, "x"}, {392, "x"}, {394, "x"}});
    w.open_diff(left, right, std::nullopt, false);
    ASSERT_EQ(w.view().hunks.size(), 4u);
    const float bottom = w.app.max_scroll_rows();
    ASSERT_GT(bottom, 100.0f);
    ASSERT_LT(bottom, 387.0f);

    EXPECT_TRUE(w.app.goto_diff_change(true));
    EXPECT_EQ(w.tab().scroll_y, 97.0f) << "three rows above the change";
    // The view remembers the change it went to together with the scroll position that resulted.
    EXPECT_EQ(w.view().current_change, (std::pair<uint64_t, float>(0, 97.0f)));
    // All three changes end at the same scroll position, so the position alone cannot tell which
    // one is current. The step has to go on from the remembered index, which holds as long as the
    // scroll is still the remembered one.
    for (uint64_t hunk : {1u, 2u, 3u}) {
        EXPECT_TRUE(w.app.goto_diff_change(true));
        EXPECT_EQ(w.view().current_change, (std::pair<uint64_t, float>(hunk, bottom)));
    }
    w.clear_notices();
    EXPECT_FALSE(w.app.goto_diff_change(true));
    EXPECT_EQ(w.info(), "No next change");
    EXPECT_EQ(w.tab().scroll_y, bottom);

    EXPECT_TRUE(w.app.goto_diff_change(false));
    EXPECT_EQ(w.view().current_change->first, 2u);

    // Scrolled by hand: the search starts from the new top.
    w.tab().scroll_y = 150;
    EXPECT_TRUE(w.app.goto_diff_change(false));
    EXPECT_EQ(w.view().current_change, (std::pair<uint64_t, float>(0, 97.0f)));
    w.tab().scroll_y = 150;
    w.app.diff_tab_event({Kind::NextChange, 0});
    EXPECT_EQ(w.view().current_change->first, 1u);
    w.tab().scroll_y = 0;
    EXPECT_FALSE(w.app.goto_diff_change(false));
    EXPECT_EQ(w.info(), "No previous change");

    DiffWindow same;
    same.open_diff("a\n", "a\n");
    EXPECT_FALSE(same.app.goto_diff_change(true));
    EXPECT_EQ(same.info(), "Both sides are identical");
}

TEST(DiffNavigation, TogglingFoldingKeepsTheTopLineAndForgetsUnfoldedRuns) {
    DiffWindow w;
    // Two long runs fold; the changes every ten lines at the end keep the
    // folded view taller than the window.
    std::map<size_t, std::string> changed{{100, "x"}, {300, "x"}};
    for (size_t line = 310; line < 400; line += 10) changed[line] = "x";
    w.open_diff(numbered(400), numbered(400, changed));
    ASSERT_EQ(w.view().hunks.size(), 11u);
    // The second change's top: folded, far fewer rows lie above it.
    ASSERT_TRUE(w.app.goto_diff_change(true));
    ASSERT_TRUE(w.app.goto_diff_change(true));
    const float folded_top = w.tab().scroll_y;
    ASSERT_GT(folded_top, 0.0f);
    ASSERT_LT(folded_top, 100.0f);

    w.app.diff_tab_event({Kind::ToggleFolding, 0});
    EXPECT_FALSE(w.view().fold_unchanged);
    // The scroll counts rows, and the same line has another row number once the runs unfold, so
    // the position must be translated, not kept.
    EXPECT_NEAR(w.tab().scroll_y, 297.0f, 1e-3) << "line 297 stays at the top";
    w.app.diff_tab_event({Kind::ToggleFolding, 0});
    EXPECT_TRUE(w.view().fold_unchanged);
    EXPECT_NEAR(w.tab().scroll_y, folded_top, 1e-3);

    w.app.diff_tab_event({Kind::ExpandRun, 0});
    EXPECT_EQ(w.view().expanded_runs, std::vector<uint64_t>{0});
    // A run that does not exist is not recorded.
    w.app.diff_tab_event({Kind::ExpandRun, 12});
    // Eleven changes leave at most twelve unchanged runs, one before each change and one after the
    // last, so 12 is the first index that can never exist.
    EXPECT_EQ(w.view().expanded_runs, std::vector<uint64_t>{0});
    // Set by hand to the kind of range a revert leaves behind. Toggling must drop both this and
    // the expanded runs, or lines would stay unfolded after the next folding.
    w.view().kept_lines = editor::LineRange{10, 12};
    w.app.diff_tab_event({Kind::ToggleFolding, 0});
    EXPECT_TRUE(w.view().expanded_runs.empty());
    EXPECT_FALSE(w.view().kept_lines);
}

// ---- Reverting a change

TEST(DiffRevert, EachKindOfChangeIsRevertedAsOneUndoableEdit) {
    struct Case {
        const char* name;
        std::string right;
        RevertKind kind;
        editor::LineRange new_lines;
    };
    const std::string left = "a\nb\nc\n";
    const Case cases[] = {
        {"insertion", "a\nX\nY\nb\nc\n", RevertKind::Added, {1, 1}},
        {"deletion", "a\nc\n", RevertKind::Deleted, {1, 2}},
        {"modification", "a\nB\nc\n", RevertKind::Modified, {1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DiffWindow w;
        const fs::path path = w.dir / "f.txt";
        open_document(w.app, c.right, path);
        // Taken before the diff tab opens and becomes the active one. An index is kept rather than
        // a reference, since adding a document can move the others.
        const size_t file_tab = *w.app.documents.active;
        w.open_diff(left, c.right, path);
        // Marks the view as up to date with the open document, so the revert starts from matching
        // texts.
        w.view().followed_version = w.app.documents.documents[file_tab].version();

        w.app.diff_tab_event({Kind::RevertHunk, 0});
        editor::Document& file = w.app.documents.documents[file_tab];
        EXPECT_EQ(file.text().rope()->to_string(), left);
        EXPECT_TRUE(w.view().hunks.empty()) << "the view follows the edit at once";
        EXPECT_EQ(w.view().kept_lines, c.new_lines);
        ASSERT_TRUE(w.app.diff_tabs.revert_flash);
        const DiffRevertFlash& flash = *w.app.diff_tabs.revert_flash;
        EXPECT_EQ(flash.kind, c.kind);
        // The range on the left side: an insertion has no old lines and gives the empty {1, 1},
        // while the other two kinds concern the old line "b", {1, 2}.
        EXPECT_EQ(flash.old_lines, (editor::LineRange{1, c.kind == RevertKind::Added ? 1u : 2u}));
        EXPECT_EQ(flash.new_lines, c.new_lines);
        EXPECT_EQ(flash.tab, w.tab().id);
        EXPECT_EQ(flash.animation.duration, std::chrono::nanoseconds(std::chrono::milliseconds(420)));
        EXPECT_EQ(w.info(), "Reverted change");

        // A single undo has to restore the whole change. For the insertion that means both X and Y
        // come back in one step.
        ASSERT_TRUE(file.run_edit_action(editor::EditAction::of(editor::EditActionKind::Undo), 10, 4));
        EXPECT_EQ(file.text().rope()->to_string(), c.right);
    }
}

TEST(DiffRevert, TheRevertedRegionStaysUnfoldedAtItsPlace) {
    DiffWindow w;
    const fs::path path = w.dir / "f.txt";
    const std::string left = numbered(200);
    const std::string right = numbered(200, {{20, "x"}, {120, "x"}});
    open_document(w.app, right, path);
    w.open_diff(left, right, path);
    ASSERT_EQ(w.view().hunks.size(), 2u);
    w.app.revert_diff_hunk(1);
    ASSERT_EQ(w.view().hunks.size(), 1u);
    const auto& rows = w.view().right_rows;
    // Line 120 and four lines around it are rows of their own in the folded
    // run after the first change.
    for (uint64_t line : {116u, 120u, 124u}) {
        const uint64_t row = editor::row_index_for_line(rows, line);
        // Stops the test before the row is used as an index.
        ASSERT_LT(row, rows.size());
        EXPECT_EQ(rows[row], editor::DiffRow(editor::DiffLineRow{line, std::nullopt})) << line;
    }
    EXPECT_TRUE(std::holds_alternative<editor::DiffFoldRow>(rows[editor::row_index_for_line(rows, 115)]));

    // Unfolded and scrolled to an inserted block: the lines above it stay
    // where they were.
    DiffWindow tall;
    const fs::path tall_path = tall.dir / "f.txt";
    // The second change inserts three lines at 200, so going to it puts row 197 at the top.
    // Reverting removes rows below that point, and the scroll has no reason to move.
    const std::string added = numbered(400, {{100, "x"}, {200, "new\nnew\nnew\nl200"}});
    open_document(tall.app, added, tall_path);
    tall.open_diff(numbered(400), added, tall_path, false);
    ASSERT_TRUE(tall.app.goto_diff_change(true));
    ASSERT_TRUE(tall.app.goto_diff_change(true));
    ASSERT_EQ(tall.tab().scroll_y, 197.0f);
    tall.app.revert_diff_hunk(1);
    EXPECT_NEAR(tall.tab().scroll_y, 197.0f, 1e-3);
}

TEST(DiffRevert, RefusalsAndTheCaret) {
    DiffWindow w;
    const fs::path path = w.dir / "f.txt";
    const std::string left = "a\nb\nc\nd\n";
    const std::string right = "a\nc\nd\n"; // "b" deleted above line 1
    editor::Document& file = open_document(w.app, right, path);
    const size_t file_tab = *w.app.documents.active;
    // Set through the reference before the diff tab is added; after that the document is reached
    // by its index again.
    file.read_only = true;
    w.open_diff(left, right, path);

    w.app.revert_diff_hunk(0);
    EXPECT_EQ(w.app.documents.documents[file_tab].text().rope()->to_string(), right);
    EXPECT_FALSE(w.app.diff_tabs.revert_flash);
    // The refusal must say something, but its wording is left open here.
    EXPECT_NE(w.info(), "");
    EXPECT_NE(w.info(), "Reverted change");
    w.app.documents.documents[file_tab].read_only = false;

    // The caret on line 0: no change there.
    w.view().right_focused = true;
    w.clear_notices();
    EXPECT_FALSE(w.app.diff_has_hunk_at_caret());
    w.app.revert_diff_hunk_at_caret();
    EXPECT_EQ(w.info(), "No change at the cursor");
    // On the line just below the deletion: that deletion.
    w.app.documents.documents[file_tab].primary_anchor = w.app.documents.documents[file_tab].primary_head = 2;
    EXPECT_TRUE(w.app.diff_has_hunk_at_caret());
    w.app.revert_diff_hunk_at_caret();
    EXPECT_EQ(w.app.documents.documents[file_tab].text().rope()->to_string(), left);

    // A hunk that is not there, and a side without a path: nothing.
    DiffWindow other;
    other.open_diff(left, right);
    other.app.revert_diff_hunk(0);
    // The view has one change, so index 7 is out of range.
    other.app.revert_diff_hunk(7);
    EXPECT_FALSE(other.app.diff_tabs.revert_flash);
    EXPECT_EQ(other.view().hunks.size(), 1u);
}

TEST(DiffRevert, AFileThatIsNotOpenIsRewrittenWithoutATab) {
    DiffWindow w;
    const fs::path path = w.dir / "f.txt";
    const std::string left = "a\nb\nc\n", right = "a\nB\nc\n";
    // The stream is a temporary and closes at the end of the statement, so the text is on disk
    // before anything reads it.
    std::ofstream(path, std::ios::binary) << right;
    w.open_diff(left, right, path);
    const size_t tabs = w.app.documents.documents.size();

    // A failed write changes nothing.
    editor::fail_next_save_at(editor::SaveFault::Rename);
    w.app.revert_diff_hunk(0);
    EXPECT_TRUE(w.error().starts_with("Couldn’t revert the change: ")) << w.error();
    EXPECT_EQ(file_text(path), right);
    EXPECT_EQ(w.view().hunks.size(), 1u);
    EXPECT_FALSE(w.app.diff_tabs.revert_flash);

    w.app.revert_diff_hunk(0);
    EXPECT_EQ(file_text(path), left);
    EXPECT_TRUE(w.view().hunks.empty());
    EXPECT_EQ(w.app.documents.documents.size(), tabs);
    EXPECT_EQ(w.info(), "Reverted change");
    std::vector<fs::path> left_over;
    for (const auto& entry : fs::directory_iterator(w.dir.path())) left_over.push_back(entry.path());
    // The folder has seen both the failed and the successful save, so this covers the clean-up
    // after each.
    EXPECT_EQ(left_over, std::vector<fs::path>{path}) << "no temporary file stays";
}

TEST(DiffRevert, AFileChangedSinceTheDiffIsNotRevertedBlindly) {
    DiffWindow w;
    const fs::path path = w.dir / "f.txt";
    w.open_diff("a\nb\nc\n", "a\nB\nc\n", path);
    std::ofstream(path, std::ios::binary) << "new\na\nB\nc\n";
    w.app.revert_diff_hunk(0);
    EXPECT_EQ(file_text(path), "new\na\nB\nc\n");
    EXPECT_TRUE(w.error().starts_with("Couldn’t revert the change: ")) << w.error();
    EXPECT_EQ(w.view().right.text.to_string(), "new\na\nB\nc\n") << "the view shows the file as it is";
}

TEST(DiffRevert, AViewBehindItsDocumentCatchesUpBeforeCuttingLines) {
    DiffWindow w;
    const fs::path path = w.dir / "f.txt";
    const std::string left = "a\nb\nc\n";
    open_document(w.app, "a\nB\nc\n", path);
    const size_t file_tab = *w.app.documents.active;
    w.open_diff(left, "a\nB\nc\n", path);
    w.view().followed_version = w.app.documents.documents[file_tab].version();
    // A line typed above the change that the view has not seen yet.
    ASSERT_FALSE(replace_document_lines(w.app.documents.documents[file_tab], 0, 0, "new\n"));
    w.app.revert_diff_hunk(0);
    EXPECT_EQ(w.app.documents.documents[file_tab].text().rope()->to_string(), "new\na\nb\nc\n");
}

// ---- Leaving changes out of the next commit

TEST(DiffHunkInclusion, AStoredHunkMatchesByHashOrByOldRange) {
    // The first two numbers of a hunk are its old lines with the end left out, the third its hash.
    // Equal hashes match wherever the ranges lie; otherwise the ranges decide.
    struct Case {
        const char* name;
        git::ExcludedHunk hunk, stored;
        bool matches;
    };
    const Case cases[] = {
        {"equal hashes, disjoint ranges", {1, 2, 7}, {10, 12, 7}, true},
        {"other hashes, overlapping ranges", {1, 4, 7}, {3, 6, 8}, true},
        {"an empty range touching the start", {3, 3, 7}, {3, 6, 8}, true},
        {"an empty range touching the end", {3, 6, 7}, {6, 6, 8}, true},
        {"ranges that only touch", {1, 3, 7}, {3, 6, 8}, false},
        {"other hashes, apart", {1, 2, 7}, {4, 6, 8}, false},
    };
    // {1, 3} and {3, 6} share no line and do not match, yet the empty {3, 3} and {6, 6} do match
    // {3, 6}: an insertion holds no line, so touching either end is enough for it.
    for (const Case& c : cases)
        EXPECT_EQ(diff_hunk_matches(c.hunk, c.stored), c.matches) << c.name;
}

// A window on a repository of its own with a diff tab of f.txt against HEAD.
struct InclusionWindow : GitWindow {
    git::test::GitFixture repo;

    InclusionWindow() {
        give_window(shell, app);
        (void)repo.context();
        // The app and read_status() use the same slot, so both work with the context the fixture
        // made.
        app.git.context_slot = repo.slot();
        app.folder = repo.root();
        app.git.repository_root = repo.root();
        // A refresh runs already: none starts.
        app.git.refresh_job = std::make_shared<platform::ProcessCancel>();
    }
    // The status as the commit panel last painted it, with nothing else that
    // a status result starts.
    void read_status() {
        git::GitStatusRequest request;
        request.root = repo.root();
        request.full_listing = true;
        request.slot = repo.slot();
        request.environment = repo.tools();
        git::GitStatusResult result = git::git_status_run(request);
        // A failed assertion leaves only this function, not the test that called it, and the app
        // then keeps its former status.
        ASSERT_TRUE(result.outcome) << result.outcome.error().message;
        app.git.status = std::move(*result.outcome);
        // Both counters end up equal, so the panel counts as having painted this very status.
        app.commit_panel.painted_generation = ++app.git.status_generation;
    }
    // HEAD's f.txt against the work tree's, the view naming `repo_path`.
    void open_diff(std::optional<std::string> repo_path = "f.txt") {
        const std::string head = repo.git({"show", "HEAD:f.txt"});
        editor::DiffView view = editor::DiffView::new_view(side(head), side(repo.read("f.txt"), repo.path("f.txt")));
        view.repo_path = std::move(repo_path);
        app.documents.put_named_document("f.txt · Changes", {std::move(view)});
    }
    editor::DiffView& view() { return app.active_document()->diff_tab->view; }
    void toggle(uint64_t hunk) { app.diff_tab_event({Kind::ToggleHunkIncluded, hunk}); }
    bool unchecked() const { return platform::path_set_contains(app.commit_panel.unchecked, repo.path("f.txt")); }
    // A file without an entry and one with an empty list read the same.
    std::vector<git::ExcludedHunk> left_out() const {
        auto found = app.commit_panel.excluded_hunks.find(repo.path("f.txt"));
        return found == app.commit_panel.excluded_hunks.end() ? std::vector<git::ExcludedHunk>{} : found->second;
    }
    // Passes events on to the app until the commit job has reported back. The flag is set before
    // the event is handled and checked only after the batch, so the finishing event and those
    // behind it still reach the app.
    void finish_commit() {
        for (bool done = false; !done;)
            for (std::unique_ptr<UserEvent>& event : loop.wait_for(1)) {
                if (std::holds_alternative<UserEvent::CommitJobFinished>(event->body)) done = true;
                app.handle_user_event(*event);
            }
    }
};

TEST(DiffHunkInclusionThread, SingleChangesLeaveAndJoinTheCommit) {
    InclusionWindow w;
    w.repo.write("f.txt", numbered(20));
    w.repo.commit_all("first");
    w.repo.write("f.txt", numbered(20, {{1, "one"}, {14, "fourteen"}}));
    w.read_status();
    w.open_diff();
    ASSERT_EQ(w.view().hunks.size(), 2u);
    const git::ExcludedHunk first{1, 2, w.view().hunk_hashes[0]}, second{14, 15, w.view().hunk_hashes[1]};
    // Equal hashes would match each other regardless of their lines, so leaving out one change
    // would stand for both and the test would prove nothing.
    ASSERT_NE(first.key, second.key);

    w.toggle(0);
    EXPECT_EQ(w.left_out(), std::vector{first});
    EXPECT_FALSE(w.unchecked());
    w.toggle(1);
    // With both changes out, the file is stored as unchecked and its list of single changes is
    // emptied, so the two records never say the same thing twice.
    EXPECT_TRUE(w.unchecked()) << "every change left out leaves the file out";
    EXPECT_TRUE(w.left_out().empty());
    w.toggle(0);
    EXPECT_FALSE(w.unchecked());
    // Taking change 0 back into an unchecked file checks the file again, and the other change has
    // to be written down as left out to stay so.
    EXPECT_EQ(w.left_out(), std::vector{second});

    w.app.git_fields.commit_message.text = "part";
    w.app.commit_checked();
    w.finish_commit();
    // HEAD gets "one" but keeps l14, while the work tree below still holds both edits: leaving a
    // change out of the commit does not touch the file.
    EXPECT_EQ(w.repo.git({"show", "HEAD:f.txt"}), numbered(20, {{1, "one"}}));
    EXPECT_EQ(w.repo.read("f.txt"), numbered(20, {{1, "one"}, {14, "fourteen"}}));
}

TEST(DiffHunkInclusion, TheOnlyChangeTogglesTheWholeFile) {
    InclusionWindow w;
    w.repo.write("f.txt", "a\nb\n");
    w.repo.commit_all("first");
    w.repo.write("f.txt", "a\nB\n");
    w.read_status();
    w.open_diff();
    w.toggle(0);
    // One change is every change here, so toggling it goes straight to the file's check mark and
    // stores no single hunk.
    EXPECT_TRUE(w.unchecked());
    w.toggle(0);
    EXPECT_FALSE(w.unchecked());
    EXPECT_TRUE(w.left_out().empty());
    // An unchanged check_version shows that a toggle altered nothing.
    const uint64_t version = w.app.commit_panel.check_version;
    w.toggle(5);
    EXPECT_EQ(w.app.commit_panel.check_version, version) << "no such change";
}

TEST(DiffHunkInclusion, NothingHappensWithoutAFileOfTheStatus) {
    struct Case {
        const char* name;
        std::function<void(InclusionWindow&)> setup;
    };
    const Case cases[] = {
        {"no repository path", [](InclusionWindow& w) { w.open_diff(std::nullopt); }},
        {"a folder git lists whole",
         [](InclusionWindow& w) {
             // The entry is added by hand and names the folder d itself, so the view's path is
             // found in the status but is no single file.
             w.app.git.status->entries.push_back(
                 {w.repo.path("d"), std::nullopt, true, std::nullopt, git::GitFileStatus::Untracked});
             w.open_diff("d");
         }},
        {"an empty status",
         [](InclusionWindow& w) {
             w.open_diff();
             // The view was built while f.txt was modified and keeps its change. Restoring the
             // file and reading the status again leaves no entry for it to belong to.
             w.repo.git({"checkout", "--", "f.txt"});
             w.read_status();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case changes the status or the repository, so each gets a window of its own.
        InclusionWindow w;
        w.repo.write("f.txt", "a\nb\n");
        w.repo.commit_all("first");
        w.repo.write("f.txt", "a\nB\n");
        w.read_status();
        c.setup(w);
        const uint64_t version = w.app.commit_panel.check_version;
        // Change 0 exists in all three views, so it is the file lookup that stops the toggle, not
        // a missing change.
        w.toggle(0);
        EXPECT_EQ(w.app.commit_panel.check_version, version);
        EXPECT_TRUE(w.app.commit_panel.unchecked.empty());
        EXPECT_TRUE(w.app.commit_panel.excluded_hunks.empty());
    }
}

TEST(DiffHunkInclusion, ClosingTheFolderClearsTheSelectedFile) {
    InclusionWindow w;
    w.app.commit_panel.selected = "/a";
    w.app.commit_panel.anchor = "/a";
    w.app.commit_panel.multi_selection.insert("/a");
    // The three fields were filled by hand above; a selection that outlived the folder would point
    // at a file of a folder no longer open.
    w.app.clear_folder_state();
    EXPECT_FALSE(w.app.commit_panel.selected);
    EXPECT_FALSE(w.app.commit_panel.anchor);
    EXPECT_TRUE(w.app.commit_panel.multi_selection.empty());
}

} // namespace
