#pragma once
// Reading the history page by page from one long-lived "git log" child: the
// first page starts it, later pages continue the same run through the
// StreamedChild that travels back and forth with the pages. Dropping the
// child kills its process group.
//
// A StreamedChild has one owner at a time (the window's store, or the job
// reading from it). The job blocks on git and runs on its own job thread.

#include "zand-git/changed_files.h"
#include "zand-editor/diff_view.h"
#include "zand-git/log.h"
#include "zand-git/runner.h"
#include "zand-platform/channel.h"

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <variant>

namespace zand::git {

// What one page read may hold: beyond it the page fails and the child goes.
inline constexpr size_t GIT_LOG_PAGE_TEXT_LIMIT = 64 << 20;
// What the standard-error drain keeps.
inline constexpr size_t GIT_LOG_STDERR_LIMIT = 64 << 20;
inline constexpr size_t GIT_LOG_READ_BUFFER = 8192;
inline constexpr std::chrono::seconds GIT_LOG_PAGE_TIMEOUT{30};

// A running log command whose output is read as far as each page needs.
class StreamedChild {
  public:
    // Starts the command with standard input closed and both outputs piped,
    // in a process group of its own, and starts draining standard error.
    static GitResult<std::unique_ptr<StreamedChild>> start(platform::ProcessCommand command);
    // Kills the group unless the child ended, reaps it, closes the pipes and
    // leaves the drain thread to end when its pipe closes.
    ~StreamedChild();
    StreamedChild(const StreamedChild&) = delete;
    StreamedChild& operator=(const StreamedChild&) = delete;

    pid_t pid() const { return m_child.pid(); }
    bool ended() const { return m_ended; }

    // A commit found by id, put first in the next page.
    std::optional<GitLogCommit> pending_commit;
    // The id of that commit, dropped when it turns up in a later page.
    std::optional<std::string> skip_id;

  private:
    struct Drain;
    StreamedChild(platform::ChildProcess child);
    friend GitResult<std::vector<GitLogCommit>> read_git_log_records(StreamedChild& stream, size_t count);

    platform::ChildProcess m_child;
    platform::UniqueFd m_stdout;
    char m_buffer[GIT_LOG_READ_BUFFER];
    size_t m_position = 0;
    size_t m_filled = 0;
    bool m_ended = false;
    std::optional<int> m_status;
    // Shared with the drain thread, which outlives us when the child
    // ended well (it ends when its pipe closes).
    std::shared_ptr<Drain> m_drain;
};

// Reads up to `count` records (fewer at the end of the output): their
// commits, or the failure (git's error when the command failed, the
// time-out text when no page came within GIT_LOG_PAGE_TIMEOUT, "git Too
// much output" past GIT_LOG_PAGE_TEXT_LIMIT).
GitResult<std::vector<GitLogCommit>> read_git_log_records(StreamedChild& stream, size_t count);
// A page of `count` commits: a commit found by id comes first and only once.
GitResult<std::vector<GitLogCommit>> read_git_log_page(StreamedChild& stream, size_t count);

// The watchdog's wait of one page read; a seam for tests.
void set_git_log_page_timeout(std::chrono::milliseconds timeout);

struct GitLogFilter {
    std::string query;
    std::optional<std::string> branch;
    std::optional<std::string> author;
    // Absolute.
    std::optional<std::string> path;
    bool operator==(const GitLogFilter&) const = default;
};

struct GitLogPage {
    std::vector<GitLogCommit> commits;
    std::unique_ptr<StreamedChild> stream;
};

// The log-page kind of the history channel's messages.
struct GitLogPageResult {
    uint64_t generation = 0;
    uint64_t tab_id = 0;
    GitResult<GitLogPage> outcome = git_error({});
};

// The commit-details kind: a commit's message and files, read apart (one
// may fail while the other is read).
struct GitCommitDetailsResult {
    GitResult<std::string> message = git_error({});
    GitResult<std::vector<GitChangedFile>> files = git_error({});
    std::string oid;
    uint64_t tag = 0;
};

// The changed-files kind: the files between two revisions.
struct GitCommitFilesResult {
    GitResult<std::vector<GitChangedFile>> files = git_error({});
    // The older revision, then the newer.
    std::string base;
    std::string commit;
    uint64_t tag = 0;
};

// The commit-file-diff kind: one file between a commit and its base.
struct GitCommitFileDiffResult {
    std::string root;
    // Formatted by the history tab, returned as given.
    std::string label;
    GitResult<std::unique_ptr<editor::DiffView>> outcome = git_error({});
};

struct GitLogResult {
    std::variant<GitLogPageResult, GitCommitDetailsResult, GitCommitFilesResult, GitCommitFileDiffResult> kind;
};

struct GitLogPageRequest {
    platform::Sender<GitLogResult> sender;
    std::string root;
    GitLogFilter filter;
    // The run to continue; none starts a new one.
    std::unique_ptr<StreamedChild> stream;
    // Commits read and dropped before the page when a new run starts.
    size_t skip = 0;
    size_t page_size = 0;
    uint64_t generation = 0;
    uint64_t tab_id = 0;
    std::shared_ptr<GitContextSlot> slot;
    std::shared_ptr<tools::ToolEnvironment> environment;
};

// Sends one GitLogResult of the log-page kind.
void git_log_job(GitLogPageRequest request);
// The page itself, without the channel.
GitResult<GitLogPage> git_log_page(GitLogPageRequest& request);

} // namespace zand::git
