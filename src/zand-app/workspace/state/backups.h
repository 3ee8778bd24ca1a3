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
#include <map>
#include <optional>
#include <set>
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

// Which documents a collection writes: those whose backup is out of date,
// or all that need one (a backup that is current, header and all, then
// counts as unchanged).
enum class BackupScope : uint8_t { OutOfDate, All };

// Whether taking a pass's report waits for the pass to end.
enum class ReportWait : uint8_t { IfReady, UntilEnded };

// A window's backups: what is on disk for each of its documents, the lock of
// its set, and the periodic pass, whose report is pending exactly while the
// pass runs.
class WindowBackups {
  public:
    std::optional<BackupLock> backup_lock;
    // When the periodic pass is due: set at the first unsaved edit, not moved
    // by later ones.
    std::optional<std::chrono::steady_clock::time_point> backup_deadline;
    std::map<uint64_t, BackupEntry> backups;
    // An untitled document's file name, kept for the document's life in the
    // window so that its backup is always rewritten in the same file.
    std::map<uint64_t, std::string> untitled_backup_names;
    // The documents whose backups the last pass of everything left current.
    std::set<uint64_t> kept_backups;
    // A failure is shown once per window.
    bool backup_failure_reported = false;
    // The session in the state file: when its next recording is due (a
    // change waits this long, as an edit waits for its backup), and the key
    // of what was last recorded.
    std::optional<std::chrono::steady_clock::time_point> session_deadline;
    std::optional<uint64_t> session_recorded;

    bool pass_running() const { return m_backup_result.has_value(); }
    // Starts the periodic pass, whose job reports on the returned end; no
    // pass may be running.
    platform::OneshotSender<std::vector<BackupFailure>> start_pass();
    // Ends the running pass with its failures (none when its job ended
    // without a report); nothing while no pass runs, or while it still runs
    // and `wait` is IfReady.
    std::optional<std::vector<BackupFailure>> take_pass_report(ReportWait wait);

  private:
    std::optional<platform::Receiver<std::vector<BackupFailure>>> m_backup_result;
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
