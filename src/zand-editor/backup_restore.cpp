/*
 * Rebuilds a window's tabs by replaying the session against the backups in its folder's set.
 * Records are read and sorted under the lock, session entries take theirs out of the list, and the
 * leftovers are restored afterwards, so a record is used at most once. A readable record becomes a
 * tab holding the saved text as an edit. The lock leaves with the result and stays held while the
 * caller keeps it.
 */
#include "zand-editor/backup_restore.h"

#include "zand-platform/fd_io.h"
#include "zand-platform/path_components.h"

#include <algorithm>
#include <map>
#include <sys/stat.h>
#include <thread>

namespace zand::editor {

namespace fs = std::filesystem;

namespace {

// The lock, tried until the deadline with short sleeps in between (the sleep
// goes on for the time left when a signal cuts it).
std::optional<platform::UniqueFd> lock_with_retries(const fs::path& set) {
    // The attempt comes before the deadline test, so the lock is tried at least once. A 200 ms
    // wait with 5 ms sleeps makes at most about 41 tries.
    auto deadline = std::chrono::steady_clock::now() + BACKUP_LOCK_WAIT;
    while (true) {
        if (auto lock = lock_backup_dir(set)) return lock;
        if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
        std::this_thread::sleep_for(BACKUP_LOCK_RETRY);
    }
}

void apply_record_format(Document& doc, const BackupRecord& record) {
    if (record.encoding && !doc.read_only && !record.encoding->makes_read_only()) {
        // UTF-8, with or without a BOM, is taken over at any size, other encodings only while the
        // text is not large: a UTF-16LE record leaves a large document's encoding as it is.
        bool needs_rope =
            record.encoding->tag != TextEncodingTag::Utf8 && record.encoding->tag != TextEncodingTag::Utf8Bom;
        if (!needs_rope || !doc.text().is_large()) doc.encoding = *record.encoding;
    }
    if (record.eol) doc.line_ending = *record.eol;
}

ForceConflict force_of(const BackupRecord& record) {
    return record.conflict ? ForceConflict::Yes : ForceConflict::No;
}

// The first record (in restore order) that `matches`, taken out.
template <class Match>
std::optional<BackupRecord> take_record(std::vector<BackupRecord>& records, Match matches) {
    // The list is sorted by now, so of two matches the lower tab is taken. Erasing keeps the order
    // of the rest for the final loop of restore_backups.
    auto it = std::find_if(records.begin(), records.end(), matches);
    if (it == records.end()) return std::nullopt;
    BackupRecord record = std::move(*it);
    records.erase(it);
    return record;
}

} // namespace

std::optional<size_t> restore_backup_document(RestoredBackups& result, DocumentList& documents,
                                              const BackupRecord& record) {
    // Read before any tab is made, so an unreadable backup leaves the list and the result
    // untouched and the caller can still open the file itself.
    auto text = read_backup_text(record);
    if (!text) return std::nullopt;
    std::optional<size_t> index;
    ReplaceOutcome outcome = ReplaceOutcome::Refused;
    ForceConflict force = force_of(record);
    if (record.path) {
        struct stat st;
        bool exists = ::stat(record.path->c_str(), &st) == 0;
        // A FIFO, socket or device now at the path is never opened (that
        // could block the start); the text waits in a tab of that path as a
        // conflict, for the user to decide where it goes.
        bool special = exists && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode);
        if (special) force = ForceConflict::Yes;
        if (!exists || special) {
            // The file is gone (or not one to open): a tab of that path
            // holds the text until it is saved; the file is not made now.
            Document doc = Document::new_document(++documents.last_id, Rope());
            doc.apply_path_settings(*record.path);
            doc.disk_mtime = record.mtime;
            documents.documents.push_back(std::move(doc));
            index = documents.documents.size() - 1;
        } else {
            index = documents.open_path(*record.path);
            documents.active = index;
            (void)documents.load_pending(*index);
        }
        Document& doc = documents.documents[*index];
        outcome = doc.replace_text_as_edit(*text, record.mtime, record.anchor, record.head, force);
        if (outcome != ReplaceOutcome::Refused) apply_record_format(doc, record);
    }
    if (outcome == ReplaceOutcome::Refused) {
        // No path, or the file's document can't take the text: an untitled
        // tab keeps it.
        documents.new_untitled();
        // Counts on new_untitled adding at the end. A file tab that refused the text stays open
        // beside this one, so one record can leave two tabs.
        index = documents.documents.size() - 1;
        Document& doc = documents.documents[*index];
        outcome = doc.replace_text_as_edit(*text, std::nullopt, record.anchor, record.head, force);
        apply_record_format(doc, record);
    }
    Document& doc = documents.documents[*index];
    if (outcome == ReplaceOutcome::Conflict) result.conflicts.push_back(doc.display_name());
    result.restored.emplace_back(doc.id, record.file);
    return index;
}

RestoredBackups restore_backups(RestoreTarget window, const config::SessionRecord* session,
                                const std::optional<fs::path>& backups_root) {
    RestoredBackups result;
    DocumentList& list = window.documents;
    std::vector<BackupRecord> records;
    if (backups_root) {
        fs::path set = backup_dir_for_folder(*backups_root, window.folder);
        std::optional<platform::UniqueFd> lock = lock_with_retries(set);
        // Without the lock the records stay empty and only the session is replayed; the result
        // then names the set but holds no lock.
        if (lock) {
            records = read_backup_dir(set);
            sort_backup_records(records);
        }
        result.set = RestoredBackups::BackupSet{std::move(set), std::move(lock)};
    }

    std::optional<uint64_t> active_id;
    if (session) {
        std::map<fs::path, std::vector<uint64_t>> bookmarks;
        for (const config::SessionBookmarks& entry : session->bookmarks) {
            std::vector<uint64_t> lines = entry.lines;
            // unique drops only equal neighbours, so the sort must come first: 9, 3, 9 becomes 3,
            // 9.
            std::sort(lines.begin(), lines.end());
            lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
            bookmarks[entry.file] = std::move(lines); // a later entry wins
        }
        list.bookmarks_by_path = std::move(bookmarks);

        for (size_t i = 0; i < session->files.size(); ++i) {
            const config::SessionFileEntry& entry = session->files[i];
            std::optional<size_t> opened;
            if (entry.kind == config::SessionFileEntry::Kind::Untitled) {
                // An untitled tab is known by its backup's file name. Without such a record it is
                // not reopened, as there is no file to fall back on.
                auto record = take_record(records, [&](const BackupRecord& r) {
                    return !r.path && r.file.filename().native() == entry.untitled;
                });
                if (record) opened = restore_backup_document(result, list, *record);
            } else {
                auto record = take_record(records, [&](const BackupRecord& r) {
                    return r.path && platform::paths_equal(r.path->native(), entry.path.native());
                });
                if (record) opened = restore_backup_document(result, list, *record);
                // Also reached when the record's text could not be read. That record is already
                // taken out, so the last loop does not try it again.
                if (!opened && platform::names_regular_file(entry.path)) opened = list.open_path(entry.path);
            }
            // Kept as an id, because later restores can add tabs; the index is looked up at the
            // end.
            if (session->active == i && opened) active_id = list.documents[*opened].id;
        }
    }

    for (const BackupRecord& record : records)
        (void)restore_backup_document(result, list, record);

    // Drops what opening tabs set on the way. Without a match the last document becomes active; an
    // empty list leaves none.
    list.active.reset();
    if (active_id) {
        for (size_t i = 0; i < list.documents.size(); ++i)
            if (list.documents[i].id == *active_id) list.active = i;
    }
    if (!list.active && !list.documents.empty()) list.active = list.documents.size() - 1;

    if (list.active && window.folder && window.reveal) {
        const Document& active = list.documents[*list.active];
        if (active.path) window.reveal(*active.path);
    }
    return result;
}

} // namespace zand::editor
