// The other worktrees of a window's repository: where new ones go, the
// window title of a linked worktree, switching, and removal (refused for the
// main, the own and locked worktrees; redirected when another window shows
// one; asked about with what would be lost; the folder trashed before git
// forgets it), run for real on repositories in temporary folders.

#include "zand-app/app/app.h"
#include "zand-app/app/state/app_shared.h"
#include "zand-app/app/state/bench_mode.h"
#include "zand-app/app/jobs.h"
#include "zand-app/editor/state/find_state.h"
#include "zand-app/frame/state/dialog.h"
#include "zand-app/frame/state/notices.h"
#include "zand-app/git/state/git_state.h"
#include "zand-app/input/state/menu_kind.h"
#include "zand-app/tests/git_window.h"
#include "zand-app/workspace/state/tree_commands.h"
#include "zand-config/app_state.h"
#include "zand-config/settings.h"
#include "zand-editor/backup_store.h"
#include "zand-editor/find/search_matcher.h"
#include "zand-git/operations.h"
#include "zand-i18n/format_message.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

using namespace zand;
using namespace zand::app;
using namespace zand::app::test;
using git::test::GitFixture;
namespace fs = std::filesystem;

namespace {

// Exercises worktree naming, titles, switching and removal in two settings: ListWindow fills the
// git state by hand and runs no git, while the GitWorktreesThread tests drive real repositories
// through GitWindow. A removal starts in check_worktree, whose facts reach
// confirm_worktree_removal and become a dialog; its answer leads to remove_worktree, which trashes
// the folder and only then calls git. In the real runs the check and the git part end in posted
// events, so finish() has to run before their results are looked at. The hand-made tests see only
// what happens at once.
git::GitWorktree worktree(std::string path, std::string branch, bool locked = false) {
    return {std::move(path), {git::GitHead::Kind::Branch, std::move(branch)}, locked, false};
}

// A window without git on <tmp>/src/shop-feature, a linked worktree of
// <tmp>/src/shop, with a locked and a plain other worktree; trashing records
// the folder and moves nothing.
struct ListWindow {
    // Declared first, so it is in place before the app is created and outlives it; the tests
    // compare against English texts.
    git::test::EnglishMessages english;
    test_support::TempFolder tmp;
    shell::FakeShell shell;
    // Created without a loop proxy, so there is no loop to which a background result could be
    // posted.
    App app = App::create(std::nullopt, BenchRun{}, config::Settings{});
    std::string shop, own, locked, other;
    std::vector<fs::path> trashed;

    ListWindow() {
        give_window(shell, app);
        shop = tmp.path() + "/src/shop";
        own = tmp.path() + "/src/shop-feature";
        locked = tmp.path() + "/src/locked";
        other = tmp.path() + "/src/other";
        // Plain folders that hold no repository. They exist on disk because the choice of a new
        // worktree's name looks at what is already there.
        for (const std::string& folder : {shop, own, locked, other})
            fs::create_directories(folder);
        app.folder = own;
        app.git.repository_root = own;
        app.git.status = git::GitStatus{};
        // The order matters to the tests, which pass indexes to check_worktree: 0 is the main
        // worktree, 1 the window's own, 2 the locked one and 3 the one that may be removed. The
        // first entry also gives the repository its name in titles and paths.
        app.git.worktrees = {worktree(shop, "main"), worktree(own, "feature"), worktree(locked, "old", true),
                             worktree(other, "other")};
        // Reports success, so a removal that got this far would carry on to git. The lambda holds
        // `this`, so a ListWindow has to stay where it was built and can't be moved.
        app.tree_commands.trash = [this](const fs::path& path) -> platform::ErrorOr<void> {
            trashed.push_back(path);
            return {};
        };
    }
    // Needs the window that give_window installed; one test resets native_window and must not call
    // this afterwards.
    const std::string& title() { return static_cast<shell::FakeWindow&>(*app.native_window).attributes.title; }
};

// HOME for one test.
struct HomeAs {
    // Empty when HOME was not set at all, which the destructor restores by unsetting it rather
    // than by setting an empty value.
    std::optional<std::string> saved;
    explicit HomeAs(const std::string& home) {
        // Copied into a string before setenv runs, since that call may invalidate the pointer
        // getenv returned.
        if (const char* h = std::getenv("HOME")) saved = h;
        ::setenv("HOME", home.c_str(), 1);
    }
    // HOME belongs to the whole process, so it is put back here, also when a failed ASSERT leaves
    // the test early.
    ~HomeAs() {
        if (saved)
            ::setenv("HOME", saved->c_str(), 1);
        else
            ::unsetenv("HOME");
    }
};

} // namespace

TEST(GitWorktrees, NewFoldersGoBesideTheRepositoryOrUnderTheRootSetting) {
    ListWindow w;
    // The folder itself is not created: only the paths derived from HOME are compared.
    HomeAs home(w.tmp.path() + "/home");
    const std::string src = w.tmp.path() + "/src/";
    auto folder = [&](std::string_view branch) { return w.app.new_worktree_folder(branch, std::nullopt).value(); };
    // The path starts from the main worktree `shop`, although the window is on `shop-feature`. The
    // slash in the branch becomes a dash, so a branch gives one folder level and not two.
    EXPECT_EQ(folder("feature/login"), src + "shop.worktrees/feature-login");
    EXPECT_EQ(w.app.worktree_location_label("feature/login"), "shop.worktrees/feature-login");
    // With no branch typed yet, the label still shows the parent folder and an ellipsis in place
    // of the name.
    EXPECT_EQ(w.app.worktree_location_label(""), "shop.worktrees/…");
    // Taken names are numbered on.
    fs::create_directories(src + "shop.worktrees/feature-x");
    EXPECT_EQ(folder("feature/x"), src + "shop.worktrees/feature-x-2");
    fs::create_directories(src + "shop.worktrees/feature-x-2");
    // `feature/x` and `feature-x` both map to the folder name `feature-x`. With that name and its
    // `-2` taken on disk, the next free one is `-3`.
    EXPECT_EQ(folder("feature-x"), src + "shop.worktrees/feature-x-3");

    // A root shared by several repositories needs a level for each: `~/wt` becomes HOME + `/wt`,
    // then `shop`, then `feature-login`. The label keeps the short `~` form.
    w.app.settings.git.worktree_root = "~/wt";
    EXPECT_EQ(folder("feature/login"), w.tmp.path() + "/home/wt/shop/feature-login");
    EXPECT_EQ(w.app.worktree_location_label("feature/login"), "~/wt/shop/feature-login");
    // A folder the user chose replaces the root.
    EXPECT_EQ(w.app.new_worktree_folder("a/b", "/srv/trees"), fs::path("/srv/trees/a-b"));
    // Neither a worktree list nor a repository: no folder.
    w.app.git.worktrees.clear();
    w.app.git.repository_root.reset();
    EXPECT_FALSE(w.app.new_worktree_folder("x", std::nullopt));
    EXPECT_EQ(w.app.worktree_location_label("x"), "");
}

TEST(GitWorktrees, TheTitleNamesTheRepositoryOfALinkedWorktree) {
    ListWindow w;
    w.app.update_window_title();
    // The folder's name comes first, then the repository's, taken from the main worktree.
    EXPECT_EQ(w.title(), "shop-feature — shop");
    // Folder and repository root move together to the main worktree; the two names would then be
    // the same, so the title gives `shop` once.
    w.app.folder = w.shop;
    w.app.git.repository_root = w.shop;
    w.app.update_window_title();
    EXPECT_EQ(w.title(), "shop");
}

TEST(GitWorktrees, SwitchingNeedsASecondWorktreeAndShowsTheSidebarFirst) {
    ListWindow w;
    // Keeps just the main worktree, so there is nothing to switch to and a notice replaces the
    // menu.
    w.app.git.worktrees.resize(1);
    w.app.switch_worktree();
    EXPECT_EQ(w.app.notices.info.text, "This repository has only one worktree");
    EXPECT_FALSE(w.app.context_menu);

    ListWindow s;
    // The folders menu belongs to the sidebar, so a hidden sidebar has to come back before the
    // menu opens.
    s.app.set_sidebar_visible(false);
    s.app.switch_worktree();
    EXPECT_TRUE(s.app.sidebar_visible);
    ASSERT_TRUE(s.app.context_menu);
    EXPECT_EQ(s.app.context_menu->kind.tag, MenuKindTag::FoldersMenu);
}

TEST(GitWorktrees, TheMainTheOwnAndLockedWorktreesAreNeverRemoved) {
    ListWindow w;
    // Main, own and locked, then 9, which lies past the end of the four entries and has to be
    // ignored rather than read.
    for (size_t index : {size_t(0), size_t(1), size_t(2), size_t(9)})
        w.app.check_worktree(index);
    // Removal by path makes the same refusals itself, so a caller that skips the question gets no
    // further. The last path is not in the worktree list.
    for (const std::string& path : {w.shop, w.own, w.locked, w.tmp.path() + "/nowhere"})
        w.app.remove_worktree(path, "x");
    EXPECT_FALSE(w.app.git.busy_operation);
    EXPECT_FALSE(w.app.dialog);
    EXPECT_TRUE(w.trashed.empty());

    // Another operation running: refused before anything moves.
    w.app.git.busy_operation = "pulling";
    // `other` is the one worktree that could be removed, so the refusal here comes from the
    // running operation alone.
    w.app.remove_worktree(w.other, std::nullopt);
    EXPECT_EQ(w.app.notices.info.text, "The previous Git operation hasn’t finished yet");
    EXPECT_TRUE(w.trashed.empty());
}

TEST(GitWorktrees, AWorktreeAnotherWindowShowsIsOfferedAsASwitch) {
    ListWindow w;
    // Window 9 is entered in the list shared between windows, which is where the check finds out
    // who shows a folder.
    w.app.shared->window_list.borrow_mut()->push_back({9, w.other});
    // The dialog is there as soon as the call returns: the open window is noticed before git is
    // asked anything.
    w.app.check_worktree(3);
    ASSERT_TRUE(w.app.dialog);
    EXPECT_EQ(w.app.dialog->title, "Worktree “other” is open in another window");
    EXPECT_EQ(w.app.dialog->detail, "Close that window first, then remove this worktree.");
    ASSERT_EQ(w.app.dialog->buttons.size(), 2u);
    EXPECT_EQ(w.app.dialog->buttons[0].label, "Switch to Window");
    // Nothing is removed through this dialog, so it offers no branch to delete.
    EXPECT_FALSE(w.app.dialog->check_label);
    // With the question open, a removal only says what to do.
    w.app.remove_worktree(w.other, std::nullopt);
    EXPECT_EQ(w.app.notices.error.text,
              "Close the window showing worktree “other” first, then remove this worktree");
    // Button 0 only queues a request for the other window to be focused; the worktree and its
    // folder stay.
    w.app.answer_dialog(0);
    const auto& requests = *w.app.shared->requests.borrow();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(std::get<FocusWindowRequest>(requests[0]).window_id, 9u);
    EXPECT_TRUE(w.trashed.empty());
    EXPECT_FALSE(w.app.git.busy_operation);
}

TEST(GitWorktreeRemoval, TheQuestionSaysWhatWouldBeLost) {
    git::test::EnglishMessages english;
    // The paragraph that each row's detail starts with; warnings are appended after a blank line,
    // lost commits before uncommitted changes.
    const std::string trash = i18n::format_message_current("git-worktree-remove-confirm-detail");
    struct Row {
        const char* what;
        uint64_t modified, untracked, unreachable;
        bool merged;
        std::string detail;
        std::vector<std::string> buttons;
        bool check_box;
        // Remove pressed with the box as it is, then unchecked: the branch
        // the event carries.
        std::optional<std::string> branch, unchecked_branch;
    };
    const std::optional<std::string> none;
    // Two rules are kept apart. Cancel takes the first place once files or commits would be lost,
    // and the box depends on `merged` alone: the row with one untracked file has Cancel first and
    // a box, the last row has Remove first and none.
    const Row rows[] = {
        {"clean, on a merged branch", 0, 0, 0, true, trash, {"Remove", "Cancel"}, true, "topic", none},
        {"changes and a detached head",
         2,
         1,
         3,
         false,
         trash +
             "\n\n3 commits on the detached HEAD don’t belong to any branch and can’t be recovered after removal. "
             "To keep them, create a branch for them in this worktree first.\n\n"
             "This worktree has uncommitted changes: 2 modified files and 1 untracked file.",
         {"Cancel", "Remove"},
         false,
         none,
         none},
        {"one untracked file", 0, 1, 0, true, trash + "\n\nThis worktree has uncommitted changes: 1 untracked file.",
         {"Cancel", "Remove"}, true, "topic", none},
        {"a branch git would not delete", 0, 0, 0, false, trash, {"Remove", "Cancel"}, false, none, none},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // A new window for each row, since a dialog left open by the previous one would block the
        // question.
        ListWindow w;
        // The facts are handed over directly, in the order modified, untracked, unreachable,
        // merged, so no repository is needed.
        git::WorktreeCheckFacts facts{w.other, "topic", r.modified, r.untracked, r.unreachable, r.merged};
        w.app.confirm_worktree_removal(facts);
        ASSERT_TRUE(w.app.dialog);
        const ConfirmDialog& d = *w.app.dialog;
        EXPECT_EQ(d.title, "Remove worktree “other”?");
        EXPECT_EQ(d.detail, r.detail);
        std::vector<std::string> labels;
        for (const DialogButton& b : d.buttons)
            labels.push_back(b.label);
        EXPECT_EQ(labels, r.buttons);
        EXPECT_EQ(d.check_label.has_value(), r.check_box);
        if (r.check_box) { EXPECT_EQ(*d.check_label, "Also delete branch “topic”"); }
        // The position of Remove follows from the expected order, so `1 - remove` further down is
        // Cancel.
        const uint64_t remove = r.buttons[0] == "Remove" ? 0 : 1;
        // Calls the dialog's answer function directly and only inspects the event it returns. The
        // dialog stays open, so the same one can be asked with several box states.
        auto branch_of = [&](uint8_t check) {
            std::optional<UserEvent> event = d.on_answer(remove, check);
            EXPECT_TRUE(event);
            const auto& removal = std::get<UserEvent::RemoveWorktree>(event->body);
            EXPECT_EQ(removal.worktree, fs::path(w.other));
            return removal.branch;
        };
        // Rows with a box expect `topic` here and nothing for an unchecked box, which holds only
        // if the box starts out checked.
        EXPECT_EQ(branch_of(d.check_state ? 1 : 0), r.branch);
        EXPECT_EQ(branch_of(0), r.unchecked_branch);
        EXPECT_FALSE(d.on_answer(1 - remove, 1)) << "Cancel gives nothing";
    }

    // Another dialog open: only the notice. No window to ask in: nothing at
    // all, and nothing is removed.
    ListWindow w;
    git::WorktreeCheckFacts facts{w.other, "topic", 0, 0, 0, true};
    // An empty dialog serves as the one in the way; its title still being empty below shows that
    // it was not replaced.
    ASSERT_TRUE(w.app.open_dialog(ConfirmDialog{}));
    w.app.confirm_worktree_removal(facts);
    EXPECT_EQ(w.app.notices.info.text, "Close the current dialog first, then remove the worktree");
    EXPECT_TRUE(w.app.dialog->title.empty());
    ListWindow hidden;
    // Without a native window the question can't be shown, and that must not count as a yes.
    hidden.app.native_window.reset();
    hidden.app.confirm_worktree_removal(facts);
    EXPECT_FALSE(hidden.app.dialog);
    EXPECT_TRUE(hidden.trashed.empty());
    EXPECT_FALSE(hidden.app.git.busy_operation);
}

TEST(GitWorktreesThread, RemovalAsksThenTrashesTheFolderBeforeGitForgetsIt) {
    GitFixture repo;
    repo.write("a.txt", "a\n");
    repo.commit_all("first");
    const std::string topic = repo.folder().path() + "/topic";
    // The new branch has no commits of its own, so it counts as merged and can be offered for
    // deletion.
    repo.git({"worktree", "add", "-q", "-b", "topic", topic});
    // The path is relative to the repository's root. The file is not added to git, which makes it
    // the one untracked file of the first question.
    repo.write("../topic/notes.txt", "draft\n");
    // Lies in the same temporary folder as the worktree, because fs::rename fails across file
    // systems.
    const fs::path trash = repo.folder().mkdir("trash");
    GitWindow w;
    // GitWindow sets up no native window by itself, and the removal question needs one.
    give_window(w.shell, w.app);
    // Optional, so that a trash function that did not run at all differs from one that ran before
    // git.
    w.use(repo);
    // Whether git had been asked to remove a worktree when the trash ran.
    std::optional<bool> removed_before_trash;
    auto git_removed = [&] {
        return std::ranges::any_of(repo.calls(), [](const git::test::GitCall& call) {
            return call.subcommand() == "worktree" && call.has_arg("remove");
        });
    };
    w.app.tree_commands.trash = [&](const fs::path& path) -> platform::ErrorOr<void> {
        // Looked up before the rename, so it records the order of the two steps and not just that
        // both happened.
        removed_before_trash = git_removed();
        fs::rename(path, trash / path.filename());
        return {};
    };
    // The indexes below rely on this: 0 is the main worktree and 1 is `topic`.
    ASSERT_EQ(w.app.git.worktrees.size(), 2u);

    // An untracked file: Cancel comes first, and cancelling keeps everything.
    w.app.check_worktree(1);
    // The operation's name is set before the call returns; the answer from git comes later,
    // through the events that finish() handles.
    EXPECT_EQ(w.app.git.busy_operation, "checking worktree “topic”");
    w.finish();
    ASSERT_TRUE(w.app.dialog) << w.error();
    EXPECT_NE(w.app.dialog->detail.find("1 untracked file"), std::string::npos) << w.app.dialog->detail;
    EXPECT_EQ(w.app.dialog->buttons[0].label, "Cancel");
    w.app.answer_dialog(0);
    EXPECT_TRUE(fs::exists(topic + "/notes.txt"));

    // Clean: Remove first, the merged branch offered and deleted with it.
    fs::remove(topic + "/notes.txt");
    // Checks the worktree anew, since the facts behind the first question included the file that
    // is now gone.
    w.app.check_worktree(1);
    w.finish();
    ASSERT_TRUE(w.app.dialog) << w.error();
    EXPECT_EQ(w.app.dialog->buttons[0].label, "Remove");
    ASSERT_TRUE(w.app.dialog->check_label);
    // Makes git_removed() look only at the calls made from the answer onwards.
    repo.clear_calls();
    w.app.answer_dialog(0);
    // Tested before finish(): the folder is trashed during the answer itself, and only git's part
    // runs on.
    EXPECT_FALSE(fs::exists(topic));
    EXPECT_TRUE(fs::exists(trash / "topic" / "a.txt"));
    EXPECT_EQ(removed_before_trash, false);
    w.finish();
    EXPECT_TRUE(git_removed());
    EXPECT_EQ(w.info(), "Finished removing worktree “topic”: Deleted branch “topic”") << w.error();
    // Asks git directly, so the test does not depend on the window's own list.
    EXPECT_EQ(repo.git({"branch", "--list", "topic"}), "");
    EXPECT_EQ(repo.git({"worktree", "list", "--porcelain"}).find(topic), std::string::npos);
}

TEST(GitWorktreesThread, AFailedTrashLeavesTheWorktreeAndPruneDropsStaleOnes) {
    GitFixture repo;
    repo.write("a.txt", "a\n");
    repo.commit_all("first");
    const std::string kept = repo.folder().path() + "/kept";
    const std::string stale = repo.folder().path() + "/stale";
    repo.git({"worktree", "add", "-q", "-b", "kept", kept});
    repo.git({"worktree", "add", "-q", "-b", "stale", stale});
    GitWindow w;
    w.use(repo);
    // Fails like a folder that may not be moved, so the removal has to stop at its first step.
    w.app.tree_commands.trash = [](const fs::path& path) -> platform::ErrorOr<void> {
        return std::unexpected(platform::Error::from_errno(EACCES, "trash", path.native()));
    };
    // The status read above starts a look-up of the last commit (`git log`)
    // on a thread of its own: it ends before the calls are counted.
    wait_for_blocking_jobs();
    repo.clear_calls();
    // Called without the question, which is why this test gets by without a native window.
    w.app.remove_worktree(kept, "kept");
    EXPECT_NE(w.error().find("Couldn’t remove worktree “kept”: "), std::string::npos) << w.error();
    EXPECT_FALSE(w.app.git.busy_operation);
    // No git call of any kind was made, so git still knows the worktree and its branch is kept.
    EXPECT_EQ(repo.subcommands(), std::vector<std::string>{});
    EXPECT_TRUE(fs::exists(kept));

    // Deleted behind git's back: the folder is gone but git's entry for it remains, which is what
    // pruning clears up.
    fs::remove_all(stale);
    w.app.prune_worktrees();
    EXPECT_EQ(w.app.git.busy_operation, "pruning stale worktrees");
    w.finish();
    // Pruning goes by whether the folder exists, so `kept`, whose removal failed above, stays
    // listed.
    const std::string listed = repo.git({"worktree", "list", "--porcelain"});
    EXPECT_EQ(listed.find(stale), std::string::npos);
    EXPECT_NE(listed.find(kept), std::string::npos);
}
