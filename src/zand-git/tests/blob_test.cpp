/*
 * Checks reading one file's bytes at a revision, and the rule that tells a missing file from a
 * failed read by git's error text. A read ends in contents, in a successful empty optional when
 * the path isn't there, or in an error with a message. The first test builds up a real repository
 * step by step, and its expectations depend on what was committed, staged or only written at each
 * point. The second needs no repository.
 */
#include "zand-git/testing/test_support.h"

#include "zand-git/blob.h"

using namespace zand::git;
using namespace zand::git::test;

namespace {

GitResult<std::optional<std::string>> read_blob(GitFixture& repo, std::string_view revision, const std::string& path) {
    return git_read_blob(repo.context(), repo.root(), revision, path, std::make_shared<zand::platform::ProcessCancel>());
}

} // namespace

TEST(GitBlob, ContentsAndAbsentPaths) {
    EnglishMessages english;
    GitFixture repo;
    // No commit yet: HEAD has no files, not an error.
    auto unborn = read_blob(repo, "HEAD", repo.path("a.txt"));
    ASSERT_TRUE(unborn) << unborn.error().message;
    EXPECT_EQ(*unborn, std::nullopt);

    // The blob is stored with LF, so getting CRLF back shows that the read applies the checkout
    // conversion.
    repo.write(".gitattributes", "*.txt text eol=crlf\n");
    repo.write("a.txt", "one\ntwo\n");
    repo.commit_all();
    std::string first = repo.git({"rev-parse", "HEAD"}).substr(0, 40);
    repo.write("b.txt", "b\n");
    repo.commit_all();
    // Both files come after the last commit_all, which would have committed them; only staged.txt
    // then reaches the index.
    repo.write("untracked.txt", "u\n");
    repo.write("staged.txt", "s\n");
    repo.git({"add", "staged.txt"});

    auto crlf = read_blob(repo, "HEAD", repo.path("a.txt"));
    ASSERT_TRUE(crlf);
    EXPECT_EQ(*crlf, "one\r\ntwo\r\n");
    struct Case {
        std::string revision;
        std::string path;
        std::optional<std::string> content;
    };
    const Case cases[] = {
        {first, "b.txt", std::nullopt},       // added after the revision
        {"HEAD", "untracked.txt", std::nullopt}, // on disk, not at the revision
        {"HEAD", "no/such/file", std::nullopt},
        {"", "staged.txt", "s\r\n"},          // the index entry, filtered too
        {"", "untracked.txt", std::nullopt},
        {first, "a.txt", "one\r\ntwo\r\n"},
    };
    for (const Case& c : cases) {
        auto got = read_blob(repo, c.revision, repo.path(c.path));
        ASSERT_TRUE(got) << c.revision << ":" << c.path << " " << got.error().message;
        EXPECT_EQ(*got, c.content) << c.revision << ":" << c.path;
    }

    auto bad = read_blob(repo, "no-such-revision", repo.path("a.txt"));
    ASSERT_FALSE(bad);
    EXPECT_FALSE(bad.error().message.empty());
    auto outside = read_blob(repo, "HEAD", repo.folder() / "elsewhere.txt");
    ASSERT_FALSE(outside);
    EXPECT_EQ(outside.error().message, "File isn’t in a Git repository");
}

TEST(GitBlob, AbsentRules) {
    struct Case {
        std::string_view err;
        std::string_view revision;
        bool absent;
    };
    // The invalid-name text for HEAD counts as absent only when HEAD was asked for: with "main" it
    // stays an error. A warning may come before the fatal line, but an "error:" line doesn't
    // count.
    const Case cases[] = {
        {"fatal: path 'x' does not exist in 'HEAD'\n", "HEAD", true},
        {"fatal: path 'x' exists on disk, but not in 'HEAD'\n", "HEAD", true},
        {"fatal: path 'x' is in the index, but not at stage 0\n", "", true},
        {"fatal: invalid object name 'HEAD'.\n", "HEAD", true},
        {"fatal: invalid object name 'HEAD'.\n", "main", false},
        {"warning: x\nfatal: path 'x' does not exist\n", "v1", true},
        {"fatal: Not a valid object name v1:x\n", "v1", false},
        {"error: path 'x' does not exist\n", "HEAD", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(git_blob_absent(c.err, c.revision), c.absent) << c.err;
}
