/*
 * Runs the jobs that read a document's file again, either in an encoding the user picked or after
 * the file changed on disk. The helpers build a request, call the job on the test's own thread and
 * then take its result from the channel without waiting, so an empty channel means that the job
 * sent nothing, as after a cancel. Refresher keeps one document across several refreshes and
 * counts full reads, which is how the tests tell a cheap append from a complete re-read. Its use
 * follows one order: load, change the file, refresh, install.
 */
#include "zand-editor/files/file_jobs.h"

#include "zand-editor/job_generations.h"
#include "zand-editor/large_text.h"
#include "zand-editor/testing/large_text_fixture.h"
#include "zand-i18n/testing/english_messages.h"
#include "zand-platform/fd_io.h"
#include "zand-platform/testing/temp_folder.h"
#include "zand-platform/text_codecs.h"

#include <gtest/gtest.h>

#include <fmt/format.h>
#include <functional>
#include <random>
#include <sys/stat.h>

using namespace zand::editor;
using namespace zand::editor::test;
using namespace zand::test_support;
using zand::platform::CancelToken;
using zand::platform::make_channel;
namespace fs = std::filesystem;

namespace {

// The id 4, generation 9 and version 21 are arbitrary but all different, so that a test can see
// each of them come back in its own field. Returns nothing when the job sent no result.
std::optional<FileJobResult> reopen(const fs::path& path, TextEncoding encoding,
                                    std::shared_ptr<CancelToken> cancel = std::make_shared<CancelToken>()) {
    auto [sender, receiver] = make_channel<FileJobResult>();
    ReopenRequest request;
    request.sender = std::move(sender);
    request.document_id = 4;
    request.generation = 9;
    request.encoding = encoding;
    request.path = path;
    request.version = 21;
    request.cancel = std::move(cancel);
    reopen_with_encoding_job(std::move(request));
    // No waiting is needed, since the job has run to its end inside the call above.
    auto got = receiver.try_recv();
    if (!got) return std::nullopt;
    return std::move(*got.value);
}

// A document text is either a rope or a large text, so the second dereference relies on the first
// test having failed.
std::string text_of(const DocumentText& text) {
    if (const Rope* rope = text.rope()) return rope->to_string();
    const LargeText& large = *text.large();
    return ok(large.range_to_string(0, large.len_chars()));
}

// A document holding a file as it was read, and a full-read counter.
struct Refresher {
    // The id 3 is checked again on each result in refresh.
    Document doc = Document::new_document(3, Rope());
    int full_reads = 0;

    // A failed ASSERT leaves only this function, and the calling test goes on.
    void load(const fs::path& path) {
        auto loaded = load_file(path, AllowBinary::No);
        ASSERT_TRUE(loaded);
        install(path, std::move(*loaded));
    }
    // The same read over a large text of the file.
    void load_large(const fs::path& path) {
        // Encoding, time, size and line ending come from an ordinary read and only the text is
        // exchanged, so a file of a few bytes can exercise the handling of large texts.
        auto read = load_file(path, AllowBinary::No);
        ASSERT_TRUE(read);
        install(path, LoadedFile{DocumentText(open_large(path)), read->encoding, read->disk_mtime,
                                 read->disk_size, read->line_ending});
    }
    void install(const fs::path& path, LoadedFile loaded) {
        // The path is given here because LoadedFile carries none; set_line_limit reads it back
        // from the document.
        doc.apply_path_settings(path);
        doc.install_loaded_text(std::move(loaded));
        ASSERT_FALSE(doc.history().is_modified());
    }
    // The large text again with another line limit, put in as a re-read that
    // found nothing appended.
    void set_line_limit(uint64_t limit) {
        // The limit is changed on a clone, which then goes in through the normal reload. Size,
        // time, path and version are the document's own, so apart from the limit nothing differs.
        auto copy = doc.text().large()->try_clone();
        ASSERT_TRUE(copy);
        (*copy)->set_line_limit(limit);
        DiskReload reload{DiskReloadAppended{DocumentText(std::move(*copy)), doc.disk_size, doc.disk_mtime},
                          *doc.path, doc.version()};
        ASSERT_EQ(doc.install_reload(std::move(reload)), ReloadResult::Appended);
    }
    // One refresh; its outcome, with the read that produced it counted.
    std::optional<DiskReload> refresh(std::shared_ptr<CancelToken> cancel = std::make_shared<CancelToken>()) {
        auto [sender, receiver] = make_channel<FileJobResult>();
        RefreshRequest request = make_refresh_request(doc, std::move(sender), 1);
        request.cancel = std::move(cancel);
        // Stands in front of the real loader to count its calls. An append must leave the count
        // alone. The lambda holds this object by pointer, which is enough as the job ends before
        // refresh returns.
        request.load = [this](const fs::path& p, AllowBinary b, std::optional<TextEncoding> e) {
            ++full_reads;
            return load_file(p, b, e);
        };
        refresh_from_disk_job(std::move(request));
        auto got = receiver.try_recv();
        // Nothing in the channel is a valid outcome here: the cancel test expects it.
        if (!got) return std::nullopt;
        EXPECT_EQ(got.value->document_id, 3u);
        return std::move(std::get<FileJobResult::Reload>(got.value->outcome).reload);
    }
    // Refreshes and installs; whether it was an append.
    bool refresh_and_install() {
        auto reload = refresh();
        EXPECT_TRUE(reload);
        // Has to be asked before the reload is moved into the document.
        bool appended = std::holds_alternative<DiskReloadAppended>(reload->outcome);
        auto installed = doc.install_reload(std::move(*reload));
        EXPECT_TRUE(installed && *installed != ReloadResult::NotApplied);
        return appended;
    }
};

void append_file(const fs::path& path, std::string_view bytes) {
    write_file(path, bytes, O_APPEND);
}

} // namespace

// Each document id has its own count, so a generation raised for 7 says nothing about 8. Accepting
// a result uses it up, which makes the order of these checks matter: the newest generation is
// taken the first time and refused the second.
TEST(FileJobs, JobGenerationsTakeOnlyTheNewestJobOnce) {
    JobGenerations generations;
    uint64_t first = generations.raise(7);
    uint64_t second = generations.raise(7);
    uint64_t other = generations.raise(8);
    EXPECT_EQ(first, 1u);
    EXPECT_EQ(generations.current(7), second);
    // The newer reopen's result arrives first; the older one, arriving last,
    // is dropped.
    EXPECT_TRUE(generations.accepts(7, second));
    EXPECT_FALSE(generations.accepts(7, first));
    EXPECT_FALSE(generations.accepts(7, second));
    EXPECT_FALSE(generations.accepts(8, second));
    EXPECT_TRUE(generations.accepts(8, other));
}

TEST(FileJobs, ReopenDecodesInTheRequestedEncoding) {
    EnglishMessages english;
    TempDir dir;
    struct Case {
        std::string bytes;
        TextEncoding encoding;
        std::string text;
        TextEncoding result;
    };
    // The literals are split after "\xFE" because a following "a" would be read as another hex
    // digit, and those with NUL bytes need an explicit length. Read as UTF-8, the bytes FF FE
    // become two replacement characters of three bytes each, and "a" with its NUL is kept, which
    // makes 8 bytes. In the Shift_JIS case the last byte, 7B, is a plain "{" and survives.
    const Case cases[] = {
        {std::string("\xFF\xFE"
                     "a\0\n\0",
                     6),
         TextEncoding::of(TextEncodingTag::Utf16Le), "a\n", TextEncoding::of(TextEncodingTag::Utf16Le)},
        {std::string("\xFF\xFE"
                     "a\0",
                     4),
         TextEncoding::utf8(),
         std::string("\xEF\xBF\xBD\xEF\xBF\xBD"
                     "a\0",
                     8),
         TextEncoding::of(TextEncodingTag::Lossy)},
        // Shift_JIS "日本" read as UTF-8.
        {"\x93\xFA\x96\x7B", TextEncoding::utf8(), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD{",
         TextEncoding::of(TextEncodingTag::Lossy)},
        {"\x93\xFA\x96\x7B\r\n", TextEncoding::legacy_of(zand::platform::WhatwgEncodingId::ShiftJis),
         "\xE6\x97\xA5\xE6\x9C\xAC\r\n", TextEncoding::legacy_of(zand::platform::WhatwgEncodingId::ShiftJis)},
        {"\xEF\xBB\xBFx", TextEncoding::of(TextEncodingTag::Utf8Bom), "x",
         TextEncoding::of(TextEncodingTag::Utf8Bom)},
        // A GB18030 lead byte cut off at the end.
        {"a\x81", TextEncoding::legacy_of(zand::platform::WhatwgEncodingId::Gb18030), "a\xEF\xBF\xBD",
         TextEncoding::of(TextEncodingTag::Lossy)},
    };
    for (const Case& c : cases) {
        write_file(dir / "f", c.bytes);
        auto result = reopen(dir / "f", c.encoding);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->document_id, 4u);
        EXPECT_EQ(result->generation, 9u);
        auto& r = std::get<FileJobResult::Reopen>(result->outcome);
        // The requested encoding comes back unchanged even where the result had to be marked
        // Lossy.
        EXPECT_EQ(r.requested, c.encoding);
        EXPECT_EQ(r.path, dir / "f");
        EXPECT_EQ(r.version, 21u);
        ASSERT_TRUE(r.outcome);
        EXPECT_EQ(text_of(r.outcome->text), c.text);
        EXPECT_EQ(r.outcome->encoding, c.result);
        // This is the size of the file in bytes, not of the decoded text, which may be longer or
        // shorter.
        EXPECT_EQ(r.outcome->disk_size, c.bytes.size());
        EXPECT_TRUE(r.outcome->disk_mtime);
    }
    // The file still holds the last case, "a" and a cut-off byte. It has no line break, and the
    // reported ending is then Lf.
    EXPECT_EQ(std::get<FileJobResult::Reopen>(reopen(dir / "f", TextEncoding::utf8())->outcome)
                  .outcome->line_ending,
              zand::core::LineEnding::Lf);

    // A legacy text longer than the decoder's blocks comes out whole.
    std::string long_text;
    // Every seventh piece is "a" and a line break, the others are two Chinese characters: about
    // 540,000 bytes in UTF-8 and 370,000 in GB18030.
    for (int i = 0; i < 100000; ++i)
        long_text += i % 7 ? "中文" : "a\n";
    const TextEncoding gb = TextEncoding::legacy_of(zand::platform::WhatwgEncodingId::Gb18030);
    write_file(dir / "gb", *zand::platform::encode_legacy(*gb.legacy, long_text));
    auto long_result = reopen(dir / "gb", gb);
    ASSERT_TRUE(long_result && std::get<FileJobResult::Reopen>(long_result->outcome).outcome);
    const LoadedFile& long_loaded = *std::get<FileJobResult::Reopen>(long_result->outcome).outcome;
    // Compared with == inside EXPECT_TRUE, so a failure does not print both long texts.
    EXPECT_TRUE(text_of(long_loaded.text) == long_text);
    EXPECT_EQ(long_loaded.encoding, gb);

    // A file that can't be opened still produces a result, with the error in it; only a cancelled
    // job stays silent.
    auto gone = reopen(dir / "missing", TextEncoding::utf8());
    auto& failed = std::get<FileJobResult::Reopen>(gone->outcome).outcome;
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().kind, OpenError::Kind::Io);
    EXPECT_EQ(failed.error().fmt(), "No such file or directory");
}

// The limit itself is allowed: a file of exactly REOPEN_DECODE_LIMIT bytes is decoded, and one
// more byte is refused, even when the requested encoding is UTF-8.
TEST(FileJobs, ReopenLimitAndCancellation) {
    EnglishMessages english;
    TempDir dir;
    write_file(dir / "f", std::string(REOPEN_DECODE_LIMIT, 'a'));
    auto at_limit =
        std::move(std::get<FileJobResult::Reopen>(reopen(dir / "f", TextEncoding::utf8())->outcome).outcome);
    ASSERT_TRUE(at_limit);
    EXPECT_EQ(at_limit->text.len_chars(), REOPEN_DECODE_LIMIT);
    append_file(dir / "f", "a");
    auto over =
        std::move(std::get<FileJobResult::Reopen>(reopen(dir / "f", TextEncoding::utf8())->outcome).outcome);
    ASSERT_FALSE(over);
    EXPECT_EQ(over.error().fmt(), "The file is too large; it can only be opened as UTF-8");

    // Cancelled before the job starts, so no result may be sent at all, not even an error.
    auto cancel = std::make_shared<CancelToken>();
    zand::platform::cancel_process_group(*cancel);
    EXPECT_FALSE(reopen(dir / "f", TextEncoding::utf8(), cancel));
}

TEST(FileJobs, RefreshAppendsToAGrowingRope) {
    TempDir dir;
    fs::path log = dir / "log";
    std::string old_text;
    for (int i = 0; old_text.size() < 500; ++i)
        old_text += fmt::format("line {}\n", i);
    // Cut to exactly 500 bytes with a line break at the end; the 100 bytes added later then give
    // the 600 expected as disk_size.
    old_text.resize(500);
    old_text.back() = '\n';
    write_file(log, old_text);
    Refresher r;
    r.load(log);
    std::string added = std::string(99, 'x') + "\n";
    append_file(log, added);
    EXPECT_TRUE(r.refresh_and_install());
    EXPECT_EQ(r.full_reads, 0);
    EXPECT_EQ(text_of(r.doc.text()), old_text + added);
    EXPECT_EQ(r.doc.disk_size, 600u);

    // Rewritten with other first bytes and a larger size: read in full.
    std::string rewritten = "X" + old_text.substr(1) + added + "more\n";
    write_file(log, rewritten);
    EXPECT_FALSE(r.refresh_and_install());
    EXPECT_EQ(r.full_reads, 1);
    EXPECT_EQ(text_of(r.doc.text()), rewritten);
}

// In each case the short way of appending must be given up for exactly one full read. The flags
// tell what that read yields: a large text, a refusal, or otherwise a rope equal to a fresh load.
TEST(FileJobs, RefreshReadsInFullWhenTheOldTextCantBeProvenUnchanged) {
    TempDir dir;
    fs::path f = dir / "f";
    struct Case {
        const char* what;
        std::string before;
        std::function<void()> change;
        bool large_after = false;
        bool fails = false; // the full read refuses the file
    };
    // Lines of 80 letters with a line break at every 81st byte. The byte at 1 << 20 falls inside a
    // line, so the change to "Z" leaves the line structure as it was and can't be seen at either
    // end of the text.
    std::string two_mib(2 << 20, 'a');
    for (size_t i = 80; i < two_mib.size(); i += 81)
        two_mib[i] = '\n';
    // Ten bytes below 16 MiB (16777216); the 20 appended bytes carry it ten past.
    const std::string near_limit(16777206, 'b');
    Case cases[] = {
        {"a 2 MiB document whose middle changed while it grew", two_mib,
         [&] {
             std::string changed = two_mib;
             changed[1 << 20] = 'Z';
             write_file(f, changed + "tail\n");
         }},
        {"a rope whose file grows past 16 MiB", near_limit, [&] { append_file(f, std::string(20, 'c')); },
         true},
        {"a NUL among the first appended bytes", "log\n", [&] { append_file(f, std::string("a\0b\n", 4)); },
         false, true},
        {"only part of a char appended", "log\n", [&] { append_file(f, "\xE2\x82"); }},
        {"an invalid sequence appended", "log\n", [&] { append_file(f, "\xFF\n"); }},
        {"a shrunk file", "log\nmore\n", [&] { write_file(f, "log\n"); }},
    };
    for (Case& c : cases) {
        // The order is fixed: the old content must be loaded before the change runs, since the
        // change writes to the same path.
        write_file(f, c.before);
        Refresher r;
        r.load(f);
        c.change();
        auto reload = r.refresh();
        ASSERT_TRUE(reload);
        EXPECT_EQ(r.full_reads, 1) << c.what;
        EXPECT_FALSE(std::holds_alternative<DiskReloadAppended>(reload->outcome)) << c.what;
        EXPECT_EQ(std::holds_alternative<Error>(reload->outcome), c.fails) << c.what;
        // A refused read brings no text to install.
        if (c.fails) continue;
        EXPECT_TRUE(r.doc.install_reload(std::move(*reload)));
        EXPECT_EQ(r.doc.text().is_large(), c.large_after) << c.what;
        if (!c.large_after) {
            EXPECT_EQ(text_of(r.doc.text()), text_of(load_file(f, AllowBinary::Yes)->text));
        }
    }
}

// Only whole characters are taken. Of the 15 bytes in the file the first refresh uses 13,
// "start\n" and "a line\n", and records 13 as the disk size although the file is longer. The next
// refresh can therefore begin at the two pending bytes, which together with AC form the euro sign.
TEST(FileJobs, RefreshStopsBeforeACharStillBeingWritten) {
    TempDir dir;
    fs::path f = dir / "f";
    write_file(f, "start\n");
    Refresher r;
    r.load(f);
    append_file(f, "a line\n\xE2\x82");
    EXPECT_TRUE(r.refresh_and_install());
    EXPECT_EQ(text_of(r.doc.text()), "start\na line\n");
    EXPECT_EQ(r.doc.disk_size, 13u);
    append_file(f, "\xAC!\n");
    EXPECT_TRUE(r.refresh_and_install());
    EXPECT_EQ(text_of(r.doc.text()), "start\na line\n\xE2\x82\xAC!\n");
    EXPECT_EQ(r.full_reads, 0);
}

TEST(FileJobs, RefreshOfOtherEncodingsAndEditedLargeTextsReadsInFull) {
    TempDir dir;
    fs::path f = dir / "f";
    write_file(f, std::string("\xFF\xFE"
                              "a\0\n\0",
                              6));
    Refresher utf16;
    utf16.load(f);
    ASSERT_EQ(utf16.doc.encoding, TextEncoding::of(TextEncodingTag::Utf16Le));
    // Without a text in the request the job has nothing to append to. The request is only
    // inspected, so an empty sender will do.
    EXPECT_FALSE(make_refresh_request(utf16.doc, {}, 1).text);
    append_file(f, std::string("b\0\n\0", 4));
    EXPECT_FALSE(utf16.refresh_and_install());
    EXPECT_EQ(text_of(utf16.doc.text()), "a\nb\n");

    write_file(f, "one\ntwo\n");
    Refresher large;
    large.load_large(f);
    // After this edit the text in memory no longer equals the file's old content, so appended
    // bytes can't simply be added to it.
    EditStep capital;
    capital.changes.push_back({.removed = "o", .inserted = "O", .offset = 0});
    ASSERT_TRUE(large.doc.apply_edit(std::move(capital)));
    append_file(f, "three\n");
    auto reload = large.refresh();
    EXPECT_TRUE(std::holds_alternative<LoadedFile>(reload->outcome));
    EXPECT_EQ(large.full_reads, 1);
}

// The first content ends in the middle of a line, so the append must continue "second" instead of
// starting a new line. Twelve bytes and twelve more give the size of 24.
TEST(FileJobs, RefreshFollowsAGrowingLargeText) {
    TempDir dir;
    fs::path f = dir / "log";
    write_file(f, "first\nsecond");
    Refresher r;
    r.load_large(f);
    append_file(f, " line\nthird\n");
    EXPECT_TRUE(r.refresh_and_install());
    EXPECT_EQ(r.full_reads, 0);
    EXPECT_TRUE(r.doc.text().is_large());
    EXPECT_EQ(text_of(r.doc.text()), "first\nsecond line\nthird\n");
    EXPECT_EQ(r.doc.disk_size, 24u);

    // A last line grown past the line limit: read in full.
    r.set_line_limit(8);
    // This line has 24 characters, well over the limit of 8 just set.
    append_file(f, "a line longer than eight\n");
    EXPECT_FALSE(r.refresh_and_install());
    EXPECT_EQ(r.full_reads, 1);

    // Renamed away and replaced at its path: the new file is read.
    Refresher rotated;
    rotated.load_large(f);
    fs::rename(f, dir / "log.1");
    // The file that was loaded really does grow, but under its new name. The one now at the path
    // is longer than the 49 bytes loaded too, so neither growth is proof that the path's old
    // content is still there.
    append_file(dir / "log.1", "old file grows\n");
    write_file(f, "a new log, longer than the old one was at all, so it looks grown\n"
                  "a new log, longer than the old one was at all, so it looks grown\n");
    EXPECT_FALSE(rotated.refresh_and_install());
    EXPECT_EQ(rotated.full_reads, 1);
    EXPECT_EQ(text_of(rotated.doc.text()).substr(0, 9), "a new log");
}

// Random appends, each refresh installed, leave the text equal to a fresh
// read of the file, for a rope and for a large text.
TEST(FileJobs, RandomAppendsMatchAFreshRead) {
    TempDir dir;
    // Lone "\r" and "\n" are among the pieces, so a CR at the end of one append can meet an LF at
    // the start of the next and turn into a single line break. The characters of several bytes are
    // always appended whole.
    const std::string_view pieces[] = {
        "a", "bc", "\n", "\r", "\r\n", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "word ", "\t"};
    for (bool large : {false, true}) {
        // Fixed seeds, so a failing round comes up again on the next run.
        std::mt19937_64 rng(large ? 26 : 18);
        fs::path f = dir / (large ? "large" : "rope");
        std::string content = "head\n";
        write_file(f, content);
        Refresher r;
        if (large)
            r.load_large(f);
        else
            r.load(f);
        for (int round = 0; round < 40; ++round) {
            std::string added;
            for (int i = int(rng() % 30) + 1; i > 0; --i)
                added += pieces[rng() % std::size(pieces)];
            // Now and then a NUL well past the first 8 KiB of the file, or
            // (rope) a rewritten middle byte.
            if (content.size() > 9000 && rng() % 8 == 0) added += std::string(1, '\0');
            // A long run without a line break pushes the content past the 9000 bytes that the NUL
            // case above waits for.
            if (rng() % 5 == 0) added += std::string(9000, 'p');
            // The new byte always differs from the old one. It may land inside a character of
            // several bytes and break it; the expected text comes from a fresh read, so that needs
            // no special handling.
            if (!large && rng() % 10 == 0 && content.size() > 10) {
                content[content.size() / 2] = content[content.size() / 2] == 'q' ? 'r' : 'q';
                write_file(f, content);
            }
            // content has to stay equal to the file, because a later rewrite writes all of it
            // back.
            content += added;
            append_file(f, added);
            // Whether this was an append or a full read doesn't matter here; only the resulting
            // text is compared.
            r.refresh_and_install();
            auto fresh = load_file(f, AllowBinary::Yes);
            ASSERT_TRUE(fresh);
            std::string expected = text_of(fresh->text);
            ASSERT_EQ(text_of(r.doc.text()), expected) << "round " << round;
        }
        // A full read in each of the 40 rounds would also give correct texts, so this makes sure
        // that appending was used.
        EXPECT_LT(r.full_reads, 40);
        if (large) {
            // Equal text is not enough for a large text: its counts and line positions were
            // extended append by append and must agree with those built in one pass over the final
            // file.
            const LargeText& got = *r.doc.text().large();
            auto expected = open_large(f);
            EXPECT_EQ(got.len_chars(), expected->len_chars());
            EXPECT_EQ(got.len_line_breaks(), expected->len_line_breaks());
            EXPECT_EQ(got.file().longest_line, expected->file().longest_line);
            for (int i = 0; i < 1000; ++i) {
                uint64_t line = rng() % expected->len_lines();
                EXPECT_EQ(ok(got.read_line(line)), ok(expected->read_line(line)));
                // The + 1 lets the position just after the last character be drawn as well.
                uint64_t c = rng() % (expected->len_chars() + 1);
                EXPECT_EQ(ok(got.char_to_line(c)), ok(expected->char_to_line(c)));
                EXPECT_EQ(ok(got.line_to_char(line)).char_offset,
                          ok(expected->line_to_char(line)).char_offset);
            }
        }
    }
}

// Runs once for a UTF-8 document, which could be appended to, and once with a legacy encoding,
// which needs the full read. The token is cancelled beforehand, so in both cases nothing is sent
// and the loader is not even called.
TEST(FileJobs, CancelledRefreshSendsNothing) {
    TempDir dir;
    fs::path f = dir / "f";
    write_file(f, "a\n");
    for (bool fast : {true, false}) {
        Refresher r;
        r.load(f);
        if (!fast) r.doc.encoding = TextEncoding::legacy_of(zand::platform::WhatwgEncodingId::Windows1252);
        append_file(f, "b\n");
        auto cancel = std::make_shared<CancelToken>();
        zand::platform::cancel_process_group(*cancel);
        EXPECT_FALSE(r.refresh(cancel));
        EXPECT_EQ(r.full_reads, 0);
    }
}

// A file replaced by a FIFO (no writer) while its tab was open: the jobs
// answer with the refusal rather than holding a pool thread for ever.
TEST(FileJobs, AFileThatBecameAFifoIsRefusedNotWaitedOn) {
    EnglishMessages english;
    TempDir dir;
    fs::path path = dir / "f";
    write_file(path, "short\n");
    Refresher r;
    r.load(path);
    // The path has to be free first, since mkfifo fails on an existing name.
    fs::remove(path);
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    // Opening a FIFO for reading normally waits for a writer, and there is none here, so a job
    // that did so would hang the test at this call.
    auto reload = r.refresh();
    ASSERT_TRUE(reload);
    auto* failed = std::get_if<Error>(&reload->outcome);
    ASSERT_TRUE(failed);
    EXPECT_TRUE(zand::platform::is_not_regular_file(*failed));

    // The reopen job takes its own way to the file and must refuse it too, this time with a
    // readable message.
    auto reopened = reopen(path, TextEncoding::legacy_of(zand::platform::WhatwgEncodingId::Windows1252));
    ASSERT_TRUE(reopened);
    auto& outcome = std::get<FileJobResult::Reopen>(reopened->outcome).outcome;
    ASSERT_FALSE(outcome);
    EXPECT_EQ(outcome.error().fmt(), "Not a regular file");
}
