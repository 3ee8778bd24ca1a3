/*
 * Checks how the output of git turns into typed status, branch, worktree and stash values. Some
 * tests build a repository in a GitFixture, run git_status_job on it and read the result from a
 * channel; others feed hand-written bytes straight to the parsers to reach records that are cut
 * short or out of shape. Steps within a test share one repository and build on each other.
 */
#include "zand-git/testing/test_support.h"

#include "zand-git/parse.h"
#include "zand-git/status.h"

using namespace zand::git;
using namespace zand::git::test;
using S = GitFileStatus;
using zand::platform::EnvVar;

namespace {

// The result is taken with try_recv as soon as git_status_job returns, so the job must have sent
// it by then. The refresh number and the root have to come back unchanged. Without full, the
// result carries no refs.
GitStatusResult run_status(GitFixture& repo, bool full = false) {
    auto [sender, receiver] = zand::platform::make_channel<GitStatusResult>();
    GitStatusRequest request;
    request.sender = sender;
    request.root = repo.root();
    request.full_listing = full;
    request.slot = repo.slot();
    request.environment = repo.tools();
    request.refresh = 42;
    git_status_job(std::move(request));
    auto got = receiver.try_recv();
    EXPECT_TRUE(got);
    EXPECT_EQ(got.value->refresh, 42u);
    EXPECT_EQ(got.value->root, repo.root());
    return std::move(*got.value);
}

// The pointer reaches into status.entries and holds only while that vector lives unchanged. An
// unknown path gives nullptr, so check before reading fields.
const GitStatusEntry* find_entry(const GitStatus& status, const std::string& path) {
    for (const GitStatusEntry& e : status.entries)
        if (e.path == path) return &e;
    return nullptr;
}

} // namespace

TEST(GitStatus, FreshDetachedAndRenamed) {
    EnglishMessages english;
    GitFixture repo;
    GitStatusResult fresh = run_status(repo, true);
    ASSERT_TRUE(fresh.outcome) << fresh.outcome.error().message;
    EXPECT_EQ(fresh.outcome->head, (GitHead{GitHead::Kind::Branch, "main"}));
    // HEAD already names main, but without a commit there is no id, which is not an error.
    EXPECT_EQ(fresh.outcome->head_id, std::nullopt);
    EXPECT_EQ(fresh.outcome->ahead, 0u);
    EXPECT_EQ(fresh.outcome->behind, 0u);
    ASSERT_TRUE(fresh.refs);
    EXPECT_TRUE(fresh.refs->branches.empty());
    // No linked worktrees: the list is empty and git is not asked.
    ASSERT_TRUE(fresh.refs->worktrees);
    EXPECT_TRUE(fresh.refs->worktrees->empty());
    for (const std::string& sub : repo.subcommands())
        EXPECT_NE(sub, "worktree");

    repo.write("old name.txt", "content\n");
    repo.write("keep.txt", "k\n");
    repo.commit_all();
    std::string id = repo.git({"rev-parse", "HEAD"}).substr(0, 40);
    // git mv stages the rename, so it shows in the index column and the worktree column stays
    // empty. The blanks check that paths are not cut at a space.
    repo.git({"mv", "old name.txt", "new name .txt"});
    GitStatusResult renamed = run_status(repo);
    ASSERT_TRUE(renamed.outcome);
    EXPECT_EQ(renamed.outcome->head_id, id);
    ASSERT_EQ(renamed.outcome->entries.size(), 1u);
    const GitStatusEntry& rename = renamed.outcome->entries[0];
    EXPECT_EQ(rename.path, repo.path("new name .txt"));
    EXPECT_EQ(rename.original_path, repo.path("old name.txt"));
    EXPECT_EQ(rename.index, S::Renamed);
    EXPECT_EQ(rename.worktree, std::nullopt);
    EXPECT_FALSE(renamed.refs);

    // A refresh inspects the configuration once; its reads ask for nothing more.
    repo.clear_calls();
    ASSERT_TRUE(run_status(repo).outcome);
    EXPECT_EQ(repo.subcommands(), (std::vector<std::string>{"config", "status"}));

    repo.git({"commit", "-q", "-m", "rename"});
    repo.git({"checkout", "-q", "--detach"});
    GitStatusResult detached = run_status(repo, true);
    ASSERT_TRUE(detached.outcome);
    EXPECT_EQ(detached.outcome->head.kind, GitHead::Kind::Detached);
    EXPECT_EQ(detached.outcome->head.name.size(), 7u);
    ASSERT_TRUE(detached.refs);
    ASSERT_EQ(detached.refs->branches.size(), 1u);
    EXPECT_FALSE(detached.refs->branches[0].is_current);
}

TEST(GitStatus, UnmergedFilesAndTheirMarkers) {
    EnglishMessages english;
    GitFixture repo;
    repo.write("a.txt", "base\n");
    repo.write("b.txt", "base\n");
    repo.commit_all("base");
    repo.git({"checkout", "-q", "-b", "topic"});
    repo.write("a.txt", "topic\n");
    repo.write("b.txt", "topic\n");
    repo.commit_all("topic");
    repo.git({"checkout", "-q", "main"});
    repo.write("a.txt", "main\n");
    repo.write("b.txt", "main\n");
    repo.commit_all("main");
    EXPECT_NE(repo.run_git({"merge", "topic"}).code, 0);
    // This removes the conflict markers, but without git add the index still holds b.txt as
    // unmerged. So both files are Conflicted below, while unresolved_conflicts names only a.txt,
    // which still has its markers.
    repo.write("b.txt", "resolved\n");
    GitStatusResult result = run_status(repo);
    ASSERT_TRUE(result.outcome) << result.outcome.error().message;
    const GitStatus& status = *result.outcome;
    EXPECT_EQ(status.operation, GitOperation::Merge);
    for (std::string name : {"a.txt", "b.txt"}) {
        const GitStatusEntry* e = find_entry(status, repo.path(name));
        ASSERT_NE(e, nullptr) << name;
        EXPECT_EQ(e->index, std::nullopt);
        EXPECT_EQ(e->worktree, S::Conflicted);
    }
    EXPECT_EQ(status.unresolved_conflicts, std::vector<std::string>{repo.path("a.txt")});
}

TEST(GitStatus, ManyUntrackedFilesIgnoredOnesAndBlanks) {
    EnglishMessages english;
    GitFixture repo;
    repo.write(".gitignore", "*.o\nbuild/\n");
    repo.write("build/x", "x");
    repo.write("main.o", "x");
    repo.write("blank at end ", "x");
    repo.write("dir/in dir", "x");
    // Together with .gitignore, the name ending in a blank and dir/in dir, 10004 files are
    // untracked, which is past the limit. Git lists paths in sorted order, so those three come
    // before many/ and survive the cut.
    for (int i = 0; i < 10001; ++i)
        repo.write("many/f" + std::to_string(i), "");
    GitStatusResult result = run_status(repo);
    ASSERT_TRUE(result.outcome) << result.outcome.error().message;
    const GitStatus& status = *result.outcome;
    EXPECT_EQ(status.entries.size(), GIT_STATUS_ENTRY_LIMIT);
    EXPECT_TRUE(status.truncated);
    // An ignored folder counts once, without its trailing slash; build/x does not appear.
    EXPECT_EQ(status.ignored, (std::vector<std::string>{repo.path("build"), repo.path("main.o")}));
    const GitStatusEntry* blank = find_entry(status, repo.path("blank at end "));
    ASSERT_NE(blank, nullptr);
    EXPECT_EQ(blank->worktree, S::Untracked);
    EXPECT_FALSE(blank->is_directory);
    EXPECT_NE(find_entry(status, repo.path("dir/in dir")), nullptr);
}

TEST(GitStatus, BranchesRemotesStashesAndWorktrees) {
    EnglishMessages english;
    GitFixture repo;
    repo.write("a.txt", "a\n");
    repo.commit_all();
    repo.git({"branch", "zeta"});
    repo.git({"branch", "alpha"});
    repo.git({"remote", "add", "origin", repo.root()});
    repo.git({"update-ref", "refs/remotes/origin/main", "HEAD"});
    // origin/HEAD only points to origin/main. It is set here to show that the branch list leaves
    // it out.
    repo.git({"symbolic-ref", "refs/remotes/origin/HEAD", "refs/remotes/origin/main"});
    repo.git({"branch", "--set-upstream-to=origin/main", "main"});
    // A clean tree gives nothing to stash, so a tracked file is changed first. The 0x1f in the
    // message is also the field separator of the stash listing and has to survive it.
    repo.write("a.txt", "stashed\n");
    repo.git({"stash", "push", "-q", "-m", "work in\x1f" "progress"});
    std::string linked = repo.folder() / "linked";
    repo.git({"worktree", "add", "-q", "-b", "side", linked});
    repo.git({"worktree", "lock", "--reason", "kept", linked});

    GitStatusResult result = run_status(repo, true);
    ASSERT_TRUE(result.outcome) << result.outcome.error().message;
    ASSERT_TRUE(result.refs);
    std::vector<std::string> names;
    for (const GitBranchRef& b : result.refs->branches)
        names.push_back(b.name + (b.is_remote ? " remote" : "") + (b.is_current ? " current" : "") +
                        (b.upstream ? " -> " + *b.upstream : ""));
    EXPECT_EQ(names, (std::vector<std::string>{"alpha", "main current -> origin/main", "side", "zeta",
                                               "origin/main remote"}));
    ASSERT_EQ(result.refs->stashes.size(), 1u);
    EXPECT_EQ(result.refs->stashes[0].name, "stash@{0}");
    EXPECT_EQ(result.refs->stashes[0].message, "On main: work in\x1f" "progress");
    EXPECT_EQ(result.refs->stashes[0].oid.size(), 40u);
    ASSERT_TRUE(result.refs->worktrees);
    ASSERT_EQ(result.refs->worktrees->size(), 2u);
    EXPECT_EQ((*result.refs->worktrees)[0].path, repo.root());
    EXPECT_EQ((*result.refs->worktrees)[0].head, (GitHead{GitHead::Kind::Branch, "main"}));
    EXPECT_EQ((*result.refs->worktrees)[1].path, linked);
    EXPECT_TRUE((*result.refs->worktrees)[1].locked);
    EXPECT_EQ(result.outcome->ahead, 0u);

    // The status of the linked worktree names its own branch.
    GitFixture::Run status = repo.run_git({"status", "--porcelain=v2", "--branch"}, {}, linked);
    EXPECT_NE(status.out.find("branch.head side"), std::string::npos);
}

TEST(GitStatus, FailingWorktreeListing) {
    EnglishMessages english;
    GitFixture repo(std::vector<EnvVar>{{"ZAND_FAKE_GIT_FAIL", "worktree"}});
    repo.write("a.txt", "a\n");
    repo.commit_all();
    // Git keeps linked worktrees in this folder. Without any, git is not asked and the list is
    // empty; here it is asked and fails, so the list is absent while outcome and branches remain.
    repo.folder().mkdir("repo/.git/worktrees");
    GitStatusResult result = run_status(repo, true);
    ASSERT_TRUE(result.outcome);
    ASSERT_TRUE(result.refs);
    EXPECT_FALSE(result.refs->worktrees);
    EXPECT_EQ(result.refs->branches.size(), 1u);
}

TEST(GitStatus, MalformedOutput) {
    EnglishMessages english;
    // The record stops after its first code, too short to parse. An environment value cannot hold
    // a NUL, so the record end is written as a backslash and a zero.
    GitFixture repo({{"ZAND_FAKE_GIT_OUTPUT_FOR", "status"}, {"ZAND_FAKE_GIT_OUTPUT", "1 M\\0"}});
    GitStatusResult result = run_status(repo, true);
    ASSERT_FALSE(result.outcome);
    EXPECT_EQ(result.outcome.error().message, "Couldn’t read the output of git status");
    EXPECT_FALSE(result.refs);
}

TEST(GitStatus, ParsingPorcelain) {
    using namespace std::string_literals;
    struct Case {
        std::string output;
        bool readable;
    };
    // The s suffix keeps the NULs inside the strings. A record of kind 1 needs eight fields before
    // its path and exactly two status letters, and a rename needs a further record for the old
    // path. Kind u needs ten fields: in the readable case c is the tenth and the path is "d p",
    // while the shorter one ends before any path. Unknown kinds and empty headers are passed over.
    const Case cases[] = {
        {"1 .M N... 100644 100644 100644 a b path\0"s, true},
        {"1 .M N... 100644 100644 100644 a b\0"s, false},
        {"1 .MM N... 100644 100644 100644 a b p\0"s, false},
        {"2 R. N... 100644 100644 100644 a b R100 new\0"s, false},
        {"2 R. N... 100644 100644 100644 a b R100 new\0\0old\0"s, true},
        {"u UU N... 1 2 3 a b c p\0"s, false},
        {"u UU N... 1 2 3 4 a b c d p\0"s, true},
        {"?\0!\0x\0# \0#\0"s, true},
    };
    for (const Case& c : cases) {
        GitStatus status;
        EXPECT_EQ(parse_status_porcelain(c.output, "/r", status), c.readable) << c.output;
    }
    GitStatus status;
    // The literal is split before the 1 because \0 followed by a digit would read as one octal
    // escape. The count 4294967296 is one more than 32 bits can hold and gives 0, while the 12
    // beside it is kept.
    ASSERT_TRUE(parse_status_porcelain(
        "# branch.oid 0123456789abcdef\0# branch.head (detached)\0# branch.ab +12 -4294967296\0"
        "1 AM N... 0 1 2 a b x y\0? dir/\0! out/\0u AA N... 1 2 3 4 a b c m\0"s,
        "/r", status));
    EXPECT_EQ(status.head, (GitHead{GitHead::Kind::Detached, "0123456"}));
    EXPECT_EQ(status.ahead, 12u);
    EXPECT_EQ(status.behind, 0u);
    ASSERT_EQ(status.entries.size(), 3u);
    EXPECT_EQ(status.entries[0].path, "/r/x y");
    EXPECT_EQ(status.entries[0].index, S::Added);
    EXPECT_EQ(status.entries[0].worktree, S::Modified);
    EXPECT_EQ(status.entries[1].path, "/r/dir");
    EXPECT_TRUE(status.entries[1].is_directory);
    EXPECT_EQ(status.entries[2].worktree, S::Conflicted);
    EXPECT_EQ(status.ignored, std::vector<std::string>{"/r/out"});

    // Past the limit entries are dropped, headers and ignored paths still read.
    std::string many;
    for (size_t i = 0; i <= GIT_STATUS_ENTRY_LIMIT; ++i)
        many += "? f" + std::to_string(i) + '\0';
    many += "2 R. N... 1 2 3 a b R100 new\0old\0# branch.ab +3 -2\0! ign\0"s;
    GitStatus full;
    ASSERT_TRUE(parse_status_porcelain(many, "/r", full));
    EXPECT_EQ(full.entries.size(), GIT_STATUS_ENTRY_LIMIT);
    EXPECT_TRUE(full.truncated);
    EXPECT_EQ(full.ahead, 3u);
    EXPECT_EQ(full.behind, 2u);
    EXPECT_EQ(full.ignored, std::vector<std::string>{"/r/ign"});

    // C counts as Added and T as Modified. Codes come in pairs, so a lone D gives no entry.
    auto entry = status_entry_from_codes("/p", std::nullopt, "CT");
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->index, S::Added);
    EXPECT_EQ(entry->worktree, S::Modified);
    EXPECT_FALSE(status_entry_from_codes("/p", std::nullopt, "D"));
    // The limit counts characters, not bytes: two characters are three bytes here, as the second
    // takes two.
    EXPECT_EQ(collect_chars("h\xC3\xA9llo", 2), "h\xC3\xA9");
    EXPECT_EQ(collect_chars("ab", 7), "ab");
}

TEST(GitStatus, ParsingListings) {
    using namespace std::string_literals;
    // Each line holds the ref, a * if current, the upstream and the id, parted by NULs. Of six
    // lines three remain: the remote's HEAD, the tag and the line without fields are dropped.
    // Sorting puts a before b.
    auto refs = parse_branch_refs("refs/heads/b\0*\0\0id1\nrefs/remotes/o/HEAD\0\0\0id2\r\nrefs/tags/t\0\0\0id3\n"
                                  "refs/heads/a\0 \0gone/x\0id4\nrefs/remotes/o/a\0\0\0id5\nbroken\n"s);
    ASSERT_EQ(refs.size(), 3u);
    EXPECT_EQ(refs[0].name, "a");
    EXPECT_EQ(refs[0].upstream, "gone/x");
    EXPECT_TRUE(refs[1].is_current);
    EXPECT_EQ(refs[2].name, "o/a");
    EXPECT_EQ(refs[2].upstream, std::nullopt);

    // An empty field ends a worktree, and the HEAD line before the first one belongs to none. A
    // branch line wins over the id, detached shows its first seven characters, and bare leaves the
    // kind Unknown.
    auto worktrees = parse_worktree_list("HEAD ignored\0worktree /m\0HEAD 0123456789\0branch refs/heads/main\0\0"
                                         "worktree /d\0HEAD abcdef0123\0detached\0prunable gone\0\0"
                                         "worktree /b\0bare\0\0"s);
    ASSERT_EQ(worktrees.size(), 3u);
    EXPECT_EQ(worktrees[0].head, (GitHead{GitHead::Kind::Branch, "main"}));
    EXPECT_EQ(worktrees[1].head, (GitHead{GitHead::Kind::Detached, "abcdef0"}));
    EXPECT_TRUE(worktrees[1].prunable);
    EXPECT_EQ(worktrees[2].head.kind, GitHead::Kind::Unknown);

    // Only the first two separators split a line; later ones stay in the message. The line with
    // two fields and the blank one are dropped, while stash@{2} keeps an empty message.
    auto stashes = parse_stash_list("stash@{0}\x1f" "id\x1fmsg\x1fwith\x1f" "separators\nstash@{1}\x1fonly one\n\n"
                                    "stash@{2}\x1fid2\x1f\r\n");
    ASSERT_EQ(stashes.size(), 2u);
    EXPECT_EQ(stashes[0].message, "msg\x1fwith\x1fseparators");
    EXPECT_EQ(stashes[1].name, "stash@{2}");
    EXPECT_EQ(stashes[1].message, "");
    EXPECT_TRUE(parse_stash_list("").empty());
}

TEST(GitStatus, NoStashes) {
    EnglishMessages english;
    GitFixture repo;
    repo.write("a.txt", "a\n");
    repo.commit_all();
    // With nothing stashed, git prints nothing and still succeeds, so an empty list is expected,
    // not an error.
    auto stashes = git_stash_list(repo.context(), repo.root(), std::make_shared<zand::platform::ProcessCancel>());
    ASSERT_TRUE(stashes) << stashes.error().message;
    EXPECT_TRUE(stashes->empty());
}
