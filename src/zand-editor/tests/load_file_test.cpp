/*
 * Checks how a file on disk becomes a document: which sizes load as a rope, as a large text or not
 * at all, how the encoding and line ending are found from the bytes, and which errors come back.
 * Each test writes its own bytes to a temporary folder, loads them and compares the result with
 * values worked out by hand or with `detect_and_decode` run on the same bytes. Limits are tested
 * on both sides of the edge. The last test covers `read_document_file`, which decides between
 * image, workbook and text before anything is loaded as text.
 */
#include "zand-editor/files/load_file.h"

#include "zand-editor/testing/large_text_fixture.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace zand::editor;
using namespace zand::editor::test;
using zand::platform::WhatwgEncodingId;

namespace {

// `ADD_FAILURE` marks the test as failed but doesn't leave it, and an empty `LoadedFile` comes
// back, so the caller's own checks go on without touching a missing value. Tests that expect an
// error call `load_file` themselves.
LoadedFile must_load(const std::filesystem::path& path, AllowBinary allow = AllowBinary::No,
                     std::optional<TextEncoding> forced = std::nullopt) {
    auto loaded = load_file(path, allow, forced);
    if (!loaded) {
        ADD_FAILURE() << "load_file failed: " << loaded.error().fmt();
        return {};
    }
    return std::move(*loaded);
}

// A large text has no rope; the marker makes a comparison fail instead of reading through a null
// pointer.
std::string rope_text(const LoadedFile& f) {
    return f.text.rope() ? f.text.rope()->to_string() : "<large>";
}

// `ftruncate` sets the length without writing data, so a file of 4 GB takes next to no disk space
// and reads as NULs. A failed `ASSERT` here leaves only this helper, not the test that called it.
void make_sparse(const std::filesystem::path& path, uint64_t size) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, off_t(size)), 0);
    ::close(fd);
}

} // namespace

// The limit belongs to the rope side: a file of exactly `MAX_ROPE_FILE_BYTES` is a rope, and one
// byte more makes it large. The text is built from 64-byte lines, so it meets the limit exactly,
// and the added "y" is one more line without a break, hence the `+ 1` in the line count.
TEST(LoadFile, TheSixteenMebibyteSwitch) {
    TempDir dir;
    std::string line(63, 'x');
    line += '\n';
    std::string text;
    while (text.size() < MAX_ROPE_FILE_BYTES)
        text += line;
    write_file(dir / "rope.txt", text);
    LoadedFile rope = must_load(dir / "rope.txt");
    EXPECT_FALSE(rope.text.is_large());
    EXPECT_EQ(rope.disk_size, MAX_ROPE_FILE_BYTES);

    write_file(dir / "large.txt", text + "y");
    LoadedFile large = must_load(dir / "large.txt");
    ASSERT_TRUE(large.text.is_large());
    EXPECT_EQ(large.encoding, TextEncoding::utf8());
    EXPECT_EQ(large.text.len_lines(), MAX_ROPE_FILE_BYTES / 64 + 1);

    // A large UTF-16 file can't be shown: it is binary; a small one decodes.
    std::string utf16 = "\xFF\xFE";
    while (utf16.size() <= MAX_ROPE_FILE_BYTES)
        utf16 += std::string("a\0\n\0", 4);
    write_file(dir / "wide.txt", utf16);
    EXPECT_EQ(load_file(dir / "wide.txt", AllowBinary::No).error().kind, OpenError::Kind::Binary);
    // Two bytes of BOM and 4000 bytes of "a\n" pairs at four bytes each make 1000 breaks, so 1001
    // lines. The cut has to fall on a whole pair. The many NUL bytes don't make the file binary,
    // as the BOM marks it as UTF-16.
    write_file(dir / "small-wide.txt", utf16.substr(0, 4002));
    LoadedFile wide = must_load(dir / "small-wide.txt");
    EXPECT_EQ(wide.encoding.tag, TextEncodingTag::Utf16Le);
    EXPECT_EQ(wide.text.len_lines(), 1001u);
}

TEST(LoadFile, FourGibibyteLimit) {
    TempDir dir;
    make_sparse(dir / "huge", MAX_FILE_BYTES + 1);
    // Allowing binary files doesn't lift the size limit, and the error carries the real size for
    // its message.
    auto huge = load_file(dir / "huge", AllowBinary::Yes);
    ASSERT_FALSE(huge.has_value());
    EXPECT_EQ(huge.error().kind, OpenError::Kind::TooLarge);
    EXPECT_EQ(huge.error().size, MAX_FILE_BYTES + 1);
    EXPECT_EQ(huge.error().fmt(), "The file is too large (4096 MB); files up to 4 GB can be opened");
    // Exactly the limit is read on: its NULs make it binary, not too large.
    make_sparse(dir / "limit", MAX_FILE_BYTES);
    EXPECT_EQ(load_file(dir / "limit", AllowBinary::No).error().kind, OpenError::Kind::Binary);
}

TEST(LoadFile, BinaryTestLooksAtTheFirst8KiB) {
    TempDir dir;
    std::string bytes(9000, 'a');
    // Offset 8191 is the last byte of the first 8 KiB and still counts; the second half of the
    // test moves the NUL to 8192, the first byte that doesn't.
    bytes[8191] = '\0';
    write_file(dir / "a", bytes);
    auto refused = load_file(dir / "a", AllowBinary::No);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().kind, OpenError::Kind::Binary);
    EXPECT_EQ(refused.error().size, 9000u);
    EXPECT_EQ(refused.error().fmt(), "The file appears to be binary");
    EXPECT_EQ(must_load(dir / "a", AllowBinary::Yes).encoding.tag, TextEncodingTag::Binary);

    bytes[8191] = 'a';
    bytes[8192] = '\0';
    write_file(dir / "b", bytes);
    LoadedFile late_nul = must_load(dir / "b");
    EXPECT_EQ(late_nul.encoding, TextEncoding::utf8());
    // The late NUL stays in the text as an ordinary char.
    EXPECT_EQ(rope_text(late_nul), bytes);
}

// The BOM decides the encoding but is not part of the text, so a file of only a UTF-8 BOM loads as
// empty. In the UTF-16 case the unit D800 is half a surrogate pair with no partner: it becomes
// U+FFFD, and the encoding is then `Lossy`.
TEST(LoadFile, SmallFilesByContent) {
    TempDir dir;
    struct Case {
        std::string bytes;
        TextEncodingTag tag;
        std::string text;
        zand::core::LineEnding ending;
    } cases[] = {
        {"", TextEncodingTag::Utf8, "", zand::core::LineEnding::Lf},
        {"\xEF\xBB\xBF", TextEncodingTag::Utf8Bom, "", zand::core::LineEnding::Lf},
        {"\xEF\xBB\xBFx\r\ny\r\n", TextEncodingTag::Utf8Bom, "x\r\ny\r\n", zand::core::LineEnding::CrLf},
        {std::string("\xFF\xFE\x00\xD8\x41\x00", 6), TextEncodingTag::Lossy, "\uFFFDA",
         zand::core::LineEnding::Lf},
        {"caf\xE9 au lait, cr\xE8me br\xFBl\xE9"
         "e, na\xEFve fa\xE7"
         "ade",
         TextEncodingTag::Legacy, "café au lait, crème brûlée, naïve façade", zand::core::LineEnding::Lf},
    };
    int n = 0;
    for (const Case& c : cases) {
        auto path = dir / std::to_string(n++);
        write_file(path, c.bytes);
        LoadedFile f = must_load(path);
        EXPECT_EQ(f.encoding.tag, c.tag) << c.text;
        EXPECT_EQ(rope_text(f), c.text);
        EXPECT_EQ(f.line_ending, c.ending) << c.text;
        // The size is that of the raw file, before decoding: "x\r\ny\r\n" after a BOM is 9 bytes
        // on disk but 6 chars of text.
        EXPECT_EQ(f.disk_size, c.bytes.size());
        EXPECT_TRUE(f.disk_mtime.has_value());
    }
    // The vote: 600 CRLF against 400 LF; 500 against 500 is LF's tie.
    std::string crlf;
    for (int i = 0; i < 600; ++i)
        crlf += "a\r\n";
    for (int i = 0; i < 400; ++i)
        crlf += "a\n";
    write_file(dir / "vote", crlf);
    EXPECT_EQ(must_load(dir / "vote").line_ending, zand::core::LineEnding::CrLf);
    std::string tie;
    for (int i = 0; i < 500; ++i)
        tie += "a\r\na\n";
    write_file(dir / "tie", tie);
    EXPECT_EQ(must_load(dir / "tie").line_ending, zand::core::LineEnding::Lf);
}

// A last char cut short is invalid UTF-8 like any other: the file is not
// opened as editable UTF-8 (a save would write U+FFFD for the cut bytes).
TEST(LoadFile, ACharCutAtTheEndIsNotUtf8) {
    TempDir dir;
    // The third case is exactly one load buffer long, so the cut char is the last byte of a full
    // read and only the end of the file shows that nothing follows.
    const std::string cases[] = {
        "abc \xCE",
        "na\xC3\xAFve caf\xC3\xA9 cr\xC3\xA8me br\xC3\xBBl\xC3\xA9"
        "e \xC3\xA0 la fa\xC3\xA7"
        "ade d\xC3\xA9j\xC3\xA0 \xE4\xB8",
        std::string(LOAD_BUFFER_BYTES - 1, 'a') + "\xC3",
    };
    for (const std::string& bytes : cases) {
        write_file(dir / "cut", bytes);
        LoadedFile f = must_load(dir / "cut");
        DetectedText other = detect_and_decode(bytes);
        EXPECT_NE(f.encoding, TextEncoding::utf8()) << bytes.substr(0, 40);
        EXPECT_EQ(f.encoding, other.encoding) << bytes.substr(0, 40);
        // A plain `EXPECT_TRUE` keeps a failure from printing a whole buffer of text; the messages
        // show just the first 40 bytes for the same reason.
        EXPECT_TRUE(rope_text(f) == other.text) << bytes.substr(0, 40);
    }
    // Mostly UTF-8: read-only.
    write_file(dir / "cut", cases[1]);
    // The loop left its third case in the file, so the second one was written again for this
    // check.
    EXPECT_TRUE(must_load(dir / "cut").encoding.makes_read_only());
    // A char cut by the end of a read, not of the file, is whole.
    std::string split = std::string(LOAD_BUFFER_BYTES - 1, 'a') + "\xE4\xB8\xAD";
    // The first byte of the three-byte char ends the first buffer and the other two open the next,
    // so the loader must carry it over.
    write_file(dir / "split", split);
    LoadedFile whole = must_load(dir / "split");
    EXPECT_EQ(whole.encoding, TextEncoding::utf8());
    EXPECT_TRUE(rope_text(whole) == split);
}

// From a mebibyte on, a file is read in parts on several threads: the result
// is the one the single streaming read gives (the same text, encoding and
// line ending), wherever a BOM, a NUL, CR LF pairs or a fault sit.
TEST(LoadFileThreads, PartsAgreeWithTheStreamingRead) {
    TempDir dir;
    std::string body;
    // Two CR LF lines for each LF line, so CR LF wins the vote. Chars of two, three and four bytes
    // give a part's edge many chances to fall inside a char or between CR and LF.
    for (size_t i = 0; body.size() < (3u << 20); ++i)
        body += i % 3 ? "caf\xC3\xA9 \xE4\xB8\xAD\xF0\x9F\x98\x80 line\r\n" : "plain line\n";
    std::string lf;
    for (size_t i = 0; lf.size() < (2u << 20); ++i)
        lf += "x\n";
    struct Case {
        const char* what;
        std::string bytes;
        AllowBinary allow;
    } cases[] = {
        {"UTF-8, CR LF", body, AllowBinary::No},
        {"BOM", "\xEF\xBB\xBF" + body, AllowBinary::No},
        {"LF", lf, AllowBinary::No},
        {"a NUL up front, opened anyway", std::string("a\0b", 3) + body, AllowBinary::Yes},
        {"BOM and NUL", "\xEF\xBB\xBF" + std::string("\0", 1) + body, AllowBinary::Yes},
        {"Latin-1 byte near the end", body + "caf\xE9\n", AllowBinary::No},
        {"a char cut by the end", body + "\xE4\xB8", AllowBinary::No},
        {"a fault in the middle", body.substr(0, body.size() / 2) + "\xFF" + body.substr(body.size() / 2),
         AllowBinary::No},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write_file(dir / "big", c.bytes);
        LoadedFile f = must_load(dir / "big", c.allow);
        // The streaming read of the same bytes: the file's text in pieces
        // under the size where parts begin.
        DetectedText expect = detect_and_decode(c.bytes);
        // The cases that allow binary are just those with a NUL near the start, so this flag also
        // tells which results must be `Binary`. Their text is the raw bytes, with the BOM kept,
        // unlike the decoded cases.
        bool binary = c.allow == AllowBinary::Yes;
        std::string text = binary ? c.bytes : expect.text;
        if (binary) {
            EXPECT_EQ(f.encoding.tag, TextEncodingTag::Binary);
        } else {
            EXPECT_EQ(f.encoding, expect.encoding);
        }
        EXPECT_TRUE(rope_text(f) == text);
        // Equal text doesn't prove the tree behind it is well formed, so the rope's own structure
        // is checked too.
        ASSERT_TRUE(f.text.rope() && f.text.rope()->check_invariants());
        EXPECT_EQ(f.line_ending, zand::core::vote_line_ending(zand::platform::Rope(text)));
        EXPECT_EQ(f.disk_size, c.bytes.size());
    }
}

// A forced legacy encoding is used in place of detection. `Utf16Be` is not one, so the last check
// falls back to detection, which finds a legacy encoding for these four bytes.
TEST(LoadFile, ForcedLegacyEncoding) {
    TempDir dir;
    write_file(dir / "sjis", "\x82\xA0\x82\xA2");
    TextEncoding sjis = TextEncoding::legacy_of(WhatwgEncodingId::ShiftJis);
    LoadedFile f = must_load(dir / "sjis", AllowBinary::No, sjis);
    EXPECT_EQ(f.encoding, sjis);
    EXPECT_EQ(rope_text(f), "あい");
    // Bytes invalid in the forced encoding make the text Lossy.
    write_file(dir / "bad", "\x82\xA0\xFF");
    EXPECT_EQ(must_load(dir / "bad", AllowBinary::No, sjis).encoding.tag, TextEncodingTag::Lossy);
    // Only a legacy encoding forces anything.
    EXPECT_EQ(
        must_load(dir / "sjis", AllowBinary::No, TextEncoding::of(TextEncodingTag::Utf16Be)).encoding.tag,
        TextEncodingTag::Legacy);
}

// `fmt` gives the system's message alone, without the path; the code stays in `io` for callers
// that must tell errors apart.
TEST(LoadFile, SystemErrors) {
    TempDir dir;
    auto missing = load_file(dir / "missing", AllowBinary::No);
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error().kind, OpenError::Kind::Io);
    EXPECT_EQ(missing.error().io.code(), ENOENT);
    auto folder = load_file(dir.path(), AllowBinary::No);
    ASSERT_FALSE(folder.has_value());
    EXPECT_EQ(folder.error().io.code(), EISDIR);
    EXPECT_EQ(folder.error().fmt(), "Is a directory");
}

// A FIFO without a writer, or a device, is refused at once: neither the
// open nor a read may wait or run without end.
TEST(LoadFile, FilesThatAreNotRegularAreRefused) {
    TempDir dir;
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    // Opening a FIFO for reading normally waits for a writer, and `/dev/zero` never ends.
    // `/dev/null` would end at once and look like an empty file, yet it is refused as well.
    for (std::string path : {(dir / "fifo").string(), std::string("/dev/zero"), std::string("/dev/null")}) {
        auto refused = load_file(path, AllowBinary::No);
        ASSERT_FALSE(refused.has_value()) << path;
        EXPECT_EQ(refused.error().kind, OpenError::Kind::Io);
        EXPECT_EQ(refused.error().io.describe(), "open " + path + ": not a regular file");
    }
}

TEST(ReadDocumentFile, ImagesAndWorkbooksAreNotRead) {
    TempDir dir;
    // The length is given because the bytes hold NULs, at which a plain C string would end.
    std::string jpeg("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00\xFF\xD9", 22);
    write_file(dir / "photo.JPG", jpeg);
    write_file(dir / "book.xlsx", "PK\x03\x04");
    write_file(dir / ".editorconfig", "[*]\nindent_style = tab\n");
    DocumentFileRead image = read_document_file(dir / "photo.JPG", OpenAsText::No);
    ASSERT_TRUE(std::holds_alternative<ImageRead>(image.outcome));
    EXPECT_TRUE(std::get<ImageRead>(image.outcome).disk_mtime.has_value());
    // The folder's `.editorconfig` is read for an image too, so its settings are there whatever
    // the outcome.
    EXPECT_EQ(image.editorconfig.indent_style, IndentStyle::Tab);
    EXPECT_TRUE(
        std::holds_alternative<WorkbookRead>(read_document_file(dir / "book.xlsx", OpenAsText::No).outcome));

    // Opening as text skips the image case and also allows binary content: the NULs in the JPEG
    // header would otherwise get the file refused.
    DocumentFileRead as_text = read_document_file(dir / "photo.JPG", OpenAsText::Yes);
    ASSERT_TRUE(std::holds_alternative<LoadedFile>(as_text.outcome));
    EXPECT_EQ(std::get<LoadedFile>(as_text.outcome).encoding.tag, TextEncodingTag::Binary);
    DocumentFileRead missing = read_document_file(dir / "gone.txt", OpenAsText::No);
    ASSERT_TRUE(std::holds_alternative<OpenError>(missing.outcome));
}
