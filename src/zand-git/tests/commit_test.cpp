/*
 * Calls the commit panel's jobs directly on temporary git repositories, then asks git what became
 * of HEAD, the index and the work tree. run_job puts a channel sender into a request, calls the
 * job and takes the result out again; panel_job and commit build the requests from a GitFixture.
 * Tests that look for leftover private index folders point TMPDIR, which the whole process shares,
 * at a folder of their own. The random helpers make texts and cut-down patches, so that a partial
 * commit can be held against the same selection applied by git. A few tests call the text and
 * parsing functions without a job.
 */
#include "zand-git/testing/test_support.h"

#include "zand-git/commit.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <random>

using namespace zand::git;
using namespace zand::git::test;
using zand::platform::EnvVar;

namespace {

// Runs a commit-panel job body and returns what it sent.
template <class Kind, class Job, class Request> Kind run_job(Job job, Request request) {
    auto [sender, receiver] = zand::platform::make_channel<CommitPanelResult>();
    // A job that needs no further data takes the CommitPanelJob itself; the other requests carry
    // it in their job member, so the sender goes one level deeper.
    if constexpr (std::is_same_v<Request, CommitPanelJob>) {
        request.sender = sender;
    } else {
        request.job.sender = sender;
    }
    job(std::move(request));
    // Doesn't wait: the job must have sent its result by the time it returns, or this finds
    // nothing.
    auto got = receiver.try_recv();
    EXPECT_TRUE(got);
    // The caller names the result type it expects; a job that sent another alternative of the
    // variant gives null here.
    Kind* kind = std::get_if<Kind>(&got.value->kind);
    EXPECT_NE(kind, nullptr);
    return std::move(*kind);
}

// Leaves the sender empty, since run_job fills it in just before the job is called.
CommitPanelJob panel_job(GitFixture& repo) {
    return {{}, repo.root(), repo.slot(), repo.tools()};
}

// Sets request.job itself, so a test fills in only the message, the paths and the options it is
// about.
CommitPanelResult::Commit commit(GitFixture& repo, CommitRequest request) {
    request.job = panel_job(repo);
    return run_job<CommitPanelResult::Commit>(git_commit_job, std::move(request));
}

// Points the private index folders at a folder of the test's own.
class TemporaryFolderForIndexes {
  public:
    // Copies the old value before setenv, because the pointer from getenv may not outlive a change
    // of the environment.
    TemporaryFolderForIndexes() {
        const char* old = std::getenv("TMPDIR");
        if (old) m_saved = old;
        ::setenv("TMPDIR", m_folder.path().c_str(), 1);
    }
    // A variable that wasn't set is removed again rather than left empty. The members are
    // destroyed after this body, so TMPDIR has stopped naming m_folder by the time the folder
    // goes.
    ~TemporaryFolderForIndexes() {
        if (m_saved)
            ::setenv("TMPDIR", m_saved->c_str(), 1);
        else
            ::unsetenv("TMPDIR");
    }
    // Counts just the names with the commit index prefix, so anything else put under TMPDIR
    // meanwhile doesn't matter. Each comparison adds 0 or 1.
    size_t leftovers() const {
        size_t n = 0;
        for (auto& e : std::filesystem::directory_iterator(m_folder.path()))
            n += e.path().filename().string().starts_with(COMMIT_INDEX_FOLDER_PREFIX);
        return n;
    }

  private:
    TempFolder m_folder;
    // Empty when TMPDIR wasn't set, which the destructor must tell apart from a set value.
    std::optional<std::string> m_saved;
};

std::string ten_lines(const std::string& changed_first, const std::string& changed_last) {
    std::string text = changed_first + "\n";
    for (int i = 2; i <= 9; ++i)
        text += "line " + std::to_string(i) + "\n";
    return text + changed_last + "\n";
}


// A text of unique lines (so that any diff aligns them one way), with the
// given break, and optionally no break after the last line.
std::string unique_lines(std::mt19937& rng, size_t count, std::string_view brk, bool final_break) {
    std::string text;
    for (size_t i = 0; i < count; ++i) {
        text += "line " + std::to_string(i) + " " + std::to_string(rng() % 1000);
        if (i + 1 < count || final_break) text += brk;
    }
    return text;
}

// The text with random replacements, insertions and deletions, each
// followed by an unchanged line so that every diff finds the same hunks;
// the last line may change too.
std::string edited(std::mt19937& rng, std::string_view text, std::string_view brk) {
    // The lines keep their own breaks, which is why they are appended below without adding one.
    std::vector<std::string_view> lines = zand::core::split_lines(text);
    std::string out;
    for (size_t i = 0; i < lines.size(); ++i) {
        // Drawn before the switch, so each line looked at takes two numbers from the generator
        // whichever case follows.
        std::string added = "new " + std::to_string(rng()) + std::string(brk);
        // Three of the six values edit and the other three keep the line, so about half of the
        // lines looked at are changed.
        switch (rng() % 6) {
        case 0: out += added; break; // replaced
        case 1: break;                // deleted
        case 2: out += added + std::string(lines[i]); break;
        default: out += lines[i]; continue;
        }
        if (i + 1 < lines.size()) out += lines[++i];
    }
    return out;
}

// Keeps the hunks of a `git diff -U0` patch whose flag is set, with their
// new-side starts moved by the hunks dropped before them (as an interactive
// add recounts them), since hunks without context are placed by those.
std::string patch_with(std::string_view patch, const std::vector<bool>& keep) {
    std::string out;
    // Stays -1 through the file header lines before the first "@@", which are kept whatever the
    // flags say.
    int hunk = -1;
    // The net number of lines that the hunks dropped so far would have added; negative when they
    // mostly delete.
    int64_t shift = 0;
    for (std::string_view line : zand::core::split_lines(patch)) {
        if (line.starts_with("@@ ")) {
            ++hunk;
            // "@@ -a[,b] +c[,d] @@"
            int64_t a = 0, b = 1, c = 0, d = 1;
            std::string header(line);
            // Git leaves out a count of 1. For "@@ -5 +6,2 @@" this scan reads only the 5, so b is
            // 1, while the next one reads c as 6 and d as 2.
            if (std::sscanf(header.c_str(), "@@ -%" SCNd64 ",%" SCNd64, &a, &b) < 2) b = 1;
            if (std::sscanf(header.c_str() + header.find(" +"), " +%" SCNd64 ",%" SCNd64, &c, &d) < 2) d = 1;
            if (!keep[size_t(hunk)]) {
                // If "@@ -3,0 +4,2 @@" is dropped, shift becomes 2, and a later "@@ -10 +12 @@" is
                // written as "@@ -10,1 +10,1 @@": without the two inserted lines its text stands
                // two lines higher. The old-side start stays, since the old file is the same.
                shift += d - b;
                continue;
            }
            out += "@@ -" + std::to_string(a) + "," + std::to_string(b) + " +" + std::to_string(c - shift) + "," +
                   std::to_string(d) + " @@\n";
            continue;
        }
        // Everything up to the next header goes with its hunk, including git's note about a
        // missing final line break. Content lines start with "+", "-" or a backslash, so they
        // aren't taken for headers.
        if (hunk < 0 || keep[size_t(hunk)]) out += line;
    }
    return out;
}

} // namespace

TEST(GitCommit, HunkSelection) {
    std::string old_text = "a\nb\nc\nd\ne\nf\ng\n";
    std::string new_text = "A\nb\nc\nd\nx\ne\nf\nG\n";
    auto old_lines = zand::core::split_lines(old_text), new_lines = zand::core::split_lines(new_text);
    zand::core::LineDiff hunks = zand::core::diff_lines(old_lines, new_lines);
    ASSERT_EQ(hunks.size(), 3u);
    // Identifies the insertion by its content, so that a case can name it with a range that lies
    // nowhere near it.
    uint64_t insertion_key = zand::core::hunk_key(old_lines, new_lines, hunks[1]);
    struct Case {
        std::vector<ExcludedHunk> excluded;
        std::string committed;
    };
    // An exclusion takes effect through its key or through its old-line range. The last two cases
    // mark the edge for the insertion at 4: the range 3..4 ends where it stands and leaves it out,
    // while 2..3 ends a line earlier and leaves nothing out.
    const Case cases[] = {
        {{}, new_text},
        {{{0, 1, zand::core::hunk_key(old_lines, new_lines, hunks[0])}}, "a\nb\nc\nd\nx\ne\nf\nG\n"},
        // Its content changed since: the key is stale, the range still overlaps.
        {{{0, 1, 12345}}, "a\nb\nc\nd\nx\ne\nf\nG\n"},
        {{{6, 7, 1}}, "A\nb\nc\nd\nx\ne\nf\ng\n"},
        // The insertion before "e" (old line 4) by its key, or by a touching range.
        {{{100, 100, insertion_key}}, "A\nb\nc\nd\ne\nf\nG\n"},
        {{{4, 4, 1}}, "A\nb\nc\nd\ne\nf\nG\n"},
        {{{3, 4, 1}}, "A\nb\nc\nd\ne\nf\nG\n"},
        {{{2, 3, 1}}, new_text},
    };
    for (const Case& c : cases)
        EXPECT_EQ(apply_included_hunks(old_text, new_text, c.excluded), c.committed);
    // A new file whose one hunk is left out is committed empty.
    auto new_file = zand::core::split_lines("x\ny\n");
    std::vector<std::string_view> none;
    uint64_t key = zand::core::hunk_key(none, new_file, {0, 0, 0, 2});
    EXPECT_EQ(apply_included_hunks("", "x\ny\n", std::vector<ExcludedHunk>{{0, 0, key}}), "");
}

TEST(GitCommit, WholeFilesLeaveOtherStagedChangesStaged) {
    EnglishMessages english;
    GitFixture repo;
    repo.write("a.txt", "a\n");
    repo.write("b.txt", "b\n");
    repo.commit_all();
    repo.write("a.txt", "a2\n");
    repo.write("b.txt", "b2\n");
    // b.txt is staged but not among the request's paths: it must stay out of the commit and still
    // be staged afterwards.
    repo.git({"add", "b.txt"});
    repo.write("new file.txt", "n\n");
    CommitRequest request;
    request.message = "whole files\n";
    request.paths = {repo.path("a.txt"), repo.path("new file.txt")};
    // An untracked file is named in both lists: in paths to be committed, and here because git
    // doesn't know it yet.
    request.untracked_paths = {repo.path("new file.txt")};
    // Forgets the calls made while setting up, so that the commit call looked at below is the
    // job's own.
    repo.clear_calls();
    auto result = commit(repo, std::move(request));
    ASSERT_TRUE(result.outcome) << result.outcome.error().message;
    // The outcome is the abbreviated id. Cutting git's answer to the same length drops its line
    // break.
    EXPECT_EQ(*result.outcome, repo.git({"rev-parse", "--short", "HEAD"}).substr(0, result.outcome->size()));
    EXPECT_EQ(result.message, "whole files\n");
    EXPECT_EQ(repo.git({"show", "--name-only", "--format=%s", "HEAD"}), "whole files\n\na.txt\nnew file.txt\n");
    EXPECT_EQ(repo.git({"diff", "--cached", "--name-only"}), "b.txt\n");
    // Stays false if no commit call was made at all. The ":(literal)" prefix makes git take the
    // path as it is, without reading wildcards in it.
    bool only = false;
    for (const GitCall& call : repo.calls())
        if (call.subcommand() == "commit") only = call.has_arg("--only") && call.has_arg(":(literal)a.txt");
    EXPECT_TRUE(only);
}

TEST(GitCommit, FailedCommitTakesTheUntrackedFileOutOfTheIndex) {
    EnglishMessages english;
    GitFixture repo;
    repo.write("a.txt", "a\n");
    repo.commit_all();
    repo.write("new.txt", "n\n");
    CommitRequest request;
    // Git strips a message of blanks down to nothing and refuses to commit, which makes the job
    // fail at its last step.
    request.message = "  \n";
    request.paths = {repo.path("new.txt")};
    request.untracked_paths = {repo.path("new.txt")};
    auto result = commit(repo, std::move(request));
    ASSERT_FALSE(result.outcome);
    EXPECT_FALSE(result.outcome.error().message.empty());
    // Git won't commit a path it doesn't know, so a new file has to enter the index first. After
    // the failure it must be out again and show as untracked, just as before.
    EXPECT_EQ(repo.git({"ls-files", "new.txt"}), "");
    EXPECT_EQ(repo.git({"status", "--porcelain"}), "?? new.txt\n");
}

TEST(GitCommit, OneOfTwoHunksLeftOut) {
    EnglishMessages english;
    // Must exist before the job runs, so that the job's private index folder is made where
    // leftovers looks.
    TemporaryFolderForIndexes indexes;
    GitFixture repo;
    repo.write("f.txt", ten_lines("first", "last"));
    // Executable, to see that rebuilding a file's entry from its text keeps the mode.
    repo.write("run.sh", ten_lines("#!/bin/sh", "exit 0"), 0755);
    repo.commit_all();
    repo.write("f.txt", ten_lines("FIRST", "LAST"));
    repo.write("run.sh", ten_lines("#!/bin/sh", "exit 1"), 0755);
    std::string head_text = ten_lines("first", "last"), work_text = ten_lines("FIRST", "LAST");
    auto old_lines = zand::core::split_lines(head_text), new_lines = zand::core::split_lines(work_text);
    auto hunks = zand::core::diff_lines(old_lines, new_lines);
    ASSERT_EQ(hunks.size(), 2u);
    CommitRequest request;
    // f.txt leaves out its second hunk, the last line. run.sh is listed as partial with nothing
    // left out, so all of its change must be committed.
    request.message = "partial";
    request.paths = {repo.path("f.txt"), repo.path("run.sh")};
    request.partial_files = {
        {repo.path("f.txt"), {{hunks[1].old_start, hunks[1].old_end, zand::core::hunk_key(old_lines, new_lines, hunks[1])}}},
        {repo.path("run.sh"), {}},
    };
    auto result = commit(repo, std::move(request));
    ASSERT_TRUE(result.outcome) << result.outcome.error().message;
    EXPECT_EQ(repo.git({"show", "HEAD:f.txt"}), ten_lines("FIRST", "last"));
    // The repository's own index has to follow the new commit. If it kept the old entry, the
    // committed hunk would show up as a staged change that undoes it.
    EXPECT_EQ(repo.git({"diff", "--cached", "--", "f.txt"}), "");
    // What remains against the index is just the hunk left out; "FIRST" is committed and must not
    // appear.
    std::string unstaged = repo.git({"diff", "-U0", "--", "f.txt"});
    EXPECT_NE(unstaged.find("-last\n+LAST\n"), std::string::npos) << unstaged;
    EXPECT_EQ(unstaged.find("FIRST"), std::string::npos) << unstaged;
    EXPECT_EQ(repo.git({"ls-tree", "HEAD", "run.sh"}).substr(0, 6), "100755");
    // Only the commit and the index may change; the file on disk keeps both edits.
    EXPECT_EQ(repo.read("f.txt"), ten_lines("FIRST", "LAST"));
    EXPECT_EQ(indexes.leftovers(), 0u);
}

// Our job against git's own route (the diff, the patch without the left-out
// hunks, apply --cached, commit) on fixed-seed random selections: the same
// tree, the same index, the same changes left in the work tree.
TEST(GitCommit, PartialCommitsMatchGitsOwnRoute) {
    EnglishMessages english;
    struct Variant {
        std::string_view brk;
        bool final_break;
    };
    const Variant variants[] = {{"\n", true}, {"\r\n", true}, {"\n", false}, {"\r\n", false}};
    // The space and the tab make git quote the name in its output, and the subfolder makes the
    // tree nested.
    const std::string names[] = {"f.txt", "sub dir/tab\tname.txt"};
    // With a fixed seed each run tests the same texts and selections, so a failing trial can be
    // repeated.
    std::mt19937 rng(71);
    for (int trial = 0; trial < 8; ++trial) {
        SCOPED_TRACE("trial " + std::to_string(trial));
        // Eight trials go through the four variants twice.
        const Variant& variant = variants[trial % std::size(variants)];
        // Both repositories get the same files and the same edits; they differ only in the way the
        // commit is made.
        GitFixture ours, theirs;
        std::string base[2], work[2];
        for (size_t f = 0; f < 2; ++f) {
            // Between 20 and 39 lines, enough for several hunks in each file.
            base[f] = unique_lines(rng, 20 + rng() % 20, variant.brk, variant.final_break);
            work[f] = edited(rng, base[f], variant.brk);
        }
        for (GitFixture* repo : {&ours, &theirs}) {
            for (size_t f = 0; f < 2; ++f)
                repo->write(names[f], base[f], f == 1 ? 0755 : 0644);
            // Committed whole next to the two partial files, so one commit mixes both kinds.
            repo->write("whole.txt", "old\n");
            repo->commit_all("base");
            for (size_t f = 0; f < 2; ++f)
                repo->write(names[f], work[f], f == 1 ? 0755 : 0644);
            repo->write("whole.txt", "new\n");
        }
        CommitRequest request;
        request.message = "partial";
        request.paths = {ours.path(names[0]), ours.path(names[1]), ours.path("whole.txt")};
        for (size_t f = 0; f < 2; ++f) {
            auto old_lines = zand::core::split_lines(base[f]), new_lines = zand::core::split_lines(work[f]);
            auto hunks = zand::core::diff_lines(old_lines, new_lines);
            // Taken while their index still holds the base text, so the patch has all hunks of
            // this file.
            std::string patch = theirs.git({"diff", "-U0", "--", names[f]});
            std::vector<bool> keep;
            PartialFile partial{ours.path(names[f]), {}};
            for (const zand::core::DiffHunk& hunk : hunks) {
                // Both routes get the same choice: keep steers the patch for git, and the hunks
                // not kept become the excluded hunks of our request.
                keep.push_back(rng() % 2 == 0);
                if (!keep.back())
                    partial.excluded_hunks.push_back(
                        {hunk.old_start, hunk.old_end, zand::core::hunk_key(old_lines, new_lines, hunk)});
            }
            size_t git_hunks = 0;
            for (std::string_view line : zand::core::split_lines(patch))
                git_hunks += line.starts_with("@@ ");
            // patch_with looks up keep by the position of git's hunks. Should the two diffs cut
            // the change differently, the flags would belong to other hunks or run out, so the
            // test stops here.
            ASSERT_EQ(git_hunks, hunks.size()) << patch;
            // --cached changes the index and leaves the work tree alone. --unidiff-zero is needed
            // because git apply otherwise expects context lines around a hunk.
            theirs.git({"apply", "--cached", "--unidiff-zero"}, patch_with(patch, keep));
            request.partial_files.push_back(std::move(partial));
        }
        theirs.git({"add", "whole.txt"});
        theirs.git({"commit", "-q", "-m", "partial"});
        auto result = commit(ours, std::move(request));
        ASSERT_TRUE(result.outcome) << result.outcome.error().message;
        // Compares trees rather than commit ids, which also depend on the time of the commit.
        // ls-files -s adds the mode and blob of each index entry, and diff and status show what is
        // left uncommitted.
        for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
                 {"rev-parse", "HEAD^{tree}"}, {"ls-files", "-s", "-z"}, {"diff", "--", "."}, {"status", "--porcelain", "-z"}})
            EXPECT_EQ(ours.git(args), theirs.git(args)) << args[0];
        for (size_t f = 0; f < 2; ++f)
            EXPECT_EQ(ours.read(names[f]), work[f]);
    }
}

TEST(GitCommit, NewFileLeftOutIsTheEmptyRootCommit) {
    EnglishMessages english;
    TemporaryFolderForIndexes indexes;
    GitFixture repo;
    // Nothing has been committed yet, so the job has no HEAD to start from.
    repo.write("new.txt", "x\ny\n");
    auto lines = zand::core::split_lines("x\ny\n");
    std::vector<std::string_view> none;
    CommitRequest request;
    request.message = "root";
    request.paths = {repo.path("new.txt")};
    request.untracked_paths = {repo.path("new.txt")};
    // Leaves out the one hunk there is, old 0..0 to new 0..2, so no line of the file is committed.
    request.partial_files = {{repo.path("new.txt"), {{0, 0, zand::core::hunk_key(none, lines, {0, 0, 0, 2})}}}};
    auto result = commit(repo, std::move(request));
    ASSERT_TRUE(result.outcome) << result.outcome.error().message;
    EXPECT_EQ(repo.git({"rev-list", "--count", "HEAD"}), "1\n");
    // The file itself is still part of the commit, with empty content.
    EXPECT_EQ(repo.git({"show", "HEAD:new.txt"}), "");
    EXPECT_EQ(indexes.leftovers(), 0u);
}

TEST(GitCommit, FailingUpdateIndexLeavesNoIndex) {
    EnglishMessages english;
    TemporaryFolderForIndexes indexes;
    // Makes the job's update-index step fail with the message expected below.
    GitFixture repo(std::vector<EnvVar>{{"ZAND_FAKE_GIT_FAIL", "update-index"}});
    repo.write("f.txt", "a\n");
    repo.commit_all();
    repo.write("f.txt", "b\n");
    CommitRequest request;
    request.message = "m";
    request.paths = {repo.path("f.txt")};
    // Even with no hunk left out, an entry here sends the file through the private index.
    request.partial_files = {{repo.path("f.txt"), {}}};
    auto result = commit(repo, std::move(request));
    ASSERT_FALSE(result.outcome);
    EXPECT_EQ(result.outcome.error().message, "planned failure");
    EXPECT_EQ(indexes.leftovers(), 0u);
    // The index git was given lived in a private folder.
    std::string index;
    // The folder is gone by now, so its path is taken from the environment recorded with the
    // read-tree call.
    for (const GitCall& call : repo.calls())
        if (call.subcommand() == "read-tree" && call.var("GIT_INDEX_FILE")) index = *call.var("GIT_INDEX_FILE");
    ASSERT_FALSE(index.empty());
    std::string name = std::filesystem::path(index).filename();
    std::string folder = std::filesystem::path(index).parent_path().filename();
    // The index name carries the id of this process, since the job runs inside the test.
    EXPECT_TRUE(name.starts_with("zand-index-" + std::to_string(::getpid()) + "-")) << name;
    EXPECT_TRUE(folder.starts_with("zand-commit-")) << folder;
}

TEST(GitCommit, DuringAMergeAndARebase) {
    EnglishMessages english;
    GitFixture repo;
    repo.write("a.txt", "base\n");
    repo.commit_all("base");
    repo.git({"checkout", "-q", "-b", "topic"});
    repo.write("a.txt", "topic\n");
    repo.commit_all("topic");
    repo.git({"checkout", "-q", "main"});
    // Main gets a commit of its own, so the branches diverge; --no-commit then stops the merge
    // with its result staged and the merge still open.
    repo.write("b.txt", "main\n");
    repo.commit_all("main");
    repo.git({"merge", "--no-commit", "--no-ff", "topic"});
    repo.write("b.txt", "changed\n");

    CommitRequest partial;
    partial.message = "merge";
    partial.paths = {repo.path("b.txt")};
    // Nothing is left out here, yet an entry in partial_files is enough to be refused during a
    // merge.
    partial.partial_files = {{repo.path("b.txt"), {}}};
    auto refused = commit(repo, std::move(partial));
    ASSERT_FALSE(refused.outcome);
    EXPECT_EQ(refused.outcome.error().message, "Merge in progress; can’t commit only some changes");

    // Drops the commits of the setup, which the loop over the calls would otherwise look at too.
    repo.clear_calls();
    CommitRequest whole;
    whole.message = "merge";
    whole.paths = {repo.path("b.txt")};
    auto merged = commit(repo, std::move(whole));
    ASSERT_TRUE(merged.outcome) << merged.outcome.error().message;
    // Counts commits with more than one parent: the job has finished the merge rather than made a
    // plain commit.
    EXPECT_EQ(repo.git({"rev-list", "--count", "--merges", "HEAD"}), "1\n");
    EXPECT_EQ(repo.git({"show", "HEAD:b.txt"}), "changed\n");
    for (const GitCall& call : repo.calls())
        if (call.subcommand() == "commit") {
            // Git refuses to commit only some paths while a merge is open, so --only must be
            // absent here.
            EXPECT_FALSE(call.has_arg("--only"));
            EXPECT_FALSE(call.has_arg("--amend"));
        }

    // A rebase in progress is no reason to refuse.
    repo.folder().mkdir("repo/.git/rebase-merge");
    repo.write("b.txt", "again\n");
    CommitRequest during_rebase;
    during_rebase.message = "during rebase";
    during_rebase.paths = {repo.path("b.txt")};
    during_rebase.partial_files = {{repo.path("b.txt"), {}}};
    auto rebased = commit(repo, std::move(during_rebase));
    EXPECT_TRUE(rebased.outcome) << rebased.outcome.error().message;
    std::filesystem::remove_all(repo.path(".git/rebase-merge"));
}

TEST(GitCommit, AmendAndStagedContent) {
    EnglishMessages english;
    GitFixture repo;
    repo.write("a.txt", "a\n");
    repo.commit_all("first");
    // From here a.txt has three contents: "a" in HEAD, "staged" in the index and "unstaged" on
    // disk.
    repo.write("a.txt", "staged\n");
    repo.git({"add", "a.txt"});
    repo.write("a.txt", "unstaged\n");
    CommitRequest request;
    request.message = "amended";
    request.amend = true;
    request.paths = {repo.path("a.txt")};
    // Asks for the content in the index. Without it the path would be taken from disk, as whole
    // files are.
    request.staged_paths = {repo.path("a.txt")};
    auto result = commit(repo, std::move(request));
    ASSERT_TRUE(result.outcome) << result.outcome.error().message;
    // Still one commit: the amended one has taken the place of the first.
    EXPECT_EQ(repo.git({"rev-list", "--count", "HEAD"}), "1\n");
    EXPECT_EQ(repo.git({"log", "-1", "--format=%s"}), "amended\n");
    EXPECT_EQ(repo.git({"show", "HEAD:a.txt"}), "staged\n");
    // A blank first column and an M in the second mean nothing is staged and the later edit is
    // still on disk.
    EXPECT_EQ(repo.git({"status", "--porcelain"}), " M a.txt\n");
}

TEST(GitCommit, PartialFileErrors) {
    EnglishMessages english;
    GitFixture repo;
    // The bytes FF and FE occur nowhere in UTF-8. They are in the committed version while the file
    // on disk is plain text, so the old side alone is enough to be refused.
    repo.write("bin.dat", "\xff\xfe\n");
    repo.commit_all();
    repo.write("bin.dat", "x\n");
    GitContext context = repo.context();
    auto not_utf8 = build_partial_text(context, repo.root(), {repo.path("bin.dat"), {}});
    ASSERT_FALSE(not_utf8);
    EXPECT_EQ(not_utf8.error().message, "“bin.dat” isn’t UTF-8 text, so its changes can’t be partially committed");
    auto missing = build_partial_text(context, repo.root(), {repo.path("gone.txt"), {}});
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().message, "Couldn’t read “gone.txt”: No such file or directory");
}

TEST(GitCommit, UndoRollbackAndLastCommit) {
    EnglishMessages english;
    GitFixture repo;
    repo.write("a.txt", "a\n");
    repo.commit_all("root");
    auto info = run_job<CommitPanelResult::LastCommit>(git_last_commit_info_job, panel_job(repo));
    ASSERT_TRUE(info.info);
    EXPECT_EQ(info.info->subject, "root");
    // rev-parse ends with a line break; the first 40 characters are the full SHA-1 id.
    EXPECT_EQ(info.info->oid, repo.git({"rev-parse", "HEAD"}).substr(0, 40));
    // The length of a date such as "2024-01-02 03:04".
    EXPECT_EQ(info.info->date.size(), 16u);

    // Undo of the root commit removes the branch; the change stays staged.
    auto undone = run_job<CommitPanelResult::UndoCommit>(git_undo_commit_job, UndoCommitRequest{*info.info, panel_job(repo)});
    ASSERT_TRUE(undone.outcome) << undone.outcome.error().message;
    EXPECT_NE(repo.run_git({"rev-parse", "--verify", "--quiet", "HEAD"}).code, 0);
    EXPECT_EQ(repo.git({"status", "--porcelain"}), "A  a.txt\n");
    // A branch without commits is an ordinary state: no info and an empty message, rather than an
    // error.
    auto nothing = run_job<CommitPanelResult::LastCommit>(git_last_commit_info_job, panel_job(repo));
    EXPECT_FALSE(nothing.info);
    EXPECT_EQ(run_job<CommitPanelResult::LastMessage>(git_last_message_job, panel_job(repo)).message, "");

    repo.git({"commit", "-q", "-m", "again"});
    // Verbatim cleanup keeps the blank first line. The subject is therefore empty, and the message
    // keeps its leading break but loses the two at its end.
    repo.git({"commit", "-q", "--allow-empty", "--cleanup=verbatim", "-F", "-"}, "\nsecond line\n\n");
    auto second = run_job<CommitPanelResult::LastCommit>(git_last_commit_info_job, panel_job(repo));
    ASSERT_TRUE(second.info);
    EXPECT_EQ(second.info->subject, "");
    EXPECT_EQ(second.info->message, "\nsecond line");
    EXPECT_EQ(run_job<CommitPanelResult::LastMessage>(git_last_message_job, panel_job(repo)).message, "\nsecond line");
    // HEAD moved since: the undo is refused and nothing changes.
    repo.git({"commit", "-q", "--allow-empty", "-m", "third"});
    std::string head = repo.git({"rev-parse", "HEAD"});
    // The undo names the commit it expects at HEAD. That is the second one, but the third is on
    // top by now.
    auto refused = run_job<CommitPanelResult::UndoCommit>(git_undo_commit_job, UndoCommitRequest{*second.info, panel_job(repo)});
    EXPECT_FALSE(refused.outcome);
    // The result hands back the commit it was asked to undo, also when it refuses.
    EXPECT_EQ(refused.commit, *second.info);
    EXPECT_EQ(repo.git({"rev-parse", "HEAD"}), head);
    auto latest = run_job<CommitPanelResult::LastCommit>(git_last_commit_info_job, panel_job(repo));
    auto undo = run_job<CommitPanelResult::UndoCommit>(git_undo_commit_job, UndoCommitRequest{*latest.info, panel_job(repo)});
    EXPECT_TRUE(undo.outcome);
    EXPECT_EQ(repo.git({"rev-parse", "HEAD"}).substr(0, 40), second.info->oid);

    // Rollback: an added file leaves the index, a changed one returns to HEAD.
    repo.write("a.txt", "changed\n");
    repo.write("added.txt", "new\n");
    repo.git({"add", "added.txt"});
    RollbackRequest rollback;
    rollback.restore_paths = {repo.path("a.txt")};
    rollback.unstage_paths = {repo.path("added.txt")};
    rollback.count = 2;
    rollback.job = panel_job(repo);
    auto rolled = run_job<CommitPanelResult::Rollback>(git_rollback_job, std::move(rollback));
    ASSERT_TRUE(rolled.outcome) << rolled.outcome.error().message;
    EXPECT_EQ(*rolled.outcome, 2u);
    EXPECT_EQ(repo.read("a.txt"), "a\n");
    // Leaving the index doesn't delete the file: added.txt is still on disk, now untracked.
    EXPECT_EQ(repo.git({"status", "--porcelain"}), "?? added.txt\n");
}

TEST(GitCommit, ParsingTheLastCommit) {
    using namespace std::string_literals;
    // NUL separates id, time, date and message; the message takes everything after the third NUL,
    // even further NULs. The s suffix keeps them in the string. The literal is split before "2024"
    // because "\0" followed by a digit would be read as a longer octal escape.
    auto info = parse_last_commit_info(" abc \0+1700000000\0" "2024-01-02 03:04\0subject\r\nbody\0more\n\n"s);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->oid, "abc");
    EXPECT_EQ(info->time, 1700000000);
    EXPECT_EQ(info->date, "2024-01-02 03:04");
    EXPECT_EQ(info->subject, "subject");
    EXPECT_EQ(info->message, "subject\r\nbody\0more"s);
    // The message may be empty, but the NUL before it must be there: the second bad input below
    // lacks it and is refused.
    auto empty_message = parse_last_commit_info("abc\0-5\0d\0"s);
    ASSERT_TRUE(empty_message);
    EXPECT_EQ(empty_message->time, -5);
    EXPECT_EQ(empty_message->message, "");
    // In order: an id alone, no message field, an empty id, a sign without digits, two signs, a
    // number too large for 64 bits, a letter after the digits, and an empty time.
    for (std::string bad : {"abc"s, "abc\0" "1\0d"s, "\0" "1\0d\0m"s, "abc\0+\0d\0m"s, "abc\0+-1\0d\0m"s,
                            "abc\0" "99999999999999999999\0d\0m"s, "abc\0" "1x\0d\0m"s, "abc\0\0d\0m"s})
        EXPECT_FALSE(parse_last_commit_info(bad)) << bad;
}
