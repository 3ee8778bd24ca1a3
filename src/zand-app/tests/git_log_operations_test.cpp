// The commit menu's operations on a real repository: what git is asked
// (the logged command after the runner's own options), what the repository
// looks like afterwards, the two questions, one operation at a time, the
// new worktree's folder, the copies and the menu's texts.

#include "zand-app/app/app.h"
#include "zand-app/editor/state/find_state.h"
#include "zand-app/frame/state/dialog.h"
#include "zand-app/frame/state/notices.h"
#include "zand-app/git/state/git_form.h"
#include "zand-app/git/state/git_state.h"
#include "zand-app/git/state/git_log_tab.h"
#include "zand-app/git/log/operations.h"
#include "zand-app/input/context_menu/menu_entries.h"
#include "zand-app/input/state/menu_kind.h"
#include "zand-app/tests/git_window.h"
#include "zand-app/tests/window_fixture.h"
#include "zand-app/workspace/state/prompt.h"
#include "zand-editor/document_list.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace zand::app {
namespace {

namespace fs = std::filesystem;
using git::test::GitFixture;
using Args = std::vector<std::string>;
using T = MenuActionTag;

// first ← second (tag v2; branches feature, fix) ← third ← merge of side
// (from second) ← last (HEAD, main).
struct CommitWindow : test::GitWindow {
    // The repository the window shows. It is a member so that it lives as long as the window that
    // reads it.
    GitFixture repo;

    // Builds the history drawn above. Seen from main, the merge is main~1, third is main~2, second
    // is main~3, first is main~4, and the side commit is main~1^2.
    CommitWindow() {
        repo.write("a.txt", "1\n");
        repo.commit_all("first");
        repo.write("a.txt", "2\n");
        repo.commit_all("second");
        // The tag, the two branches and the remote branch are made before anything else is
        // committed, so they all point at second.
        repo.git({"tag", "v2"});
        repo.git({"branch", "feature"});
        repo.git({"branch", "fix"});
        // Writes the remote-tracking ref directly, which gives the row a remote decoration without
        // a remote to fetch from.
        repo.git({"update-ref", "refs/remotes/origin/feature", "HEAD"});
        repo.git({"checkout", "-q", "-b", "side"});
        repo.write("s.txt", "side\n");
        repo.commit_all("side work");
        repo.git({"checkout", "-q", "main"});
        repo.write("c.txt", "third\n");
        repo.commit_all("third");
        repo.git({"merge", "-q", "--no-ff", "-m", "merge side", "side"});
        // The side commit stays reachable as the merge's second parent but loses its branch, so it
        // counts as undecorated.
        repo.git({"branch", "-q", "-D", "side"});
        repo.write("a.txt", "3\n");
        // a.txt is "1", "2" and "3" after first, second and last, which lets the tests read the
        // repository's state from that file. This is also the one commit here whose message has a
        // body.
        repo.commit_all("last\n\nthe body");
        use(repo);
        app.open_git_log();
        settle();
        // Opening the history runs git too. Its calls are dropped, so that a test finds the
        // commands of its own steps.
        repo.clear_calls();
    }

    // rev-parse prints 40 hexadecimal digits and a line break; the cut drops the line break, which
    // would keep the id from matching a row.
    std::string id(const std::string& revision) const {
        return repo.git({"rev-parse", revision}).substr(0, 40);
    }
    GitLogTab& tab() { return *app.active_git_log_tab(); }
    git::GitLogCommit& row(const std::string& revision) {
        const std::optional<size_t> at = find_log_row_by_oid(tab().log.rows, id(revision));
        // A missing row is reported but does not stop the test: it goes on with row 0. The
        // reference is into the tab's rows and does not outlive a reload of the history.
        EXPECT_TRUE(at) << revision;
        return tab().log.rows.at(at.value_or(0));
    }
    void command(T action, const std::string& revision) { app.git_log_command(action, id(revision)); }
    // Handles events until no history tab loads and no operation runs.
    void settle() {
        // Both conditions are checked again after each batch of events, because handling the end
        // of an operation can start loading the history anew.
        auto waiting = [&] {
            if (app.git.busy_operation) return true;
            for (editor::Document& doc : app.documents.documents)
                if (const GitLogTab* t = git_log_tab(doc); t && t->loading) return true;
            return false;
        };
        while (waiting())
            for (auto& event : loop.wait_for(1))
                app.handle_user_event(*event);
    }
    // The git commands run for `subcommand`, each without the runner's
    // leading "-C" and "-c" options.
    std::vector<Args> commands(const std::string& subcommand) const {
        std::vector<Args> out;
        for (const git::test::GitCall& call : repo.calls()) {
            if (call.subcommand() != subcommand) continue;
            size_t i = 0;
            // Both options take a value, so they are skipped in pairs: after {"-C", dir, "-c",
            // setting, "reset", "--soft"} the copy starts at index 4, with "reset". The bound
            // keeps the loop inside the list.
            while (i + 1 < call.args.size() && (call.args[i] == "-C" || call.args[i] == "-c"))
                i += 2;
            out.emplace_back(call.args.begin() + ptrdiff_t(i), call.args.end());
        }
        return out;
    }
    // Gives an empty list when no such command ran, so a comparison fails with a readable message
    // instead of reading the end of an empty vector.
    Args last_command(const std::string& subcommand) const {
        std::vector<Args> all = commands(subcommand);
        return all.empty() ? Args{} : all.back();
    }
    // True when a command left no trace in the window: no notice of either kind, nothing running
    // and no question open.
    bool quiet() const { return info().empty() && error().empty() && !app.git.busy_operation && !app.dialog; }
    // On a detached HEAD git prints nothing here, and -q keeps it from complaining, so an empty
    // text means detached.
    std::string head_ref() const { return repo.run_git({"symbolic-ref", "-q", "HEAD"}).out; }
};

TEST(GitLogOperations, TheFirstLocalBranchDecorationCounts) {
    using K = git::GitRef::Kind;
    struct Case {
        const char* what;
        std::vector<git::GitRef> refs;
        // Null where no local branch is to be found.
        const char* branch;
    };
    const Case cases[] = {
        {"tag, remote, feature, fix",
         {{K::Tag, "v2"},
          {K::RemoteBranch, "origin/feature"},
          {K::LocalBranch, "feature"},
          {K::LocalBranch, "fix"}},
         "feature"},
        {"the current branch", {{K::CurrentBranch, "main"}, {K::LocalBranch, "a"}}, "main"},
        {"a detached HEAD is none", {{K::DetachedHead, std::nullopt}, {K::LocalBranch, "b"}}, "b"},
        {"tags and remotes only", {{K::Tag, "v1"}, {K::RemoteBranch, "origin/main"}}, nullptr},
        {"undecorated", {}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        git::GitLogCommit commit;
        commit.refs = c.refs;
        const std::string* found = local_branch_decoration(commit);
        // The function returns a pointer into the commit. Both sides become optional strings, so
        // that texts are compared and not addresses.
        EXPECT_EQ(found ? std::optional<std::string>(*found) : std::nullopt,
                  c.branch ? std::optional<std::string>(c.branch) : std::nullopt);
    }
}

TEST(GitLogOperations, CheckoutSwitchesToTheBranchOrAsksBeforeDetaching) {
    CommitWindow w;
    // Questions need a native window. Without one the checkout of an undecorated commit would
    // start at once, as the last part of this test shows.
    test::give_window(w.shell, w.app);

    // The current branch's row: the current-branch decoration is a local branch.
    w.command(T::LogCheckout, "main");
    // The label is set as soon as the command is given, before git has answered, so it is read
    // before settle().
    EXPECT_EQ(w.app.git.busy_operation, "checking out “main”");
    w.settle();
    // --end-of-options makes git take what follows as a name, even if it were to begin with a
    // dash.
    EXPECT_EQ(w.last_command("switch"), (Args{"switch", "--end-of-options", "main"}));

    // Tags and remote branches are skipped; only the first local branch counts.
    using K = git::GitRef::Kind;
    // Set by hand because git itself lists fix before feature. Here feature has to win for being
    // first in the list, not for its name.
    w.row("v2").refs = {{K::Tag, "v2"},
                        {K::RemoteBranch, "origin/feature"},
                        {K::LocalBranch, "feature"},
                        {K::LocalBranch, "fix"}};
    w.command(T::LogCheckout, "v2");
    w.settle();
    EXPECT_EQ(w.last_command("switch"), (Args{"switch", "--end-of-options", "feature"}));
    EXPECT_EQ(w.head_ref(), "refs/heads/feature\n");
    // Only the start is compared, since the first line of git's output can follow the label.
    EXPECT_TRUE(w.info().starts_with("Finished checking out “feature”")) << w.info();

    // An undecorated commit asks first; Cancel starts nothing.
    const std::string first = w.id("main~4");
    // The switches above are dropped from the log, so the whole list can be compared further down.
    w.repo.clear_calls();
    w.app.git_log_command(T::LogCheckout, first);
    ASSERT_TRUE(w.app.dialog);
    EXPECT_EQ(w.app.dialog->title, "Check out commit " + first.substr(0, 7) + "?");
    EXPECT_EQ(
        w.app.dialog->detail,
        "You’ll be in a detached HEAD state, not on any branch. To keep commits made in this state, create "
        "a branch for them.");
    ASSERT_EQ(w.app.dialog->buttons.size(), 2u);
    EXPECT_EQ(w.app.dialog->buttons[0].label, "Check Out");
    EXPECT_EQ(w.app.dialog->buttons[1].label, "Cancel");
    // Asking must not yet mark the window as busy; the operation begins with the answer.
    EXPECT_FALSE(w.app.git.busy_operation);
    // The answer is an index into the buttons: 0 checks out, 1 cancels.
    w.app.answer_dialog(1);
    EXPECT_FALSE(w.app.git.busy_operation);
    w.app.git_log_command(T::LogCheckout, first);
    w.app.answer_dialog(0);
    EXPECT_EQ(w.app.git.busy_operation, "checking out " + first.substr(0, 7));
    w.settle();
    // The whole list is compared and not just the last command, so a switch started by the
    // cancelled question would show up as a second entry.
    EXPECT_EQ(w.commands("switch"), (std::vector<Args>{{"switch", "--detach", "--end-of-options", first}}));
    EXPECT_EQ(w.id("HEAD"), first);
    EXPECT_EQ(w.head_ref(), "");

    // A window without a native window cannot ask: the checkout starts.
    w.app.native_window.reset();
    // The side commit again has no branch, so with a native window this would ask just like the
    // one before.
    w.app.git_log_command(T::LogCheckout, w.id("main~1^2"));
    EXPECT_FALSE(w.app.dialog);
    EXPECT_EQ(w.app.git.busy_operation, "checking out " + w.id("main~1^2").substr(0, 7));
    w.settle();
    EXPECT_EQ(w.id("HEAD"), w.id("main~1^2"));
}

TEST(GitLogOperations, RevertsAndCherryPicksOfAMergeTakeTheFirstParent) {
    CommitWindow w;
    const std::string last = w.id("main"), merge = w.id("main~1");
    struct Case {
        T action;
        std::string commit;
        // The expected command. --no-edit keeps a revert from opening an editor for its message,
        // and -m 1 tells git to measure a merge's changes against its first parent; git refuses a
        // merge without it.
        Args expect;
        const char* a_txt;
        bool side_file;
    };
    // Each undoes or redoes what the one before changed.
    const Case cases[] = {
        {T::LogRevert, last, {"revert", "--no-edit", "--end-of-options", last}, "2\n", true},
        {T::LogRevert, merge, {"revert", "--no-edit", "-m", "1", "--end-of-options", merge}, "2\n", false},
        {T::LogCherryPick, last, {"cherry-pick", "--end-of-options", last}, "3\n", false},
        {T::LogCherryPick, merge, {"cherry-pick", "-m", "1", "--end-of-options", merge}, "3\n", true},
    };
    // The cases build on one another and must keep their order. Reverting last turns a.txt from 3
    // into 2, reverting the merge removes s.txt, and the two cherry-picks bring back first the 3
    // and then s.txt.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expect[0] + " " + c.expect[c.expect.size() - 2]);
        w.repo.clear_calls();
        w.app.git_log_command(c.action, c.commit);
        EXPECT_EQ(w.app.git.busy_operation,
                  std::string(c.action == T::LogRevert ? "reverting " : "cherry-picking ") +
                      c.commit.substr(0, 7));
        w.settle();
        EXPECT_EQ(w.last_command(c.expect[0]), c.expect);
        // The failure message includes the error notice, which says why git refused.
        EXPECT_TRUE(w.info().starts_with("Finished ")) << w.info() << w.error();
        EXPECT_EQ(w.repo.read("a.txt"), c.a_txt);
        EXPECT_EQ(fs::exists(w.repo.path("s.txt")), c.side_file);
    }
}

TEST(GitLogOperations, SoftAndMixedResetsStartAtOnceAHardResetAfterItsQuestion) {
    CommitWindow w;
    test::give_window(w.shell, w.app);
    const std::string last = w.id("main"), third = w.id("main~2");
    const std::string short_third = third.substr(0, 7);
    // Files whose index entry differs from HEAD. The next one compares the folder with the index
    // and so leaves out untracked files.
    auto staged = [&] { return w.repo.git({"diff", "--cached", "--name-only"}); };
    auto unstaged = [&] { return w.repo.git({"diff", "--name-only"}); };

    w.app.git_log_command(T::LogResetSoft, third);
    EXPECT_EQ(w.app.git.busy_operation, "resetting “main” to " + short_third);
    w.settle();
    // The closing "--" tells git that the id before it is a commit and not a path.
    EXPECT_EQ(w.last_command("reset"), (Args{"reset", "--soft", third, "--"}));
    EXPECT_EQ(w.id("HEAD"), third);
    // Two files differ between last and third: a.txt, which last changed, and s.txt, which the
    // merge brought in. A soft reset moves just the branch, so both are left staged.
    EXPECT_EQ(staged(), "a.txt\ns.txt\n");
    EXPECT_EQ(w.info(), "Finished resetting “main” to " + short_third);

    // Puts the branch back on last, so the mixed reset starts from the same state as the soft one.
    w.repo.git({"reset", "-q", "--hard", last});
    w.app.git_log_command(T::LogResetMixed, third);
    w.settle();
    EXPECT_EQ(w.last_command("reset"), (Args{"reset", "--mixed", third, "--"}));
    EXPECT_EQ(staged(), "");
    // The index now matches third, so a.txt differs in the folder only. s.txt is still there as
    // well, but third doesn't know it, so it is untracked and not listed.
    EXPECT_EQ(unstaged(), "a.txt\n");
    // Git's first output line joins the notice.
    EXPECT_EQ(w.info(), "Finished resetting “main” to " + short_third + ": Unstaged changes after reset:");

    // The hard reset asks; another open question refuses it.
    w.repo.clear_calls();
    w.app.git_log_command(T::LogResetHard, third);
    ASSERT_TRUE(w.app.dialog);
    EXPECT_EQ(w.app.dialog->title, "Hard reset “main” to " + short_third + "?");
    EXPECT_TRUE(w.app.dialog->detail.starts_with("All uncommitted changes")) << w.app.dialog->detail;
    EXPECT_NE(w.app.dialog->detail.find("commits on “main” after this commit"), std::string::npos);
    EXPECT_EQ(w.app.dialog->buttons.at(0).label, "Hard Reset");
    EXPECT_EQ(w.app.dialog->buttons.at(1).label, "Cancel");
    // Removes the notice of the mixed reset, so that the text read below can only come from the
    // refused request.
    w.app.notices.info.text.reset();
    // The status read after the resets reloads the history, which no
    // longer holds the old tip: the second ask names a commit it keeps.
    w.read_status(w.repo);
    w.settle();
    w.app.git_log_command(T::LogResetHard, third);
    EXPECT_EQ(w.info(), "A dialog is already open in this window; close it first");
    EXPECT_EQ(w.app.dialog->title, "Hard reset “main” to " + short_third + "?");
    // Neither the open question nor the refused one has run anything, and the uncommitted change
    // is still there.
    EXPECT_TRUE(w.commands("reset").empty());
    EXPECT_EQ(unstaged(), "a.txt\n");
    w.app.answer_dialog(0);
    w.settle();
    // A single entry shows that the refused request was dropped and not kept for after the answer.
    EXPECT_EQ(w.commands("reset"), (std::vector<Args>{{"reset", "--hard", third, "--"}}));
    EXPECT_EQ(unstaged(), "");
    EXPECT_EQ(w.repo.read("a.txt"), "2\n");

    // Detached, the labels name HEAD.
    fs::remove(w.repo.path("s.txt"));
    // This checkout works because s.txt was removed just before: the hard reset left it as an
    // untracked file, and git refuses to overwrite one with the version that last contains.
    w.repo.git({"checkout", "-q", "--detach", last});
    // The window learns that HEAD is detached by reading the status again; the labels below come
    // from what it read.
    w.read_status(w.repo);
    w.app.git_log_command(T::LogResetHard, third);
    ASSERT_TRUE(w.app.dialog);
    EXPECT_EQ(w.app.dialog->title, "Hard reset “HEAD” to " + short_third + "?");
    w.app.answer_dialog(1);
    w.app.git_log_command(T::LogResetMixed, third);
    EXPECT_EQ(w.app.git.busy_operation, "resetting “HEAD” to " + short_third);
    // Waits the reset out, so that none is still running when the window and the repository go
    // away.
    w.settle();
}

TEST(GitLogOperations, OneOperationAtATimeAndResultsOfAnotherRepository) {
    CommitWindow w;
    const std::string third = w.id("main~2");
    w.app.git_log_command(T::LogRevert, w.id("main"));
    // Taken after the revert has started, so the two refused requests can be shown to have left
    // the counter alone.
    const uint64_t started = w.app.git.operation_counter;
    w.app.git_log_command(T::LogCherryPick, third);
    w.app.git_log_command(T::LogResetSoft, third);
    EXPECT_EQ(w.info(), "The previous Git operation hasn’t finished yet");
    EXPECT_EQ(w.app.git.operation_counter, started);
    // The refused requests must not replace the label of the operation that is really running.
    EXPECT_EQ(w.app.git.busy_operation, "reverting " + w.id("main").substr(0, 7));
    w.settle();
    EXPECT_TRUE(w.commands("cherry-pick").empty());
    EXPECT_TRUE(w.commands("reset").empty());

    // The window moves to another repository while a reset runs: the result
    // names the repository it came from.
    w.app.git_log_command(T::LogResetSoft, third);
    // The result event is not handled until the loop below, so the operation still counts as
    // running while the window moves on.
    ASSERT_TRUE(w.app.git.busy_operation);
    GitFixture other;
    other.write("o.txt", "o\n");
    other.commit_all("other");
    // A fresh state forgets the running operation, as the window now belongs to another
    // repository. The old reset still finishes and reports, but it is no longer what makes this
    // window busy.
    w.app.git = GitState{};
    w.use(other);
    w.app.notices.info.text.reset();
    // settle() would not wait here, since the new state knows of no running operation. The loop
    // waits for the notice itself, which is why the earlier one was cleared.
    while (w.info().empty())
        for (auto& event : w.loop.wait_for(1))
            w.app.handle_user_event(*event);
    EXPECT_EQ(w.info(), "Finished resetting “main” to " + third.substr(0, 7) + " in “repo”");
    EXPECT_FALSE(w.app.git.busy_operation);
}

TEST(GitLogOperations, ANewWorktreeOfACommitGoesBesideTheMainWorktree) {
    CommitWindow w;
    const std::string third = w.id("main~2"), short_third = third.substr(0, 7);
    const fs::path beside = fs::path(w.repo.root()).parent_path() / "repo.worktrees";

    // No branch points at this commit, so the worktree is made detached, in a folder named after
    // the short id.
    w.app.git_log_command(T::LogNewWorktree, third);
    EXPECT_EQ(w.app.git.busy_operation, "checking out " + short_third + " in a new worktree");
    w.settle();
    EXPECT_EQ(w.last_command("worktree"), (Args{"worktree", "add", "--detach", "--end-of-options",
                                                (beside / short_third).string(), third}));
    // The same commit again: its folder exists by now, so the name gets "-2" instead of failing.
    w.app.git_log_command(T::LogNewWorktree, third);
    w.settle();
    EXPECT_EQ(w.last_command("worktree"), (Args{"worktree", "add", "--detach", "--end-of-options",
                                                (beside / (short_third + "-2")).string(), third}));
    // Run inside the new folder, so this reads the HEAD of that worktree and not the one of the
    // main folder.
    EXPECT_EQ(w.repo.run_git({"rev-parse", "HEAD"}, {}, (beside / (short_third + "-2")).string()).out,
              third + "\n");
    // Both worktrees were opened in a window of their own, in the order they were made.
    EXPECT_EQ(w.new_windows(), (std::vector<fs::path>{beside / short_third, beside / (short_third + "-2")}));

    // A branch that may be checked out elsewhere goes there itself (git
    // lists fix before feature); the current branch cannot, so its commit
    // goes detached.
    w.read_status(w.repo);
    // The branch the commands below go by. It is checked first, as the folder's name and the label
    // follow from it.
    ASSERT_EQ(*local_branch_decoration(w.row("v2")), "fix");
    w.app.git_log_command(T::LogNewWorktree, w.id("v2"));
    EXPECT_EQ(w.app.git.busy_operation, "checking out “fix” in a new worktree");
    w.settle();
    // HEAD names the branch, so the worktree is on fix itself rather than detached at its commit.
    EXPECT_EQ(w.repo.run_git({"symbolic-ref", "HEAD"}, {}, (beside / "fix").string()).out,
              "refs/heads/fix\n");
    const std::string last = w.id("main");
    // main is checked out in the main folder and git does not let a second worktree take the same
    // branch, so this one is detached and named after the id.
    w.app.git_log_command(T::LogNewWorktree, last);
    EXPECT_EQ(w.app.git.busy_operation, "checking out " + last.substr(0, 7) + " in a new worktree");
    w.settle();
    EXPECT_TRUE(fs::is_directory(beside / last.substr(0, 7)));
}

TEST(GitLogOperations, CopiesTheIdTheShortIdAndTheMessage) {
    CommitWindow w;
    test::give_window(w.shell, w.app);
    const std::string last = w.id("main");
    // Gives an empty text while nothing has been copied, so a missing copy fails the comparison
    // instead of reading an empty optional.
    auto clipboard = [&] {
        return w.shell.clipboard->content ? w.shell.clipboard->content->bytes : std::string();
    };
    struct Case {
        T action;
        std::string notice;
        std::string copied;
    };
    const Case cases[] = {
        {T::LogCopyOid, "Copied commit hash " + last.substr(0, 7), last},
        {T::LogCopyShortOid, "Copied short commit hash " + last.substr(0, 7), last.substr(0, 7)},
        {T::LogCopyMessage, "Copied commit message", "last"},
    };
    // The last case expects just "last": this commit's full message is not loaded at this point,
    // so the subject from its row is used although a body exists.
    for (const Case& c : cases) {
        w.app.git_log_command(c.action, last);
        EXPECT_EQ(w.info(), c.notice);
        EXPECT_EQ(clipboard(), c.copied);
    }
    // Another commit's details, or details still loading, give the subject;
    // this commit's loaded message is copied whole.
    for (git::GitCommitDetails details : {git::GitCommitDetails{w.id("main~1"), "merge side\n", {}, {}},
                                          git::GitCommitDetails{last, std::nullopt, {}, {}}}) {
        // The details are replaced directly. The first ones belong to the merge and have a
        // message, which must not be copied for another commit; the second ones have the right id
        // but no message yet.
        w.tab().details = details;
        w.app.git_log_command(T::LogCopyMessage, last);
        EXPECT_EQ(clipboard(), "last");
    }
    w.tab().details = git::GitCommitDetails{last, "last\n\nthe body", {}, {}};
    w.app.git_log_command(T::LogCopyMessage, last);
    // The details now match the commit and hold its message, so the body is copied along with the
    // subject.
    EXPECT_EQ(clipboard(), "last\n\nthe body");
}

TEST(GitLogOperations, NewBranchAndNewTagOpenTheirFieldsAtTheCommit) {
    CommitWindow w;
    const std::string third = w.id("main~2");
    w.app.git_log_command(T::LogNewBranch, third);
    ASSERT_TRUE(w.app.git_form);
    EXPECT_EQ(w.app.git_form->kind, GitFormKind::BranchAtCommit);
    // The full id is kept, so the branch starts at the chosen commit even if the selection moves
    // while the name is typed.
    EXPECT_EQ(w.app.git_form->commit, third);
    // Closed so that the tag's field opens with no form left over from the branch.
    w.app.close_git_form();

    w.app.git_log_command(T::LogNewTag, third);
    ASSERT_TRUE(w.app.prompt_field);
    EXPECT_EQ(w.app.prompt_kind, (PromptKind{PromptKind::Tag::NewTag, third, 0, {}}));
    // Limits typing to chars a ref name may hold, as the text becomes a tag.
    EXPECT_EQ(w.app.prompt_field->char_filter, CharFilter::RefName);
    // Opening a field runs nothing; an operation can start only once a name is given.
    EXPECT_FALSE(w.app.git.busy_operation);
}

TEST(GitLogOperations, NothingHappensOffTheActiveTabsLoadedRows) {
    CommitWindow w;
    test::give_window(w.shell, w.app);
    const std::string last = w.id("main");
    struct Case {
        const char* what;
        T action;
        std::string commit;
    };
    // The first four are not the full id of a loaded row, so the lookup finds nothing and no such
    // text reaches git. The last one names a loaded commit but an action that is not the commit
    // menu's.
    const Case cases[] = {
        {"unknown commit", T::LogResetSoft, std::string(40, 'e')},
        {"a short id", T::LogCopyOid, last.substr(0, 7)},
        {"an id with a newline", T::LogRevert, last + "\n"},
        {"an option", T::LogCheckout, "--orphan=x"},
        {"not a commit menu action", T::GitFetch, last},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        w.app.git_log_command(c.action, c.commit);
        // These requests are ignored without a notice, unlike the refusal while another operation
        // runs.
        EXPECT_TRUE(w.quiet());
    }
    // Another tab is active.
    test::open_document(w.app, "text");
    // The commit is still loaded in the history tab, but that tab is no longer the active one, so
    // its rows don't count.
    w.app.git_log_command(T::LogResetSoft, last);
    w.app.git_log_command(T::LogCopyOid, last);
    EXPECT_TRUE(w.quiet());
    EXPECT_FALSE(w.shell.clipboard->content);
    // The log is checked as well as the window's state, which would not show a command that had
    // already finished.
    for (const char* subcommand : {"switch", "reset", "revert", "cherry-pick", "worktree"})
        EXPECT_TRUE(w.commands(subcommand).empty()) << subcommand;
}

TEST(GitLogOperations, AConfirmedStashDropFindsTheStashByItsId) {
    CommitWindow w;
    w.repo.write("a.txt", "wip\n");
    w.repo.git({"stash", "push", "-q", "-m", "wip"});
    w.repo.write("a.txt", "wip 2\n");
    w.repo.git({"stash", "push", "-q", "-m", "newer"});
    w.read_status(w.repo);
    // The newest stash is first, so index 1 is the older one, stash@{1}, with the message "wip".
    ASSERT_EQ(w.app.git.stashes.size(), 2u);
    // A copy, which keeps the id and the position as the user saw them when asked.
    const git::GitStash older = w.app.git.stashes[1];
    // A newer stash was dropped meanwhile: the older one moved to stash@{0}.
    w.repo.git({"stash", "drop", "-q", "stash@{0}"});
    w.repo.clear_calls();

    // Stands in for the confirmed question: the event carries the operation that starts once the
    // user has agreed.
    UserEvent event(EventTarget::of(w.app.window_id),
                    UserEvent::GitLogOp{GitLogOperation::drop_stash(older)});
    w.app.handle_user_event(event);
    EXPECT_EQ(w.app.git.busy_operation, "dropping stash “stash@{1}”");
    w.settle();
    // The label above keeps the position the user was shown, but the command uses the one where
    // the id is now. Dropping stash@{1} as remembered would fail here, or hit another stash in a
    // longer list.
    EXPECT_EQ(w.last_command("stash"), (Args{"stash", "drop", "--end-of-options", "stash@{0}"}));
    EXPECT_EQ(w.repo.git({"stash", "list"}), "");

    // Asked about by the branch menu already: no second question.
    test::give_window(w.shell, w.app);
    // The window could ask now, so the missing dialog shows that this operation starts without a
    // question.
    w.app.confirm_git_log_op(GitLogOperation::drop_stash(older));
    EXPECT_FALSE(w.app.dialog);
    w.settle();
    // Its id is no longer in the stash list, so the operation ends with an error instead of
    // dropping whatever stands at the old position.
    EXPECT_EQ(w.error(), "Error dropping stash “stash@{1}”: This stash no longer exists");
}

TEST(GitLogOperationLabels, TheCommitMenuNamesBranchesOfTheLoadedRow) {
    CommitWindow w;
    // Opens a commit menu for the given commit and reads one item's label. The commit travels as
    // the menu kind's text, and the label is made anew on each call, so changes to the window
    // between calls show up.
    auto label = [&](T action, const std::string& commit) {
        w.app.context_menu = OpenMenu{MenuKind::of(MenuKindTag::LogCommitMenu), {}, {}, {}, {}};
        w.app.context_menu->kind.text = commit;
        return menu_item_texts(w.app, MenuAction::of(action)).label;
    };
    const std::string main = w.id("main"), second = w.id("v2"), third = w.id("main~2");
    EXPECT_EQ(label(T::LogCheckout, main), "Check Out “main”");
    // main is the current branch and can't go into a second worktree, so this label speaks of the
    // commit although the checkout above names the branch.
    EXPECT_EQ(label(T::LogNewWorktree, main), "Check Out This Commit in New Worktree");
    EXPECT_EQ(label(T::LogCherryPick, main), "Cherry-Pick onto “main”");
    // The ellipsis announces the question that comes before HEAD is detached. A checkout of a
    // branch has none and starts at once.
    EXPECT_EQ(label(T::LogCheckout, third), "Check Out Commit…");
    EXPECT_EQ(label(T::LogNewWorktree, third), "Check Out This Commit in New Worktree");
    // Git lists fix before feature; fix may go into a new worktree.
    EXPECT_EQ(label(T::LogCheckout, second), "Check Out “fix”");
    EXPECT_EQ(label(T::LogNewWorktree, second), "Check Out “fix” in New Worktree");
    // Once that branch is another worktree's, the commit goes detached.
    w.repo.git({"worktree", "add", "-q", w.repo.folder() / "held", "fix"});
    // The new worktree was made outside the window, which learns that fix is taken when it reads
    // the status.
    w.read_status(w.repo);
    EXPECT_EQ(label(T::LogNewWorktree, second), "Check Out This Commit in New Worktree");
    // A commit the tab has not loaded shows the plain labels.
    w.tab().log.rows.clear();
    // With the rows gone, the commit's branches are unknown, so the label cannot name main any
    // more.
    EXPECT_EQ(label(T::LogCheckout, main), "Check Out Commit…");
    // Outside the commit menu the plain label stands.
    w.app.context_menu.reset();
    EXPECT_EQ(menu_item_texts(w.app, MenuAction::of(T::LogCherryPick)).label,
              "Cherry-Pick onto Current Branch");
    // Detached, the cherry-pick goes onto HEAD.
    w.repo.git({"checkout", "-q", "--detach"});
    w.read_status(w.repo);
    // There is no current branch to name, so the label falls back to HEAD once the status has been
    // read.
    EXPECT_EQ(label(T::LogCherryPick, main), "Cherry-Pick onto “HEAD”");
}

} // namespace
} // namespace zand::app
