// Diffs of a file against HEAD and between revisions, and the HEAD texts of
// the change markers: the sides, their titles and the limits every side
// passes.

#include "zand-git/testing/test_support.h"

#include "zand-git/file_diff.h"

using namespace zand::git;
using namespace zand::git::test;
using namespace zand::editor;
using namespace std::string_literals;

namespace {

std::string head_id(GitFixture& repo, const std::string& revision = "HEAD") {
    std::string id = repo.git({"rev-parse", revision});
    return id.substr(0, id.find('\n'));
}

// Runs the job on this thread and returns its reply. Without a document the work-tree side comes
// from disk, and without a head id the left title is plain “HEAD”. Mode and tab are arbitrary
// values that the reply must hand back unchanged, along with the root, path and head id, so that
// it can be matched to its request.
GitFileDiffReply file_diff(GitFixture& repo, const std::string& relative,
                           std::optional<GitFileDiffDocument> document = std::nullopt,
                           std::optional<std::string> head = std::nullopt) {
    auto [sender, receiver] = zand::platform::make_channel<GitFileDiffReply>();
    GitFileDiffRequest request;
    request.sender = sender;
    request.mode = 2;
    request.tab = 41;
    request.document = std::move(document);
    request.root = repo.root();
    request.path = repo.path(relative);
    request.head_id = head;
    request.slot = repo.slot();
    request.environment = repo.tools();
    git_file_diff_job(std::move(request));
    auto got = receiver.try_recv();
    EXPECT_TRUE(got);
    GitFileDiffReply reply = std::move(*got.value);
    EXPECT_EQ(reply.mode, 2);
    EXPECT_EQ(reply.tab, 41u);
    EXPECT_EQ(reply.root, repo.root());
    EXPECT_EQ(reply.path, repo.path(relative));
    EXPECT_EQ(reply.head_id, head);
    return reply;
}

// A reply that holds a diff gives placeholder text, so a comparison with an expected message fails
// readably instead of reading an error that is not there.
std::string error_of(const GitFileDiffReply& reply) {
    return reply.outcome ? "(a diff)" : reply.outcome.error().message;
}

// The generation 17 is arbitrary and must come back in the reply. HEAD's bytes are decoded with
// the encoding given here, so a caller with a UTF-16 file has to pass it.
GitHeadTextReply head_text(GitFixture& repo, const std::string& relative,
                           TextEncoding encoding = TextEncoding::utf8()) {
    auto [sender, receiver] = zand::platform::make_channel<GitHeadTextReply>();
    git_head_text_job({sender, encoding, repo.root(), repo.path(relative), 17, repo.slot(), repo.tools()});
    auto got = receiver.try_recv();
    EXPECT_TRUE(got);
    EXPECT_EQ(got.value->generation, 17u);
    EXPECT_EQ(got.value->path, repo.path(relative));
    return std::move(*got.value);
}

// A base of nullopt stands for a root commit, which has nothing before it. The answer arrives as
// one alternative of GitLogResult, so std::get throws if the job sent another kind.
GitCommitFileDiffResult commit_file_diff(GitFixture& repo, GitChangedFile file, const std::string& commit,
                                         std::optional<std::string> base) {
    auto [sender, receiver] = zand::platform::make_channel<GitLogResult>();
    git_commit_file_diff_job({std::move(file), sender, repo.root(), commit, "the label", std::move(base), repo.slot(),
                              repo.tools()});
    auto got = receiver.try_recv();
    EXPECT_TRUE(got);
    auto result = std::get<GitCommitFileDiffResult>(std::move(got.value->kind));
    EXPECT_EQ(result.root, repo.root());
    EXPECT_EQ(result.label, "the label");
    return result;
}

// Version 12 and the Python file name are chosen to be recognisable: the files under test end in
// .txt, so a side that took its language from its own name instead of the document would differ.
GitFileDiffDocument open_document(std::string_view text, TextEncoding encoding, bool modified) {
    return {encoding, zand::platform::Rope(text), &zand::syntax::language_for_file_name("x.py"), 12, modified};
}

// The s suffix keeps the embedded NUL bytes; a plain literal would be cut at the first one,
// leaving three of the eight bytes.
const std::string UTF16_HE = "\xff\xfeh\0\xe9\0\n\0"s; // "hé\n", UTF-16 LE with its mark

} // namespace

TEST(GitFileDiff, SideLimits) {
    struct Case {
        std::string name;
        std::string bytes;
        DiffSideCheck expected;
    };
    // Both strings hold 8,193 bytes, so index 8,192 is the last byte. The NUL test covers indexes
    // 0 to 8,191, and the two strings place their NUL on either side of that edge.
    std::string nul_at_8192(8193, 'a'), nul_at_8191(8193, 'a');
    nul_at_8192[8192] = '\0';
    nul_at_8191[8191] = '\0';
    // The results fix which check wins. Size beats content, since a side of nothing but NULs past
    // the limit is TooLarge and not Binary. A byte-order mark outweighs the NUL test: UTF16_HE has
    // a NUL at index 3 and is still Text.
    const Case cases[] = {
        {"exactly the limit", std::string(GIT_DIFF_SIDE_LIMIT, 'a'), DiffSideCheck::Text},
        {"one byte more", std::string(GIT_DIFF_SIDE_LIMIT + 1, 'a'), DiffSideCheck::TooLarge},
        {"too large beats binary", std::string(GIT_DIFF_SIDE_LIMIT + 1, '\0'), DiffSideCheck::TooLarge},
        {"a NUL at 8,192 is past the test", nul_at_8192, DiffSideCheck::Text},
        {"a NUL at 8,191", nul_at_8191, DiffSideCheck::Binary},
        {"UTF-16 with its mark", UTF16_HE, DiffSideCheck::Text},
        {"UTF-16 BE with its mark", "\xfe\xff\0h"s, DiffSideCheck::Text},
        {"empty", "", DiffSideCheck::Text},
    };
    for (const Case& c : cases)
        EXPECT_EQ(check_diff_side(c.bytes), c.expected) << c.name;
}

TEST(GitFileDiff, AgainstHead) {
    EnglishMessages english;
    GitFixture repo;
    repo.write("kept.txt", "one\ntwo\n");
    repo.write("gone.txt", UTF16_HE);
    repo.write("wide.txt", UTF16_HE);
    repo.commit_all();
    std::string id = head_id(repo);

    // A new file: HEAD's side is empty and missing.
    repo.write("new.txt", "fresh\n");
    auto added = file_diff(repo, "new.txt", std::nullopt, id);
    ASSERT_TRUE(added.outcome) << error_of(added);
    EXPECT_EQ(added.outcome->view.left.title, "HEAD · File Doesn’t Exist");
    EXPECT_TRUE(added.outcome->view.left.missing);
    EXPECT_EQ(added.outcome->view.left.text.to_string(), "");
    EXPECT_EQ(added.outcome->view.right.title, "Working Tree");
    EXPECT_EQ(added.outcome->view.right.text.to_string(), "fresh\n");
    EXPECT_EQ(added.outcome->view.right.path, std::filesystem::path(repo.path("new.txt")));
    EXPECT_FALSE(added.outcome->view.right.missing);
    EXPECT_EQ(added.outcome->view.hunks, (zand::core::LineDiff{{0, 0, 0, 1}}));
    EXPECT_FALSE(added.outcome->from_document);

    // A deleted file: the work-tree side is empty, and HEAD's bytes are
    // decoded by detection (here UTF-16 by its mark).
    std::filesystem::remove(repo.path("gone.txt"));
    auto deleted = file_diff(repo, "gone.txt", std::nullopt, id);
    ASSERT_TRUE(deleted.outcome) << error_of(deleted);
    EXPECT_EQ(deleted.outcome->view.right.title, "Working Tree · Deleted");
    EXPECT_TRUE(deleted.outcome->view.right.missing);
    EXPECT_EQ(deleted.outcome->view.right.path, std::nullopt);
    EXPECT_EQ(deleted.outcome->view.left.text.to_string(), "hé\n");
    EXPECT_EQ(deleted.outcome->view.left.title, "HEAD · " + id.substr(0, 7));
    EXPECT_EQ(deleted.outcome->view.left.language, &zand::syntax::language_for_file_name("gone.txt"));

    // An open UTF-16 document with unsaved edits: its text, and HEAD read in
    // its encoding.
    auto unsaved = file_diff(repo, "wide.txt", open_document("hé\nmore\n", TextEncoding::of(TextEncodingTag::Utf16Le), true));
    ASSERT_TRUE(unsaved.outcome) << error_of(unsaved);
    EXPECT_EQ(unsaved.outcome->view.right.title, "Working Tree · Unsaved");
    EXPECT_EQ(unsaved.outcome->view.left.title, "HEAD");
    EXPECT_EQ(unsaved.outcome->view.left.text.to_string(), "hé\n");
    EXPECT_EQ(unsaved.outcome->view.hunks, (zand::core::LineDiff{{1, 1, 1, 2}}));
    EXPECT_TRUE(unsaved.outcome->from_document);
    EXPECT_EQ(unsaved.outcome->document_version, 12u);
    // Both sides take the document's language.
    EXPECT_EQ(unsaved.outcome->view.left.language, &zand::syntax::language_for_file_name("x.py"));
    auto saved = file_diff(repo, "kept.txt", open_document("one\ntwo\n", TextEncoding::utf8(), false));
    ASSERT_TRUE(saved.outcome);
    EXPECT_EQ(saved.outcome->view.right.title, "Working Tree");
    EXPECT_TRUE(saved.outcome->view.hunks.empty());
}

TEST(GitFileDiff, RefusedSides) {
    EnglishMessages english;
    GitFixture repo;
    // One line of exactly the limit: the limit less one in letters, then the newline. A single
    // byte more makes “big” too large.
    std::string limit(GIT_DIFF_SIDE_LIMIT - 1, 'a');
    limit += '\n';
    repo.write("f", limit);
    repo.write("big", limit + "b");
    repo.write("bin", "a\0b"s);
    repo.write("small", "s\n");
    repo.write("a.txt", "a\n");
    repo.commit_all();

    // 16 MiB exactly is diffed, on both sides.
    repo.write("f", "b" + limit.substr(1));
    auto at_limit = file_diff(repo, "f");
    ASSERT_TRUE(at_limit.outcome) << error_of(at_limit);
    EXPECT_EQ(at_limit.outcome->view.hunks, (zand::core::LineDiff{{0, 1, 0, 1}}));

    repo.write("small", limit + "bb"); // the work tree past the limit, HEAD small
    repo.write("bin", "a\0c"s);
    // A plain directory where a file is expected is enough for the job to report a submodule;
    // nothing else marks “sub” as one.
    std::filesystem::create_directory(repo.path("sub"));
    struct Case {
        std::string relative;
        std::string message;
    };
    // In the last case a.txt is a regular file, so a path below it fails with “Not a directory”.
    // Were that taken for a missing file, the result would be a diff with a deleted side. The
    // message shows only the last part of the path: “x”, not “a.txt/x”.
    const Case cases[] = {
        {"big", "“big” is too large; no diff is shown"},
        {"small", "“small” is too large; no diff is shown"},
        {"bin", "“bin” is a binary file; no diff is shown"},
        {"sub", "“sub” is a submodule; no diff is shown"},
        // Not "not found": the work tree cannot be read.
        {"a.txt/x", "Couldn’t read “x”: Not a directory"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(error_of(file_diff(repo, c.relative)), c.message) << c.relative;

    // A submodule is recognised before HEAD is read.
    repo.clear_calls();
    (void)file_diff(repo, "sub");
    for (const GitCall& call : repo.calls())
        EXPECT_NE(call.subcommand(), "cat-file");

    // The variable makes the fixture's git fail on cat-file, while the set-up commit still has to
    // go through. The error names the HEAD version, which tells it from a failure to read the work
    // tree.
    GitFixture failing(std::vector<zand::platform::EnvVar>{{"ZAND_FAKE_GIT_FAIL", "cat-file"}});
    failing.write("a.txt", "a\n");
    failing.commit_all();
    EXPECT_EQ(error_of(file_diff(failing, "a.txt")), "Couldn’t read the HEAD version of “a.txt”: planned failure");
}

TEST(GitFileDiff, HeadTexts) {
    EnglishMessages english;
    GitFixture repo;
    // No commit yet: no text, no failure.
    repo.write("a.txt", "a\n");
    EXPECT_EQ(head_text(repo, "a.txt").text, nullptr);

    repo.write("wide.txt", UTF16_HE);
    repo.write("bin", "a\0b"s);
    repo.write("big", std::string(GIT_DIFF_SIDE_LIMIT + 1, 'x'));
    repo.commit_all();
    repo.write("untracked.txt", "u\n");
    repo.write("staged.txt", "s\n");
    repo.git({"add", "staged.txt"});
    // Edited after the commit, so the old text expected below cannot have come from the file on
    // disk.
    repo.write("a.txt", "edited\n");

    auto a = head_text(repo, "a.txt");
    ASSERT_NE(a.text, nullptr);
    EXPECT_EQ(*a.text, "a\n");
    auto wide = head_text(repo, "wide.txt", TextEncoding::of(TextEncodingTag::Utf16Le));
    ASSERT_NE(wide.text, nullptr);
    EXPECT_EQ(*wide.text, "hé\n");
    // These have no HEAD text for different reasons: the first three are not in HEAD, even though
    // staged.txt is in the index; bin holds a NUL; big is one byte over the limit. A null text is
    // the answer to all five.
    for (std::string relative : {"untracked.txt", "staged.txt", "no/such.txt", "bin", "big"})
        EXPECT_EQ(head_text(repo, relative).text, nullptr) << relative;
}

TEST(GitFileDiff, BetweenRevisions) {
    EnglishMessages english;
    GitFixture repo;
    repo.write("a.txt", "1\n");
    repo.write("gone.txt", "g\n");
    repo.write("old.txt", "o1\no2\no3\no4\n");
    repo.commit_all("root");
    std::string first = head_id(repo);
    repo.write("new.txt", "n\n");
    // With the s suffix this is a file of one NUL byte; without it the file would be empty, which
    // counts as text.
    repo.write("bin", "\0"s);
    std::filesystem::remove(repo.path("gone.txt"));
    repo.git({"mv", "old.txt", "moved.txt"});
    repo.write("moved.txt", "o1\no2\no3\no4\no5\n");
    repo.commit_all("second");
    std::string second = head_id(repo);
    std::string short1 = first.substr(0, 7), short2 = second.substr(0, 7);

    auto added = commit_file_diff(repo, {std::nullopt, repo.path("new.txt"), std::nullopt, GitFileStatus::Added}, second, first);
    ASSERT_TRUE(added.outcome) << added.outcome.error().message;
    EXPECT_EQ((*added.outcome)->left.title, short1 + " · File Doesn’t Exist");
    EXPECT_TRUE((*added.outcome)->left.missing);
    EXPECT_EQ((*added.outcome)->right.title, short2);
    EXPECT_EQ((*added.outcome)->right.text.to_string(), "n\n");
    EXPECT_EQ((*added.outcome)->right.path, std::nullopt);

    auto deleted = commit_file_diff(repo, {std::nullopt, repo.path("gone.txt"), std::nullopt, GitFileStatus::Deleted}, second, first);
    ASSERT_TRUE(deleted.outcome);
    EXPECT_EQ((*deleted.outcome)->left.text.to_string(), "g\n");
    EXPECT_FALSE((*deleted.outcome)->left.missing);
    EXPECT_EQ((*deleted.outcome)->right.title, short2 + " · File Doesn’t Exist");
    EXPECT_TRUE((*deleted.outcome)->right.missing);

    // A moved file is read at its old path before the commit.
    auto moved = commit_file_diff(
        repo, {std::pair(1, 0), repo.path("moved.txt"), repo.path("old.txt"), GitFileStatus::Renamed}, second, first);
    ASSERT_TRUE(moved.outcome) << moved.outcome.error().message;
    EXPECT_EQ((*moved.outcome)->left.text.to_string(), "o1\no2\no3\no4\n");
    // The line o5 follows four equal lines, hence left 4 to 4 and right 4 to 5. Read at its new
    // path, the file would be missing from the first commit and all five lines would count as
    // added.
    EXPECT_EQ((*moved.outcome)->hunks, (zand::core::LineDiff{{4, 4, 4, 5}}));
    EXPECT_EQ((*moved.outcome)->left.language, &zand::syntax::language_for_file_name("moved.txt"));

    // A root commit: nothing before it, and that is no missing file.
    auto root = commit_file_diff(repo, {std::nullopt, repo.path("a.txt"), std::nullopt, GitFileStatus::Added}, first, std::nullopt);
    ASSERT_TRUE(root.outcome);
    EXPECT_EQ((*root.outcome)->left.title, "Empty · Before Root Commit");
    EXPECT_FALSE((*root.outcome)->left.missing);
    EXPECT_EQ((*root.outcome)->right.text.to_string(), "1\n");

    auto binary = commit_file_diff(repo, {std::nullopt, repo.path("bin"), std::nullopt, GitFileStatus::Added}, second, first);
    ASSERT_FALSE(binary.outcome);
    EXPECT_EQ(binary.outcome.error().message, "“bin” is a binary file; no diff is shown");
    // A revision that cannot be resolved is an error, unlike a path that is absent from an
    // existing commit, which gives an empty side marked missing.
    auto unknown = commit_file_diff(repo, {std::nullopt, repo.path("a.txt"), std::nullopt, GitFileStatus::Modified},
                                    "no-such-revision", first);
    ASSERT_FALSE(unknown.outcome);
    EXPECT_TRUE(unknown.outcome.error().message.starts_with("Couldn’t read “a.txt”: ")) << unknown.outcome.error().message;

    EXPECT_EQ(commit_side_title(std::nullopt, false), "Empty · Before Root Commit");
    EXPECT_EQ(commit_side_title("abc", true), "abc");
}

TEST(GitFileDiff, UntrustedRepositoryIsReadWithoutItsPrograms) {
    EnglishMessages english;
    GitFixture repo;
    std::string marker = plant_program_settings(repo);
    // The marker is not removed in this test, so set-up commands after the planting must not run a
    // hook; rev-parse only reads.
    std::string id = head_id(repo);
    repo.write("a.txt", "a\nb\n");

    auto diff = file_diff(repo, "a.txt");
    ASSERT_TRUE(diff.outcome) << error_of(diff);
    EXPECT_EQ(diff.outcome->view.left.text.to_string(), "a\n");
    auto text = head_text(repo, "a.txt");
    ASSERT_NE(text.text, nullptr);
    EXPECT_EQ(*text.text, "a\n");
    // With no base the left side is empty, and the right side is the file as the commit holds it,
    // without the line added on disk.
    auto in_commit = commit_file_diff(repo, {std::nullopt, repo.path("a.txt"), std::nullopt, GitFileStatus::Modified},
                                      id, std::nullopt);
    ASSERT_TRUE(in_commit.outcome) << in_commit.outcome.error().message;
    EXPECT_EQ((*in_commit.outcome)->right.text.to_string(), "a\n");
    EXPECT_FALSE(std::filesystem::exists(marker));
}
