// The history tab's model on real repositories: opening, paging one running
// `git log`, filters and their generations, the first selection, the graph
// of the loaded rows and the tab's layout.

#include "zand-app/app/app.h"
#include "zand-app/editor/state/find_state.h"
#include "zand-app/frame/state/notices.h"
#include "zand-app/git/state/git_state.h"
#include "zand-app/git/state/git_log_tab.h"
#include "zand-app/tests/history_window.h"
#include "zand-editor/document_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <string>
#include <vector>

namespace zand::app {
namespace {

using test::HistoryWindow;
using test::apply_page;
using test::commit_of;
using namespace std::chrono_literals;

// Signal 0 delivers nothing and merely asks whether the target exists, and the negative pid
// addresses the whole process group instead of one process. A process that has exited but has not
// been reaped still counts as existing, so a false result means its group is gone altogether.
bool group_alive(pid_t pid) {
    return ::kill(-pid, 0) == 0;
}

TEST(GitLogTab, OpeningGivesOneTabAndOneLoadWithItsTitle) {
    HistoryWindow w(30);
    w.app.open_git_log();
    // The second call comes before the first load has settled, so it must find the tab that is
    // still loading instead of adding another tab or another `git log`.
    w.app.open_git_log();
    w.settle();
    ASSERT_EQ(w.app.documents.documents.size(), 1u);
    EXPECT_EQ(w.app.documents.documents[0].name, "Git Log");
    EXPECT_EQ(w.log_runs(), 1u);
    // A new repository history shows the current branch.
    EXPECT_EQ(w.active().filter.branch, "main");
    EXPECT_EQ(w.active().log.rows.size(), 30u);

    // Two files of one name share their history tab.
    w.repo.write("a/app.rs", "1");
    w.repo.write("b/app.rs", "2");
    w.app.open_file_history(w.repo.path("a/app.rs"));
    w.app.open_file_history(w.repo.path("b/app.rs"));
    ASSERT_EQ(w.app.documents.documents.size(), 2u);
    EXPECT_EQ(w.app.documents.documents[1].name, "app.rs · History");
    // The tab is matched by its title, and the second open does not redirect it: the path stays
    // that of a/app.rs although b/app.rs was asked for last.
    EXPECT_EQ(w.tab(1)->filter.path, w.repo.path("a/app.rs"));
    // Unlike the repository history above, a file's history starts with no branch set.
    EXPECT_FALSE(w.tab(1)->filter.branch);
    w.settle();
}

TEST(GitLogTab, OpeningRefusals) {
    HistoryWindow w(3);
    // Each case receives the App so that it can put it into the refused state itself before making
    // the call.
    struct Case {
        const char* what;
        std::function<void(App&)> act;
        const char* notice;
    };
    const std::vector<Case> cases = {
        {"no repository, log", [](App& a) { a.git.repository_root.reset(); a.open_git_log(); },
         "The current folder isn’t a Git repository"},
        {"no repository, file", [](App& a) { a.git.repository_root.reset(); a.open_file_history("/tmp/x"); },
         "The current folder isn’t a Git repository"},
        {"outside", [](App& a) { a.open_file_history("/etc/hostname"); }, "File isn’t in a Git repository"},
        {"dot-dot out of the root",
         [&](App& a) { a.open_file_history(w.repo.root() + "/../outside.txt"); }, "File isn’t in a Git repository"},
        {"no file in the tab", [](App& a) { a.open_file_history_of_tab(); }, "The current tab has no file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Some cases clear the repository root, so it is saved here and put back at the end of the
        // round; otherwise the later cases would be refused for the wrong reason.
        const auto root = w.app.git.repository_root;
        // Neighbouring cases expect the same text, so a notice left over from the case before
        // could hide a call that gave none.
        w.app.notices.info.text.reset();
        c.act(w.app);
        EXPECT_EQ(w.info(), c.notice);
        EXPECT_TRUE(w.app.documents.documents.empty());
        w.app.git.repository_root = root;
    }
}

// 1300 commits make three pages of 500, 500 and 300 rows, so the test passes through a first page,
// a full following page and a short last one.
TEST(GitLogTab, PagesContinueOneRunningLogUntilItEnds) {
    HistoryWindow w(1300);
    w.app.open_git_log();
    GitLogTab& tab = w.active();
    EXPECT_EQ(tab.requested, 500u);
    ASSERT_TRUE(w.app.git_log.git_log_page_deadline); // an empty tab: loading text after a while
    // The loop wakes for it, and once it has passed the list repaints.
    const shell::Instant deadline = *w.app.git_log.git_log_page_deadline;
    // If before_wait gives no wake-up time, the fallback lies one second after the deadline and
    // the check fails, so this also proves that a time was given.
    EXPECT_LE(w.app.before_wait().value_or(deadline + 1s), deadline);
    // Moving the deadline into the past stands in for waiting. The redraw flag is cleared next, so
    // that finding it set afterwards can be put down to before_wait.
    w.app.git_log.git_log_page_deadline = shell::monotonic_now() - 1ms;
    w.app.needs_redraw = false;
    w.app.before_wait();
    EXPECT_FALSE(w.app.git_log.git_log_page_deadline);
    EXPECT_TRUE(w.app.needs_redraw);
    w.settle();
    EXPECT_EQ(tab.log.rows.size(), 500u);
    // A full page does not tell whether more commits follow, so the run stays open and its stream
    // is kept under the document's id for the next page.
    EXPECT_FALSE(tab.exhausted);
    ASSERT_TRUE(w.app.git_log.git_log_streams.contains(w.app.documents.documents[0].id));

    // Cleared by hand so that the check after near_end shows whether that call set a new deadline.
    w.app.git_log.git_log_page_deadline.reset();
    w.near_end();
    EXPECT_EQ(tab.requested, 500u);
    EXPECT_FALSE(w.app.git_log.git_log_page_deadline); // rows on screen: no loading text
    w.settle();
    EXPECT_EQ(tab.log.rows.size(), 1000u);

    w.near_end();
    // The page size follows the rows already loaded: 500 rows asked for 500 more, and 1000 rows
    // ask for 1000. The 300 that arrive fall short of that, which marks the history as exhausted
    // and drops the stream.
    EXPECT_EQ(tab.requested, 1000u);
    w.settle();
    EXPECT_EQ(tab.log.rows.size(), 1300u);
    EXPECT_TRUE(tab.exhausted);
    EXPECT_TRUE(w.app.git_log.git_log_streams.empty());
    // Once the history is exhausted, reaching the end of the list again must not start a load.
    w.near_end();
    EXPECT_FALSE(tab.loading);

    // Three pages came out of a single run, so paging read on in the same output instead of
    // starting git again with an offset.
    EXPECT_EQ(w.log_runs(), 1u);
    // The rows are the history as git itself lists it.
    const std::string all = w.repo.git({"rev-list", "--date-order", "main"});
    std::string loaded;
    for (const git::GitLogCommit& c : tab.log.rows)
        loaded += c.oid + "\n";
    // Comparing the joined ids checks order, gaps and repeats at the page borders in one go.
    EXPECT_EQ(loaded, all);
    EXPECT_EQ(tab.log.graph.rows().size(), 1300u);
    ASSERT_TRUE(tab.log.head_row);
    EXPECT_EQ(*tab.log.head_row, 0u);
}

TEST(GitLogTab, PageSizeFollowsTheLoadedRowsUpTo20000) {
    HistoryWindow w(3);
    w.app.open_git_log();
    w.settle();
    GitLogTab& tab = w.active();
    for (const size_t loaded : {20000u, 30000u}) {
        // Copies of the first row pose as a long history, which avoids making 20,000 commits. At
        // 30,000 rows the size would be 30,000 without the cap.
        tab.log.rows.resize(loaded, tab.log.rows.front());
        // The real history of three commits has already ended the run, so the flag is cleared to
        // make the tab look as if more could follow.
        tab.exhausted = false;
        w.app.start_git_log_page(w.app.documents.documents[0].id);
        EXPECT_EQ(tab.requested, 20000u);
        w.settle();
    }
}

TEST(GitLogTab, FilterChangesDuringALoadEndInOneLoadOfTheLast) {
    HistoryWindow w(40);
    w.app.open_git_log();
    const size_t index = *w.app.documents.active;
    GitLogTab& tab = w.active();
    for (const char* text : {"commit 1", "commit 2", "commit 3"}) {
        // Copying the current filter changes the query alone and keeps the branch the tab was
        // opened with.
        git::GitLogFilter f = tab.filter;
        f.query = text;
        w.app.set_git_log_filter(index, f);
    }
    EXPECT_TRUE(tab.reload_pending);
    w.settle();
    // One run belongs to the opening and one to "commit 3". The filters for "commit 1" and "commit
    // 2" were replaced while the first load was still under way and never reached git.
    EXPECT_EQ(w.log_runs(), 2u);
    const std::vector<std::string> args = w.last_log_args();
    EXPECT_NE(std::ranges::find(args, "--grep=commit 3"), args.end());
    // "commit 3" and "commit 30" to "commit 39".
    EXPECT_EQ(tab.log.rows.size(), 11u);

    // The same filter again does nothing.
    w.repo.clear_calls();
    git::GitLogFilter same = tab.filter;
    // An unchanged generation shows that the equal filter was dropped before it could invalidate
    // the rows.
    const uint64_t generation = tab.generation;
    w.app.set_git_log_filter(index, same);
    EXPECT_EQ(tab.generation, generation);
    EXPECT_FALSE(tab.loading);
}

TEST(GitLogTab, AStaleGenerationsLogIsKilledAndItsPageDropped) {
    HistoryWindow w(1300);
    w.app.open_git_log();
    w.settle();
    const uint64_t id = w.app.documents.documents[0].id;
    // With 1300 commits the first page leaves the log running, which gives the test a live process
    // to watch.
    const pid_t first = w.app.git_log.git_log_streams.at(id).stream->pid();
    EXPECT_TRUE(group_alive(first));

    // A refresh: the old rows stay until the new first page.
    GitLogTab& tab = w.active();
    // Invalidating marks the rows for replacement without removing them; it is the start call
    // after it that ends the old process.
    tab.invalidate();
    EXPECT_TRUE(tab.reset_pending);
    w.app.start_git_log_page(id);
    // Nothing settles between the start call and this check, so the old log must be gone by the
    // time the call returns.
    EXPECT_FALSE(group_alive(first));
    EXPECT_EQ(tab.log.rows.size(), 500u);
    EXPECT_TRUE(w.app.git_log.git_log_page_deadline);

    // A second refresh while that page loads: its page is dropped, the
    // newest generation's loaded.
    tab.invalidate();
    // A page is already loading, so this call does not start a second one beside it but leaves a
    // mark to load again when that one ends.
    w.app.start_git_log_page(id);
    EXPECT_TRUE(tab.reload_pending);
    w.settle();
    // Equal generations show that the rows come from the newest request and not from the page that
    // was overtaken.
    EXPECT_EQ(tab.request_generation, tab.generation);
    EXPECT_FALSE(tab.reset_pending);
    EXPECT_EQ(tab.log.rows.size(), 500u);

    // Closing the tab kills its log.
    const pid_t last = w.app.git_log.git_log_streams.at(id).stream->pid();
    // The pid was read afresh because the refreshes replaced the stream; the one from the start of
    // the test is long dead.
    w.app.close_tabs_by_id(std::vector<uint64_t>{id});
    EXPECT_FALSE(group_alive(last));
    EXPECT_TRUE(w.app.git_log.git_log_streams.empty());
}

// 499 is one below the page size of 500, the largest history that ends within its first page.
TEST(GitLogTab, AShortPageEndsTheRun) {
    HistoryWindow w(499);
    w.app.open_git_log();
    w.settle();
    EXPECT_EQ(w.active().log.rows.size(), 499u);
    EXPECT_TRUE(w.active().exhausted);
    EXPECT_TRUE(w.app.git_log.git_log_streams.empty());
}

TEST(GitLogTab, AFailedPageShowsGitsErrorAndTheNextFilterRetries) {
    HistoryWindow w(20);
    w.app.open_git_log();
    w.settle();
    w.app.set_git_log_branch_filter("no-such-branch");
    w.settle();
    GitLogTab& tab = w.active();
    EXPECT_TRUE(tab.log.rows.empty());
    // A failure counts as the end of the history too, so there is no further page to ask for until
    // the filter changes.
    EXPECT_TRUE(tab.exhausted);
    ASSERT_TRUE(tab.load_error);
    // The check looks for the branch name alone, so it does not hang on git's exact wording.
    EXPECT_NE(tab.load_error->find("no-such-branch"), std::string::npos) << *tab.load_error;
    // A hostile branch name reaches git as one argument.
    const std::vector<std::string> args = w.last_log_args();
    EXPECT_NE(std::ranges::find(args, "no-such-branch"), args.end());

    w.app.set_git_log_branch_filter(std::nullopt);
    w.settle();
    EXPECT_EQ(tab.log.rows.size(), 20u);
    EXPECT_FALSE(tab.load_error);
    EXPECT_TRUE(tab.exhausted);
}

TEST(GitLogTab, AShortIdFilterPutsItsCommitFirstOnce) {
    HistoryWindow w(1300);
    // This commit has row 1100 in the plain history, far beyond the first page of 500, so it
    // cannot come first by chance. Cutting at 40 characters drops the newline after the id.
    const std::string old = w.repo.git({"rev-parse", "main~1100"}).substr(0, 40);
    w.app.open_git_log();
    w.settle();
    git::GitLogFilter f = w.active().filter;
    f.query = old.substr(0, 7);
    w.app.set_git_log_filter(*w.app.documents.active, f);
    w.settle();
    GitLogTab& tab = w.active();
    ASSERT_FALSE(tab.log.rows.empty());
    EXPECT_EQ(tab.log.rows[0].oid, old);
    // Every page has to be read, as a second copy of the commit could turn up in a later one. Each
    // round settles before the next, so near_end meets a finished page.
    while (!tab.exhausted) {
        w.near_end();
        w.settle();
    }
    EXPECT_EQ(std::ranges::count(tab.log.rows, old, &git::GitLogCommit::oid), 1);
}

TEST(GitLogTab, TheFirstPageSelectsTheHeadRowOnlyInTheActiveTab) {
    HistoryWindow w(10);
    // A newer commit on another branch puts HEAD's row second in the
    // history of all branches.
    w.repo.git({"checkout", "-q", "-b", "later"});
    w.repo.write("later.txt", "x");
    w.repo.git({"add", "-A"});
    w.repo.git({"-c", "user.name=L", "-c", "user.email=l@example.invalid", "commit", "-q", "--date=2030-01-01",
                "-m", "later"});
    w.repo.git({"checkout", "-q", "main"});
    // The commands above changed the branches behind the App's back; this brings its Git state up
    // to date before the tab loads.
    w.read_status(w.repo);

    // The tab is made directly instead of through open_git_log, which would set the branch filter
    // to "main" and hide the "later" commit. Opening it this way starts no load, hence the call
    // below.
    const auto [index, made] = w.app.documents.open_named("All", new_git_log_tab);
    ASSERT_TRUE(made);
    w.app.start_git_log_page(w.app.documents.documents[index].id);
    w.settle();
    GitLogTab& tab = *w.tab(index);
    ASSERT_GE(tab.log.rows.size(), 2u);
    // Row 0 is the commit on "later" and row 1 is main's tip, so the selection follows HEAD and
    // not simply the top row.
    EXPECT_EQ(tab.log.head_row, 1u);
    EXPECT_EQ(tab.selected, 1u);

    // A tab that is not the active one gets no selection.
    w.app.open_file_history(w.repo.path("f1.txt"));
    const size_t file_tab = *w.app.documents.active;
    // Opening the file history made it active and began its load; switching back before settling
    // lets the page arrive in a background tab.
    w.app.documents.active = index;
    w.settle();
    EXPECT_FALSE(w.tab(file_tab)->selected);
    // Rows did arrive, so the missing selection is not merely the result of an empty list.
    EXPECT_FALSE(w.tab(file_tab)->log.rows.empty());
}

TEST(GitLogTab, ARefreshKeepsTheRowsThenReselectsTheShownCommit) {
    HistoryWindow w(10);
    w.app.open_git_log();
    w.settle();
    GitLogTab& tab = w.active();
    w.app.select_git_commit(4);
    const std::string shown = tab.log.rows[4].oid;
    ASSERT_TRUE(tab.details);
    EXPECT_EQ(tab.details->oid, shown);

    // A new commit moves HEAD: the status reloads every history tab.
    w.repo.write("new.txt", "x");
    w.repo.commit_all("new");
    // Reading the status is what notices the moved HEAD; the test itself starts no reload.
    w.read_status(w.repo);
    EXPECT_TRUE(tab.reset_pending);
    EXPECT_TRUE(tab.loading);
    EXPECT_EQ(tab.log.rows.size(), 10u); // still the old rows
    w.settle();
    EXPECT_EQ(tab.log.rows.size(), 11u);
    // The new commit pushed the shown one from row 4 to row 5. The selection is found again by
    // commit id, as keeping the row number would show a different commit.
    EXPECT_EQ(tab.selected, 5u);
    EXPECT_EQ(tab.log.rows[5].oid, shown);
}

TEST(GitLogTab, GraphRowsOfTheLoadedCommits) {
    test::GitWindow w;
    const auto [index, made] = w.app.documents.open_named("Log", new_git_log_tab);
    const uint64_t id = w.app.documents.documents[index].id;
    // A diamond: M merges A and B, and both have C as parent, so two lanes run side by side and
    // join again.
    const std::vector<git::GitLogCommit> page = {
        commit_of("M", {"A", "B"}), commit_of("A", {"C"}), commit_of("B", {"C"}), commit_of("C", {})};
    apply_page(w.app, id, page);
    GitLogTab& tab = *w.app.git_log_tab_by_id(id);
    const auto& rows = tab.log.graph.rows();
    ASSERT_EQ(rows.size(), 4u);
    ASSERT_EQ(rows[0].outgoing.size(), 2u);
    // The second outgoing segment leads to M's second parent, B, in the column beside the first.
    EXPECT_EQ(rows[0].outgoing[1].to_column, 1u);
    EXPECT_EQ(rows[0].outgoing[1].lane_id, 1u);
    // Following lane 1 down from row 0 ends at row 2, where B is. Lane 7 does not leave that row,
    // so it has no target.
    EXPECT_EQ(tab.find_line_target(0, 1), 2u);
    EXPECT_EQ(tab.find_line_target(0, 7), std::nullopt);

    // A reload lays out the same rows in the kept graph.
    std::vector<git::CommitGraphRow> before(rows.begin(), rows.end());
    // The segments are copied into vectors of their own, because the graph is about to be laid out
    // again and the comparison needs the old values.
    std::vector<std::vector<git::GraphSegment>> segments;
    for (const auto& r : rows)
        segments.emplace_back(r.outgoing.begin(), r.outgoing.end());
    tab.invalidate();
    apply_page(w.app, id, page);
    ASSERT_EQ(tab.log.graph.rows().size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(tab.log.graph.rows()[i].node_column, before[i].node_column);
        EXPECT_EQ(tab.log.graph.rows()[i].outgoing, segments[i]);
    }

    // An author filter leaves gaps: no lines.
    tab.filter.author = "x";
    tab.invalidate();
    apply_page(w.app, id, page);
    for (const auto& r : tab.log.graph.rows()) {
        EXPECT_TRUE(r.incoming.empty());
        EXPECT_TRUE(r.outgoing.empty());
    }
}

TEST(GitLogTab, LayoutOfListAndDetails) {
    // Undragged widths and dragged ones meet different limits: a 2000 wide area gives the details
    // 520, while dragging to 900 in a 1000 wide one gives 640, which leaves the list its 360. In
    // narrow areas both get half, as with 500 and 250.
    struct Case {
        float w;
        std::optional<float> dragged;
        float details;
    };
    const Case cases[] = {
        {1000, std::nullopt, 380}, {600, std::nullopt, 300}, {2000, std::nullopt, 520},
        {1000, 100, 300},          {1000, 900, 640},         {500, std::nullopt, 250},
        {300, 1e9f, 150},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.w);
        const GitLogLayout l = git_log_layout({10, 20, c.w, 400}, c.dragged);
        EXPECT_FLOAT_EQ(l.details.width, c.details);
        EXPECT_FLOAT_EQ(l.list.width, c.w - c.details);
        // The list keeps at least 360, or half the width where that is less: 360 of 1000, but 250
        // of 500.
        EXPECT_GE(l.list.width, std::min(360.0f, c.w / 2));
        EXPECT_FLOAT_EQ(l.filter_bar.height, 36);
        // The list begins under the filter bar: 20 + 36 = 56, and 400 - 36 = 364 remain for its
        // height.
        EXPECT_FLOAT_EQ(l.list.y, 56);
        EXPECT_FLOAT_EQ(l.list.height, 364);
        EXPECT_FLOAT_EQ(l.details.x, 10 + c.w - c.details);
    }
    // The area is 20 high and the bar takes 36, so the height stops at 0 instead of becoming -16.
    EXPECT_FLOAT_EQ(git_log_layout({0, 0, 800, 20}, std::nullopt).list.height, 0);
    // 208 / 20 is 10.4, and the row that is cut off does not count. With the flag set one row
    // fewer fits.
    EXPECT_EQ(git_log_visible_rows(208, 20, false), 10u);
    EXPECT_EQ(git_log_visible_rows(208, 20, true), 9u);
    EXPECT_EQ(git_log_visible_rows(10, 20, false), 1u);
    // A row height of zero must not be divided by; the result is the same minimum of one row as
    // for an area lower than a row.
    EXPECT_EQ(git_log_visible_rows(208, 0, false), 1u);
}

} // namespace
} // namespace zand::app
