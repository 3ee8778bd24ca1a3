// Worktrees: the add forms with ignored files copied in, the check before
// removal, removal and pruning.

#include "operation_support.h"

#include "zand-git/worktrees.h"

#include <sys/stat.h>

using namespace zand::git;
using namespace zand::git::test;

namespace {

using Command = std::vector<std::string>;
using Patterns = std::vector<std::string>;

// A repository with ignored files, folders and a link beside tracked ones.
void plant_ignored(GitFixture& repo) {
    // The pattern "cache" has no slash, so it covers the folder cache/ and also the plain file
    // sub/cache, while "worktrees/" covers folders only. The tests depend on that difference.
    repo.write(".gitignore", "*.log\ncache\nworktrees/\n");
    repo.write("sub/keep.txt", "tracked\n");
    repo.write("a.txt", "a\n");
    repo.commit_all("base");
    repo.write("a.log", "a log\n");
    repo.write("keep.log", "kept out\n");
    // The byte e9 alone is not valid UTF-8, so this entry shows whether names pass from git's
    // listing to the copy as raw bytes.
    repo.write("caf\xe9.log", "latin-1 name\n");
    repo.write("cache/x.txt", "x\n");
    repo.write("cache/deep/y.txt", "y\n");
    repo.write("sub/cache", "a file named like the folder\n");
    // The link's target is relative, so a copy that keeps the link reads "a.txt" in the new place
    // too, even where no such file exists.
    std::filesystem::create_symlink("a.txt", repo.path("link.log"));
}

// The newline after the folder makes the match exact: without it, a record for "/tmp/one2" would
// also count as "/tmp/one".
bool is_worktree(const GitFixture& repo, const std::string& folder) {
    return repo.git({"worktree", "list", "--porcelain"}).find("worktree " + folder + "\n") != std::string::npos;
}

// Copies from the repository's root with a fresh cancel object, so no test can stop the listing
// early.
std::expected<uint64_t, std::string> copy(GitFixture& repo, const std::string& target, const Patterns& patterns) {
    return copy_ignored_to_worktree(repo.context(), repo.root(), target, patterns,
                                    std::make_shared<zand::platform::ProcessCancel>());
}

} // namespace

TEST(GitWorktreeCopy, SelectsIgnoredEntries) {
    EnglishMessages english;
    GitFixture repo;
    plant_ignored(repo);
    std::string target = repo.folder().mkdir("target");

    repo.clear_calls();
    EXPECT_EQ(copy(repo, target, {}), 0u);
    EXPECT_TRUE(repo.calls().empty()) << "no listing without patterns";

    // An existing entry stays as it was and is not counted.
    repo.folder().write("target/a.log", "mine\n");
    // Four ignored names end in ".log". The second pattern takes keep.log out again and a.log
    // already exists in the target, which leaves the latin-1 name and the link: 2.
    EXPECT_EQ(copy(repo, target, {"*.log", "!keep.log"}), 2u);
    EXPECT_EQ(read_text(target + "/a.log"), "mine\n");
    EXPECT_FALSE(std::filesystem::exists(target + "/keep.log"));
    EXPECT_EQ(read_text(target + "/caf\xe9.log"), "latin-1 name\n");
    // The target is a plain folder without a.txt, so the copied link dangles. is_symlink looks at
    // the link itself and still finds it.
    EXPECT_TRUE(std::filesystem::is_symlink(target + "/link.log"));
    EXPECT_EQ(std::filesystem::read_symlink(target + "/link.log"), "a.txt");

    // A folder pattern copies the folder whole, once, and no file of that name.
    EXPECT_EQ(copy(repo, target, {"cache/"}), 1u);
    EXPECT_EQ(read_text(target + "/cache/deep/y.txt"), "y\n");
    EXPECT_FALSE(std::filesystem::exists(target + "/sub"));
    // The pattern now matches both the folder and the file, but cache/ was copied by the call
    // before and is skipped as existing, so only sub/cache counts.
    EXPECT_EQ(copy(repo, target, {"cache"}), 1u) << "sub/cache, into a folder made for it";
    EXPECT_EQ(read_text(target + "/sub/cache"), "a file named like the folder\n");
}

TEST(GitWorktreeCopy, SkipsTheFolderHoldingTheWorktree) {
    EnglishMessages english;
    GitFixture repo;
    plant_ignored(repo);
    // The worktree lies inside the ignored folder worktrees/, so the entry that matches the first
    // pattern is a parent of the copy's own target.
    std::string target = repo.path("worktrees/new");
    repo.git({"worktree", "add", "-q", "--detach", target});
    // Both patterns match an entry, yet the count is 1: worktrees/ is passed over without an error
    // and the loop goes on to a.log.
    EXPECT_EQ(copy(repo, target, {"worktrees/", "a.log"}), 1u);
    EXPECT_FALSE(std::filesystem::exists(target + "/worktrees"));
    EXPECT_TRUE(std::filesystem::exists(target + "/a.log"));
}

TEST(GitWorktreeCopy, FailuresAreTexts) {
    EnglishMessages english;
    GitFixture repo;
    plant_ignored(repo);
    // One unreadable pattern fails the whole call although the first one is valid, because the
    // matcher is built from the full list before anything is listed.
    auto invalid = copy(repo, repo.folder() / "t", {"*.log", "[abc"});
    ASSERT_FALSE(invalid);
    // rfind with position 0 can only match at the start, so a result of 0 means the text begins
    // with this prefix. The size check after it requires a description behind the prefix.
    EXPECT_EQ(invalid.error().rfind("Invalid pattern “[abc” in git.worktreeCopy: ", 0), 0u) << invalid.error();
    EXPECT_GT(invalid.error().size(), std::string("Invalid pattern “[abc” in git.worktreeCopy: ").size());

    // A target that cannot be made names the entry.
    repo.folder().write("blocked", "a file where a folder should be\n");
    // The target is a regular file, so the entry's parent folder cannot be made. The message
    // carries the entry's name, not the full path.
    auto failed = copy(repo, repo.folder() / "blocked", {"a.log"});
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().rfind("Couldn’t copy “a.log”: ", 0), 0u) << failed.error();
}

TEST(GitWorktrees, AddFormsRunTheirCommands) {
    EnglishMessages english;
    GitFixture repo;
    plant_ignored(repo);
    std::string remote = repo.folder() / "remote.git";
    repo.git({"init", "-q", "--bare", remote});
    repo.git({"remote", "add", "origin", remote});
    repo.git({"branch", "feat"});
    repo.git({"branch", "local"});
    // Pushing, fetching and then deleting the local branch leaves feat only as origin/feat, which
    // the remote row needs. The branch "local" stays for the row that checks out an existing one.
    repo.git({"push", "-q", "origin", "feat"});
    repo.git({"fetch", "-q", "origin"});
    repo.git({"branch", "-D", "feat"});
    std::string head = repo.git({"rev-parse", "HEAD"});
    // rev-parse ends its output with a newline, which must go before the hash can serve as an
    // argument and be compared with the recorded command.
    head.pop_back();

    // One add form: the job to run, the exact git command expected first, the folder to be opened,
    // the start of the summary and the window flag that the follow-up must carry.
    struct Row {
        const char* name;
        std::function<void(OperationRequest)> job;
        Command command;
        std::string folder;
        std::string summary;
        bool new_window;
    };
    std::string one = repo.folder() / "one", two = repo.folder() / "two", three = repo.folder() / "three",
                four = repo.folder() / "four";
    // The second row copies 3 files where the plain copy test counts 2, because its new worktree
    // has no a.log yet. The last row has an unreadable pattern and must still succeed, with the
    // error as its summary.
    const std::vector<Row> rows = {
        {"branch",
         [&](auto r) { git_worktree_add_branch_job(std::move(r), {"made", one, "main", {"a.log"}, true}); },
         {"worktree", "add", "-b", "made", "--end-of-options", one, "main"}, one, "Copied 1 ignored file", true},
        {"local branch",
         [&](auto r) { git_worktree_add_tracking_job(std::move(r), {two, "local", "local", true, {"*.log", "!keep.log"}, false}); },
         {"worktree", "add", "--end-of-options", two, "local"}, two, "Copied 3 ignored files", false},
        {"remote branch",
         [&](auto r) { git_worktree_add_tracking_job(std::move(r), {three, "feat", "origin/feat", false, {}, false}); },
         {"worktree", "add", "--track", "-b", "feat", "--end-of-options", three, "origin/feat"}, three, "", false},
        {"commit",
         [&](auto r) { git_worktree_add_detached_job(std::move(r), {four, head, {"*.log", "[abc"}, false}); },
         {"worktree", "add", "--detach", "--end-of-options", four, head}, four, "Invalid pattern “[abc”", false},
    };
    for (const Row& row : rows) {
        // Clearing the calls makes front() the add command of this row. The ls-files call of the
        // copy comes after it.
        repo.clear_calls();
        auto [sender, receiver] = zand::platform::make_channel<GitJobResult>();
        row.job({sender, repo.root(), row.name, 1, repo.slot(), repo.tools()});
        // try_recv does not wait, so this relies on the job having sent its result before it
        // returns.
        auto result = receiver.try_recv();
        ASSERT_TRUE(result && result.value->outcome) << row.name;
        EXPECT_EQ(recorded_commands(repo).front(), row.command) << row.name;
        // Only the start is compared, since the pattern error goes on with a description that the
        // row leaves out.
        EXPECT_EQ(result.value->outcome->summary.substr(0, row.summary.size()), row.summary) << row.name;
        EXPECT_EQ(result.value->outcome->follow_up, GitFollowUp(FollowUpOpenFolder{row.folder, row.new_window}));
        EXPECT_TRUE(is_worktree(repo, row.folder)) << row.name;
    }
    // The name resolves only if "--track" recorded an upstream for the new local branch.
    EXPECT_EQ(repo.git({"rev-parse", "--abbrev-ref", "feat@{upstream}"}), "origin/feat\n");

    // A failed add copies nothing and opens nothing.
    repo.clear_calls();
    // The folder "one" holds the worktree of the first row, so git refuses to add another there. A
    // recorded ls-files would mean that the copy had started all the same.
    std::string error = error_of(run_operation(repo, git_worktree_add_detached_job,
                                               WorktreeAddDetachedAction{one, head, {"*.log"}, false}));
    EXPECT_NE(error.find("already exists"), std::string::npos) << error;
    for (const Command& command : recorded_commands(repo))
        EXPECT_NE(command.front(), "ls-files");
}

TEST(GitWorktrees, CheckCountsWhatWouldBeLost) {
    EnglishMessages english;
    GitFixture repo;
    repo.write("a.txt", "a\n");
    repo.write("b.txt", "b\n");
    repo.commit_all();
    std::string detached = repo.folder() / "detached";
    repo.git({"worktree", "add", "-q", "--detach", detached});
    // The message is also the file's content, so the second round has a change to commit. No
    // branch or tag holds these two commits.
    for (const char* message : {"one", "two"}) {
        repo.folder().write("detached/n.txt", message);
        ASSERT_EQ(repo.run_git({"add", "-A"}, {}, detached).code, 0);
        ASSERT_EQ(repo.run_git({"commit", "-q", "-m", message}, {}, detached).code, 0);
    }
    repo.folder().write("detached/a.txt", "staged\n");
    ASSERT_EQ(repo.run_git({"add", "a.txt"}, {}, detached).code, 0);
    // A deletion that is not staged counts as modified, beside the staged a.txt. n.txt is
    // committed and adds nothing.
    std::filesystem::remove(detached + "/b.txt");
    repo.folder().write("detached/new/u1.txt", "u\n");
    repo.folder().write("detached/u2.txt", "u\n");

    // Runs the check and hands back its facts. They travel in the follow-up, and the summary stays
    // empty.
    auto facts = [&](GitHead head, const std::string& folder) {
        GitJobResult result = run_operation(repo, git_worktree_check_job, WorktreeCheckAction{head, folder});
        EXPECT_TRUE(result.outcome) << result.outcome.error().message;
        EXPECT_EQ(result.outcome->summary, "");
        return std::get<WorktreeCheckFacts>(result.outcome->follow_up);
    };
    // Two commits outside any ref, two modified files and two untracked ones. For a detached head
    // only the kind matters to the job, so the name here is arbitrary.
    EXPECT_EQ(facts({GitHead::Kind::Detached, "abcdef0"}, detached),
              (WorktreeCheckFacts{detached, std::nullopt, 2, 2, 2, false}));

    std::string branch = repo.folder() / "branch";
    repo.git({"worktree", "add", "-q", "-b", "wb", branch});
    // The branch wb has no upstream, so it is compared with the HEAD of the main repository. It
    // still points at that commit and counts as merged until the commit below moves it ahead.
    EXPECT_EQ(facts({GitHead::Kind::Branch, "wb"}, branch), (WorktreeCheckFacts{branch, "wb", 0, 0, 0, true}));
    repo.folder().write("branch/c.txt", "c\n");
    ASSERT_EQ(repo.run_git({"add", "-A"}, {}, branch).code, 0);
    ASSERT_EQ(repo.run_git({"commit", "-q", "-m", "ahead"}, {}, branch).code, 0);
    EXPECT_FALSE(facts({GitHead::Kind::Branch, "wb"}, branch).merged) << "not in HEAD without an upstream";

    // The status command has to run inside the folder, so a missing folder makes the check fail
    // instead of reporting zeros.
    GitJobResult gone = run_operation(repo, git_worktree_check_job,
                                      WorktreeCheckAction{{GitHead::Kind::Detached, ""}, repo.folder() / "none"});
    EXPECT_FALSE(gone.outcome);
}

TEST(GitWorktrees, RemoveAndPrune) {
    EnglishMessages english;
    GitFixture repo;
    repo.write("a.txt", "a\n");
    repo.commit_all();
    std::string one = repo.folder() / "one", two = repo.folder() / "two", three = repo.folder() / "three";
    repo.git({"worktree", "add", "-q", "-b", "b1", one});
    repo.git({"worktree", "add", "-q", "-b", "b2", two});
    repo.git({"worktree", "add", "-q", "--detach", three});

    // The window trashed the folder first; the record goes, then the branch.
    std::filesystem::remove_all(two);
    // Git can still remove the record of a worktree whose folder is gone. Only then is b2 no
    // longer checked out anywhere and free to be deleted.
    GitJobResult removed = run_operation(repo, git_worktree_remove_job, WorktreeRemoveAction{two, "b2"});
    EXPECT_EQ(summary_of(removed), "Deleted branch “b2”");
    EXPECT_EQ(removed.outcome->follow_up, GitFollowUp(FollowUpFullRefresh{}));
    EXPECT_FALSE(is_worktree(repo, two));
    EXPECT_NE(repo.run_git({"rev-parse", "--verify", "refs/heads/b2"}).code, 0);

    // A branch checked out elsewhere stays; the record went before.
    std::filesystem::remove_all(three);
    // b1 is checked out in "one", so git refuses to delete it. That is the second step, and the
    // record of "three" is already gone by then.
    std::string error = error_of(run_operation(repo, git_worktree_remove_job, WorktreeRemoveAction{three, "b1"}));
    EXPECT_EQ(error.rfind("The folder was moved to the ", 0), 0u) << error;
    EXPECT_NE(error.find("but branch “b1” couldn’t be deleted: "), std::string::npos) << error;
    EXPECT_FALSE(is_worktree(repo, three));

    // The same folder again: its record no longer exists, so the first step fails and gives the
    // other message.
    std::string record = error_of(run_operation(repo, git_worktree_remove_job, WorktreeRemoveAction{three, std::nullopt}));
    EXPECT_NE(record.find("but the worktree record couldn’t be removed from Git ("), std::string::npos) << record;

    std::filesystem::remove_all(one);
    GitJobResult pruned = run_operation(repo, git_worktree_prune_job);
    ASSERT_TRUE(pruned.outcome) << pruned.outcome.error().message;
    EXPECT_EQ(pruned.outcome->follow_up, GitFollowUp(FollowUpFullRefresh{}));
    EXPECT_FALSE(is_worktree(repo, one));
}

TEST(GitWorktrees, OutputParsers) {
    using namespace std::string_literals;
    // The s suffix keeps the NULs inside the literal. The empty entry between two NULs is dropped,
    // and "c" counts without a closing NUL.
    EXPECT_EQ(split_nul_entries("a\0\0b/\0c"s), (std::vector<std::string_view>{"a", "b/", "c"}));
    EXPECT_EQ(count_worktree_status(" M a\0?? b\0D  c\0\0?? d/e\0"s), (std::pair<uint64_t, uint64_t>{2, 2}));
    std::string refs = "refs/heads/x\0\nrefs/heads/main\0refs/remotes/origin/main\n"s;
    EXPECT_EQ(upstream_of_ref(refs, "refs/heads/main"), "refs/remotes/origin/main");
    // A ref with a NUL but nothing after it has no upstream, and neither has a line without a NUL,
    // as the next check shows.
    EXPECT_EQ(upstream_of_ref(refs, "refs/heads/x"), std::nullopt);
    EXPECT_EQ(upstream_of_ref("refs/heads/main\n", "refs/heads/main"), std::nullopt);
}
