// Sync against a bare remote that a second clone also pushes to.

#include "operation_support.h"

#include "zand-git/sync.h"

using namespace zand::git;
using namespace zand::git::test;

namespace {

using Command = std::vector<std::string>;

class SyncFixture {
  public:
    SyncFixture() {
      repo.write("a.txt", "a\n");
      repo.commit_all("first");
      remote = repo.folder() / "remote.git";
      other = repo.folder() / "other";
      repo.git({"init", "-q", "--bare", "-b", "main", remote});
      repo.git({"remote", "add", "origin", remote});
      repo.git({"push", "-q", "-u", "origin", "main"});
      repo.git({"clone", "-q", remote, other});
      for (auto [key, value] : {std::pair{"user.name", "Other"}, {"user.email", "other@example.invalid"}})
          other_git({"config", key, value});
    }

    std::string other_git(std::vector<std::string> args) {
        auto run = repo.run_git(std::move(args), {}, other);
        EXPECT_EQ(run.code, 0) << run.err;
        return run.out;
    }
    // A commit in the second clone, pushed.
    void push_from_other(const std::string& file) {
        other_git({"pull", "-q", "--no-rebase"});
        repo.folder().write("other/" + file, file + "\n");
        other_git({"add", "-A"});
        other_git({"commit", "-q", "-m", file});
        other_git({"push", "-q"});
    }
    GitJobResult sync() {
        repo.clear_calls();
        return run_operation(repo, git_sync_job);
    }
    // The commands after the fetch that change something.
    std::vector<Command> changes() {
        std::vector<Command> out;
        for (Command& command : recorded_commands(repo))
            if (command[0] == "pull" || command[0] == "push") out.push_back(std::move(command));
        return out;
    }
    std::string head(const std::string& rev = "HEAD") { return repo.git({"rev-parse", rev}); }

    GitFixture repo;
    std::string remote, other;
};

} // namespace

TEST(GitSync, FollowsTheCounts) {
    EnglishMessages english;
    SyncFixture f;

    // Up to date: nothing pulled or pushed, empty summary.
    EXPECT_EQ(summary_of(f.sync()), "");
    EXPECT_TRUE(f.changes().empty());
    ASSERT_EQ(f.repo.subcommands().front(), "config");
    EXPECT_EQ(recorded_commands(f.repo).front(), (Command{"fetch"}));

    // Only behind: one merge pull, its first line the summary.
    f.push_from_other("b.txt");
    EXPECT_EQ(summary_of(f.sync()).rfind("Updating ", 0), 0u);
    EXPECT_EQ(f.changes(), (std::vector<Command>{{"pull", "--no-rebase"}}));
    EXPECT_EQ(f.repo.read("b.txt"), "b.txt\n");

    // Only ahead: one push.
    f.repo.write("c.txt", "c\n");
    f.repo.commit_all("c");
    f.sync();
    EXPECT_EQ(f.changes(), (std::vector<Command>{{"push"}}));
    EXPECT_EQ(f.head("origin/main"), f.head());

    // Amended after pushing: ahead 1 and behind 1, the upstream only holds
    // an older state, so a forced push with a lease and no pull.
    f.repo.write("c.txt", "amended\n");
    f.repo.git({"commit", "-q", "-a", "--amend", "-m", "c amended"});
    f.sync();
    EXPECT_EQ(f.changes(), (std::vector<Command>{{"push", "--force-with-lease"}}));
    EXPECT_EQ(f.repo.git({"--git-dir", f.remote, "rev-parse", "main"}), f.head());

    // Both moved: pull (a merge without pull.rebase), then push.
    f.push_from_other("d.txt");
    f.repo.write("e.txt", "e\n");
    f.repo.commit_all("e");
    f.sync();
    EXPECT_EQ(f.changes(), (std::vector<Command>{{"pull", "--no-rebase"}, {"push"}}));
    EXPECT_EQ(f.repo.git({"--git-dir", f.remote, "rev-parse", "main"}), f.head());
    EXPECT_EQ(f.repo.git({"rev-list", "--count", "--merges", "HEAD^..HEAD"}), "1\n");

    // With pull.rebase set, even to false, git's own choice: plain pull.
    f.repo.git({"config", "pull.rebase", "false"});
    f.push_from_other("g.txt");
    f.repo.write("h.txt", "h\n");
    f.repo.commit_all("h");
    f.sync();
    EXPECT_EQ(f.changes(), (std::vector<Command>{{"pull"}, {"push"}}));

    // No upstream: git's rev-list error, nothing pulled or pushed.
    f.repo.git({"switch", "-q", "-c", "lonely"});
    std::string error = error_of(f.sync());
    EXPECT_NE(error.find("no upstream"), std::string::npos) << error;
    EXPECT_TRUE(f.changes().empty());
}

TEST(GitSync, RevListCountParse) {
    const std::pair<std::string, uint64_t> cases[] = {
        {"3\n", 3},
        {" +12 \r\n", 12},
        {"", 0},
        {"-1", 0},
        {"1 2", 0},
        {"0x10", 0},
        {"18446744073709551615", UINT64_MAX},
        {"18446744073709551616", 0},
        {"\xff", 0},
        {"+", 0},
    };
    for (const auto& [text, count] : cases)
        EXPECT_EQ(parse_rev_list_count(text), count) << text;
}
