#pragma once
// A window's side of the backups of unsaved documents: what is on disk for
// each document, the passes that write them (periodically on the worker
// pool, or all at once on the main thread when a window closes or the
// process exits) and the removal of the files a pass no longer needs.
//
// Threads: periodic_backup_job and remove_stale_backup_files run on any
// thread with their own copies; the rest belongs to the window's thread.

#include "zand-platform/channel.h"
#include "zand-platform/rope.h"
#include "zand-platform/unique_fd.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace zand::app {

// The pass is due this long after the first unsaved edit, longer for big
// texts so that writing them doesn't run all the time.
inline constexpr std::chrono::seconds BACKUP_INTERVAL_BASE{1};
inline constexpr uint64_t BACKUP_FREE_BYTES = 4194304;
inline constexpr uint64_t BACKUP_BYTES_PER_SECOND = 8388608;
inline constexpr std::chrono::seconds BACKUP_INTERVAL_CAP{30};

// What is on disk for one document.
struct BackupEntry {
    std::filesystem::path file;
    std::optional<std::filesystem::path> document_path;
    std::optional<std::string> header; // none: taken over from a restore
    uint64_t version = 0;
};

// The backup set a window holds the lock of; no descriptor when another
// window holds it (or locking failed).
struct BackupLock {
    std::filesystem::path folder;
    std::optional<platform::UniqueFd> fd;
};

// One backup to write; the rope shares the document's text without a copy.
struct BackupSnapshot {
    uint64_t document_id = 0;
    uint64_t version = 0;
    std::filesystem::path file;
    std::string header;
    platform::Rope text;
};

// A backup file of an earlier pass, or of a document that needs none now.
struct PreviousBackup {
    uint64_t document_id = 0;
    std::filesystem::path file;
};

struct BackupFailure {
    uint64_t document_id = 0;
    std::string error;
};

struct BackupCollection {
    std::vector<BackupSnapshot> snapshots;
    std::vector<PreviousBackup> obsolete;
    std::vector<uint64_t> unchanged;
};

// How long after the first unsaved edit the periodic pass runs, for the
// largest text (in bytes) still to be written: 1 s, plus a second per 8 MiB
// beyond the first 4 MiB, at most 30 s.
std::chrono::nanoseconds backup_interval(uint64_t largest_bytes);

// Deletes each previous file (and its folder when that became empty) unless
// this pass wrote the same path again or its document's new backup failed,
// which leaves the old file the only copy of the unsaved work. Failures are
// ignored.
void remove_stale_backup_files(std::vector<PreviousBackup> previous, std::span<const std::filesystem::path> written,
                               std::span<const BackupFailure> failed);

// The periodic pass on a worker: writes the snapshots, removes what is
// obsolete, and sends the failures on the one-message channel.
void periodic_backup_job(platform::OneshotSender<std::vector<BackupFailure>> report,
                         std::vector<BackupSnapshot> snapshots, std::vector<PreviousBackup> obsolete);

} // namespace zand::app
