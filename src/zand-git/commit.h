#pragma once
// The commit panel's background side: committing exactly the checked files
// and changes (through a private index when only parts of files go in),
// rolling files back, undoing the last commit, and reading the last commit.
//
// Each job blocks on git, runs on its own job thread and sends one result on
// the panel's channel (a closed channel drops it).

#include "zand-core/line_diff.h"
#include "zand-git/runner.h"
#include "zand-platform/channel.h"

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace zand::git {

// A change of a partly committed file that the user left out: its HEAD-side
// line range [start, end) and its hunk_key.
struct ExcludedHunk {
    uint64_t start = 0;
    uint64_t end = 0;
    uint64_t key = 0;
    bool operator==(const ExcludedHunk&) const = default;
};

struct PartialFile {
    std::string path;
    std::vector<ExcludedHunk> excluded_hunks;
};

// The exact bytes a commit records for a path.
struct CommitContent {
    std::string path;
    std::string bytes;
};

struct LastCommitInfo {
    std::string oid;
    // The message's first line, empty when that line is.
    std::string subject;
    // The whole message without trailing white space.
    std::string message;
    // The author date as "year-month-day hour:minute", local time.
    std::string date;
    // Commit time, seconds since the epoch.
    int64_t time = 0;
    bool operator==(const LastCommitInfo&) const = default;
};

struct CommitPanelResult {
    struct Commit {
        // The new HEAD's short id.
        GitResult<std::string> outcome;
        // The request's message, handed back to the panel.
        std::string message;
        std::string root;
    };
    struct LastMessage {
        std::string message;
    };
    struct LastCommit {
        std::string root;
        std::optional<LastCommitInfo> info;
    };
    struct UndoCommit {
        LastCommitInfo commit;
        std::string root;
        GitResult<void> outcome;
    };
    struct Rollback {
        std::string root;
        // The request's file count.
        GitResult<uint64_t> outcome;
    };
    std::variant<Commit, LastMessage, LastCommit, UndoCommit, Rollback> kind;
};

// What every job of the panel gets from its starter.
struct CommitPanelJob {
    platform::Sender<CommitPanelResult> sender;
    std::string root;
    std::shared_ptr<GitContextSlot> slot;
    std::shared_ptr<tools::ToolEnvironment> environment;
};

// Paths are absolute and inside the work tree.
struct CommitRequest {
    // Files of which only some changes are committed.
    std::vector<PartialFile> partial_files;
    // Files whose staged content is committed.
    std::vector<std::string> staged_paths;
    // Given to git unchanged on standard input.
    std::string message;
    // Every checked path, and the old path of every checked rename.
    std::vector<std::string> paths;
    // The checked paths git does not track yet.
    std::vector<std::string> untracked_paths;
    bool amend = false;
    CommitPanelJob job;
};

struct RollbackRequest {
    // Tracked files restored from HEAD (index and work tree).
    std::vector<std::string> restore_paths;
    // Files added in the index that leave it (and stay on disk).
    std::vector<std::string> unstage_paths;
    uint64_t count = 0;
    CommitPanelJob job;
};

struct UndoCommitRequest {
    LastCommitInfo commit;
    CommitPanelJob job;
};

// Where commits with partial content keep their private index: a folder
// made for one commit (mode 0700) under TMPDIR, else "/tmp".
inline constexpr std::string_view COMMIT_INDEX_FOLDER_PREFIX = "zand-commit-";
inline constexpr std::string_view COMMIT_INDEX_PREFIX = "zand-index-";

void git_commit_job(CommitRequest request);
// What a partly committed file records: its HEAD text with only the
// changes that are not left out applied. Both texts must be UTF-8.
GitResult<CommitContent> build_partial_text(const GitContext& context, std::string_view root,
                                            const PartialFile& file);
// The HEAD text with the hunks of the diff to `new_text` applied, except
// those an ExcludedHunk names by key or overlapping range.
std::string apply_included_hunks(std::string_view old_text, std::string_view new_text,
                                 std::span<const ExcludedHunk> excluded);

void git_rollback_job(RollbackRequest request);
void git_last_message_job(CommitPanelJob job);
void git_undo_commit_job(UndoCommitRequest request);
void git_last_commit_info_job(CommitPanelJob job);

// Reads "%H NUL %ct NUL %ad NUL %B"; nothing when a field is missing or bad.
std::optional<LastCommitInfo> parse_last_commit_info(std::string_view output);

} // namespace zand::git
