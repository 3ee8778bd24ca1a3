#pragma once
// Jobs that read an open document's file again off the main thread: a reopen
// in another encoding, and a refresh after the file changed, which for a file
// that only grew reads just the appended bytes (a rope and a large text
// alike). Each sends one FileJobResult on the window's file-result channel;
// the window takes it only from the document's newest job (JobGenerations).
//
// Threads: a job owns its inputs (a shared immutable rope, or its own copy of
// a large text with its own descriptor) and runs on any thread.

#include "zand-core/text_change.h"
#include "zand-editor/document.h"
#include "zand-editor/files/load_file.h"
#include "zand-editor/files/save_file.h"
#include "zand-platform/channel.h"
#include "zand-platform/process_runner.h"

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace zand::editor {

// Bytes a reopen reads at most: one more than it decodes.
inline constexpr uint64_t REOPEN_READ_LIMIT = 16777217;
inline constexpr uint64_t REOPEN_DECODE_LIMIT = 16777216;
// A rope document is appended to while its file stays within this size.
inline constexpr uint64_t REFRESH_ROPE_LIMIT = 16777216;
// Reads and comparisons go in blocks of this size, the cancel flag read
// between them.
inline constexpr size_t FILE_JOB_BLOCK = 1048576;

struct FileJobResult {
    // A reread in another encoding.
    struct Reopen {
        std::expected<LoadedFile, OpenError> outcome;
        TextEncoding requested;
        std::filesystem::path path;
        uint64_t version = 0;
    };
    // A refresh after a change on disk: appended, read in full, or failed.
    struct Reload {
        DiskReload reload;
    };
    // A disk check: the file's stamp (through symbolic links), or none when
    // it could not be stat-ed (missing, unreadable).
    struct Stat {
        std::optional<DiskStamp> stamp;
    };
    // The version on disk, read to replace a conflicting text: the file, and
    // the changes that turn the text the job was given into it (empty when
    // both are equal; none when they could not be computed).
    struct DiskVersion {
        std::expected<LoadedFile, OpenError> outcome;
        std::filesystem::path path;
        std::optional<std::vector<core::TextChange>> changes;
        uint64_t version = 0;
    };

    uint64_t document_id = 0;
    uint64_t generation = 0;
    std::variant<Reopen, Reload, Stat, DiskVersion> outcome;
};

struct ReopenRequest {
    platform::Sender<FileJobResult> sender;
    uint64_t document_id = 0;
    uint64_t generation = 0;
    TextEncoding encoding;
    std::filesystem::path path;
    uint64_t version = 0;
    std::shared_ptr<platform::CancelToken> cancel = std::make_shared<platform::CancelToken>();
};

// Reads at most REOPEN_READ_LIMIT bytes and decodes them in the requested
// encoding; a larger file is refused with "editor-large-utf8-only". Sends
// nothing when cancelled.
void reopen_with_encoding_job(ReopenRequest request);

using LoadFileFn = std::function<std::expected<LoadedFile, OpenError>(
    const std::filesystem::path&, AllowBinary, std::optional<TextEncoding>)>;

struct RefreshRequest {
    platform::Sender<FileJobResult> sender;
    uint64_t document_id = 0;
    uint64_t generation = 0;
    // For the append paths: the shared rope, or a copy of the large text; none
    // reads the file in full.
    std::optional<std::variant<Rope, std::unique_ptr<LargeText>>> text;
    uint64_t old_size = 0;      // a rope's disk stamp size
    uint64_t prefix_length = 0; // 3 after a UTF-8 byte-order mark, else 0
    TextEncoding encoding;
    bool keep_binary = false;
    std::filesystem::path path;
    uint64_t version = 0;
    std::shared_ptr<platform::CancelToken> cancel = std::make_shared<platform::CancelToken>();
    // The full read; load_file when empty (tests count its calls).
    LoadFileFn load;
};

// The inputs of a refresh of `document` (which has a path): the append paths
// only for UTF-8 with or without a byte-order mark, and for a large text only
// when its copy can be made.
RefreshRequest make_refresh_request(const Document& document, platform::Sender<FileJobResult> sender,
                                    uint64_t generation);

// Appends what a grown file gained when the text it holds is provably
// unchanged, else reads the file in full. Sends nothing when cancelled.
void refresh_from_disk_job(RefreshRequest request);

// One file of a disk check.
struct StatEntry {
    uint64_t document_id = 0;
    uint64_t generation = 0;
    std::filesystem::path path;
};

// Stats each path (following symbolic links) in order and sends one Stat per
// entry; a failed send (the window gone) does not stop it.
void stat_paths_job(platform::Sender<FileJobResult> sender, std::vector<StatEntry> entries);

struct DiskTextRequest {
    platform::Sender<FileJobResult> sender;
    uint64_t document_id = 0;
    uint64_t generation = 0;
    TextEncoding encoding;
    std::filesystem::path path;
    // The document's rope as the job starts (shared); none when the text is
    // no rope or may not be edited.
    std::optional<Rope> mine;
    uint64_t version = 0;
};

// Reads the file with the document's encoding as hint (forced text for a
// binary document) and sends one DiskVersion; the changes only for a rope of
// a non-lossy, non-binary encoding when `mine` was given.
void read_disk_text_job(DiskTextRequest request);

// What reading a pending tab's file gave, for the document and load
// generation it was started for (`read.path` and `read.id` set).
struct LoadJobResult {
    uint64_t document_id = 0;
    uint64_t generation = 0;
    DocumentFileRead read;
};

// Reads a pending document's file (read_document_file) and sends one
// LoadJobResult; dropped when the window is gone.
void open_document_job(platform::Sender<LoadJobResult> sender, std::filesystem::path path, OpenAsText as_text,
                       uint64_t document_id, uint64_t generation);

} // namespace zand::editor
