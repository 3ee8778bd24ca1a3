// Bad input is data: random and mutated bytes through every reader of git's
// output and of repository files. Nothing may crash (the sanitizers watch),
// and the matcher's work stays within its bound.

#include "fuzz_mutator.h"
#include "zand-platform/testing/temp_folder.h"

#include "zand-git/blob.h"
#include "zand-git/commit.h"
#include "zand-git/conflict_regions.h"
#include "zand-git/ignore_matcher.h"
#include "zand-git/operations.h"
#include "zand-git/parse.h"
#include "zand-git/repository.h"
#include "zand-git/sync.h"
#include "zand-git/trust.h"
#include "zand-git/worktrees.h"

#include <gtest/gtest.h>

#include <random>

using namespace zand::git;
using namespace zand::git::test;
using namespace zand::test_support;
using namespace std::string_literals;

namespace {

// The sample is well formed, so that mutated copies stay close enough to the real format to get
// past a parser's first checks. The s suffix keeps the NULs that separate records. A rename
// record's old path is a NUL-separated field of its own.
const std::string STATUS_SAMPLE =
    "# branch.oid 0123456789abcdef0123456789abcdef01234567\0# branch.head main\0# branch.upstream origin/main\0"
    "# branch.ab +1 -2\0"
    "1 .M N... 100644 100644 100644 0123456789abcdef0123456789abcdef01234567 "
    "0123456789abcdef0123456789abcdef01234567 a b.txt\0"
    "2 R. N... 100644 100644 100644 0123 4567 R100 new\0old\0"
    "u UU N... 100644 100644 100644 100644 a b c conflicted\0? untracked/\0! ignored\0"s;
const std::string REFS_SAMPLE = "refs/heads/main\0*\0origin/main\0abc\nrefs/remotes/origin/HEAD\0\0\0abc\n"
                                "refs/remotes/origin/main\0\0\0abc\n"s;
const std::string WORKTREE_SAMPLE = "worktree /a\0HEAD abc\0branch refs/heads/main\0\0worktree /b\0HEAD def\0"
                                    "detached\0locked reason\0prunable gone\0\0"s;
// The literals are split after \x1f because a hex escape takes in all the hex digits that follow
// it, and the letters of “abc” and “def” are hex digits.
const std::string STASH_SAMPLE = "stash@{0}\x1f" "abc\x1fOn main: x\nstash@{1}\x1f" "def\x1fWIP\n";
// Split for a like reason: \0 followed directly by 17 would be read as the octal escape \017.
const std::string LAST_COMMIT_SAMPLE = "abc\0" "1700000000\0" "2024-01-02 03:04\0subject\n\nbody\n"s;
const std::string CONFIG_SAMPLE = "local\0core.fsmonitor\n/x\0local\0filter.a.b.clean\nc\0global\0core.hookspath\n~/h\0"
                                  "worktree\0core.hookspath\nrel/\0local\0diff.x.textconv\nt\0"s;
const std::string FAILURE_SAMPLE = "hint: a\nwarning: b\nfatal: fatal: error: c\nCONFLICT (x)\n! [rejected]\n";

} // namespace

TEST(GitFuzz, OutputParsers) {
    Mutator m(20240601);
    for (int round = 0; round < 3000; ++round) {
        // One round in four uses random bytes, 750 of the 3,000; the others edit the sample.
        auto input = [&](const std::string& sample) {
            return round % 4 == 0 ? m.random_bytes(300) : m.mutate(sample);
        };
        GitStatus status;
        (void)parse_status_porcelain(input(STATUS_SAMPLE), "/root", status);
        EXPECT_LE(status.entries.size(), GIT_STATUS_ENTRY_LIMIT);
        (void)parse_branch_refs(input(REFS_SAMPLE));
        (void)parse_worktree_list(input(WORKTREE_SAMPLE));
        (void)parse_stash_list(input(STASH_SAMPLE));
        (void)parse_last_commit_info(input(LAST_COMMIT_SAMPLE));
        (void)git_trust_report_from_listing(input(CONFIG_SAMPLE), "/nonexistent/repo", "/nonexistent/hooks",
                                            std::string("/nonexistent/home"));
        (void)git_failure_message(input(FAILURE_SAMPLE));
        (void)git_blob_absent(input("fatal: path 'x' does not exist in 'HEAD'\n"), "HEAD");
        (void)status_entry_from_codes("/p", std::nullopt, input("MM"));
        (void)collect_chars(input("h\xC3\xA9llo"), m.next() % 8);
        (void)repo_relative_path(input("/r/a//b/../c"), input("/r"));
        (void)parse_rev_list_count(input(" +42\n"));
        (void)first_remote_name(input("\n-x\n origin \r\nup\n"));
        std::string status_output = input(" M a\0?? b/c\0D  d\0"s);
        // A counted entry must have used up at least one byte of the output, so the output's
        // length bounds the sum.
        auto [modified, untracked] = count_worktree_status(status_output);
        EXPECT_LE(modified + untracked, status_output.size());
        (void)upstream_of_ref(input("refs/heads/a\0refs/remotes/o/a\nrefs/heads/b\0\n"s), "refs/heads/a");
        for (std::string_view entry : split_nul_entries(input("a.log\0cache/\0caf\xe9/x\0"s)))
            EXPECT_FALSE(entry.empty());
    }
}

TEST(GitFuzz, RepositoryFiles) {
    TempFolder folder;
    Mutator m(77);
    for (int round = 0; round < 300; ++round) {
        // Unmutated, the two files lead from wt to main/.git/worktrees/wt and from there, by
        // ../.., to main/.git. The rounds take turns between a random .git file, a random
        // commondir and both mutated, so that either step of the chain gets damaged.
        folder.write("wt/.git", round % 3 == 0 ? m.random_bytes(100) : m.mutate("gitdir: ../main/.git/worktrees/wt\n"));
        folder.write("main/.git/worktrees/wt/commondir", round % 3 == 1 ? m.random_bytes(100) : m.mutate("../..\n"));
        auto git_dir = resolve_git_dir(folder / "wt");
        auto common = git_common_dir(folder / "wt");
        // Without a git directory there must be no common directory either. The reverse is not
        // asserted, since a damaged commondir leaves the .git file readable.
        if (!git_dir) {
            EXPECT_FALSE(common);
        }
        if (git_dir) (void)git_operation_state(*git_dir);
    }
}

TEST(GitFuzz, IgnoreMatcher) {
    Mutator m(31337);
    const std::string alphabet = "ab/*?[]!^-\\# .:\n\rx"s;
    const std::string sample = "*.o\n!keep.o\n/build/\na/**/b\n[a-c]?x\n\\#h\n[[:alpha:]]*\nx/**\n**/y\n"s;
    for (int round = 0; round < 2000; ++round) {
        std::string file = round % 2 ? m.random_bytes(200, alphabet) : m.mutate(sample);
        // Every fiftieth round adds a line of 3,000 stars, a bracket that is never closed and
        // 3,000 letters, met by paths of up to 4,000 bytes. A matcher that backtracked through all
        // the stars would far exceed the bound below.
        if (round % 50 == 0) file += std::string(3000, '*') + "[" + std::string(3000, 'a') + "\n";
        IgnoreMatcher matcher = IgnoreMatcher::parse(file);
        for (int p = 0; p < 8; ++p) {
            std::string path = m.random_bytes(round % 50 == 0 ? 4000 : 60, "ab/.x[*"s);
            uint64_t steps = 0;
            (void)matcher.verdict(path, p % 2, steps);
            // The work may grow with the path length times the file length and no faster. A path
            // of 60 bytes against a file of 200 is allowed 4 * 62 * 202 = 50,096 steps, and the
            // added 2 still leaves 16 steps when both are empty.
            EXPECT_LE(steps, 4 * (path.size() + 2) * (file.size() + 2)) << file << " / " << path;
        }
        std::vector<std::string> patterns = {m.random_bytes(20, alphabet), m.mutate("[a-z]*.txt")};
        (void)IgnoreMatcher::from_patterns(patterns);
    }
}

TEST(GitFuzz, ConflictParser) {
    Mutator m(4242);
    const std::string sample = "<<<<<<< HEAD\nmine\n||||||| base\nold\n=======\ntheirs\n>>>>>>> topic\n";
    TempFolder folder;
    for (int round = 0; round < 1500; ++round) {
        // The sample is doubled so that an edit which breaks the end of the first conflict can
        // make it run into the second.
        std::string text = round % 3 == 0 ? m.random_bytes(300, "<|=> \n\rx\xff"s) : m.mutate(sample + sample);
        zand::platform::Rope rope(text);
        auto regions = parse_conflict_regions(rope);
        for (const ConflictRegion& r : regions) {
            ASSERT_LT(r.start_line, r.separator_line);
            ASSERT_LT(r.separator_line, r.end_line);
            if (r.base_line) {
                ASSERT_LT(r.start_line, *r.base_line);
                ASSERT_LT(*r.base_line, r.separator_line);
            }
            for (ConflictSide side : {ConflictSide::Current, ConflictSide::Incoming, ConflictSide::Both})
                (void)conflict_side_text(rope, r, side);
        }
        // The file reader has to agree with the in-memory parse on whether the same bytes hold a
        // conflict. Only one round in ten writes the file.
        if (round % 10 == 0) {
            EXPECT_EQ(read_conflict_regions(folder.write("f", text)), !regions.empty());
        }
    }
}

// git.worktreeCopy patterns as the copy uses them: one line each, then the
// verdict on ls-files entries.
TEST(GitFuzz, WorktreeCopyPatterns) {
    Mutator m(2612);
    const std::string alphabet = "ab/*?[]!^-\\# .:\n\rx"s;
    for (int round = 0; round < 2000; ++round) {
        std::vector<std::string> patterns;
        for (int i = 0; i < 4; ++i)
            patterns.push_back(round % 2 ? m.random_bytes(16, alphabet) : m.mutate("!cache/[a-c]*.log"));
        auto matcher = IgnoreMatcher::from_patterns(patterns);
        // A pattern list may be refused, but the error must then say why, since its description
        // goes into the message for a failed copy.
        if (!matcher) {
            EXPECT_FALSE(matcher.error().description.empty());
            (void)copy_failed_message(matcher.error().pattern, matcher.error().description);
            continue;
        }
        // The entries are views into this string, so it has to outlive the loop. The s suffix
        // keeps the NUL in the alphabet, which is what divides the bytes into entries.
        std::string entries = m.random_bytes(120, "ab/.x[*\0"s);
        for (std::string_view entry : split_nul_entries(entries)) {
            uint64_t steps = 0;
            (void)matcher->verdict(entry, entry.ends_with('/'), steps);
            // Each pattern counts as one line of a file, hence one more byte for its newline, and
            // the bound is then the one used for a whole ignore file.
            size_t pattern_bytes = 0;
            for (const std::string& p : patterns)
                pattern_bytes += p.size() + 1;
            EXPECT_LE(steps, 4 * (entry.size() + 2) * (pattern_bytes + 2));
        }
    }
}
