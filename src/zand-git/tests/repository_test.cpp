/*
 * Checks how a repository is located and described from its files and paths alone, without running
 * git. Temporary folders imitate a main repository, a linked worktree and various broken .git
 * entries, and marker files stand for an unfinished merge, rebase, cherry-pick or revert. The path
 * helpers are tested on plain strings, so the folders they name need not exist.
 */
#include "zand-git/testing/test_support.h"

#include "zand-git/repository.h"

#include <sys/stat.h>

using namespace zand::git;
using namespace zand::git::test;

TEST(GitRepository, GitFolders) {
    TempFolder folder;
    std::string main_git = folder.mkdir("main/.git");
    folder.mkdir("main/.git/worktrees/wt");
    // Commondir is relative to the worktree's own git folder, so two levels up is main/.git.
    folder.write("main/.git/worktrees/wt/commondir", "../..\n");
    folder.write("wt/.git", "  gitdir: ../main/.git/worktrees/wt \n");
    EXPECT_EQ(resolve_git_dir(folder / "main"), main_git);
    EXPECT_EQ(git_common_dir(folder / "main"), main_git);
    // The relative gitdir is joined to the folder holding the .git file and not normalized, so the
    // dots stay.
    EXPECT_EQ(resolve_git_dir(folder / "wt"), folder / "wt/../main/.git/worktrees/wt");
    EXPECT_EQ(git_common_dir(folder / "wt"), folder / "wt/../main/.git/worktrees/wt/../..");
    folder.write("abs/.git", "gitdir: " + main_git);
    EXPECT_EQ(resolve_git_dir(folder / "abs"), main_git);

    // Not a git folder.
    EXPECT_EQ(resolve_git_dir(folder / "none"), std::nullopt);
    folder.write("bad/.git", "gitdir:");
    EXPECT_EQ(resolve_git_dir(folder / "bad"), std::nullopt);
    folder.write("other/.git", "hello");
    EXPECT_EQ(git_common_dir(folder / "other"), std::nullopt);
    // A FIFO is not read (it would block), a huge file not at all.
    folder.mkdir("fifo");
    ASSERT_EQ(::mkfifo((folder / "fifo/.git").c_str(), 0600), 0);
    EXPECT_EQ(resolve_git_dir(folder / "fifo"), std::nullopt);
    folder.write("huge/.git", "gitdir: x" + std::string(2 << 20, ' '));
    EXPECT_EQ(resolve_git_dir(folder / "huge"), std::nullopt);
}

TEST(GitRepository, OperationInProgress) {
    EnglishMessages english;
    TempFolder git;
    EXPECT_EQ(git_operation_state(git.path()), std::nullopt);
    // A folder with the marker's name does not count as a merge.
    git.mkdir("MERGE_HEAD");
    EXPECT_EQ(git_operation_state(git.path()), std::nullopt);
    // The markers pile up from here, so each result also tests precedence: rebase before merge,
    // then cherry-pick, then revert.
    git.write("REVERT_HEAD", "x");
    EXPECT_EQ(git_operation_state(git.path()), GitOperation::Revert);
    git.write("CHERRY_PICK_HEAD", "x");
    EXPECT_EQ(git_operation_state(git.path()), GitOperation::CherryPick);
    std::filesystem::remove(git / "MERGE_HEAD");
    git.write("MERGE_HEAD", "x");
    EXPECT_EQ(git_operation_state(git.path()), GitOperation::Merge);
    git.mkdir("rebase-merge");
    EXPECT_EQ(git_operation_state(git.path()), GitOperation::Rebase);
    EXPECT_EQ(git_operation_label(GitOperation::CherryPick), "Cherry-Pick");
    EXPECT_EQ(git_operation_label(GitOperation::Merge), "Merge");
}

TEST(GitRepository, PathsInsideTheRepository) {
    EnglishMessages english;
    // Repeated slashes and "." are dropped but ".." is kept.
    EXPECT_EQ(*repo_relative_path("/r/a//b/./c", "/r"), "a/b/c");
    EXPECT_EQ(*repo_relative_path("/r/a/../b", "/r/"), "a/../b");
    EXPECT_EQ(*repo_relative_path("/r", "/r"), "");
    // "/rx" begins with the same characters as "/r" but is another folder.
    auto outside = repo_relative_path("/rx/a", "/r");
    ASSERT_FALSE(outside);
    EXPECT_EQ(outside.error().message, "File isn’t in a Git repository");

    zand::platform::ProcessCommand command;
    std::vector<std::string> paths = {"/r/a b/*.c", "/r//x", "/elsewhere/y"};
    // The marker makes "*" an ordinary character; a path outside the root stays absolute.
    push_literal_pathspecs(command, paths, "/r");
    EXPECT_EQ(command.args, (std::vector<std::string>{":(literal)a b/*.c", ":(literal)x", ":(literal)/elsewhere/y"}));

    std::vector<std::string> all = {"/r/a", "/r/b", "/r/c/", "/r/d"};
    std::vector<std::string> entries = {"/r//b", "/r/c"};
    // Doubled and trailing slashes do not matter: "/r//b" excludes "/r/b".
    EXPECT_EQ(paths_not_in_entries(all, entries), (std::vector<std::string>{"/r/a", "/r/d"}));
    EXPECT_EQ(caret_lines("abc\n\ndef"), "^abc\n^def\n");
    EXPECT_EQ(caret_lines(""), "");
}
