#pragma once
// The backup store: one set (folder) per window folder, one file per
// modified document, so that unsaved edits survive a crash or a quit.
//
// A backup file is the 14-byte marker "zand-backup 1 ", one compact JSON
// object, a line feed, and the document's text in UTF-8 as it stands. A new
// backup is written to a temporary sibling and renamed into place, so a
// reader sees the previous or the new file, never half of one. Only the
// holder of a set's lock (a flock on "<set>.lock" beside it) reads or writes
// the set.
//
// The store's folders are created 0700 and its files 0600: a backup holds
// the unsaved text of any file, secrets included.
//
// Threads: write_backup_file runs on any thread (its temporary names come
// from process-wide atomic counters); the rest runs on the thread that owns
// the set.

#include "zand-core/line_ending.h"
#include "zand-editor/files/original_file.h"
#include "zand-editor/files/text_encoding.h"
#include "zand-platform/error.h"
#include "zand-platform/rope.h"
#include "zand-platform/unique_fd.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zand::editor {

class Document;
using platform::Error;
using platform::ErrorOr;

inline constexpr std::string_view BACKUP_MARKER = "zand-backup 1 ";
// The header line, its line feed included, lies within this many bytes.
inline constexpr size_t BACKUP_HEADER_LIMIT = 65536;
inline constexpr size_t BACKUP_READ_BUFFER = 8192;
inline constexpr size_t BACKUP_WRITE_BUFFER = 1048576;
// The set of a window without a folder.
inline constexpr std::string_view EMPTY_BACKUP_SET = "empty";

// FNV-1a 64 of the bytes, as 16 lower-case hex digits.
std::string backup_hash_name(std::string_view bytes);

// `root`/<hash of the folder path's bytes>, or `root`/empty without a folder.
std::filesystem::path backup_dir_for_folder(const std::filesystem::path& root,
                                            const std::optional<std::filesystem::path>& folder);
// The set joined with the hash of the document's path, or with its untitled
// name when it has none.
std::filesystem::path backup_file_for_document(const std::filesystem::path& set, const Document& document,
                                               std::string_view untitled_name);
// "untitled-" + the nanoseconds since the epoch (0 before it), the process id
// and a process-wide counter, in lower-case hex joined by "-".
std::string make_untitled_backup_name();

// The set's lock, held while the descriptor stays open; none when it can't be
// taken for any reason (another holder, or a failure), so that two windows
// never share a set. Non-blocking; the descriptor is close-on-exec.
std::optional<platform::UniqueFd> lock_backup_dir(const std::filesystem::path& set);

// Replaces the backup file at `path` with the marker, `header` (compact JSON,
// no line feed), a line feed and the rope's text, streamed through one
// buffer. On failure the previous file is untouched and no temporary is left.
ErrorOr<void> write_backup_file(const std::filesystem::path& path, std::string_view header,
                                const platform::Rope& text);

// Removes a backup (one already gone counts as removed) and then its folder
// when that is empty; the lock beside the folder stays.
ErrorOr<void> remove_file_and_empty_parent(const std::filesystem::path& path);

// One backup file as read; the text is read later from `text_offset`.
struct BackupRecord {
    std::filesystem::path file;
    std::optional<std::filesystem::path> path; // none: untitled
    std::optional<FileTime> mtime;
    uint64_t anchor = 0;
    uint64_t head = 0;
    std::optional<uint64_t> tab; // none sorts after every index
    bool conflict = false;
    std::optional<TextEncoding> encoding;
    std::optional<core::LineEnding> eol;
    uint64_t text_offset = 0; // the header line's length with its line feed
};

// The record of a file's first line, or none when the line fails the format
// (then the file is left alone).
std::optional<BackupRecord> parse_backup_header(std::string_view line_with_lf, std::filesystem::path file);

// The records of every acceptable backup in the set, in listing order;
// leftover ".tmp" files are removed. A set that can't be listed gives none.
std::vector<BackupRecord> read_backup_dir(const std::filesystem::path& set);

// Restore order: `tab` ascending, absent last, ties by the backup files'
// paths component by component; stable.
void sort_backup_records(std::vector<BackupRecord>& records);

// The text of a backup: its file from the record's offset to the end. An
// error when it can't be read or is not valid UTF-8.
ErrorOr<std::string> read_backup_text(const BackupRecord& record);

// The header object of a document's backup, compact: anchor, conflict (only
// when set), encoding (unless lossy or binary), eol, head, mtime (only at or
// after 1970), path (invalid UTF-8 replaced), path_hex (the path's bytes in
// lower-case hex, only when they are not UTF-8; a reader prefers it), tab.
std::string backup_header(const Document& document, uint64_t tab);
// The name an encoding is stored by; none for Lossy and Binary.
std::optional<std::string_view> backup_encoding_name(const TextEncoding& encoding);

// Whether a document gets a backup: unsaved, editable, no explicit name, a rope.
bool backup_eligible(const Document& document);

// Seams for tests: the calls the store makes that tests make fail. Set them
// only while no store call runs.
struct BackupStoreCalls {
    int (*flock)(int fd, int operation);
    int (*rename)(const char* from, const char* to);
};
BackupStoreCalls& backup_store_calls();

} // namespace zand::editor
