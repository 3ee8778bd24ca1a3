// The history log's record and decoration parsers.

#include "zand-platform/testing/temp_folder.h"

#include "zand-git/log.h"

#include <gtest/gtest.h>

#include <random>

using namespace zand::git;
using namespace std::string_literals;

namespace {

// Ids for the parser tests: ID_A and ID_B have 40 hex digits, the length of a SHA-1 id, and ID_256
// has 64 with upper-case letters among them.
const std::string ID_A = "0123456789abcdef0123456789abcdef01234567";
const std::string ID_B = "89abcdef0123456789abcdef0123456789abcdef";
const std::string ID_256 = "0123456789ABCDEF0123456789abcdef0123456789abcdef0123456789abcdef";

// Joins the fields with the unit separator, putting none after the last. The number of separators
// therefore tells how many fields a record has, which the too-short records below depend on.
std::string record(const std::vector<std::string>& fields) {
    std::string out;
    for (size_t i = 0; i < fields.size(); ++i)
        out += (i ? "\x1f" : "") + fields[i];
    return out;
}

} // namespace

TEST(GitLogParse, Decorations) {
    using Kind = GitRef::Kind;
    // Each text is paired with the refs expected from it, in order. The arrow after HEAD makes
    // main the current branch, while a bare HEAD is a detached one without a name. A remote's own
    // HEAD, the stash, notes and blank entries give nothing. A tag is accepted with or without
    // refs/tags/, and a remote branch keeps its remote's name and any further slashes.
    const std::pair<std::string, std::vector<GitRef>> cases[] = {
        {"HEAD -> refs/heads/main, refs/remotes/origin/main, refs/remotes/origin/HEAD, tag: refs/tags/release",
         {{Kind::CurrentBranch, "main"}, {Kind::RemoteBranch, "origin/main"}, {Kind::Tag, "release"}}},
        {"HEAD, refs/heads/topic", {{Kind::DetachedHead, std::nullopt}, {Kind::LocalBranch, "topic"}}},
        {" refs/stash ,  , refs/notes/commits, tag: v1", {{Kind::Tag, "v1"}}},
        {"", {}},
        {"refs/remotes/up/feature/x", {{Kind::RemoteBranch, "up/feature/x"}}},
    };
    for (const auto& [text, refs] : cases)
        EXPECT_EQ(parse_git_decorations(text), refs) << text;
}

TEST(GitLogParse, Records) {
    // The subject is the eighth and last field, so a separator inside it belongs to the subject
    // and does not start a ninth. The newlines in front of the id must be skipped.
    auto commit = parse_git_log_record(
        "\n\n" + record({ID_A, ID_B + " " + ID_A, "Zoë", "z@example.invalid", "1700000000", "2023-11-14 22:13",
                         "HEAD -> refs/heads/main", "subject\x1fwith a unit separator"}));
    ASSERT_TRUE(commit);
    EXPECT_EQ(commit->oid, ID_A);
    EXPECT_EQ(commit->parents, (std::vector<std::string>{ID_B, ID_A}));
    EXPECT_EQ(commit->author, "Zoë");
    EXPECT_EQ(commit->email, "z@example.invalid");
    EXPECT_EQ(commit->time, 1700000000);
    EXPECT_EQ(commit->date, "2023-11-14 22:13");
    EXPECT_EQ(commit->refs, (std::vector<GitRef>{{GitRef::Kind::CurrentBranch, "main"}}));
    EXPECT_EQ(commit->subject, "subject\x1fwith a unit separator");

    // The defaults serve the rows that are refused, whose time and parents are never compared.
    struct Case {
        std::string text;
        bool valid;
        int64_t time = 0;
        size_t parents = 0;
    };
    // Seven fields are enough and six are not. An id needs exactly 40 or 64 hex digits, so 39, 41
    // or a "g" refuses the record. A bad time does not: "soon", an empty field and a 20-digit
    // number too large for int64_t all give 0.
    const Case cases[] = {
        {record({ID_A, "", "a", "e", "12", "d", ""}), true, 12, 0},           // a root, no subject field
        {record({ID_256, ID_A, "a", "e", "-5", "d", "", "s"}), true, -5, 1}, // SHA-256, mixed case
        {record({ID_A, "", "a", "e", "+7", "d", "", "s"}), true, 7},
        {record({ID_A, "", "a", "e", "soon", "d", "", "s"}), true, 0},
        {record({ID_A, "", "a", "e", "99999999999999999999", "d", "", "s"}), true, 0},
        {record({ID_A, "", "a", "e", "", "d", "", "s"}), true, 0},
        {record({ID_A.substr(1), "", "a", "e", "1", "d", "", "s"}), false},
        {record({ID_A.substr(1) + "g", "", "a", "e", "1", "d", "", "s"}), false},
        {record({ID_A + "0", "", "a", "e", "1", "d", "", "s"}), false},
        {record({ID_A, "", "a", "e", "1", "d"}), false},
        {"", false},
    };
    for (const Case& c : cases) {
        auto parsed = parse_git_log_record(c.text);
        ASSERT_EQ(parsed.has_value(), c.valid) << c.text;
        if (!parsed) continue;
        EXPECT_EQ(parsed->time, c.time) << c.text;
        EXPECT_EQ(parsed->parents.size(), c.parents) << c.text;
    }
}

TEST(GitLogParse, BatchSkipsInvalidRecords) {
    // The newline after each record separator ends up at the start of the next record. The bad id
    // drops only its own record, and the unterminated last one is dropped for having three fields.
    std::string text = record({ID_A, "", "a", "e", "1", "d", "", "first"}) + "\x1e\n" +
                       record({"nothex", "", "a", "e", "1", "d", "", "bad"}) + "\x1e\n" +
                       record({ID_B, ID_A, "a", "e", "2", "d", "", "second"}) + "\x1e\n" +
                       record({ID_B, "", "cut"});
    auto commits = parse_git_log_batch(text);
    ASSERT_EQ(commits.size(), 2u);
    EXPECT_EQ(commits[0].subject, "first");
    EXPECT_EQ(commits[1].subject, "second");
    EXPECT_TRUE(parse_git_log_batch("").empty());
}

// Random and mutated records: no crash, and every commit kept has a full id.
TEST(GitLogParse, Fuzz) {
    // The fixed seed makes each run try the same texts, so a failure can be repeated.
    std::mt19937 rng(1060);
    const std::string sample = record({ID_A, ID_B, "a", "e", "1", "d",
                                        "HEAD -> refs/heads/m, tag: refs/tags/t, refs/remotes/o/HEAD", "s"}) +
                               "\x1e\n";
    // Two rounds in three insert only these bytes, the ones the parsers split on or match; the
    // third inserts arbitrary bytes.
    const std::string specials = "\x1e\x1f\n ,:-/>"s;
    for (int round = 0; round < 3000; ++round) {
        std::string text = sample + sample;
        for (int edits = 1 + int(rng() % 8); edits > 0; --edits) {
            // The added one allows an insertion at the very end and avoids a remainder by zero
            // once the text is empty. An erase needs a byte at that place, and its length is cut
            // off at the end of the text.
            size_t at = rng() % (text.size() + 1);
            if (rng() % 2)
                text.insert(at, 1, round % 3 ? specials[rng() % specials.size()] : char(rng()));
            else if (at < text.size())
                text.erase(at, 1 + rng() % 16);
        }
        for (const GitLogCommit& commit : parse_git_log_batch(text))
            EXPECT_TRUE(is_full_commit_id(commit.oid));
        (void)parse_git_decorations(text);
    }
}
