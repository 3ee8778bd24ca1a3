#pragma once
// The quick-open index of a folder: at most 200,000 relative file paths in
// one text buffer with u32 ranges, caselessly sorted, built by a
// breadth-first scan that honours the ignore files (so a cut keeps whole
// shallow levels) and brought up to date by an incremental scan that re-reads
// only the parents of changed paths and new subtrees.
//
// Threads: a FileIndex never changes once built and is shared by reference
// between the window, a running scan and the filter threads. A
// FileIndexState belongs to the window's thread; its scan job runs on the
// worker pool and hands the new version over its channel.

#include "zand-platform/channel.h"
#include "zand-platform/main_wake.h"

#include <atomic>
#include <compare>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zand::workspace {

inline constexpr size_t FILE_INDEX_LIMIT = 200000;
inline constexpr size_t FILE_INDEX_PENDING_LIMIT = 4096;
inline constexpr size_t FILE_SCAN_STACK_REBUILD = 1024;

struct FileIndex {
    bool truncated = false;
    // The deepest level whose files are all in the index (when truncated).
    uint32_t complete_depth = 0;
    std::string text;
    std::vector<std::pair<uint32_t, uint32_t>> entries;
    // Per entry: where its file name starts within its path.
    std::vector<uint32_t> name_starts;
    std::string dir_text;
    std::vector<std::pair<uint32_t, uint32_t>> dir_entries;

    size_t size() const { return entries.size(); }
    std::string_view path(size_t id) const {
        return std::string_view(text).substr(entries[id].first, entries[id].second - entries[id].first);
    }
    std::string_view dir(size_t i) const {
        return std::string_view(dir_text).substr(dir_entries[i].first,
                                                 dir_entries[i].second - dir_entries[i].first);
    }
    // Bytes held by the buffers.
    size_t memory_bytes() const;
};

// The order of the entries: ASCII folded byte by byte, the rest by full
// lower-case mapping, and raw bytes between texts equal after folding.
std::strong_ordering compare_paths_caseless(std::string_view a, std::string_view b);
bool compare_index_entries(const FileIndex& index, uint32_t a, uint32_t b);

// (path, file name) of an entry; nothing past the end.
std::optional<std::pair<std::string_view, std::string_view>> index_entry_at(const FileIndex& index,
                                                                            uint32_t id);
// A relative path's components joined by "/"; nothing when one is not
// UTF-8 or none is left.
std::optional<std::string> index_path_text(std::string_view relative);
// Where the path is, or would be inserted.
std::pair<bool, size_t> find_index_entry(const FileIndex& index, std::string_view path);
bool find_index_dir(const FileIndex& index, std::string_view path);

// An index of relative paths as a scan builds it: the files sorted
// caselessly and cut after `limit`, the folders sorted by bytes without
// duplicates.
FileIndex build_file_index(std::vector<std::string> files, std::vector<std::string> dirs, bool truncated,
                           uint32_t complete_depth, size_t limit = FILE_INDEX_LIMIT);

// The full scan on the calling thread; an empty index when cancelled.
// `limit` is a seam for tests.
FileIndex scan_files(const std::string& root, const std::atomic<bool>& cancel,
                     size_t limit = FILE_INDEX_LIMIT);

// The incremental update of `old` for changed absolute paths: nothing when
// nothing changed (or cancelled: then `cancelled` is set).
std::optional<FileIndex> update_file_index(const std::string& root, const FileIndex& old,
                                           const std::vector<std::string>& changed,
                                           const std::atomic<bool>& cancel, size_t limit = FILE_INDEX_LIMIT);

// A scan's one message: the new version, or nothing for no change.
using FileScanResult = std::optional<std::shared_ptr<const FileIndex>>;

struct FileIndexState {
    std::optional<platform::Receiver<FileScanResult>> scan_receiver;
    std::vector<char32_t> cached_query;
    std::vector<uint32_t> cached_matches;
    std::vector<std::string> pending_paths;
    std::optional<std::string> root;
    std::shared_ptr<const FileIndex> index = std::make_shared<const FileIndex>();
    std::shared_ptr<std::atomic<bool>> cancel_flag;
    std::optional<platform::MainWake> notifier;
    bool rescan_requested = false;
    // Seam for tests: the entry limit of this state's scans.
    size_t limit = FILE_INDEX_LIMIT;
};

// Starts a scan job (full without paths, else incremental), cancelling the
// running one.
void start_file_scan(FileIndexState& state, std::optional<std::vector<std::string>> paths);

// What changed on disk: absolute paths, or the whole folder.
struct FileChangeBatch {
    std::vector<std::string> paths;
    bool whole_folder = false;
};
void refresh_file_index_entry(FileIndexState& state, FileChangeBatch batch);

// Takes a finished scan's message (the window does this on its progress
// event): the index replaced when it carries one, the filter cache cleared,
// and the next scan started for what waited. True when a scan finished.
bool take_file_scan_result(FileIndexState& state);

// The entry's absolute path; nothing without a root or past the end.
std::optional<std::string> index_entry_path(const FileIndexState& state, uint32_t id);

} // namespace zand::workspace
