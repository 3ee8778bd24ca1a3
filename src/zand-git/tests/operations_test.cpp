// The one-command operations: the exact git command of every job, then
// what they do to real repositories.

#include "operation_support.h"

#include <functional>

using namespace zand::git;
using namespace zand::git::test;

namespace {

using Command = std::vector<std::string>;

// Strips the newline git prints after the id, so that the result can be compared with other ids or
// passed back as an argument.
std::string rev_parse(const GitFixture& repo, const std::string& rev) {
    std::string out = repo.git({"rev-parse", rev});
    while (!out.empty() && out.back() == '\n')
        out.pop_back();
    return out;
}

} // namespace

// Runs each job once against a real repository and compares the commands the fake git recorded
// with the expected list. Whether git succeeded is not checked, since several rows name files or
// branches that do not exist. Names such as "-x" and "-n" show where each job puts a value that
// git could otherwise read as an option.
TEST(GitOperations, EachJobRunsItsCommand) {
    EnglishMessages english;
    GitFixture repo;
    repo.write("a.txt", "a\n");
    repo.commit_all();
    repo.write("a.txt", "stashed\n");
    // The stash jobs need a real entry, because they look its id up in the listing before they run
    // their command.
    repo.git({"stash", "push", "-q"});
    std::string stash = rev_parse(repo, "stash@{0}");
    // Stands for a commit id or tag target. It is not taken from the repository, as these rows
    // test only its place in the command.
    const std::string missing = "0123abc";
    // This file is never written. Its name is also a glob pattern, so the expected argument must
    // carry the literal marker and be relative to the root.
    std::string file = repo.path("[ab].txt");

    // The commands are all those the job is expected to run, in order. The job takes its request
    // by value because each lambda moves it on.
    struct Row {
        const char* name;
        std::function<void(OperationRequest)> job;
        std::vector<Command> commands;
    };
    // A new branch's "-n" directly follows --create, which takes it as its value; with plain
    // branch it has to come after --end-of-options. Reset instead closes with "--", so that the
    // revision is not taken for a path. The true flag for a merge commit adds "-m 1", the parent
    // to compare with. In the staged rebase row neither path exists, so the add fails and no
    // "rebase --continue" follows.
    const std::vector<Row> rows = {
        {"tag", [&](auto r) { git_tag_job(std::move(r), {"-t", missing}); }, {{"tag", "--end-of-options", "-t", missing}}},
        {"switch", [&](auto r) { git_switch_job(std::move(r), "-x"); }, {{"switch", "--end-of-options", "-x"}}},
        {"merge", [&](auto r) { git_merge_job(std::move(r), "-x"); }, {{"merge", "--no-edit", "--end-of-options", "-x"}}},
        {"rebase", [&](auto r) { git_rebase_job(std::move(r), "-x"); }, {{"rebase", "--end-of-options", "-x"}}},
        {"delete branch", [&](auto r) { git_delete_branch_job(std::move(r), "-x"); },
         {{"branch", "--delete", "--end-of-options", "-x"}}},
        {"switch local", [&](auto r) { git_switch_track_job(std::move(r), {"-x", "origin/-x", true}); },
         {{"switch", "--end-of-options", "-x"}}},
        {"switch track", [&](auto r) { git_switch_track_job(std::move(r), {"-x", "origin/-x", false}); },
         {{"switch", "--track", "--end-of-options", "origin/-x"}}},
        {"create and switch", [&](auto r) { git_create_branch_job(std::move(r), {"-n", std::nullopt, true}); },
         {{"switch", "--create", "-n", "--end-of-options"}}},
        {"create and switch at", [&](auto r) { git_create_branch_job(std::move(r), {"-n", missing, true}); },
         {{"switch", "--create", "-n", "--end-of-options", missing}}},
        {"create", [&](auto r) { git_create_branch_job(std::move(r), {"-n", std::nullopt, false}); },
         {{"branch", "--end-of-options", "-n"}}},
        {"create at", [&](auto r) { git_create_branch_job(std::move(r), {"-n", missing, false}); },
         {{"branch", "--end-of-options", "-n", missing}}},
        {"fetch", [&](auto r) { git_fetch_job(std::move(r)); }, {{"fetch", "--all", "--prune"}}},
        {"pull", [&](auto r) { git_pull_job(std::move(r)); }, {{"pull"}}},
        {"push", [&](auto r) { git_push_job(std::move(r), true); }, {{"push"}}},
        {"continue merge", [&](auto r) { git_continue_job(std::move(r), GitOperation::Merge); }, {{"merge", "--continue"}}},
        {"continue rebase", [&](auto r) { git_continue_job(std::move(r), GitOperation::Rebase); },
         {{"rebase", "--continue"}}},
        {"abort cherry-pick", [&](auto r) { git_abort_job(std::move(r), GitOperation::CherryPick); },
         {{"cherry-pick", "--abort"}}},
        {"abort revert", [&](auto r) { git_abort_job(std::move(r), GitOperation::Revert); }, {{"revert", "--abort"}}},
        {"stash push", [&](auto r) { git_stash_push_job(std::move(r), ""); }, {{"stash", "push", "--include-untracked"}}},
        {"stash push message", [&](auto r) { git_stash_push_job(std::move(r), "-m"); },
         {{"stash", "push", "--include-untracked", "--message", "-m"}}},
        {"add", [&](auto r) { git_add_job(std::move(r), file); }, {{"add", "--", ":(literal)[ab].txt"}}},
        {"checkout commit", [&](auto r) { git_checkout_detached_job(std::move(r), missing); },
         {{"switch", "--detach", "--end-of-options", missing}}},
        {"reset hard", [&](auto r) { git_reset_hard_job(std::move(r), missing); }, {{"reset", "--hard", missing, "--"}}},
        {"reset soft", [&](auto r) { git_reset_job(std::move(r), {missing, ResetMode::Soft}); },
         {{"reset", "--soft", missing, "--"}}},
        {"reset mixed", [&](auto r) { git_reset_job(std::move(r), {missing, ResetMode::Mixed}); },
         {{"reset", "--mixed", missing, "--"}}},
        {"revert", [&](auto r) { git_revert_job(std::move(r), {missing, false}); },
         {{"revert", "--no-edit", "--end-of-options", missing}}},
        {"revert merge", [&](auto r) { git_revert_job(std::move(r), {missing, true}); },
         {{"revert", "--no-edit", "-m", "1", "--end-of-options", missing}}},
        {"cherry-pick", [&](auto r) { git_cherry_pick_job(std::move(r), {missing, false}); },
         {{"cherry-pick", "--end-of-options", missing}}},
        {"cherry-pick merge", [&](auto r) { git_cherry_pick_job(std::move(r), {missing, true}); },
         {{"cherry-pick", "-m", "1", "--end-of-options", missing}}},
        {"rebase continue", [&](auto r) { git_rebase_continue_job(std::move(r), {}); }, {{"rebase", "--continue"}}},
        {"rebase continue staged", [&](auto r) { git_rebase_continue_job(std::move(r), {file, repo.path("-d")}); },
         {{"add", "--all", "--", ":(literal)[ab].txt", ":(literal)-d"}}},
        // The stash is looked up by id, each time, before the command.
        {"stash apply", [&](auto r) { git_stash_apply_job(std::move(r), stash); },
         {{"stash", "list", "--format=%gd%x1f%H%x1f%gs"}, {"stash", "apply", "--end-of-options", "stash@{0}"}}},
        {"stash pop", [&](auto r) { git_stash_pop_job(std::move(r), stash); },
         {{"stash", "list", "--format=%gd%x1f%H%x1f%gs"}, {"stash", "pop", "--end-of-options", "stash@{0}"}}},
        {"stash drop", [&](auto r) { git_stash_drop_job(std::move(r), stash); },
         {{"stash", "list", "--format=%gd%x1f%H%x1f%gs"}, {"stash", "drop", "--end-of-options", "stash@{0}"}}},
    };
    for (const Row& row : rows) {
        // Drops the calls of the setup and of the row before, since the whole recorded list is
        // compared.
        repo.clear_calls();
        auto [sender, receiver] = zand::platform::make_channel<GitJobResult>();
        // The result has to be in the channel when the job returns, because try_recv below does
        // not wait for it.
        row.job({sender, repo.root(), row.name, 1, repo.slot(), repo.tools()});
        auto result = receiver.try_recv();
        ASSERT_TRUE(result) << row.name;
        EXPECT_EQ(result.value->label, row.name);
        EXPECT_EQ(recorded_commands(repo), row.commands) << row.name;
    }
}

// Takes a branch named "-x" through switch, merge and delete with real git. If any of these jobs
// passed the name where options are still read, git would see an unknown option or a different
// request.
TEST(GitOperations, HyphenBranchIsABranch) {
    EnglishMessages english;
    GitFixture repo;
    repo.write("a.txt", "a\n");
    repo.commit_all();
    // Writes the ref directly, because git's branch command refuses to create a name that starts
    // with a hyphen.
    repo.git({"update-ref", "refs/heads/-x", "HEAD"});
    summary_of(run_operation(repo, git_switch_job, std::string("-x")));
    // A symbolic HEAD shows that the branch itself is checked out, not merely its commit.
    EXPECT_EQ(repo.git({"symbolic-ref", "HEAD"}), "refs/heads/-x\n");
    repo.write("b.txt", "b\n");
    repo.commit_all("on -x");
    std::string tip = rev_parse(repo, "HEAD");
    repo.git({"switch", "-q", "main"});
    summary_of(run_operation(repo, git_merge_job, std::string("-x")));
    // Main has no commit of its own since "-x" left it, so the merge is a fast-forward and HEAD
    // becomes the tip itself, without a merge commit.
    EXPECT_EQ(rev_parse(repo, "HEAD"), tip);
    // The rfind from position 0 is a prefix test; git adds the old commit id after the name. The
    // deletion is not forced, so it needs the merge above to have happened.
    EXPECT_EQ(summary_of(run_operation(repo, git_delete_branch_job, std::string("-x"))).rfind("Deleted branch -x", 0), 0u);
    EXPECT_NE(repo.run_git({"rev-parse", "--verify", "refs/heads/-x"}).code, 0);
}

// Builds a base commit, a topic commit adding t.txt and a main commit adding m.txt, then merges
// topic into main. Which of the two files exists after each job shows which side of the merge was
// undone or applied.
TEST(GitOperations, RevertAndCherryPickOfMergesAndCommits) {
    EnglishMessages english;
    GitFixture repo;
    repo.write("a.txt", "a\n");
    repo.commit_all("base");
    std::string base = rev_parse(repo, "HEAD");
    repo.git({"switch", "-q", "-c", "topic"});
    repo.write("t.txt", "topic\n");
    repo.commit_all("topic");
    std::string topic = rev_parse(repo, "HEAD");
    repo.git({"switch", "-q", "main"});
    repo.write("m.txt", "main\n");
    repo.commit_all("main");
    // The merge runs on main, so its first parent is main's commit and its second is topic's. The
    // checks below rest on that order.
    repo.git({"merge", "-q", "--no-ff", "--no-edit", "topic"});
    std::string merge = rev_parse(repo, "HEAD");

    // Measured against the first parent, the merge contributed only t.txt. Reverting it removes
    // that file and leaves m.txt, which main had already.
    summary_of(run_operation(repo, git_revert_job, PickAction{merge, true}));
    EXPECT_FALSE(std::filesystem::exists(repo.path("t.txt")));
    EXPECT_TRUE(std::filesystem::exists(repo.path("m.txt")));

    // The new branch starts at base, where neither file exists, so what appears next comes from
    // the picked merge alone.
    repo.git({"switch", "-q", "-c", "pick", base});
    summary_of(run_operation(repo, git_cherry_pick_job, PickAction{merge, true}));
    EXPECT_TRUE(std::filesystem::exists(repo.path("t.txt")));
    EXPECT_FALSE(std::filesystem::exists(repo.path("m.txt")));
    // The topic commit is not in this branch's history, but a revert only applies its change
    // backwards. The picked t.txt has the same content, so it can be removed.
    summary_of(run_operation(repo, git_revert_job, PickAction{topic, false}));
    EXPECT_FALSE(std::filesystem::exists(repo.path("t.txt")));
    // git itself refuses a merge without a mainline.
    EXPECT_FALSE(run_operation(repo, git_cherry_pick_job, PickAction{merge, false}).outcome);
}

TEST(GitOperations, StashesAndBranches) {
    EnglishMessages english;
    GitFixture repo;
    repo.write("a.txt", "a\n");
    repo.commit_all();

    // An empty message stashes untracked files too; a command printing
    // nothing gives an empty summary.
    repo.write("new.txt", "untracked\n");
    run_operation(repo, git_stash_push_job, std::string());
    EXPECT_FALSE(std::filesystem::exists(repo.path("new.txt")));
    // Remembers the stash by commit id, since its position changes when another is pushed.
    std::string first = rev_parse(repo, "stash@{0}");
    repo.write("a.txt", "second\n");
    // The new entry takes stash@{0} and moves the first one to stash@{1}, so a job that trusted
    // the old position would apply the wrong stash.
    run_operation(repo, git_stash_push_job, std::string("second"));
    EXPECT_NE(repo.git({"stash", "list"}).find("second"), std::string::npos);

    // The stash picked before the newer one came is now stash@{1}.
    repo.clear_calls();
    summary_of(run_operation(repo, git_stash_apply_job, first));
    // Only the last command is compared, as the listing that finds the position runs before it.
    EXPECT_EQ(recorded_commands(repo).back(), (Command{"stash", "apply", "--end-of-options", "stash@{1}"}));
    EXPECT_EQ(repo.read("new.txt"), "untracked\n");
    // Removes the stash without the job's knowledge. The drop job must then report that the id is
    // gone, and not drop the entry that is still listed.
    repo.git({"stash", "drop", "-q", "stash@{1}"});
    EXPECT_EQ(error_of(run_operation(repo, git_stash_drop_job, first)), "This stash no longer exists");

    // Git prints nothing when it creates a tag, so success comes with an empty summary.
    EXPECT_EQ(summary_of(run_operation(repo, git_tag_job, TagAction{"v1", "HEAD"})), "");
    EXPECT_EQ(rev_parse(repo, "v1"), rev_parse(repo, "HEAD"));
    repo.git({"stash", "push", "-q", "--include-untracked"});
    // Without a start point the branch begins at HEAD, and the true flag also switches to it,
    // which the symbolic ref confirms.
    summary_of(run_operation(repo, git_create_branch_job, CreateBranchAction{"made", std::nullopt, true}));
    EXPECT_EQ(repo.git({"symbolic-ref", "HEAD"}), "refs/heads/made\n");
}

// Read as a pattern, "[ab].txt" matches a.txt and b.txt. All three files are changed, so a path
// passed without the literal marker would stage the others and show in the cached diff.
TEST(GitOperations, MarkResolvedStagesOnlyThatFile) {
    EnglishMessages english;
    GitFixture repo;
    for (const char* name : {"a.txt", "b.txt", "[ab].txt"})
        repo.write(name, "one\n");
    repo.commit_all();
    for (const char* name : {"a.txt", "b.txt", "[ab].txt"})
        repo.write(name, "two\n");
    summary_of(run_operation(repo, git_add_job, repo.path("[ab].txt")));
    EXPECT_EQ(repo.git({"diff", "--cached", "--name-only"}), "[ab].txt\n");
}

// The byte e9 followed by a dot is not valid UTF-8, so the name must reach git byte for byte. Any
// conversion on the way would name a file that does not exist.
TEST(GitOperations, NonUtf8FileIsStaged) {
    EnglishMessages english;
    GitFixture repo;
    repo.write("a.txt", "a\n");
    repo.commit_all();
    repo.write("caf\xe9.txt", "x\n");
    summary_of(run_operation(repo, git_add_job, repo.path("caf\xe9.txt")));
    // With -z git ends the name with a zero byte and leaves it unquoted. The expected string needs
    // its length given: eight bytes of name and the zero make 9, and without it the string would
    // stop before the zero.
    EXPECT_EQ(repo.git({"-c", "core.quotePath=false", "diff", "--cached", "--name-only", "-z"}),
              std::string("caf\xe9.txt\0", 9));
}

namespace {

// A rebase of "topic" onto "main" stopped at a conflict in f.txt; the topic
// commit also tracks d.txt.
void make_rebase_conflict(GitFixture& repo) {
    repo.write("f.txt", "base\n");
    repo.write("d.txt", "doomed\n");
    repo.commit_all("base");
    repo.git({"switch", "-q", "-c", "topic"});
    repo.write("f.txt", "topic\n");
    repo.commit_all("topic");
    repo.git({"switch", "-q", "main"});
    repo.write("f.txt", "main\n");
    repo.commit_all("main");
    repo.git({"switch", "-q", "topic"});
    // Both branches changed the only line of f.txt, so the rebase has to stop here; a zero exit
    // code would mean there was no conflict to continue from.
    EXPECT_NE(repo.run_git({"rebase", "main"}).code, 0);
    // Both changes are made in the working folder only. The index still holds the conflict and
    // d.txt, so whoever continues the rebase must stage the edit as well as the deletion.
    repo.write("f.txt", "resolved\n");
    std::filesystem::remove(repo.path("d.txt"));
}

// Git keeps this folder while such a rebase is under way and removes it when the rebase finishes
// or is aborted.
bool rebase_in_progress(const GitFixture& repo) {
    return std::filesystem::exists(repo.path(".git/rebase-merge"));
}

} // namespace

// First the job stages the resolved file and the deleted one and finishes the rebase. Then a
// second repository makes the staging fail, and the job must stop there with the rebase still
// open.
TEST(GitOperations, RebaseContinueStagesThenContinues) {
    EnglishMessages english;
    GitFixture repo;
    make_rebase_conflict(repo);
    summary_of(run_operation(repo, git_rebase_continue_job,
                             std::vector<std::string>{repo.path("f.txt"), repo.path("d.txt")}));
    EXPECT_FALSE(rebase_in_progress(repo));
    EXPECT_EQ(repo.git({"show", "HEAD:f.txt"}), "resolved\n");
    // With -e, cat-file only reports through its exit code whether the object exists.
    EXPECT_NE(repo.run_git({"cat-file", "-e", "HEAD:d.txt"}).code, 0) << "the deletion is committed";

    // The setting is aimed at the "--all" of the job's add command, which then fails with the
    // planned message.
    GitFixture failing(std::vector<zand::platform::EnvVar>{{"ZAND_FAKE_GIT_FAIL", "--all"}});
    make_rebase_conflict(failing);
    // The setup runs a rebase of its own, which must not be among the calls searched below.
    failing.clear_calls();
    EXPECT_EQ(error_of(run_operation(failing, git_rebase_continue_job, std::vector<std::string>{failing.path("f.txt")})),
              "planned failure");
    EXPECT_TRUE(rebase_in_progress(failing));
    for (const Command& command : recorded_commands(failing))
        EXPECT_NE(command.front(), "rebase");
}

// The false flag stands for a branch without an upstream. The job then has to find a remote
// itself: with none it reports an error before any push, otherwise it pushes to the first one
// listed and records it as upstream.
TEST(GitOperations, PushWithoutUpstreamPicksTheFirstRemote) {
    EnglishMessages english;
    GitFixture repo;
    repo.write("a.txt", "a\n");
    repo.commit_all();
    repo.clear_calls();
    EXPECT_EQ(error_of(run_operation(repo, git_push_job, false)), "This repository has no remote configured");
    for (const Command& command : recorded_commands(repo))
        EXPECT_NE(command.front(), "push");

    // Bare repositories on disk serve as remotes, so the push is real but needs no network.
    for (const char* name : {"one.git", "two.git"})
        repo.git({"init", "-q", "--bare", repo.folder() / name});
    repo.git({"remote", "add", "zz", repo.folder() / "two.git"});
    repo.git({"remote", "add", "aa", repo.folder() / "one.git"});
    // Takes the expected remote from git's own listing instead of assuming an order. The remotes
    // are added as zz, then aa, so the order of adding and the alphabetical order differ.
    std::string first = repo.git({"remote"});
    first = first.substr(0, first.find('\n'));
    repo.clear_calls();
    summary_of(run_operation(repo, git_push_job, false));
    // HEAD pushes the current branch under its own name. Looking up the remotes comes earlier, so
    // the push is the last command.
    EXPECT_EQ(recorded_commands(repo).back(), (Command{"push", "--set-upstream", "--end-of-options", first, "HEAD"}));
    // Resolving the upstream shows that --set-upstream took effect, not only that the push
    // succeeded.
    EXPECT_EQ(repo.git({"rev-parse", "--abbrev-ref", "main@{upstream}"}), first + "/main\n");
}

TEST(GitOperations, RemoteListingParse) {
    EXPECT_EQ(first_remote_name(""), std::nullopt);
    // Blank lines and names starting with a hyphen are passed over, and the spaces and carriage
    // return around "origin" are trimmed. If nothing is left, as with "-only", there is no remote.
    EXPECT_EQ(first_remote_name("\n  \n-evil\n  origin \r\nupstream\n"), "origin");
    EXPECT_EQ(first_remote_name("-only"), std::nullopt);
}
