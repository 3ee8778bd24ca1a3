#include "zand-editor/files/save_file.h"
#include "zand-editor/open_document.h"
#include "zand-i18n/cached_message.h"
#include "zand-workspace/replace_on_disk.h"

#include "zand-editor/testing/large_text_fixture.h"
#include "zand-platform/testing/unprivileged.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace zand::workspace;
using namespace zand::editor::test;
using namespace zand::editor;

namespace {

const FindQuery FOO{"foo", true, false, false};

std::string error_of(const ErrorOr<uint64_t>& result) {
    return result ? "<replaced " + std::to_string(*result) + ">" : result.error().text();
}

timespec mtime_of(const std::filesystem::path& path) {
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st.st_mtim;
}

// A match of the search at (line, start column, end column), in chars.
SearchMatch place(uint64_t line, uint64_t start, uint64_t end) {
    return {.preview = {}, .line = line, .start_column = start, .end_column = end};
}

std::string unreadable(std::string_view reason) {
    return UnsupportedFile{UnsupportedKind::Unreadable, 0, std::string(reason)}.fmt();
}

} // namespace

// The search's places become char ranges of the file as it is now; each is
// replaced only where the query still matches there, with the query's options.
TEST(ReplaceOnDisk, ReplacesTheQueryAtTheSearchsPlaces) {
    struct Case {
        const char* file;
        FindQuery query;
        const char* replacement;
        std::vector<SearchMatch> places;
        uint64_t count;
        const char* after;
    };
    const Case cases[] = {
        // Given twice: replaced once.
        {"foo bar\nbar foo\n",
         FOO,
         "X",
         {place(1, 4, 7), place(0, 0, 3), place(1, 4, 7)},
         2,
         "X bar\nbar X\n"},
        // Columns are chars: "é" is one char, two bytes.
        {"é foo\n", FOO, "X", {place(0, 2, 5)}, 1, "é X\n"},
        // The text moved since the search: no longer a match there, skipped.
        {"xfoo\nfoo\n", FOO, "X", {place(0, 0, 3), place(1, 0, 3)}, 1, "xfoo\nX\n"},
        // The query's options come along: caseless, whole word, regex with
        // groups and "\n" as the file's own line ending.
        {"Foo foobar\n", {"foo", false, true, false}, "X", {place(0, 0, 3), place(0, 4, 7)}, 1, "X foobar\n"},
        {"k=v\r\nz\r\n",
         {"(\\w)=(\\w)", true, false, true},
         "$2\\n$1",
         {place(0, 0, 3)},
         1,
         "v\r\nk\r\nz\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        TempDir dir;
        write_file(dir / "f.txt", c.file);
        EXPECT_EQ(error_of(replace_in_file_on_disk(dir / "f.txt", c.query, c.replacement, c.places)),
                  "<replaced " + std::to_string(c.count) + ">");
        EXPECT_EQ(read_file(dir / "f.txt"), c.after);
        EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"f.txt"});
    }
}

// The file shrank since the search: places past its lines or its end are
// dropped (columns near 2^64 included), and with nothing to replace the file
// is not written at all.
TEST(ReplaceOnDisk, PlacesPastTheEndLeaveTheFileUntouched) {
    TempDir dir;
    write_file(dir / "f.txt", "foo\nfoo");
    const timespec before = mtime_of(dir / "f.txt");
    // Line 1 starts at char 4: added to it, {2^64 - 4, 2^64 - 1} would wrap
    // round to the "foo" of line 0.
    const std::vector<SearchMatch> places{place(5, 0, 3), place(2, 0, 3), place(1, 2, 9),
                                          place(1, UINT64_MAX - 3, UINT64_MAX), place(0, 3, 1)};
    EXPECT_EQ(error_of(replace_in_file_on_disk(dir / "f.txt", FOO, "X", places)), "<replaced 0>");
    const timespec after = mtime_of(dir / "f.txt");
    EXPECT_EQ(before.tv_sec, after.tv_sec);
    EXPECT_EQ(before.tv_nsec, after.tv_nsec);
    EXPECT_EQ(read_file(dir / "f.txt"), "foo\nfoo");
}

// A file that can't be opened as text gives its placeholder sentence, and
// nothing is created or written.
TEST(ReplaceOnDisk, FilesThatCannotBeOpenedGiveTheirPlaceholderText) {
    TempDir dir;
    const std::vector<SearchMatch> first{place(0, 0, 3)};
    EXPECT_EQ(error_of(replace_in_file_on_disk(dir / "gone.txt", FOO, "X", first)),
              unreadable(ZAND_CACHED_MESSAGE("editor-unreadable-not-found")));
    EXPECT_EQ(unreadable(ZAND_CACHED_MESSAGE("editor-unreadable-not-found")),
              "The file doesn’t exist; can’t show a preview");
    EXPECT_FALSE(std::filesystem::exists(dir / "gone.txt"));

    write_file(dir / "b.bin", std::string("foo\0b\0c", 7));
    EXPECT_EQ(error_of(replace_in_file_on_disk(dir / "b.bin", FOO, "X", first)),
              "Binary file or unsupported text encoding (7 bytes); can’t show a preview");
    EXPECT_EQ(read_file(dir / "b.bin"), std::string("foo\0b\0c", 7));

    // A folder is no file to read.
    std::filesystem::create_directory(dir / "sub");
    auto folder = replace_in_file_on_disk(dir / "sub", FOO, "X", first);
    ASSERT_FALSE(folder.has_value());
    EXPECT_TRUE(folder.error().text().starts_with("Couldn’t read the file: ")) << folder.error().text();
}

TEST(ReplaceOnDisk, UnreadableFileAsAnUnprivilegedUser) {
    ZAND_TEST_AS_NOBODY();
    TempDir dir;
    write_file(dir / "secret.txt", "foo");
    ASSERT_EQ(::chmod((dir / "secret.txt").c_str(), 0200), 0);
    EXPECT_EQ(error_of(replace_in_file_on_disk(dir / "secret.txt", FOO, "X",
                                               std::vector<SearchMatch>{place(0, 0, 3)})),
              unreadable(ZAND_CACHED_MESSAGE("editor-unreadable-permission")));
    ASSERT_EQ(::chmod((dir / "secret.txt").c_str(), 0600), 0);
    EXPECT_EQ(read_file(dir / "secret.txt"), "foo");
}

// A failed save returns its text and leaves the file as it was, with no
// temporary file beside it; so does a file that is not writable.
TEST(ReplaceOnDisk, SaveFailuresLeaveTheFileAsItWas) {
    TempDir dir;
    write_file(dir / "f.txt", "foo\n");
    const std::vector<SearchMatch> first{place(0, 0, 3)};
    const std::pair<SaveFault, const char*> faults[] = {{SaveFault::Write, "No space left on device"},
                                                        {SaveFault::Sync, "Input/output error"},
                                                        {SaveFault::Rename, "Invalid cross-device link"}};
    for (const auto& [fault, text] : faults) {
        fail_next_save_at(fault);
        EXPECT_EQ(error_of(replace_in_file_on_disk(dir / "f.txt", FOO, "X", first)), text);
        EXPECT_EQ(read_file(dir / "f.txt"), "foo\n");
        EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"f.txt"});
    }
    ASSERT_EQ(::chmod((dir / "f.txt").c_str(), 0444), 0);
    EXPECT_EQ(error_of(replace_in_file_on_disk(dir / "f.txt", FOO, "X", first)), "The file is read-only");
    EXPECT_EQ(read_file(dir / "f.txt"), "foo\n");
}

// Another program writes the file, or removes it, between the read and the
// save: its change is kept, not overwritten, and a removed file is not made
// again.
TEST(ReplaceOnDisk, FileChangedSinceItWasReadIsNotOverwritten) {
    const std::string changed =
        "The file on disk was changed by another program after it was opened; can’t save";
    const std::vector<SearchMatch> first{place(0, 0, 3)};
    TempDir dir;
    write_file(dir / "f.txt", "foo\n");
    auto doc = open_document_now(dir / "f.txt");
    ASSERT_TRUE(doc.has_value());
    write_file(dir / "f.txt", "foo and more\n");
    EXPECT_EQ(error_of(replace_and_save(*doc, FOO, "X", first)), changed);
    EXPECT_EQ(read_file(dir / "f.txt"), "foo and more\n");

    write_file(dir / "g.txt", "foo\n");
    auto gone = open_document_now(dir / "g.txt");
    ASSERT_TRUE(gone.has_value());
    std::filesystem::remove(dir / "g.txt");
    EXPECT_EQ(error_of(replace_and_save(*gone, FOO, "X", first)), changed);
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"f.txt"});
}

// A file read lossily (UTF-16 with a lone surrogate) opens read-only: refused
// with that reason, untouched.
TEST(ReplaceOnDisk, ReadOnlyDocumentGivesItsReason) {
    TempDir dir;
    const std::string bytes("\xFF\xFE\x00\xD8\x41\x00", 6);
    write_file(dir / "f.txt", bytes);
    EXPECT_EQ(error_of(replace_in_file_on_disk(dir / "f.txt", {"A", true, false, false}, "B",
                                               std::vector<SearchMatch>{place(0, 1, 2)})),
              std::string(ZAND_CACHED_MESSAGE("editor-readonly-not-utf8")));
    EXPECT_EQ(read_file(dir / "f.txt"), bytes);
}

// Above the rope limit the file is opened as a large text over the file and
// saved by streaming it back.
TEST(ReplaceOnDisk, LargeFile) {
    TempDir dir;
    std::string text;
    while (text.size() <= MAX_ROPE_FILE_BYTES)
        text += "line of a large file\n";
    text += "foo at the end";
    write_file(dir / "big.txt", text);
    const uint64_t last = std::count(text.begin(), text.end(), '\n');
    const std::vector<SearchMatch> places{place(0, 0, 4), place(last, 0, 3)};
    EXPECT_EQ(
        error_of(replace_in_file_on_disk(dir / "big.txt", {"line", true, false, false}, "LINE", places)),
        "<replaced 1>");
    EXPECT_EQ(error_of(replace_in_file_on_disk(dir / "big.txt", FOO, "bar", places)), "<replaced 1>");
    std::string expected = "LINE" + text.substr(4);
    expected.replace(expected.size() - 14, 3, "bar");
    EXPECT_EQ(read_file(dir / "big.txt"), expected);
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"big.txt"});
}
