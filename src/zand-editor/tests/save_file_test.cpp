/*
 * Saves texts to real files in a temporary folder and checks what is left on disk: bytes, mode,
 * group, links and the names in the folder. Most tests prepare a target, call save_text_to_path,
 * then compare the stamp or error it returns with the files. A small text normally replaces the
 * target by a new file, but is written in place where hard links or a locked folder rule that out;
 * a large one is refused when the target has hard links. Listing the folder afterwards shows
 * whether a temporary file stayed behind.
 */
#include "zand-editor/files/save_file.h"

#include "zand-editor/files/load_file.h"
#include "zand-editor/testing/large_text_fixture.h"
#include "zand-i18n/testing/english_messages.h"
#include "zand-platform/testing/unprivileged.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

using namespace zand::editor;
using namespace zand::editor::test;
using zand::platform::WhatwgEncodingId;

namespace {

DocumentText rope_of(std::string_view text) {
    return DocumentText(Rope(text));
}

// A save that succeeds against expectation gives "<saved>", so the comparison fails with a
// readable text instead of asking a result without an error for one.
std::string error_text(const ErrorOr<DiskStamp>& result) {
    return result ? std::string("<saved>") : result.error().text();
}

} // namespace

TEST(SaveFile, BytesOfEachEncoding) {
    TempDir dir;
    struct Case {
        TextEncoding encoding;
        std::string_view text;
        // A std::string with its length given where needed, since the UTF-16 rows contain zero
        // bytes that would end a plain literal early. U+1F600 becomes the pair D83D DE00, stored
        // low byte first as 3D D8 00 DE.
        std::string bytes;
    } cases[] = {
        {TextEncoding::of(TextEncodingTag::Utf16Be), "A", std::string("\xFE\xFF\x00\x41", 4)},
        {TextEncoding::of(TextEncodingTag::Utf16Le), "A\U0001F600",
         std::string("\xFF\xFE\x41\x00\x3D\xD8\x00\xDE", 8)},
        {TextEncoding::of(TextEncodingTag::Utf8Bom), "é", "\xEF\xBB\xBF\xC3\xA9"},
        {TextEncoding::utf8(), "a\r\nb\n", "a\r\nb\n"}, // breaks as the text holds them
        {TextEncoding::legacy_of(WhatwgEncodingId::Windows1252), "café €", "caf\xE9 \x80"},
    };
    for (const Case& c : cases) {
        auto path = dir / "out";
        auto saved = save_text_to_path(path, rope_of(c.text), c.encoding);
        ASSERT_TRUE(saved.has_value()) << saved.error().text();
        EXPECT_EQ(read_file(path), c.bytes) << c.encoding.label();
        // The stamp counts the bytes written, mark included: the Utf8Bom row has one character but
        // 5 bytes, 3 for the mark and 2 for "é".
        EXPECT_EQ(saved->size, c.bytes.size());
        EXPECT_TRUE(saved->mtime.has_value());
    }
    // All rows save over the same name, so any leftover from one of them would show up here.
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"out"});
}

TEST(SaveFile, UnencodableCharIsNamedAndNothingChanges) {
    TempDir dir;
    write_file(dir / "f.txt", "old");
    auto saved = save_text_to_path(dir / "f.txt", rope_of("abc ж 你"),
                                   TextEncoding::legacy_of(WhatwgEncodingId::Windows1252));
    // Windows 1252 has neither "ж" nor "你"; the message names the first one met.
    EXPECT_EQ(error_text(saved),
              "“ж” can’t be saved in Windows 1252; use “Save with Encoding” to save as UTF-8");
    EXPECT_EQ(read_file(dir / "f.txt"), "old");
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"f.txt"});
}

TEST(SaveFile, KeepsModeGroupAndLinks) {
    TempDir dir;
    write_file(dir / "f.txt", "old");
    ASSERT_EQ(::chmod((dir / "f.txt").c_str(), 0640), 0);
    // As root, a group other than root's own is chosen, so a new file that merely took the saver's
    // group would be noticed. Other users keep their own group.
    gid_t other_group = ::getegid() == 0 ? 100 : ::getegid();
    (void)::chown((dir / "f.txt").c_str(), uid_t(-1), other_group);
    // Read after the chown, whose result is ignored: whichever group the file has now is the one
    // the save must keep.
    struct stat before {};
    ASSERT_EQ(::stat((dir / "f.txt").c_str(), &before), 0);
    ASSERT_TRUE(save_text_to_path(dir / "f.txt", rope_of("new"), TextEncoding::utf8()).has_value());
    struct stat after {};
    ASSERT_EQ(::stat((dir / "f.txt").c_str(), &after), 0);
    EXPECT_EQ(after.st_mode & 07777, 0640u);
    EXPECT_EQ(after.st_gid, before.st_gid);
    EXPECT_NE(after.st_ino, before.st_ino); // replaced, not rewritten
    EXPECT_EQ(read_file(dir / "f.txt"), "new");

    // A symbolic link stays a link; its target gets the text.
    std::filesystem::create_symlink("f.txt", dir / "link.txt");
    ASSERT_TRUE(save_text_to_path(dir / "link.txt", rope_of("through"), TextEncoding::utf8()).has_value());
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.txt"));
    EXPECT_EQ(read_file(dir / "f.txt"), "through");

    // A second hard link: rewritten in place, both names show the text.
    std::filesystem::create_hard_link(dir / "f.txt", dir / "hard.txt");
    // Replacing the file would leave "hard.txt" with the old text "through" and a link count of 1,
    // so a shared inode has to be written in place.
    ASSERT_TRUE(save_text_to_path(dir / "f.txt", rope_of("both"), TextEncoding::utf8()).has_value());
    EXPECT_EQ(read_file(dir / "hard.txt"), "both");
    struct stat linked {};
    ASSERT_EQ(::stat((dir / "f.txt").c_str(), &linked), 0);
    EXPECT_EQ(linked.st_nlink, 2u);
}

TEST(SaveFile, Refusals) {
    TempDir dir;
    write_file(dir / "ro.txt", "old");
    // The test does not drop its privileges, and root may write to a 0444 file. The refusal
    // therefore has to hold even where opening the file would succeed.
    ASSERT_EQ(::chmod((dir / "ro.txt").c_str(), 0444), 0);
    EXPECT_EQ(error_text(save_text_to_path(dir / "ro.txt", rope_of("x"), TextEncoding::utf8())),
              "The file is read-only");
    EXPECT_EQ(read_file(dir / "ro.txt"), "old");

    // A missing folder is made, with its parents.
    ASSERT_TRUE(save_text_to_path(dir / "a/b/new.txt", rope_of("n"), TextEncoding::utf8()).has_value());
    EXPECT_EQ(read_file(dir / "a/b/new.txt"), "n");
}

// Saving over a FIFO neither puts a regular file in its place nor opens it
// (which would wait for a reader), also where the file would be rewritten
// in place.
TEST(SaveFile, AFifoIsRefusedAndStaysAFifo) {
    zand::test_support::EnglishMessages english;
    TempDir dir;
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    // Uses lstat to look at the entry itself; stat would follow a link and report the FIFO behind
    // it.
    auto is_fifo = [&](const char* name) {
        struct stat st {};
        return ::lstat((dir / name).c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
    };
    EXPECT_EQ(error_text(save_text_to_path(dir / "fifo", rope_of("x"), TextEncoding::utf8())),
              "Not a regular file");
    // An assertion, since the two links made next test nothing unless this name is still a FIFO.
    ASSERT_TRUE(is_fifo("fifo"));
    // The second name raises the link count to 2, the condition under which a regular file is
    // rewritten in place. The symbolic link covers reaching the FIFO through another path.
    std::filesystem::create_hard_link(dir / "fifo", dir / "second");
    std::filesystem::create_symlink("fifo", dir / "link");
    for (const char* name : {"second", "link"}) {
        EXPECT_EQ(error_text(save_text_to_path(dir / name, rope_of("x"), TextEncoding::utf8())),
                  "Not a regular file")
            << name;
    }
    EXPECT_TRUE(is_fifo("fifo"));
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "link"));
    EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"fifo", "link", "second"}));
}

// A dangling link stays a link: the save creates the file it names, a
// relative target taken from the link's folder; a loop is an error naming
// the path, and nothing is written.
TEST(SaveFile, ADanglingLinkGetsItsTargetAndStaysALink) {
    TempDir dir;
    std::filesystem::create_directory(dir / "links");
    struct Case {
        std::string link;
        std::string target; // as the link holds it
        std::filesystem::path written;
    } cases[] = {
        {"links/relative", "../made/new.txt", dir / "made/new.txt"},
        {"links/absolute", (dir / "abs.txt").string(), dir / "abs.txt"},
        // A chain: the first link names a second, dangling one.
        {"links/chain", "relative", dir / "made/new.txt"},
    };
    // The order of the rows matters: "chain" points to "relative", the link made by the first row.
    // The relative target "../made/new.txt" starts from "links", so the file lands in "made", a
    // folder the save has to create.
    for (const Case& c : cases) {
        std::filesystem::create_symlink(c.target, dir / c.link);
        // The first row already wrote "made/new.txt", so it is removed to make the chain dangle
        // again. For the other rows there is nothing to remove, which is not an error.
        std::filesystem::remove(c.written);
        auto saved = save_text_to_path(dir / c.link, rope_of("through " + c.link), TextEncoding::utf8());
        ASSERT_TRUE(saved.has_value()) << c.link << ": " << saved.error().describe();
        EXPECT_TRUE(std::filesystem::is_symlink(dir / c.link)) << c.link;
        // The text contains the link's name, so a file left by an earlier row can't pass for this
        // one.
        EXPECT_EQ(read_file(c.written), "through " + c.link);
        EXPECT_EQ(saved->size, ("through " + c.link).size());
    }

    std::filesystem::create_symlink("loop-b", dir / "loop-a");
    std::filesystem::create_symlink("loop-a", dir / "loop-b");
    auto loop = save_text_to_path(dir / "loop-a", rope_of("x"), TextEncoding::utf8());
    ASSERT_FALSE(loop.has_value());
    EXPECT_EQ(loop.error().code(), ELOOP);
    // The error names the path the caller gave, not the other link of the loop.
    EXPECT_EQ(loop.error().path(), (dir / "loop-a").native());
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "loop-a"));
    EXPECT_EQ(names_in(dir.path()),
              (std::vector<std::string>{"abs.txt", "links", "loop-a", "loop-b", "made"}));
}

TEST(SaveFile, FailedReplacementLeavesTargetAndNoTemporaryFile) {
    TempDir dir;
    write_file(dir / "f.txt", "old");
    for (SaveFault fault : {SaveFault::Write, SaveFault::Sync, SaveFault::Rename}) {
        // Armed again in each round, as it applies to the next save. The target still holds "old"
        // from the round before, so each round starts from the same state.
        fail_next_save_at(fault);
        EXPECT_FALSE(save_text_to_path(dir / "f.txt", rope_of("new"), TextEncoding::utf8()).has_value());
        EXPECT_EQ(read_file(dir / "f.txt"), "old");
        EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"f.txt"});
    }
}

TEST(SaveFile, LargeTexts) {
    TempDir dir;
    std::string text;
    // Stops at the first size over the rope limit, so load_file has to choose the large form,
    // which the test asserts before going on.
    while (text.size() <= MAX_ROPE_FILE_BYTES)
        text += "line of a large file\n";
    write_file(dir / "big.txt", text);
    auto loaded = load_file(dir / "big.txt", AllowBinary::No);
    ASSERT_TRUE(loaded.has_value());
    ASSERT_TRUE(loaded->text.is_large());
    // Swaps four characters for four, so the expected file is "LINE" followed by the original from
    // byte 4.
    ok(loaded->text.apply_change(0, 4, "LINE"));
    // Saved under another name, so "big.txt", which the loaded text still reads from, stays intact
    // for now.
    ASSERT_TRUE(save_text_to_path(dir / "copy.txt", loaded->text, TextEncoding::utf8()).has_value());
    EXPECT_EQ(read_file(dir / "copy.txt"), "LINE" + text.substr(4));

    // Hard links would break: refused.
    std::filesystem::create_hard_link(dir / "copy.txt", dir / "copy2.txt");
    // The same setup with a small text is written in place; a large text is refused instead.
    EXPECT_EQ(
        error_text(save_text_to_path(dir / "copy.txt", loaded->text, TextEncoding::utf8())),
        "The file has multiple hard links or belongs to another user, and saving a large file replaces it, "
        "which would break the links or change the owner; can’t save");

    // The original shrank underneath: nothing replaces the target.
    write_file(dir / "target.txt", "keep");
    // Cuts the source to 1000 bytes while the loaded text still depends on the rest, so the next
    // save can't read all of its content and must fail before touching the target.
    ASSERT_EQ(::truncate((dir / "big.txt").c_str(), 1000), 0);
    EXPECT_FALSE(save_text_to_path(dir / "target.txt", loaded->text, TextEncoding::utf8()).has_value());
    EXPECT_EQ(read_file(dir / "target.txt"), "keep");
    EXPECT_EQ(names_in(dir.path()),
              (std::vector<std::string>{"big.txt", "copy.txt", "copy2.txt", "target.txt"}));
}

// A folder that refuses the temporary file: an existing writable file in it is
// rewritten in place; a new file fails with the permission error.
TEST(SaveFile, UnwritableFolderAsAnUnprivilegedUser) {
    // Root is not held back by a folder's mode, so 0555 would refuse nothing without this.
    ZAND_TEST_AS_NOBODY();
    TempDir dir;
    std::filesystem::create_directory(dir / "locked");
    write_file(dir / "locked/f.txt", "old");
    // Locked after "f.txt" is written, since no file can be created in the folder from here on.
    // The file's own mode still allows writing, which is all that a rewrite in place needs.
    ASSERT_EQ(::chmod((dir / "locked").c_str(), 0555), 0);
    ASSERT_TRUE(save_text_to_path(dir / "locked/f.txt", rope_of("new"), TextEncoding::utf8()).has_value());
    EXPECT_EQ(read_file(dir / "locked/f.txt"), "new");
    auto fresh = save_text_to_path(dir / "locked/g.txt", rope_of("x"), TextEncoding::utf8());
    ASSERT_FALSE(fresh.has_value());
    EXPECT_EQ(fresh.error().code(), EACCES);
}

// Each legacy row: a sample of its repertoire (not valid UTF-8), loaded with
// the encoding forced and saved again, gives the same bytes.
TEST(SaveFile, EachLegacyRowRoundTrips) {
    TempDir dir;
    struct Case {
        WhatwgEncodingId id;
        std::string_view sample;
    } cases[] = {
        {WhatwgEncodingId::Gb18030, "简体中文 \U00010000"},
        {WhatwgEncodingId::Gbk, "简体中文 \u9FB4"},
        {WhatwgEncodingId::Big5, "繁體中文 x\u00A8y"},
        {WhatwgEncodingId::ShiftJis, "日本語のテキスト"},
        {WhatwgEncodingId::EucJp, "日本語のテキスト"},
        {WhatwgEncodingId::EucKr, "한국어 텍스트"},
        {WhatwgEncodingId::Windows1252, "café crème"},
        {WhatwgEncodingId::Macintosh, "café ∑"},
        {WhatwgEncodingId::Windows1250, "Příliš žluťoučký"},
        {WhatwgEncodingId::Windows1251, "Привет мир"},
        {WhatwgEncodingId::Koi8R, "Привет мир"},
        {WhatwgEncodingId::Windows1253, "Καλημέρα"},
        {WhatwgEncodingId::Windows1254, "Günaydın şeker"},
        {WhatwgEncodingId::Windows1255, "שלום עולם"},
        {WhatwgEncodingId::Windows1256, "مرحبا بالعالم"},
        {WhatwgEncodingId::Windows1257, "Labas rytas ąčę"},
        {WhatwgEncodingId::Windows1258, "Xin chào"},
        {WhatwgEncodingId::Windows874, "สวัสดีครับ"},
    };
    for (const Case& c : cases) {
        TextEncoding encoding = TextEncoding::legacy_of(c.id);
        std::optional<std::string> encoded =
            zand::platform::encode_legacy(zand::platform::whatwg_encoding(c.id), c.sample);
        // Encoding gives no value if the sample has a character outside the encoding, so this
        // catches a badly chosen sample before any file is involved.
        ASSERT_TRUE(encoded.has_value()) << encoding.label() << " " << c.sample;
        std::string bytes = *encoded;
        // A sample of plain ASCII would be valid UTF-8 and would show nothing about the encoding;
        // this keeps such a row out.
        ASSERT_FALSE(zand::platform::utf8_is_valid(bytes)) << encoding.label();
        write_file(dir / "f", bytes);
        auto loaded = load_file(dir / "f", AllowBinary::No, encoding);
        ASSERT_TRUE(loaded.has_value());
        // The load must report the encoding it was given, because the save below uses the reported
        // one.
        EXPECT_EQ(loaded->encoding, encoding);
        EXPECT_EQ(loaded->text.rope()->to_string(), c.sample) << encoding.label();
        // Goes to a second file, so the bytes compared next come from the save and not from the
        // input written above.
        ASSERT_TRUE(save_text_to_path(dir / "g", loaded->text, loaded->encoding).has_value());
        EXPECT_EQ(read_file(dir / "g"), bytes) << encoding.label();
    }
}
