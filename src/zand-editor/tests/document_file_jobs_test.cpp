/*
 * Runs the jobs that stat, reread and open files directly on the test's thread and checks the
 * results they send. Each job gets the sending end of a channel by move, so once the call returns
 * its results are queued and the channel is closed; drain relies on both. The ids, generations and
 * versions put into a request have to come back unchanged, so that an answer can be matched to its
 * document. Changes worked out by a job are applied to a Document to show that they lead to the
 * text on disk.
 */
#include "zand-editor/document.h"
#include "zand-editor/files/file_jobs.h"
#include "zand-editor/testing/large_text_fixture.h"
#include "zand-editor/whole_text_changes.h"
#include "zand-platform/text_codecs.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

using namespace zand::editor;
using namespace zand::editor::test;
using zand::platform::make_channel;
using zand::platform::RecvState;
namespace fs = std::filesystem;

namespace {

// Sets a file's (or, with `no_follow`, a link's own) modification time.
void set_mtime(const fs::path& path, int64_t seconds, long nanoseconds, bool no_follow = false) {
    // utimensat takes the access time first and the modification time second; both get the same
    // value.
    timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, no_follow ? AT_SYMLINK_NOFOLLOW : 0), 0) << path;
}

// Every result a job sent, the channel then disconnected.
template <class T> std::vector<T> drain(zand::platform::Receiver<T>& receiver) {
    std::vector<T> got;
    for (;;) {
        // try_recv doesn't wait, so drain fits only a job that has already returned. A channel
        // that is empty but still has a sender ends the loop too, and then fails the check on the
        // state.
        auto next = receiver.try_recv();
        if (!next) {
            EXPECT_EQ(next.state, RecvState::Disconnected) << "the job kept its sender";
            return got;
        }
        got.push_back(std::move(*next.value));
    }
}

FileJobResult::DiskVersion read_disk_text(const fs::path& path, std::optional<std::string> mine,
                                          TextEncoding encoding = TextEncoding::utf8()) {
    auto [sender, receiver] = make_channel<FileJobResult>();
    // 6, 40 and 17 are the document id, the generation and the version. They differ from each
    // other, so a mix-up between fields fails the checks below.
    DiskTextRequest request{std::move(sender), 6, 40, encoding, path, std::nullopt, 17};
    if (mine) request.mine = Rope(*mine);
    read_disk_text_job(std::move(request));
    std::vector<FileJobResult> got = drain(receiver);
    EXPECT_EQ(got.size(), 1u);
    // ASSERT_EQ can't be used in a function that returns a value, so an empty list is answered
    // with an error result before got[0] is touched.
    if (got.empty()) return {std::unexpected(OpenError::binary(0)), {}, {}, 0};
    EXPECT_EQ(got[0].document_id, 6u);
    EXPECT_EQ(got[0].generation, 40u);
    auto& version = std::get<FileJobResult::DiskVersion>(got[0].outcome);
    EXPECT_EQ(version.path, path);
    EXPECT_EQ(version.version, 17u);
    // version refers to an element of got, so a plain return would copy the result instead of
    // moving it out.
    return std::move(version);
}

// An error and a text without a rope both give a string that no test expects, so the comparison
// fails without a null pointer being read.
std::string loaded_text(const FileJobResult::DiskVersion& version) {
    const Rope* rope = version.outcome ? version.outcome->text.rope() : nullptr;
    return rope ? rope->to_string() : "<no rope>";
}

LoadJobResult open_document(const fs::path& path, OpenAsText as_text) {
    auto [sender, receiver] = make_channel<LoadJobResult>();
    open_document_job(std::move(sender), path, as_text, 8, 3);
    std::vector<LoadJobResult> got = drain(receiver);
    EXPECT_EQ(got.size(), 1u);
    if (got.empty()) return {};
    EXPECT_EQ(got[0].document_id, 8u);
    EXPECT_EQ(got[0].generation, 3u);
    // The result names its document twice, in document_id and in the read itself, and the two have
    // to agree.
    EXPECT_EQ(got[0].read.id, 8u);
    EXPECT_EQ(got[0].read.path, path);
    return std::move(got[0]);
}

} // namespace

// A document opened through a link is checked through it; a path that can't
// be stat-ed is answered too, and so is every entry after it.
TEST(DocumentFileJobs, StatAnswersEveryEntryInOrderThroughLinks) {
    TempDir dir;
    write_file(dir / "real.txt", "hello");
    set_mtime(dir / "real.txt", 1600000000, 123456789);
    fs::create_symlink(dir / "real.txt", dir / "link.txt");
    // The link gets a time of its own, so a stat of the link instead of its target would give
    // 1500000000 and not match.
    set_mtime(dir / "link.txt", 1500000000, 0, true);
    fs::create_symlink(dir / "gone.txt", dir / "dangling.txt");

    auto [sender, receiver] = make_channel<FileJobResult>();
    // Entries are id, generation and path. Ids count from 1 and generations from 10, so answer i
    // must carry i + 1 and i + 10.
    stat_paths_job(std::move(sender), {{1, 10, dir / "link.txt"},
                                       {2, 11, dir / "missing.txt"},
                                       {3, 12, dir / "dangling.txt"},
                                       {4, 13, dir / "real.txt"}});
    std::vector<FileJobResult> got = drain(receiver);
    ASSERT_EQ(got.size(), 4u);
    // 5 is the length of "hello". The nanoseconds have to survive too: a time cut to whole seconds
    // would not match.
    const DiskStamp target{FileTime{1600000000, 123456789}, 5};
    const std::optional<DiskStamp> expected[] = {target, std::nullopt, std::nullopt, target};
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].document_id, i + 1);
        EXPECT_EQ(got[i].generation, i + 10);
        EXPECT_EQ(std::get<FileJobResult::Stat>(got[i].outcome).stamp, expected[i]) << i;
    }

    // The window gone: the job still runs to its end.
    auto [orphan, closed] = make_channel<FileJobResult>();
    { auto gone = std::move(closed); }
    // Nothing can be received any more, so the check is that the call returns. With two entries
    // the job has to go on after its first result finds no receiver.
    stat_paths_job(std::move(orphan), {{1, 1, dir / "real.txt"}, {2, 2, dir / "link.txt"}});
}

// The changes, applied to the document's text as the window applies them,
// give the text on disk exactly: white space, line breaks and a missing last
// break count.
TEST(DocumentFileJobs, DiskVersionChangesTurnMineIntoTheDiskText) {
    TempDir dir;
    struct Case {
        std::string mine;
        std::string disk;
    } cases[] = {
        {"one\ntwo\nthree\n", "one\n2\nthree\nfour\n"},
        {"a b\n\tc\n", "a  b\n    c\n"},
        {"x\ny\n", "x\r\ny\r\n"},
        {"last", "last\n"},
        {"", "new file\n"},
        {"all gone\n", ""},
        {"héllo 你好\nwörld\n", "héllo 你好 😀\nwörld\nmore\n"},
    };
    for (const Case& c : cases) {
        write_file(dir / "a.txt", c.disk);
        FileJobResult::DiskVersion version = read_disk_text(dir / "a.txt", c.mine);
        ASSERT_TRUE(version.outcome) << c.disk;
        EXPECT_EQ(loaded_text(version), c.disk);
        ASSERT_TRUE(version.changes) << c.disk;
        EXPECT_FALSE(version.changes->empty()) << c.disk;
        // The changes fit only the text they were made against, so the document starts from the
        // same `mine` the job was given.
        Document doc = Document::new_document(1, Rope(c.mine));
        ASSERT_TRUE(apply_whole_text_changes(doc, std::move(*version.changes))) << c.disk;
        EXPECT_EQ(doc.text().rope()->to_string(), c.disk) << c.mine;
    }

    // Equal texts: an empty list, not an absent one.
    write_file(dir / "same.txt", "same\ntext\n");
    FileJobResult::DiskVersion same = read_disk_text(dir / "same.txt", "same\ntext\n");
    ASSERT_TRUE(same.changes);
    EXPECT_TRUE(same.changes->empty());

    // A legacy document is read again in its encoding, and its changes made.
    write_file(dir / "sjis.txt", "\x82\xA0\x82\xA2");
    TextEncoding sjis = TextEncoding::legacy_of(zand::platform::WhatwgEncodingId::ShiftJis);
    // The bytes are not valid UTF-8, so the document's own encoding has to go with the request for
    // the file to be read as "あい".
    FileJobResult::DiskVersion legacy = read_disk_text(dir / "sjis.txt", "あ", sjis);
    ASSERT_TRUE(legacy.outcome);
    EXPECT_EQ(legacy.outcome->encoding, sjis);
    ASSERT_TRUE(legacy.changes);
    Document doc = Document::new_document(1, Rope("あ"));
    ASSERT_TRUE(apply_whole_text_changes(doc, std::move(*legacy.changes)));
    EXPECT_EQ(doc.text().rope()->to_string(), "あい");
}

// Where no edit can take the text on disk, the file is still reported (or
// its error) and the changes are absent.
TEST(DocumentFileJobs, DiskVersionWithoutChanges) {
    TempDir dir;
    // Exactly the limit, with a break at every 64th byte to keep the lines short. The six bytes of
    // "grown\n" then put the file over the limit, so it loads as a large text.
    std::string big(MAX_ROPE_FILE_BYTES, 'x');
    for (size_t i = 63; i < big.size(); i += 64)
        big[i] = '\n';
    write_file(dir / "big.txt", big + "grown\n");
    // The length is given because the bytes contain zeros, where a string made from the bare
    // literal would end.
    write_file(dir / "lossy.txt", std::string("\xFF\xFE\x00\xD8\x41\x00", 6));
    write_file(dir / "plain.txt", "plain\n");
    const std::string binary("bin\0ary\0", 8);
    write_file(dir / "binary.bin", binary);

    FileJobResult::DiskVersion large = read_disk_text(dir / "big.txt", "x\n");
    ASSERT_TRUE(large.outcome);
    EXPECT_TRUE(large.outcome->text.is_large());
    EXPECT_FALSE(large.changes);

    FileJobResult::DiskVersion lossy = read_disk_text(dir / "lossy.txt", "A");
    ASSERT_TRUE(lossy.outcome);
    EXPECT_EQ(lossy.outcome->encoding.tag, TextEncodingTag::Lossy);
    EXPECT_FALSE(lossy.changes);

    // With no text of the document to compare with, the file is still loaded; only the changes are
    // absent.
    FileJobResult::DiskVersion no_mine = read_disk_text(dir / "plain.txt", std::nullopt);
    EXPECT_EQ(loaded_text(no_mine), "plain\n");
    EXPECT_FALSE(no_mine.changes);

    FileJobResult::DiskVersion missing = read_disk_text(dir / "missing.txt", "text");
    ASSERT_FALSE(missing.outcome);
    EXPECT_EQ(missing.outcome.error().kind, OpenError::Kind::Io);
    EXPECT_EQ(missing.outcome.error().io.code(), ENOENT);
    EXPECT_FALSE(missing.changes);

    // A document shown as binary is read again the same way; a text
    // document whose file turned binary gets the refusal.
    FileJobResult::DiskVersion forced =
        read_disk_text(dir / "binary.bin", "bin", TextEncoding::of(TextEncodingTag::Binary));
    ASSERT_TRUE(forced.outcome);
    EXPECT_EQ(forced.outcome->encoding.tag, TextEncodingTag::Binary);
    EXPECT_EQ(forced.outcome->disk_size, binary.size());
    EXPECT_FALSE(forced.changes);
    // The bytes and the document's text are the same as above. Only the encoding differs, UTF-8 by
    // default, and that turns a load into a refusal.
    FileJobResult::DiskVersion refused = read_disk_text(dir / "binary.bin", "bin");
    ASSERT_FALSE(refused.outcome);
    EXPECT_EQ(refused.outcome.error().kind, OpenError::Kind::Binary);
}

TEST(DocumentFileJobs, OpenDocumentReadsAPendingTab) {
    TempDir dir;
    const std::string png("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16);
    write_file(dir / "picture.png", png);
    // Four bytes are no workbook that could be parsed, so getting a WorkbookRead doesn't depend on
    // valid contents. The capital extension has to be recognized as well.
    write_file(dir / "book.XLSM", "PK\x03\x04");
    write_file(dir / "drawing.svg", "<svg/>\n");
    write_file(dir / "notes.txt", "notes\n");
    set_mtime(dir / "picture.png", 1700000000, 5);
    set_mtime(dir / "book.XLSM", 1700000001, 6);

    LoadJobResult image = open_document(dir / "picture.png", OpenAsText::No);
    ASSERT_TRUE(std::holds_alternative<ImageRead>(image.read.outcome));
    EXPECT_EQ(std::get<ImageRead>(image.read.outcome).disk_mtime, (FileTime{1700000000, 5}));
    LoadJobResult book = open_document(dir / "book.XLSM", OpenAsText::No);
    ASSERT_TRUE(std::holds_alternative<WorkbookRead>(book.read.outcome));
    EXPECT_EQ(std::get<WorkbookRead>(book.read.outcome).disk_mtime, (FileTime{1700000001, 6}));

    // Opened as text, the image's bytes are read even though they look binary.
    LoadJobResult as_text = open_document(dir / "picture.png", OpenAsText::Yes);
    ASSERT_TRUE(std::holds_alternative<LoadedFile>(as_text.read.outcome));
    const LoadedFile& bytes = std::get<LoadedFile>(as_text.read.outcome);
    EXPECT_EQ(bytes.encoding.tag, TextEncodingTag::Binary);
    EXPECT_EQ(bytes.disk_size, png.size());

    // An .svg is a picture by its name, yet it opens as text like the .txt, even with
    // OpenAsText::No.
    for (const char* name : {"drawing.svg", "notes.txt"}) {
        LoadJobResult text = open_document(dir / name, OpenAsText::No);
        ASSERT_TRUE(std::holds_alternative<LoadedFile>(text.read.outcome)) << name;
        EXPECT_EQ(std::get<LoadedFile>(text.read.outcome).text.rope()->to_string(), read_file(dir / name));
    }
    // The error is one of the outcomes of the read, so a failed open still sends its one result.
    LoadJobResult missing = open_document(dir / "missing.txt", OpenAsText::No);
    ASSERT_TRUE(std::holds_alternative<OpenError>(missing.read.outcome));
    EXPECT_EQ(std::get<OpenError>(missing.read.outcome).io.code(), ENOENT);
}
