/*
 * Pins down the backup file format and the store's work on disk. A backup is the marker, one line
 * of JSON and then the document's text. Tests write such files through write_backup_file() or byte
 * by byte, list them with read_backup_dir(), and fetch the text separately with
 * read_backup_text(), so a record can be listed although its text can't be read. Failures of
 * system calls are forced by swapping entries in the table returned by backup_store_calls(). That
 * table is shared state, so CallsGuard puts it back before other tests run.
 */
#include "zand-editor/backup_store.h"

#include "zand-editor/document.h"
#include "zand-editor/testing/large_text_fixture.h"
#include "zand-platform/testing/temp_folder.h"

#include <gtest/gtest.h>

#include <fmt/format.h>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>

using namespace zand::editor;
using namespace zand::editor::test;
using namespace zand::test_support;
using zand::core::LineEnding;
using zand::platform::WhatwgEncodingId;
namespace fs = std::filesystem;

namespace {

// Every document gets the id 1, which is enough here because these tests don't put documents in a
// list together.
Document doc_with(std::string_view text, std::optional<fs::path> path) {
    Document d = Document::new_document(1, Rope(text));
    d.path = std::move(path);
    return d;
}

// The one record of a set holding a single file with `bytes`.
std::optional<BackupRecord> read_one(const TempDir& dir, std::string_view bytes) {
    // The file is removed again before returning, so each call starts from an empty set. The
    // record keeps its header fields, but its text can no longer be read from disk.
    fs::path set = dir / "set";
    fs::create_directories(set);
    write_file(set / "0123456789abcdef", bytes);
    std::vector<BackupRecord> records = read_backup_dir(set);
    fs::remove(set / "0123456789abcdef");
    EXPECT_LE(records.size(), 1u);
    if (records.empty()) return std::nullopt;
    return records[0];
}

// The text "body" is 4 bytes long; the check of text_offset below counts on that.
std::string header_file(std::string_view json) {
    return std::string(BACKUP_MARKER) + std::string(json) + "\nbody";
}

// Swaps a store call for the test's length.
struct CallsGuard {
    // Copied when the guard is made, so the guard has to be created before any entry is swapped.
    // The destructor restores the table even when a failed ASSERT leaves the test early.
    BackupStoreCalls saved = backup_store_calls();
    ~CallsGuard() { backup_store_calls() = saved; }
};

} // namespace

TEST(BackupStore, NamesAndTheExactBytesOfOneBackup) {
    // The hashes are compared with fixed values because they name files that outlive the program:
    // with another hash, backups already on disk would no longer be found under their document's
    // name.
    EXPECT_EQ(backup_hash_name(""), "cbf29ce484222325");
    EXPECT_EQ(backup_hash_name("a"), "af63dc4c8601ec8c");
    TempDir dir;
    fs::path set = backup_dir_for_folder(dir.path(), fs::path("/home/u/proj"));
    EXPECT_EQ(set, dir / "143becae573131b5");
    EXPECT_EQ(backup_dir_for_folder(dir.path(), std::nullopt), dir / "empty");

    Document d = doc_with("hello\n", fs::path("/home/u/proj/a.txt"));
    d.primary_anchor = 3;
    d.primary_head = 5;
    d.disk_mtime = FileTime{1700000000, 0};
    fs::path file = backup_file_for_document(set, d, "unused");
    EXPECT_EQ(file, set / "b4ae49ac8278207b");
    ok(write_backup_file(file, backup_header(d, 0), *d.text().rope()));
    // The members stand in alphabetical order, and those that don't apply, such as the conflict
    // flag or path_hex, are left out rather than written as false or empty.
    EXPECT_EQ(read_text(file),
              "zand-backup 1 "
              "{\"anchor\":3,\"encoding\":\"UTF-8\",\"eol\":\"lf\",\"head\":5,\"mtime\":[1700000000,0],"
              "\"path\":\"/home/u/proj/a.txt\",\"tab\":0}\nhello\n");
    auto lock = lock_backup_dir(set);
    ASSERT_TRUE(lock);
    // The lock file lies beside the set, not inside it, so the set's folder can be emptied and
    // removed while the lock is held.
    EXPECT_TRUE(fs::exists(dir / "143becae573131b5.lock"));
    EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"143becae573131b5", "143becae573131b5.lock"}));
}

TEST(BackupStore, HeaderMembersFollowTheDocument) {
    Document d = doc_with("", std::nullopt);
    d.encoding = TextEncoding::of(TextEncodingTag::Lossy);
    d.disk_mtime = FileTime{-5, 0};
    d.mark_changed_on_disk();
    d.line_ending = LineEnding::CrLf;
    // Neither the lossy encoding nor the stamp before 1970 gets a member, and without a path there
    // is none for that either.
    EXPECT_EQ(backup_header(d, 4), "{\"anchor\":0,\"conflict\":true,\"eol\":\"crlf\",\"head\":0,\"tab\":4}");
    d.encoding = TextEncoding::legacy_of(WhatwgEncodingId::EucKr);
    d.refresh_disk_stamp(); // no path: only clears the flag
    d.disk_mtime = FileTime{0, 7};
    d.path = fs::path(std::string("/p/\xFF.txt"));
    // The stamp [0,7] is written, so zero seconds doesn't count as missing. The byte FF becomes
    // U+FFFD in the readable path, while path_hex keeps it exactly: 2f 70 2f ff 2e 74 78 74 is
    // /p/, FF and .txt.
    EXPECT_EQ(backup_header(d, 0),
              "{\"anchor\":0,\"encoding\":\"EUC-KR\",\"eol\":\"crlf\",\"head\":0,\"mtime\":[0,7],"
              "\"path\":\"/p/\xEF\xBF\xBD.txt\",\"path_hex\":\"2f702fff2e747874\",\"tab\":0}");
    // The file name hashes the raw bytes, not the replaced text.
    EXPECT_EQ(backup_file_for_document("/s", d, "x"), fs::path("/s") / backup_hash_name("/p/\xFF.txt"));
    d.path.reset();
    EXPECT_EQ(backup_file_for_document("/s", d, "untitled-1-2-3"), fs::path("/s/untitled-1-2-3"));
}

TEST(BackupStore, UntitledNamesAreLowerHexAndDistinct) {
    std::string a = make_untitled_backup_name(), b = make_untitled_backup_name();
    EXPECT_NE(a, b);
    ASSERT_TRUE(a.starts_with("untitled-"));
    // 9 is the length of "untitled-". What remains is three hex numbers joined by two dashes, the
    // middle one being the process id.
    std::string rest = a.substr(9);
    EXPECT_EQ(std::count(rest.begin(), rest.end(), '-'), 2);
    EXPECT_EQ(rest.find_first_not_of("0123456789abcdef-"), std::string::npos);
    EXPECT_NE(rest.find(fmt::format("-{:x}-", unsigned(::getpid()))), std::string::npos);
}

TEST(BackupStore, EmptyDocumentEndsAfterTheLineFeedAndReadsBackEmpty) {
    TempDir dir;
    fs::path file = dir / "set" / "f";
    ok(write_backup_file(file, "{\"anchor\":0,\"head\":0}", Rope()));
    EXPECT_EQ(read_text(file), "zand-backup 1 {\"anchor\":0,\"head\":0}\n");
    auto records = read_backup_dir(dir / "set");
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(ok(read_backup_text(records[0])), "");
}

TEST(BackupStore, ReaderAcceptanceTable) {
    TempDir dir;
    struct Case {
        std::string json;
        bool accepted;
    };
    // Anchor and head are required and must be whole numbers of at least 0, or the file is
    // skipped. A number too large for 64 bits is clamped instead of refused, and text after the
    // closing brace is ignored.
    const Case skipped_or_not[] = {
        {R"({"anchor":3.5,"head":0})", false},
        {R"({"anchor":-1,"head":0})", false},
        {R"({"anchor":"3","head":0})", false},
        {R"({"anchor":3})", false},
        {R"([1,2])", false},
        {R"({"anchor":1,"head":2} trailing text)", true},
        {R"({"anchor":1e30,"head":2})", true},
    };
    for (const Case& c : skipped_or_not)
        EXPECT_EQ(read_one(dir, header_file(c.json)).has_value(), c.accepted) << c.json;
    EXPECT_EQ(read_one(dir, header_file(R"({"anchor":1e30,"head":2})"))->anchor, UINT64_MAX);
    EXPECT_FALSE(read_one(dir, "zand-backup 2 {\"anchor\":0,\"head\":0}\n"));
    EXPECT_FALSE(read_one(dir, "zand-backup 1 {\"anchor\":0,\"head\":0}")); // no line feed
    EXPECT_FALSE(read_one(dir, "zand-backup 1 {\"anchor\":0,\"head\":0,\"path\":\"\xFF\"}\n"));

    // Reads through the optional without checking it, so the header must be accepted whatever v
    // is. That is the rule under test: a bad tab, unlike a bad anchor, costs only that member.
    auto tab = [&](std::string_view v) {
        return read_one(dir, header_file(fmt::format(R"({{"anchor":0,"head":0,"tab":{}}})", v)))->tab;
    };
    EXPECT_EQ(tab("1.5"), std::nullopt);
    EXPECT_EQ(tab("7"), 7u);

    auto mtime = [&](std::string_view v) {
        return read_one(dir, header_file(fmt::format(R"({{"anchor":0,"head":0,"mtime":{}}})", v)))->mtime;
    };
    EXPECT_EQ(mtime("[100,5]"), (FileTime{100, 5}));
    // Fractions are cut off, not rounded: 100.9 gives 100. A fractional tab, by contrast, is
    // dropped altogether.
    EXPECT_EQ(mtime("[100.9,5.2]"), (FileTime{100, 5}));
    // The limits are hit just past their ends: nanoseconds must stay below 1000000000, and
    // 9223372036854775808 is one more than a signed 64-bit number can hold.
    for (std::string_view none : {"[-1,0]", "[1,1000000000]", "[1]", "[9223372036854775808,0]", "\"x\""})
        EXPECT_EQ(mtime(none), std::nullopt) << none;

    auto encoding = [&](std::string_view v) {
        return read_one(dir, header_file(fmt::format(R"({{"anchor":0,"head":0,"encoding":"{}"}})", v)))
            ->encoding;
    };
    EXPECT_EQ(encoding("UTF-16LE"), TextEncoding::of(TextEncodingTag::Utf16Le));
    EXPECT_EQ(encoding("UTF-8 BOM"), TextEncoding::of(TextEncodingTag::Utf8Bom));
    EXPECT_EQ(encoding("GBK"), TextEncoding::legacy_of(WhatwgEncodingId::Gbk));
    EXPECT_EQ(encoding("EUC-KR"), TextEncoding::legacy_of(WhatwgEncodingId::EucKr));
    EXPECT_EQ(encoding("macintosh"), TextEncoding::legacy_of(WhatwgEncodingId::Macintosh));
    // Names have to match exactly, including case and spacing; anything else leaves the encoding
    // unset and the record is still accepted.
    for (std::string_view none : {"UTF-16 LE", "gbk", "utf-8", "replacement", ""})
        EXPECT_EQ(encoding(none), std::nullopt) << none;

    auto eol = [&](std::string_view v) {
        return read_one(dir, header_file(fmt::format(R"({{"anchor":0,"head":0,"eol":"{}"}})", v)))->eol;
    };
    EXPECT_EQ(eol("cr"), LineEnding::Cr);
    EXPECT_EQ(eol("CRLF"), std::nullopt);

    // The path's bytes in hex, where a path that is not UTF-8 keeps them,
    // win over its text; a header as older versions write it has only the
    // text, and a hex form that can't be a path leaves the text in charge.
    auto path = [&](std::string_view members) {
        return read_one(dir, header_file(fmt::format(R"({{"anchor":0,"head":0{}}})", members)))->path;
    };
    // Hex digits count in either case: 63 61 66 e9 yields "caf" and the raw byte E9, where the
    // text member has only the replacement character.
    EXPECT_EQ(path(R"(,"path":"/p/caf\ufffd.txt","path_hex":"2F702F636166e92e747874")"),
              fs::path("/p/caf\xE9.txt"));
    EXPECT_EQ(path(R"(,"path":"/p/caf\ufffd.txt")"), fs::path("/p/caf\xEF\xBF\xBD.txt"));
    // In turn: an odd number of digits, a character that isn't a hex digit, a zero byte, an empty
    // string, and a value that isn't a string.
    for (std::string_view bad : {R"("2f70a")", R"("2f7g")", R"("2f00")", R"("")", "[47]"})
        EXPECT_EQ(path(fmt::format(R"(,"path":"/p/x","path_hex":{})", bad)), fs::path("/p/x")) << bad;
    EXPECT_EQ(path(R"(,"path_hex":"2f78")"), fs::path("/x"));

    // An empty path counts as no path, and the conflict flag must be a real JSON true; the number
    // 1 doesn't set it.
    auto record = read_one(dir, header_file(R"({"anchor":0,"head":0,"path":"","conflict":1})"));
    EXPECT_EQ(record->path, std::nullopt);
    EXPECT_FALSE(record->conflict);
    EXPECT_EQ(record->text_offset, header_file(R"({"anchor":0,"head":0,"path":"","conflict":1})").size() - 4);
}

TEST(BackupStore, HeaderLineLimitAndTextRules) {
    TempDir dir;
    // Pads a member the reader doesn't know until the line, its line feed included, is exactly the
    // asked length. The limit is thus met at 65536 bytes and passed by a single byte at 65537.
    auto line_of = [](size_t total_with_lf) {
        std::string start = std::string(BACKUP_MARKER) + R"({"anchor":0,"head":0,"x":")";
        std::string end = "\"}\n";
        return start + std::string(total_with_lf - start.size() - end.size(), 'a') + end;
    };
    EXPECT_TRUE(read_one(dir, line_of(65536) + "text"));
    EXPECT_FALSE(read_one(dir, line_of(65537) + "text"));

    // A header-like line inside the text is text; a text that is not UTF-8
    // is not restored.
    fs::path set = dir / "texts";
    fs::create_directories(set);
    std::string inner = "zand-backup 1 {\"anchor\":9,\"head\":9}\nmore";
    write_file(set / "a", std::string(BACKUP_MARKER) + R"({"anchor":1,"head":1})" + "\n" + inner);
    // C3 opens a two-byte sequence that "(" can't finish. The file still appears as a record,
    // because only read_backup_text() looks at the text.
    write_file(set / "b", std::string(BACKUP_MARKER) + R"({"anchor":1,"head":1})" + "\nbad \xC3(");
    auto records = read_backup_dir(set);
    // A folder is listed in no fixed order. Neither record has a tab, so sorting puts a before b
    // and makes the indexes below reliable.
    sort_backup_records(records);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(ok(read_backup_text(records[0])), inner);
    EXPECT_EQ(records[0].anchor, 1u);
    EXPECT_FALSE(read_backup_text(records[1]));
}

TEST(BackupStore, TemporariesRemovedLinksAndFoldersPassedOver) {
    TempDir dir;
    fs::path set = dir / "set";
    fs::create_directories(set / "sub");
    std::string good = header_file(R"({"anchor":0,"head":0})");
    // Only this name has the full shape of a temporary and is deleted by the read. The next two
    // merely resemble one, so they are kept and read as backups.
    write_file(set / "abc.1234-0.tmp", good);
    write_file(set / ".tmp", good);
    write_file(set / "x.tmp.bak", good);
    write_file(dir / "outside", good);
    fs::create_symlink(dir / "outside", set / "link");
    write_file(set / "sub" / "inner", good);
    auto records = read_backup_dir(set);
    std::vector<std::string> read;
    for (const BackupRecord& r : records)
        read.push_back(r.file.filename());
    std::sort(read.begin(), read.end());
    EXPECT_EQ(read, (std::vector<std::string>{".tmp", "x.tmp.bak"}));
    // The link and the subfolder are still there: they are passed over, not cleaned up.
    EXPECT_EQ(names_in(set), (std::vector<std::string>{".tmp", "link", "sub", "x.tmp.bak"}));
    EXPECT_TRUE(read_backup_dir(dir / "missing").empty());
}

TEST(BackupStore, RestoreOrderByTabThenPathComponents) {
    auto rec = [](std::string file, std::optional<uint64_t> tab) {
        BackupRecord r;
        r.file = std::move(file);
        r.tab = tab;
        return r;
    };
    // The tab comes first, records without one go last, and the path breaks ties. For tab 1, a
    // comparison of whole strings would put "/s/a-b" first, since "-" sorts before "/".
    std::vector<BackupRecord> records = {
        rec("/s/z", std::nullopt), rec("/s/b", 2),   rec("/s/a", 2),  rec("/s/c", 0),
        rec("/s/a", std::nullopt), rec("/s/a-b", 1), rec("/s/a/b", 1)};
    sort_backup_records(records);
    std::vector<std::string> order;
    for (const BackupRecord& r : records)
        order.push_back(r.file);
    // "/s/a/b" before "/s/a-b": components compare, not whole strings.
    EXPECT_EQ(order, (std::vector<std::string>{"/s/c", "/s/a/b", "/s/a-b", "/s/a", "/s/b", "/s/a", "/s/z"}));
}

// Random documents through the store give back every field and the text.
TEST(BackupStore, RoundTripOfRandomDocuments) {
    TempDir dir;
    // A fixed seed gives the same documents on each run, so a failing round can be repeated.
    std::mt19937_64 rng(18);
    // The lossy encoding is absent because the header doesn't record it, so it couldn't come back
    // equal.
    const TextEncoding encodings[] = {TextEncoding::utf8(),
                                      TextEncoding::of(TextEncodingTag::Utf8Bom),
                                      TextEncoding::of(TextEncodingTag::Utf16Le),
                                      TextEncoding::of(TextEncodingTag::Utf16Be),
                                      TextEncoding::legacy_of(WhatwgEncodingId::ShiftJis),
                                      TextEncoding::legacy_of(WhatwgEncodingId::Gb18030),
                                      TextEncoding::legacy_of(WhatwgEncodingId::Windows1252)};
    // Chosen to strain the format: quotes, backslashes and control bytes need escaping in the JSON
    // path, line feeds must not end the header line early, and a marker inside the text must not
    // be taken for a new header.
    const std::string_view pieces[] = {
        "a",   "\n", "\r\n", "\r", "\xF0\x9F\x98\x80", "\xE4\xB8\xAD", "\"", "\\", "\t", "zand-backup 1 {}\n",
        "\x01"};
    fs::path set = dir / "set";
    for (int round = 0; round < 60; ++round) {
        std::string text, path_text = "/home/u/";
        for (int i = int(rng() % 200); i > 0; --i)
            text += pieces[rng() % std::size(pieces)];
        for (int i = int(rng() % 12) + 1; i > 0; --i)
            path_text += pieces[rng() % 9] == "\n" ? "n" : std::string(pieces[rng() % std::size(pieces)]);
        if (rng() % 3 == 0) path_text += rng() % 2 ? "\xFF" : "caf\xE9"; // a name that is not UTF-8
        bool untitled = rng() % 4 == 0;
        Document d = doc_with(text, untitled ? std::nullopt : std::optional<fs::path>(path_text));
        d.encoding = encodings[rng() % std::size(encodings)];
        d.line_ending = LineEnding(rng() % 3);
        d.primary_anchor = rng() % 1000;
        d.primary_head = rng() % 1000;
        if (rng() % 2) d.mark_changed_on_disk();
        // Both parts stay within what the reader accepts, seconds from 0 and nanoseconds below
        // 1000000000; otherwise the stamp would be dropped and the comparison would fail.
        if (rng() % 3) d.disk_mtime = FileTime{int64_t(rng() % 4000000000), uint32_t(rng() % 1000000000)};
        uint64_t tab = rng() % 50;
        fs::path file = backup_file_for_document(set, d, make_untitled_backup_name());
        ok(write_backup_file(file, backup_header(d, tab), *d.text().rope()));
        auto records = read_backup_dir(set);
        ASSERT_EQ(records.size(), 1u);
        const BackupRecord& r = records[0];
        EXPECT_EQ(r.file, file);
        EXPECT_EQ(r.path, d.path);
        EXPECT_EQ(r.anchor, d.primary_anchor);
        EXPECT_EQ(r.head, d.primary_head);
        EXPECT_EQ(r.tab, tab);
        EXPECT_EQ(r.conflict, d.changed_on_disk());
        EXPECT_EQ(r.encoding, d.encoding);
        EXPECT_EQ(r.eol, d.line_ending);
        EXPECT_EQ(r.mtime, d.disk_mtime);
        EXPECT_EQ(ok(read_backup_text(r)), d.text().rope()->to_string());
        // Leaves the set empty, so the next round again finds exactly one record. The emptied
        // folder goes too, and the next write makes it again.
        ok(remove_file_and_empty_parent(file));
    }
}

TEST(BackupStore, FailedRenameKeepsThePreviousBackup) {
    TempDir dir;
    fs::path file = dir / "set" / "f";
    ok(write_backup_file(file, "{\"anchor\":0,\"head\":0}", Rope("old")));
    {
        CallsGuard guard;
        // Fails at the last step, when the new text has been written to a temporary but hasn't yet
        // taken the place of the old backup.
        backup_store_calls().rename = [](const char*, const char*) {
            errno = EIO;
            return -1;
        };
        auto failed = write_backup_file(file, "{\"anchor\":0,\"head\":0}", Rope("new"));
        ASSERT_FALSE(failed);
        EXPECT_EQ(failed.error().code(), EIO);
    }
    EXPECT_EQ(read_text(file), "zand-backup 1 {\"anchor\":0,\"head\":0}\nold");
    // The temporary of the failed write must be gone as well, not just the old backup intact.
    EXPECT_EQ(names_in(dir / "set"), std::vector<std::string>{"f"});
    // A folder that can't be made is an error before anything is written.
    write_file(dir / "plain", "x");
    EXPECT_FALSE(write_backup_file(dir / "plain" / "f", "{}", Rope("t")));
}

TEST(BackupStore, ThreadsWritingAtOnceNeverShareATemporary) {
    TempDir dir;
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    // 16 threads share 4 file names, so four of them keep replacing the same file at once, 64
    // writes in all. If two shared a temporary, one could rename it away under the other and a
    // write would fail.
    for (int t = 0; t < 16; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 4; ++i)
                if (!write_backup_file(dir / "set" / fmt::format("{:016x}", t % 4), "{}",
                                       Rope(std::string(5000, 'x'))))
                    ++failures;
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(names_in(dir / "set").size(), 4u);
}

TEST(BackupStore, ModesArePrivateUnderAPermissiveUmask) {
    TempDir dir;
    // Mask 022 alone would let through modes such as 0755 and 0644, so the private modes below
    // must be set by the store. The mask belongs to the whole process and is put back before the
    // first ASSERT can leave the test.
    mode_t old = ::umask(022);
    fs::path set = dir / "backups" / "set";
    ok(write_backup_file(set / "f", "{}", Rope("secret")));
    auto lock = lock_backup_dir(set);
    ::umask(old);
    ASSERT_TRUE(lock);
    auto mode = [](const fs::path& p) {
        struct stat st;
        EXPECT_EQ(::stat(p.c_str(), &st), 0);
        return st.st_mode & 0777;
    };
    // The parent folder made along the way has to be private too, not only the set itself.
    EXPECT_EQ(mode(dir / "backups"), 0700u);
    EXPECT_EQ(mode(set), 0700u);
    EXPECT_EQ(mode(set / "f"), 0600u);
    EXPECT_EQ(mode(dir / "backups" / "set.lock"), 0600u);
}

TEST(BackupStore, RemovingBackups) {
    TempDir dir;
    fs::path set = dir / "set";
    auto lock = lock_backup_dir(set);
    ok(write_backup_file(set / "a", "{}", Rope("1")));
    ok(write_backup_file(set / "b", "{}", Rope("2")));
    // b is still in the set, so the folder has to survive this removal; it goes only with its last
    // file.
    ok(remove_file_and_empty_parent(set / "a"));
    ok(remove_file_and_empty_parent(set / "a")); // already gone
    EXPECT_TRUE(fs::exists(set));
    ok(remove_file_and_empty_parent(set / "b"));
    EXPECT_FALSE(fs::exists(set));
    EXPECT_TRUE(fs::exists(dir / "set.lock"));
    // A file that can't be removed is an error.
    fs::create_directories(dir / "d" / "x");
    // d is a folder that still holds x, so it can't be removed, and unlike a missing file this is
    // reported.
    EXPECT_FALSE(remove_file_and_empty_parent(dir / "d"));
}

TEST(BackupStore, LockHeldAgainstOtherDescriptorsAndProcesses) {
    TempDir dir;
    fs::path set = dir / "set";
    auto first = lock_backup_dir(set);
    ASSERT_TRUE(first);
    // A flock belongs to the open file description, so opening the lock file a second time
    // conflicts even within one process.
    EXPECT_FALSE(lock_backup_dir(set)); // a second descriptor of this process

    pid_t other = ::fork();
    // The child leaves through _exit so that it doesn't run the test program's own cleanup. Status
    // 0 means the lock was refused, as it should be.
    if (other == 0) ::_exit(lock_backup_dir(set) ? 1 : 0);
    int status = 0;
    ASSERT_EQ(::waitpid(other, &status, 0), other);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    // A child started while the lock is held doesn't keep it once we let go.
    int exec_pipe[2];
    // Close-on-exec turns the pipe into a signal: the child's write end closes when exec succeeds,
    // and the parent's read then sees end of file. The parent has to close its own write end
    // first, or that read would never finish.
    ASSERT_EQ(::pipe2(exec_pipe, O_CLOEXEC), 0);
    pid_t child = ::fork();
    if (child == 0) {
        ::execl("/bin/sleep", "sleep", "30", nullptr);
        ::_exit(127);
    }
    ::close(exec_pipe[1]);
    char byte;
    while (::read(exec_pipe[0], &byte, 1) < 0 && errno == EINTR) {
    }
    ::close(exec_pipe[0]); // end of file: the child has run exec
    // The child sleeps on for up to 30 seconds. Had it kept the lock's descriptor across exec, the
    // lock would outlast this reset and the next attempt would fail.
    first.reset();
    auto again = lock_backup_dir(set);
    EXPECT_TRUE(again);
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
}

TEST(BackupStore, LockFailureOfAnyKindGivesNone) {
    TempDir dir;
    CallsGuard guard;
    backup_store_calls().flock = [](int, int) {
        errno = ENOLCK;
        return -1;
    };
    EXPECT_FALSE(lock_backup_dir(dir / "set"));
    // The same path that just failed can now be locked, so the failed attempt left nothing behind
    // that blocks a later one.
    backup_store_calls().flock = ::flock;
    EXPECT_TRUE(lock_backup_dir(dir / "set"));
    write_file(dir / "file", "x");
    EXPECT_FALSE(lock_backup_dir(dir / "file" / "set")); // no folder for the lock
}

TEST(BackupStore, Eligibility) {
    Document d = doc_with("text", fs::path("/p/a"));
    // A new document counts as saved even though it has text; it takes an edit to make it worth
    // backing up.
    EXPECT_FALSE(backup_eligible(d)); // at the saved point
    EditStep typed;
    typed.changes.push_back({.removed = {}, .inserted = "x", .offset = 0});
    ASSERT_TRUE(d.apply_edit(std::move(typed)));
    EXPECT_TRUE(backup_eligible(d));
    d.name = "Log";
    EXPECT_FALSE(backup_eligible(d));
    // Cleared first, so that the read-only flag alone accounts for the last refusal.
    d.name.reset();
    d.read_only = true;
    EXPECT_FALSE(backup_eligible(d));
}
