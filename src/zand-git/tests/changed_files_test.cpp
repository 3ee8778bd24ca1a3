// The files of a commit (or between two revisions) with their line counts,
// and the jobs that read a commit's details for the history tab.

#include "zand-git/testing/test_support.h"

#include "zand-git/commit_details.h"
#include "zand-git/file_diff.h"

#include <random>

using namespace zand::git;
using namespace zand::git::test;
using namespace zand::tools;
using namespace std::string_literals;

namespace {

using Counts = std::optional<std::pair<uint64_t, uint64_t>>;

// The arguments follow the order in which the tables read best; the aggregate itself takes counts
// first and kind last. Counts are added lines, then deleted lines, and nullopt means that no line
// counts exist, which differs from a pair of zeros.
GitChangedFile entry(GitFileStatus kind, std::string path, Counts counts, std::optional<std::string> old_path = {}) {
    return GitChangedFile{counts, std::move(path), std::move(old_path), kind};
}

// rev-parse ends its output with a newline, which has to go before the id can be compared or
// passed on as an argument.
std::string head_id(GitFixture& repo, const std::string& revision = "HEAD") {
    std::string id = repo.git({"rev-parse", revision});
    return id.substr(0, id.find('\n'));
}

// try_recv doesn't wait, so the job must have sent its result before this is called. That holds
// here because the tests call the jobs directly on their own thread. std::get throws if the result
// is of another kind than the one asked for.
template <class Kind> Kind receive(zand::platform::Receiver<GitLogResult>& receiver) {
    auto got = receiver.try_recv();
    EXPECT_TRUE(got);
    return std::get<Kind>(std::move(got.value->kind));
}

// Runs the job to its end and returns its one result. The tag 5 is arbitrary: it only has to come
// back unchanged with the oid, so that a receiver can match a result to its request. Leaving out
// the base compares the commit with its first parent.
GitCommitDetailsResult details(GitFixture& repo, const std::string& oid, std::optional<std::string> base = {}) {
    auto [sender, receiver] = zand::platform::make_channel<GitLogResult>();
    git_commit_details_job({sender, repo.root(), oid, std::move(base), 5, repo.slot(), repo.tools()});
    auto result = receive<GitCommitDetailsResult>(receiver);
    EXPECT_EQ(result.oid, oid);
    EXPECT_EQ(result.tag, 5u);
    return result;
}

} // namespace

// The lists are compared whole, so the order counts as much as the entries. Paths sort by
// component: "dir/b.txt" comes before "dir-x.txt" because "dir" is shorter than "dir-x.txt",
// although '-' is a smaller byte than '/'.
TEST(GitChangedFiles, ParseTable) {
    const std::string root = "/r";
    struct Case {
        std::string name;
        std::string output;
        std::vector<GitChangedFile> expected;
    };
    // Each output holds the raw records first and the numstat records after them, with NUL between
    // fields. The s suffix keeps those NULs, which would otherwise end the string. Literals are
    // split before a digit because "\0" followed by "3" would be read as the single octal escape
    // "\03". For a rename the numstat path field is empty and two names follow, so R087 with
    // "5\t2\t" gives one entry with counts 5 and 2 and both paths.
    const Case cases[] = {
        {"modified, added, deleted, counts matched in order",
         ":100644 100644 aaa bbb M\0m.txt\0:000000 100644 000 ccc A\0a.txt\0:100644 000000 ddd 000 D\0d.txt\0"
         "3\t1\tm.txt\0" "2\t0\ta.txt\0" "0\t4\td.txt\0"s,
         {entry(GitFileStatus::Added, "/r/a.txt", std::pair(2, 0)),
          entry(GitFileStatus::Deleted, "/r/d.txt", std::pair(0, 4)),
          entry(GitFileStatus::Modified, "/r/m.txt", std::pair(3, 1))}},
        {"a rename with a score keeps both paths; the numstat names skipped",
         ":100644 100644 aaa bbb R087\0old name.txt\0new\tname.txt\0" "5\t2\t\0old name.txt\0new\tname.txt\0"s,
         {entry(GitFileStatus::Renamed, "/r/new\tname.txt", std::pair(5, 2), "/r/old name.txt")}},
        {"a copy is added, only its new path",
         ":100644 100644 aaa aaa C100\0src.c\0copy.c\0" "0\t0\t\0src.c\0copy.c\0"s,
         {entry(GitFileStatus::Added, "/r/copy.c", std::pair(0, 0))}},
        {"binary: no counts; '+' read; type change and unmerged are modified",
         ":100644 100644 a b M\0bin\0:100644 120000 a b T\0link\0:000000 000000 a b U\0u\0"
         "-\t-\tbin\0+7\t+0\tlink\0" "1\t-\tu\0"s,
         {entry(GitFileStatus::Modified, "/r/bin", std::nullopt),
          entry(GitFileStatus::Modified, "/r/link", std::pair(7, 0)),
          entry(GitFileStatus::Modified, "/r/u", std::nullopt)}},
        {"non-UTF-8 bytes kept; sorted by components, not by bytes",
         ":1 1 a b M\0dir-x.txt\0:1 1 a b M\0dir/b.txt\0:1 1 a b M\0\xff.txt\0:1 1 a b M\0\xc3\xa9.txt\0"
         "1\t1\tdir-x.txt\0" "2\t2\tdir/b.txt\0" "3\t3\t\xff.txt\0" "4\t4\t\xc3\xa9.txt\0"s,
         {entry(GitFileStatus::Modified, "/r/dir/b.txt", std::pair(2, 2)),
          entry(GitFileStatus::Modified, "/r/dir-x.txt", std::pair(1, 1)),
          entry(GitFileStatus::Modified, "/r/\xc3\xa9.txt", std::pair(4, 4)),
          entry(GitFileStatus::Modified, "/r/\xff.txt", std::pair(3, 3))}},
        {"no numstat part: counts absent", ":1 1 a b M\0f\0"s, {entry(GitFileStatus::Modified, "/r/f", std::nullopt)}},
        {"a raw line cut short ends the listing", ":1 1 a b M\0f\0:1 1 a b R100\0only-old\0"s,
         {entry(GitFileStatus::Modified, "/r/f", std::nullopt)}},
        {"huge counts past 64 bits read as binary", ":1 1 a b M\0f\0" "99999999999999999999\t1\tf\0"s,
         {entry(GitFileStatus::Modified, "/r/f", std::nullopt)}},
        {"nothing", "", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parse_git_changed_files(c.output, root), c.expected) << c.name;
}

TEST(GitChangedFiles, BadOutputIsData) {
    // The fixed seed, used with plain remainders instead of a library distribution, gives the same
    // inputs in each run, so a failing input can be reproduced.
    std::mt19937 rng(26107);
    const std::string sample = ":100644 100644 aaa bbb R100\0a b\0c\0:1 1 a b M\0d\0" "1\t2\t\0a b\0c\0" "-\t-\td\0"s;
    // Mostly characters that mean something in the format, so that random input gets past the
    // first checks more often than evenly spread bytes would.
    const std::string alphabet = ":\0\t -+0123456789RCADMab/"s;
    for (int i = 0; i < 3000; ++i) {
        std::string input;
        // Odd rounds damage a valid sample with one to five edits, which reaches deep into the
        // parser; even rounds build input from nothing.
        if (i % 2) {
            input = sample;
            for (int edits = 1 + int(rng() % 5); edits > 0; --edits) {
                // The position may equal the size, so an insertion can also append. An erase stops
                // at the end of the string, however many bytes it was given.
                size_t at = rng() % (input.size() + 1);
                if (rng() % 2)
                    input.insert(at, 1, alphabet[rng() % alphabet.size()]);
                else if (at < input.size())
                    input.erase(at, 1 + rng() % 6);
            }
        } else {
            // Lengths run from 0 to 199. About two in three characters come from the alphabet, the
            // others can be any byte value.
            input.resize(rng() % 200);
            for (char& c : input)
                c = rng() % 3 ? alphabet[rng() % alphabet.size()] : char(rng());
        }
        auto entries = parse_git_changed_files(input, "/r");
        // At most one entry per raw line.
        EXPECT_LE(entries.size(), size_t(std::count(input.begin(), input.end(), ':')));
    }
}

TEST(GitChangedFiles, RealCommits) {
    EnglishMessages english;
    GitFixture repo;
    repo.write("a.txt", "one\ntwo\nthree\n");
    repo.write("dir/b.txt", "b\n");
    repo.write("dir-x.txt", "x\n");
    // The NUL byte makes git treat the file as binary, so numstat gives no line counts for it.
    repo.write("bin.dat", "\0\1\2"s);
    // This name holds a tab, the field separator of numstat, and the next one isn't valid UTF-8.
    // Both must come back byte for byte.
    repo.write("tab\there é.txt", "t\n");
    repo.write("\xff\xfe-latin.txt", "l\n");
    repo.commit_all("root");
    std::string root_id = head_id(repo);

    // The content stays the same, so the rename is certain to be detected and its counts are 0 and
    // 0.
    repo.git({"mv", "a.txt", "c.txt"});
    repo.write("bin.dat", "\0\3"s);
    // Only the mode changes here, which must still list the file, with counts 0 and 0.
    std::filesystem::permissions(repo.path("dir/b.txt"), std::filesystem::perms::owner_exec,
                                 std::filesystem::perm_options::add);
    repo.git({"rm", "-q", "dir-x.txt"});
    repo.write("tab\there é.txt", "t\nu\n");
    repo.write("\xff\xfe-latin.txt", "m\n");
    repo.commit_all("second");
    std::string second = head_id(repo);

    auto root_files = details(repo, root_id);
    ASSERT_TRUE(root_files.files) << root_files.files.error().message;
    ASSERT_TRUE(root_files.message);
    EXPECT_EQ(*root_files.message, "root");
    // A root commit has no parent, so its whole tree is listed as added.
    std::vector<GitChangedFile> root_expected = {
        entry(GitFileStatus::Added, repo.path("a.txt"), std::pair(3, 0)),
        entry(GitFileStatus::Added, repo.path("bin.dat"), std::nullopt),
        entry(GitFileStatus::Added, repo.path("dir/b.txt"), std::pair(1, 0)),
        entry(GitFileStatus::Added, repo.path("dir-x.txt"), std::pair(1, 0)),
        entry(GitFileStatus::Added, repo.path("tab\there é.txt"), std::pair(1, 0)),
        entry(GitFileStatus::Added, repo.path("\xff\xfe-latin.txt"), std::pair(1, 0)),
    };
    EXPECT_EQ(*root_files.files, root_expected);

    // Without a base: the first parent (of a merge too), or nothing for a root commit.
    repo.clear_calls();
    auto changed = details(repo, second);
    // Returns the first recorded diff-tree call from the subcommand on, leaving out the global
    // options before it. With no such call the result is empty and the comparison fails.
    auto listing_args = [&] {
        for (const GitCall& call : repo.calls())
            if (call.subcommand() == "diff-tree") {
                auto at = std::find(call.args.begin(), call.args.end(), "diff-tree");
                return std::vector<std::string>(at, call.args.end());
            }
        return std::vector<std::string>();
    };
    std::vector<std::string> options = {"diff-tree", "-r", "-M", "-z", "--no-commit-id", "--raw", "--numstat"};
    auto with = [&](std::vector<std::string> tail) {
        std::vector<std::string> all = options;
        all.insert(all.end(), tail.begin(), tail.end());
        return all;
    };
    // The arguments must match in order too. After --end-of-options git takes what follows as
    // revisions, even if it begins with a dash.
    EXPECT_EQ(listing_args(), with({"--diff-merges=first-parent", "--root", "--end-of-options", second}));
    // The calls had to be cleared again, because listing_args would otherwise still find the first
    // listing.
    repo.clear_calls();
    (void)details(repo, second, root_id);
    EXPECT_EQ(listing_args(), with({"--end-of-options", root_id, second}));
    ASSERT_TRUE(changed.files) << changed.files.error().message;
    // The rename is sorted under its new name, so c.txt stands between bin.dat and dir/b.txt.
    std::vector<GitChangedFile> expected = {
        entry(GitFileStatus::Modified, repo.path("bin.dat"), std::nullopt),
        entry(GitFileStatus::Renamed, repo.path("c.txt"), std::pair(0, 0), repo.path("a.txt")),
        entry(GitFileStatus::Modified, repo.path("dir/b.txt"), std::pair(0, 0)), // the mode only
        entry(GitFileStatus::Deleted, repo.path("dir-x.txt"), std::pair(0, 1)),
        entry(GitFileStatus::Modified, repo.path("tab\there é.txt"), std::pair(1, 0)),
        entry(GitFileStatus::Modified, repo.path("\xff\xfe-latin.txt"), std::pair(1, 1)),
    };
    EXPECT_EQ(*changed.files, expected);

    // A listed name that is not UTF-8 still reads its file in a commit diff.
    auto [diff_sender, diff_receiver] = zand::platform::make_channel<GitLogResult>();
    // back() is the non-UTF-8 name, as 0xff sorts after the other names; a file added to this test
    // must not sort after it. The left side is the root commit's text, the right side the second
    // commit's.
    git_commit_file_diff_job({changed.files->back(), diff_sender, repo.root(), second, "", root_id, repo.slot(),
                              repo.tools()});
    auto latin = receive<GitCommitFileDiffResult>(diff_receiver);
    ASSERT_TRUE(latin.outcome) << latin.outcome.error().message;
    EXPECT_EQ((*latin.outcome)->left.text.to_string(), "l\n");
    EXPECT_EQ((*latin.outcome)->right.text.to_string(), "m\n");

    // With a base: the files between the two (the same here).
    auto [sender, receiver] = zand::platform::make_channel<GitLogResult>();
    git_commit_files_job({sender, repo.root(), root_id, second, 8, repo.slot(), repo.tools()});
    auto between = receive<GitCommitFilesResult>(receiver);
    EXPECT_EQ(between.base, root_id);
    EXPECT_EQ(between.commit, second);
    EXPECT_EQ(between.tag, 8u);
    ASSERT_TRUE(between.files);
    EXPECT_EQ(*between.files, expected);
    // Comparing a commit with itself succeeds with an empty list; having no changes isn't a
    // failure.
    auto same = details(repo, second, second);
    ASSERT_TRUE(same.files);
    EXPECT_TRUE(same.files->empty());
}

TEST(GitChangedFiles, MergeCommitListsWhatWasMergedIn) {
    GitFixture repo;
    repo.write("base.txt", "b\n");
    repo.commit_all("base");
    repo.git({"checkout", "-q", "-b", "side"});
    repo.write("side.txt", "s\n");
    repo.commit_all("side");
    repo.git({"checkout", "-q", "main"});
    // A commit on main as well makes the two histories diverge. Compared with the first parent,
    // main.txt is already there, so only side.txt counts as brought in by the merge.
    repo.write("main.txt", "m\n");
    repo.commit_all("main");
    repo.git({"merge", "-q", "--no-ff", "-m", "merge side", "side"});

    auto merge = details(repo, head_id(repo));
    ASSERT_TRUE(merge.files) << merge.files.error().message;
    EXPECT_EQ(*merge.files, std::vector{entry(GitFileStatus::Added, repo.path("side.txt"), std::pair(1, 0))});
    ASSERT_TRUE(merge.message);
    EXPECT_EQ(*merge.message, "merge side");
}

TEST(GitChangedFiles, MessageAndFailures) {
    EnglishMessages english;
    GitFixture repo;
    repo.write("a.txt", "a\n");
    repo.git({"add", "-A"});
    // The blank line between subject and body must survive, while the trailing spaces and newlines
    // must not show up in the message.
    repo.git({"commit", "-q", "-m", "subject\n\nbody line  \n\n\n"});
    auto ok = details(repo, head_id(repo));
    ASSERT_TRUE(ok.message);
    EXPECT_EQ(*ok.message, "subject\n\nbody line");

    // An unknown commit: both fail with git's text.
    auto unknown = details(repo, "0123456789012345678901234567890123456789");
    ASSERT_FALSE(unknown.message);
    ASSERT_FALSE(unknown.files);
    EXPECT_FALSE(unknown.message.error().message.empty());
    EXPECT_FALSE(unknown.files.error().message.empty());

    // The message read alone may fail while the files are read.
    GitFixture failing(std::vector<zand::platform::EnvVar>{{"ZAND_FAKE_GIT_FAIL", "show"}});
    // The variable makes git's "show" fail in this fixture. The message and the files are read by
    // separate commands, so each outcome has its own error and one failure leaves the other result
    // usable.
    failing.write("a.txt", "a\n");
    failing.commit_all();
    auto half = details(failing, head_id(failing));
    ASSERT_FALSE(half.message);
    EXPECT_EQ(half.message.error().message, "planned failure");
    ASSERT_TRUE(half.files);
    EXPECT_EQ(half.files->size(), 1u);

    // Without git: both outcomes fail, the message says why.
    TempFolder bin;
    // PATH holds only an empty folder, so no git can be found there.
    auto tools = ToolEnvironment::create(std::vector<zand::platform::EnvVar>{{"PATH", bin.path()}});
    auto slot = std::make_shared<GitContextSlot>();
    auto [sender, receiver] = zand::platform::make_channel<GitLogResult>();
    git_commit_details_job({sender, bin.path(), "abc", std::nullopt, 1, slot, tools});
    auto unusable = receive<GitCommitDetailsResult>(receiver);
    ASSERT_FALSE(unusable.message);
    EXPECT_EQ(unusable.message.error().message, "Can’t use Git: Git not found");
    ASSERT_FALSE(unusable.files);
    // The reason is given once, in the message's error; the files' error is present but empty.
    EXPECT_EQ(unusable.files.error().message, "");
    // This result has no message field, so here the files' error carries the reason. The channel
    // can be used again because the earlier result was already taken out.
    git_commit_files_job({sender, bin.path(), "a", "b", 1, slot, tools});
    auto unusable_files = receive<GitCommitFilesResult>(receiver);
    ASSERT_FALSE(unusable_files.files);
    EXPECT_EQ(unusable_files.files.error().message, "Can’t use Git: Git not found");
}

TEST(GitChangedFiles, UntrustedRepositoryIsReadWithoutItsPrograms) {
    GitFixture repo;
    std::string marker = plant_program_settings(repo);
    repo.write("a.txt", "a\nb\n");
    // The overrides keep the planted hooks and filters from running during the test's own commit;
    // cat passes the content through unchanged. With -a only tracked files are committed, which is
    // why a.txt appears as modified with one added line.
    repo.git({"-c", "core.hooksPath=/dev/null", "-c", "filter.x.clean=cat", "-c", "filter.x.smudge=cat", "commit",
              "-q", "-a", "-m", "second"});
    // Setting up may already have left the marker behind. Removing it here means that finding it
    // later can only be due to the details job. A marker that doesn't exist is no error for
    // remove.
    std::filesystem::remove(marker);
    auto result = details(repo, head_id(repo));
    ASSERT_TRUE(result.files) << result.files.error().message;
    EXPECT_EQ(*result.files, std::vector{entry(GitFileStatus::Modified, repo.path("a.txt"), std::pair(1, 0))});
    ASSERT_TRUE(result.message);
    EXPECT_FALSE(std::filesystem::exists(marker));
}
