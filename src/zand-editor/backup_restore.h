#pragma once
// Reopening what a window had in its folder: the session's tabs, bookmarks
// and active tab, and every backup of the folder's set with its unsaved text,
// also of documents whose tabs the session doesn't name and of untitled ones.
//
// Threads: main thread (it works on the window's documents).

#include "zand-config/app_state.h"
#include "zand-editor/backup_store.h"
#include "zand-editor/document_list.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zand::editor {

// How long a window waits for another to let go of its folder's set.
inline constexpr std::chrono::milliseconds BACKUP_LOCK_WAIT{200};
inline constexpr std::chrono::milliseconds BACKUP_LOCK_RETRY{5};

struct RestoredBackups {
    // Every document that received a backup's text, with the file it came
    // from, in the order they were restored.
    std::vector<std::pair<uint64_t, std::filesystem::path>> restored;
    // Display names of restored documents whose file changed on disk since
    // the backup was written (or that were in conflict then).
    std::vector<std::string> conflicts;
    struct BackupSet {
        std::filesystem::path folder;
        std::optional<platform::UniqueFd> lock; // none: another window holds it
    };
    // None without a backups root.
    std::optional<BackupSet> set;
};

// Turns one backup into a tab: the file's document (or a new one for a file
// that is gone) gets the text as one undoable edit; a record without a path,
// or one that document refuses (large, read-only), becomes an untitled tab.
// The tab's index; nothing when the backup's text can't be read.
std::optional<size_t> restore_backup_document(RestoredBackups& result, DocumentList& documents,
                                              const BackupRecord& record);

// The window's parts a restore works on.
struct RestoreTarget {
    std::optional<std::filesystem::path> folder;
    DocumentList& documents;
    // Shows the active file in the window's file tree; none without a tree.
    std::function<void(const std::filesystem::path&)> reveal;
};

// Locks the folder's set (retrying for BACKUP_LOCK_WAIT), reads and orders
// its backups, replays the session (when given) matching each tab with its
// backup, restores the backups no tab claimed, chooses the active tab and
// reveals it. Without a backups root only the session is replayed.
RestoredBackups restore_backups(RestoreTarget window, const config::SessionRecord* session,
                                const std::optional<std::filesystem::path>& backups_root);

} // namespace zand::editor
