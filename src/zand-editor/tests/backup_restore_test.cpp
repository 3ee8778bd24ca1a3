/*
 * Exercises the rebuilding of a window's tabs from a saved session and from backup files of
 * unsaved edits. Most tests lay backup files into a set on disk, call restore() once, then compare
 * the document list with the returned result, which carries the restored files, the conflicts and
 * the set with its lock. Backups have to be written before that call, because the set is read
 * during it. The table for single documents goes around this path: it reads the set itself and
 * hands one record at a time to restore_backup_document(), so that each outcome can be checked
 * alone.
 */
#include "zand-editor/backup_restore.h"

#include "zand-editor/testing/large_text_fixture.h"

#include <gtest/gtest.h>

#include <fmt/format.h>
#include <sys/stat.h>

using namespace zand::editor;
using namespace zand::editor::test;
using zand::config::SessionBookmarks;
using zand::config::SessionFileEntry;
using zand::config::SessionRecord;
namespace fs = std::filesystem;

namespace {

// A folder with files a, b, c and a backups root beside it.
struct Window {
    // Has to stay the first member: folder and root are built from it, and members are initialised
    // in the order they are declared.
    TempDir dir;
    fs::path folder = dir / "proj";
    fs::path root = dir / "backups";
    DocumentList list;

    // Each file's text names the file, so text taken from disk can't be mistaken for the text of a
    // backup.
    Window() {
        fs::create_directories(folder);
        for (const char* name : {"a", "b", "c"})
            write_file(folder / name, fmt::format("{} on disk\n", name));
    }
    // Gives the same folder that restore() works on only if both get the same with_folder; a
    // mismatch would leave the backup in a set that isn't read.
    fs::path set(bool with_folder = true) const {
        return backup_dir_for_folder(root, with_folder ? std::optional<fs::path>(folder) : std::nullopt);
    }
    // A backup of `path` (or of an untitled document named `untitled`);
    // `extra` is added to the header's members.
    fs::path backup(std::optional<fs::path> path, std::string_view text, std::optional<uint64_t> tab,
                    std::string_view extra = "", bool with_folder = true,
                    std::string untitled = "untitled-1-2-3") {
        // The header is put together by hand so that a test can record members that
        // backup_header() would not write. With the path /p/a and tab 1 it becomes
        // {"anchor":1,"head":2,"path":"/p/a","tab":1}. The path goes in unescaped, so it must hold
        // no quote or backslash, and extra has to begin with its own comma.
        std::string header = R"({"anchor":1,"head":2)";
        if (path) header += fmt::format(R"(,"path":"{}")", path->native());
        if (tab) header += fmt::format(R"(,"tab":{})", *tab);
        header += extra;
        header += "}";
        // A document with a path is filed under the hash of that path, so a second backup of the
        // same path replaces the first. Untitled ones need distinct names to exist side by side.
        fs::path file = set(with_folder) / (path ? backup_hash_name(path->native()) : untitled);
        ok(write_backup_file(file, header, Rope(text)));
        return file;
    }
    RestoredBackups restore(const SessionRecord* session, bool with_folder = true) {
        return restore_backups({with_folder ? std::optional<fs::path>(folder) : std::nullopt, list, nullptr},
                               session, root);
    }
    std::string text(size_t i) const { return list.documents[i].text().rope()->to_string(); }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const Document& d : list.documents)
            out.push_back(d.display_name());
        return out;
    }
};

// The header member recording the file's current stamp.
std::string mtime_of(const fs::path& path) {
    // The file must exist already, and must not be written again before the restore, or the stamp
    // goes stale and the backup counts as a conflict.
    struct stat st;
    EXPECT_EQ(::stat(path.c_str(), &st), 0);
    FileTime t = FileTime::modified_of(st);
    return fmt::format(R"(,"mtime":[{},{}])", t.seconds, t.nanoseconds);
}

// active is an index into files, not into the tabs that finally open; the two differ when an entry
// opens nothing.
SessionRecord session_of(std::vector<SessionFileEntry> files, std::optional<uint64_t> active) {
    SessionRecord s;
    s.files = std::move(files);
    s.active = active;
    return s;
}

} // namespace

TEST(BackupRestore, SessionTabsOpenInOrderWithTheirBackupsThenTheRestByTab) {
    Window w;
    fs::path b_file = w.backup(w.folder / "b", "b unsaved\n", 1, mtime_of(w.folder / "b"));
    write_file(w.folder / "d", "d\n");
    write_file(w.folder / "e", "e\n");
    // d is written before e but has the higher tab number, 5 against 2. The expected order e, d
    // therefore shows that the recorded tab decides, not the order of writing.
    w.backup(w.folder / "d", "d unsaved\n", 5, mtime_of(w.folder / "d"));
    w.backup(w.folder / "e", "e unsaved\n", 2, mtime_of(w.folder / "e"));
    SessionRecord s =
        session_of({SessionFileEntry::file(w.folder / "a"), SessionFileEntry::file(w.folder / "b"),
                    SessionFileEntry::file(w.folder / "c")},
                   0);
    RestoredBackups result = w.restore(&s);
    EXPECT_EQ(w.names(), (std::vector<std::string>{"a", "b", "c", "e", "d"}));
    // a has no backup, so its tab is left pending instead of being loaded at once.
    EXPECT_TRUE(w.list.documents[0].pending);
    EXPECT_EQ(w.text(1), "b unsaved\n");
    EXPECT_TRUE(w.list.documents[1].history().is_modified());
    // The 1 and 2 are the anchor and head that Window::backup() writes into every header.
    EXPECT_EQ(w.list.documents[1].primary(), (zand::core::Selection{1, 2}));
    // The three are b, which belongs to a session tab, and then e and d, which no session entry
    // names. The backup used by a session tab is listed first.
    ASSERT_EQ(result.restored.size(), 3u);
    EXPECT_EQ(result.restored[0], std::make_pair(w.list.documents[1].id, b_file));
    EXPECT_EQ(w.list.active, 0u);
    ASSERT_TRUE(result.set && result.set->lock);
    EXPECT_EQ(result.set->folder, w.set());
    EXPECT_TRUE(result.conflicts.empty());
}

TEST(BackupRestore, UntitledEntriesAndTheActiveTabTable) {
    struct Case {
        const char* what;
        std::vector<SessionFileEntry> files;
        std::optional<uint64_t> active;
        std::vector<std::string> names;
        std::optional<size_t> active_after;
    };
    // Only supplies well-formed paths for the table; each case runs in a fresh Window, so no tab
    // or lock carries over to the next.
    Window probe;
    const Case cases[] = {
        {"an untitled entry restored from its backup, made active",
         {SessionFileEntry::file(probe.folder / "a"), SessionFileEntry::untitled_entry("untitled-1-2-3")},
         1,
         {"a", "untitled"},
         1},
        {"an untitled entry without a backup opens nothing; the last tab becomes active",
         {SessionFileEntry::untitled_entry("untitled-9-9-9"), SessionFileEntry::file(probe.folder / "a"),
          SessionFileEntry::file(probe.folder / "b")},
         0,
         {"a", "b", "untitled"},
         2},
        {"an active file that is gone without a backup",
         {SessionFileEntry::file(probe.folder / "a"), SessionFileEntry::file(probe.folder / "gone")},
         1,
         {"a", "untitled"},
         1},
        {"no session tab at all", {}, std::nullopt, {"untitled"}, 0},
    };
    for (const Case& c : cases) {
        Window w;
        // The probe's folder name differs; rebase the entries on this one.
        std::vector<SessionFileEntry> files;
        for (const SessionFileEntry& e : c.files)
            files.push_back(e.kind == SessionFileEntry::Kind::File
                                ? SessionFileEntry::file(w.folder / e.path.filename())
                                : e);
        // Every case gets this one backup, whether or not its session mentions it. Where no entry
        // names it, it opens after the session's tabs: with a and b open it lands at index 2, and
        // it becomes active because the entry meant to be active opened nothing.
        w.backup(std::nullopt, "untitled text", 0);
        SessionRecord s = session_of(files, c.active);
        w.restore(&s);
        EXPECT_EQ(w.names(), c.names) << c.what;
        EXPECT_EQ(w.list.active, c.active_after) << c.what;
    }
}

TEST(BackupRestore, SessionBookmarksSortedDeduplicatedLaterWinning) {
    Window w;
    SessionRecord s;
    // a appears twice on purpose. The later list replaces {9} instead of joining it, and {7, 3, 7}
    // is then sorted and stripped of its duplicate to {3, 7}.
    s.bookmarks = {SessionBookmarks{w.folder / "a", {9}}, SessionBookmarks{w.folder / "b", {1}},
                   SessionBookmarks{w.folder / "a", {7, 3, 7}}};
    // A bookmark already in the list for a path the session doesn't mention; the restore replaces
    // the whole map, so this entry has to vanish.
    w.list.bookmarks_by_path[w.folder / "old"] = {1};
    w.restore(&s);
    EXPECT_EQ(w.list.bookmarks_by_path,
              (std::map<fs::path, std::vector<uint64_t>>{{w.folder / "a", {3, 7}}, {w.folder / "b", {1}}}));
}

TEST(BackupRestore, AtStartEveryBackupOfTheEmptySetInTabOrder) {
    Window w;
    // The names sort in the opposite direction to the expected order, so ordering by file name
    // would fail here. The backup without a tab number comes last although its name sorts first.
    w.backup(std::nullopt, "second", 1, "", false, "untitled-1-1-1");
    w.backup(std::nullopt, "last", std::nullopt, "", false, "untitled-0-0-0");
    w.backup(std::nullopt, "first", 0, "", false, "untitled-2-2-2");
    RestoredBackups result = w.restore(nullptr, false);
    ASSERT_EQ(w.list.documents.size(), 3u);
    EXPECT_EQ(w.text(0), "first");
    EXPECT_EQ(w.text(1), "second");
    EXPECT_EQ(w.text(2), "last");
    EXPECT_EQ(w.list.active, 2u);
    EXPECT_EQ(result.set->folder, w.root / "empty");
    EXPECT_EQ(result.restored[2].second, w.root / "empty" / "untitled-0-0-0");
}

TEST(BackupRestore, ASetHeldElsewhereIsGivenUpAndTheSessionStillOpens) {
    Window w;
    w.backup(w.folder / "a", "unsaved", 0);
    w.backup(std::nullopt, "untitled text", 1);
    // Must stay alive until restore() has run, since the lock is held only as long as this object.
    auto holder = lock_backup_dir(w.set());
    ASSERT_TRUE(holder);
    SessionRecord s = session_of(
        {SessionFileEntry::file(w.folder / "a"), SessionFileEntry::untitled_entry("untitled-1-2-3")}, 0);
    RestoredBackups result = w.restore(&s);
    // The set is still reported, but without a lock, and none of its backups is used: a opens from
    // disk as a pending tab, and the untitled entry, whose text exists only in the set, opens
    // nothing.
    ASSERT_TRUE(result.set);
    EXPECT_FALSE(result.set->lock);
    EXPECT_TRUE(result.restored.empty());
    EXPECT_EQ(w.names(), std::vector<std::string>{"a"});
    EXPECT_TRUE(w.list.documents[0].pending);
    // Without a backups root nothing is locked or read.
    Window plain;
    EXPECT_FALSE(restore_backups({plain.folder, plain.list, nullptr}, &s, std::nullopt).set);
}

TEST(BackupRestore, RestoringOneDocumentTable) {
    Window w;
    // The disk's stamp of a, for a backup taken before a change.
    struct stat st;
    ASSERT_EQ(::stat((w.folder / "a").c_str(), &st), 0);
    auto stamp = FileTime::modified_of(st);
    std::string same_time = fmt::format(R"(,"mtime":[{},{}])", stamp.seconds, stamp.nanoseconds);
    // A stamp of 1000 seconds lies far before the files made above, so a backup carrying it looks
    // older than the file on disk.
    std::string old_time = R"(,"mtime":[1000,0])";
    // The explicit length of 7 keeps the zero byte and what follows it; built from the literal
    // alone, the string would end at "bin".
    write_file(w.folder / "latin", std::string("bin\0ary", 7)); // a binary file's tab is read-only
    ASSERT_EQ(::mkfifo((w.folder / "fifo").c_str(), 0600), 0);

    struct Case {
        const char* what;
        std::string path;
        std::string text;
        std::string extra;
        std::string name;
        bool conflict;
        TextEncoding encoding;
    };
    // A stamp that differs from the disk's makes a conflict only while something exists at the
    // path: "gone" and "b" both carry the old stamp, yet only "b" conflicts. A recorded conflict
    // flag is enough by itself, even when the stamps agree.
    const Case cases[] = {
        {"a deleted file comes back as a tab of its path", "gone", "kept\n", old_time, "gone", false,
         TextEncoding::utf8()},
        {"unchanged since the backup", "a", "edited\n", same_time, "a", false, TextEncoding::utf8()},
        {"changed on disk after the backup", "b", "edited\n", old_time, "b", true, TextEncoding::utf8()},
        {"marked in conflict", "c", "edited\n", same_time + R"(,"conflict":true)", "c", true,
         TextEncoding::utf8()},
        {"UTF-16 LE recorded", "a", "x\n", same_time + R"(,"encoding":"UTF-16LE","eol":"crlf")", "a", false,
         TextEncoding::of(TextEncodingTag::Utf16Le)},
        {"a read-only document's backup becomes untitled", "latin", "t", R"(,"encoding":"UTF-16LE")",
         "untitled", false, TextEncoding::of(TextEncodingTag::Utf16Le)},
        {"a header-only backup restores an empty text", "a", "", same_time, "a", false, TextEncoding::utf8()},
        // Opening it would wait for a writer: the start would hang.
        {"a FIFO now at the path is a conflict, never opened", "fifo", "kept\n", old_time, "fifo", true,
         TextEncoding::utf8()},
    };
    for (const Case& c : cases) {
        DocumentList list;
        RestoredBackups result;
        fs::path file = w.backup(w.folder / c.path, c.text, 0, c.extra);
        auto records = read_backup_dir(w.set());
        ASSERT_EQ(records.size(), 1u);
        std::optional<size_t> index = restore_backup_document(result, list, records[0]);
        // Removed within the pass because the next one expects exactly one record in the set, and
        // most cases use a different path and so a different file name.
        fs::remove(file);
        ASSERT_TRUE(index) << c.what;
        const Document& doc = list.documents[*index];
        EXPECT_EQ(doc.display_name(), c.name) << c.what;
        EXPECT_EQ(doc.text().rope()->to_string(), c.text) << c.what;
        EXPECT_EQ(doc.changed_on_disk(), c.conflict) << c.what;
        EXPECT_EQ(result.conflicts,
                  c.conflict ? std::vector<std::string>{c.name} : std::vector<std::string>{})
            << c.what;
        EXPECT_EQ(doc.encoding, c.encoding) << c.what;
        EXPECT_EQ(result.restored, (std::vector<std::pair<uint64_t, fs::path>>{{doc.id, file}})) << c.what;
    }
    // Restoring only fills tabs: it neither recreates the deleted file nor replaces the FIFO.
    EXPECT_FALSE(fs::exists(w.folder / "gone"));
    EXPECT_TRUE(fs::is_fifo(w.folder / "fifo"));

    // A backup whose text can't be read restores nothing.
    DocumentList list;
    RestoredBackups result;
    BackupRecord missing;
    missing.file = w.dir / "nowhere";
    EXPECT_FALSE(restore_backup_document(result, list, missing).has_value());
    EXPECT_TRUE(list.documents.empty());
}

// Unsaved edits of a file whose name is not UTF-8 come back in that file's
// own tab, and saving them writes that file, not one named with U+FFFD.
TEST(BackupRestore, AFileNameThatIsNotUtf8ComesBackToItsOwnFile) {
    Window w;
    // E9 followed by a full stop is not a valid UTF-8 sequence, so this name can't pass through
    // JSON text unchanged.
    fs::path file = w.folder / "caf\xE9.txt";
    write_file(file, "on disk\n");
    {
        // Stands for the earlier run. It ends with this block, so only the backup file carries the
        // edit over to the restore.
        DocumentList before;
        size_t i = before.open_path(file);
        // open_path() leaves the tab pending; its text has to be loaded before it can be edited.
        ASSERT_TRUE(before.load_pending(i));
        Document& doc = before.documents[i];
        doc.set_selection(0, 0);
        ASSERT_EQ(doc.replace_text_as_edit("unsaved\n", doc.disk_mtime, 0, 0, ForceConflict::No),
                  ReplaceOutcome::Replaced);
        ok(write_backup_file(backup_file_for_document(w.set(), doc, "unused"), backup_header(doc, 0),
                             *doc.text().rope()));
    }
    RestoredBackups result = w.restore(nullptr);
    ASSERT_EQ(w.list.documents.size(), 1u);
    Document& doc = w.list.documents[0];
    ASSERT_TRUE(doc.path);
    EXPECT_EQ(doc.path->filename().native(), "caf\xE9.txt");
    EXPECT_EQ(w.text(0), "unsaved\n");
    EXPECT_TRUE(result.conflicts.empty());
    ok(doc.write_to_disk());
    EXPECT_EQ(read_file(file), "unsaved\n");
    // A save under a name with the replacement character, or a temporary left behind, would show
    // up as a fifth entry.
    EXPECT_EQ(names_in(w.folder), (std::vector<std::string>{"a", "b", "c", "caf\xE9.txt"}));
}
