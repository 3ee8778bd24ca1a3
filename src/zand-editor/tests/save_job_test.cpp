#include "zand-editor/files/save_job.h"

#include "zand-editor/files/save_file.h"
#include "zand-editor/testing/large_text_fixture.h"
#include "zand-i18n/testing/english_messages.h"
#include "zand-platform/testing/unprivileged.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sys/stat.h>
#include <unistd.h>

using namespace zand::editor;
using namespace zand::editor::test;
namespace fs = std::filesystem;

namespace {

constexpr std::string_view ORIGINAL = "first line\nsecond line\nthird line\n";

// Runs one job on this thread; the one result it sent.
SaveJobResult run_job(std::unique_ptr<LargeText> text, const fs::path& target, bool bom = false) {
    auto channel = zand::platform::make_channel<SaveJobResult>();
    SaveJobRequest request;
    request.results = std::move(channel.sender);
    request.requested_path = target;
    request.target = target;
    request.text = std::move(text);
    request.history_version = 7;
    request.document_version = 9;
    request.write_bom = bom;
    request.document_id = 3;
    request.quiet = true;
    save_document_job(std::move(request));
    auto got = channel.receiver.try_recv();
    EXPECT_TRUE(got.value.has_value());
    EXPECT_FALSE(channel.receiver.try_recv().value.has_value()) << "one result per job";
    return got.value ? std::move(*got.value) : SaveJobResult{};
}

std::string failure_of(const SaveJobResult& result) {
    return result.outcome ? std::string("<saved>") : result.outcome.error().text();
}

// ".zand-" + 16 lowercase hex digits + ".tmp".
bool is_temp_suffix(std::string_view s) {
    if (s.size() != 26 || !s.starts_with(".zand-") || !s.ends_with(".tmp")) return false;
    return std::ranges::all_of(s.substr(6, 16),
                               [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

uint32_t mode_of(const fs::path& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

// An edited large text over `dir/orig.txt`.
std::unique_ptr<LargeText> edited_text(const TempDir& dir) {
    write_file(dir / "orig.txt", ORIGINAL);
    std::unique_ptr<LargeText> text = open_large(dir / "orig.txt");
    ok(text->replace(0, 5, "FIRST"));
    return text;
}

const std::string EDITED = "FIRST line\nsecond line\nthird line\n";

} // namespace

// An existing target: the temporary sibling is private while written and
// named after the target; the target keeps its mode, its links stay links,
// and the result carries the stamp and the text over the new file.
TEST(SaveJob, ReplacesAnExistingTargetKeepingItsModeAndLinks) {
    TempDir dir;
    write_file(dir / "f.txt", "old");
    ASSERT_EQ(::chmod((dir / "f.txt").c_str(), 0640), 0);
    fs::create_symlink("f.txt", dir / "link.txt");
    struct stat before {};
    ASSERT_EQ(::stat((dir / "f.txt").c_str(), &before), 0);

    std::optional<fs::path> temp;
    uint32_t temp_mode = 0;
    watch_next_save_temp([&](const fs::path& p) {
        temp = p;
        temp_mode = mode_of(p);
    });
    // The job gets the canonical path; the link is what the user opened.
    SaveJobResult result = run_job(edited_text(dir), fs::canonical(dir / "link.txt"));
    ASSERT_TRUE(result.outcome.has_value()) << failure_of(result);
    ASSERT_TRUE(temp);
    EXPECT_EQ(temp->parent_path(), fs::canonical(dir.path()));
    const std::string temp_name = temp->filename().string();
    EXPECT_TRUE(temp_name.starts_with(".f.txt") && is_temp_suffix(temp_name.substr(6))) << *temp;
    EXPECT_EQ(temp_mode, 0600u);

    EXPECT_EQ(read_file(dir / "f.txt"), EDITED);
    EXPECT_EQ(mode_of(dir / "f.txt"), 0640u);
    EXPECT_TRUE(fs::is_symlink(dir / "link.txt"));
    EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"f.txt", "link.txt", "orig.txt"}));

    EXPECT_EQ(result.document_id, 3u);
    EXPECT_TRUE(result.quiet);
    EXPECT_EQ(result.history_version, 7u);
    EXPECT_EQ(result.document_version, 9u);
    EXPECT_EQ(result.size, EDITED.size());
    EXPECT_EQ(result.modified, read_disk_stamp(dir / "f.txt")->mtime);
    ASSERT_TRUE(*result.outcome);
    const LargeText& reopened = **result.outcome;
    EXPECT_EQ(ok(reopened.range_to_string(0, reopened.len_chars())), EDITED);
    // The new text reads the written file, not the original.
    write_file(dir / "orig.txt", "");
    EXPECT_EQ(ok(reopened.range_to_string(0, 5)), "FIRST");
}

// The temporary name keeps at most 228 bytes of a long name.
TEST(SaveJob, ALongNameIsCutInTheTemporaryName) {
    TempDir dir;
    const std::string name(240, 'n');
    write_file(dir / name, "old");
    std::optional<fs::path> temp;
    watch_next_save_temp([&](const fs::path& p) { temp = p; });
    SaveJobResult result = run_job(edited_text(dir), dir / name);
    ASSERT_TRUE(result.outcome.has_value()) << failure_of(result);
    ASSERT_TRUE(temp);
    const std::string temp_name = temp->filename().string();
    EXPECT_EQ(temp_name.substr(0, 229), "." + name.substr(0, 228));
    EXPECT_TRUE(is_temp_suffix(temp_name.substr(229))) << temp_name;
}

// A new file in folders still to make: created with 0666 less the umask,
// the mark first when asked for.
TEST(SaveJob, ANewFileGetsTheDefaultModeAndTheMark) {
    TempDir dir;
    const mode_t old_mask = ::umask(027);
    SaveJobResult result = run_job(edited_text(dir), dir / "a/b/new.txt", true);
    ::umask(old_mask);
    ASSERT_TRUE(result.outcome.has_value()) << failure_of(result);
    EXPECT_EQ(mode_of(dir / "a/b/new.txt"), 0640u);
    EXPECT_EQ(read_file(dir / "a/b/new.txt"), "\xEF\xBB\xBF" + EDITED);
}

// Refusals leave every file as it was, with its links, and no temporary file.
TEST(SaveJob, RefusalsLeaveTheTargetAndItsLinks) {
    zand::test_support::EnglishMessages english;
    struct Case {
        const char* what;
        std::function<void(const TempDir&)> prepare; // makes dir/t.txt
        std::string error;
    };
    const Case cases[] = {
        {"hard-linked", [](const TempDir& d) { fs::create_hard_link(d / "orig.txt", d / "t.txt"); },
         "The file has multiple hard links or belongs to another user, and saving a large file replaces it, "
         "which would break the links or change the owner; can’t save"},
        {"read-only",
         [](const TempDir& d) {
             write_file(d / "t.txt", "keep");
             ASSERT_EQ(::chmod((d / "t.txt").c_str(), 0444), 0);
         },
         "The file is read-only"},
        {"original truncated",
         [](const TempDir& d) {
             write_file(d / "t.txt", "keep");
             ASSERT_EQ(::truncate((d / "orig.txt").c_str(), 4), 0);
         },
         "Reading the original file failed or it was truncated; the content is incomplete"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        std::unique_ptr<LargeText> text = edited_text(dir);
        c.prepare(dir);
        const std::string before = read_file(dir / "t.txt");
        std::vector<std::string> names = names_in(dir.path());
        SaveJobResult result = run_job(std::move(text), dir / "t.txt");
        EXPECT_EQ(failure_of(result), c.error);
        EXPECT_EQ(read_file(dir / "t.txt"), before);
        EXPECT_EQ(names_in(dir.path()), names);
    }
    // Both names of the hard-linked file still share it.
    TempDir dir;
    std::unique_ptr<LargeText> text = edited_text(dir);
    fs::create_hard_link(dir / "orig.txt", dir / "t.txt");
    (void)run_job(std::move(text), dir / "t.txt");
    EXPECT_EQ(fs::hard_link_count(dir / "t.txt"), 2u);
    EXPECT_TRUE(fs::equivalent(dir / "t.txt", dir / "orig.txt"));
}

// A file of another user is not replaced: that would make it ours.
TEST(SaveJob, AFileOfAnotherUserIsRefused) {
    if (::geteuid() != 0) GTEST_SKIP() << "giving a file to another user (chown 65534) needs root";
    zand::test_support::EnglishMessages english;
    TempDir dir;
    std::unique_ptr<LargeText> text = edited_text(dir);
    write_file(dir / "t.txt", "theirs");
    ASSERT_EQ(::chown((dir / "t.txt").c_str(), 65534, 65534), 0);
    SaveJobResult result = run_job(std::move(text), dir / "t.txt");
    EXPECT_EQ(
        failure_of(result),
        "The file has multiple hard links or belongs to another user, and saving a large file replaces it, "
        "which would break the links or change the owner; can’t save");
    EXPECT_EQ(read_file(dir / "t.txt"), "theirs");
    struct stat st {};
    ASSERT_EQ(::stat((dir / "t.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 65534u);
}

// A folder that refuses new files gives the system's error, and a large
// document is never rewritten in place.
TEST(SaveJob, AnUnwritableFolderGivesThePermissionError) {
    ZAND_TEST_AS_NOBODY();
    TempDir dir;
    std::unique_ptr<LargeText> text = edited_text(dir);
    fs::create_directory(dir / "locked");
    write_file(dir / "locked/t.txt", "keep");
    ASSERT_EQ(::chmod((dir / "locked").c_str(), 0555), 0);
    SaveJobResult result = run_job(std::move(text), dir / "locked/t.txt");
    ASSERT_FALSE(result.outcome.has_value());
    EXPECT_EQ(result.outcome.error().code(), EACCES);
    EXPECT_EQ(read_file(dir / "locked/t.txt"), "keep");
}

// The window went away: the file is still written and the result dropped.
TEST(SaveJob, WritesWithoutAReceiver) {
    TempDir dir;
    write_file(dir / "t.txt", "old");
    auto channel = zand::platform::make_channel<SaveJobResult>();
    SaveJobRequest request;
    request.results = std::move(channel.sender);
    request.requested_path = request.target = dir / "t.txt";
    request.text = edited_text(dir);
    { auto receiver = std::move(channel.receiver); }
    save_document_job(std::move(request));
    EXPECT_EQ(read_file(dir / "t.txt"), EDITED);
}
