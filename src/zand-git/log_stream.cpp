/*
 * Runs "git log" as a child process and hands out its commits page by page, keeping the child
 * alive between pages so that the next one goes on where the last stopped. A request without a
 * stream builds the command and starts the child; one with a stream just reads on. The stream
 * carries the state between calls: unread bytes, the exit status, and the commit to show first or
 * to leave out later. Reads on one stream must not overlap, since these fields have no lock. Two
 * kinds of detached thread help: one collects stderr, the other kills a child that is too slow.
 */
#include "zand-git/log_stream.h"

#include "zand-config/white_space.h"
#include "zand-git/repository.h"
#include "zand-i18n/cached_message.h"
#include "zand-platform/thread.h"
#include "zand-platform/utf8.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <mutex>
#include <unistd.h>

namespace zand::git {

using platform::ProcessError;
using platform::ProcessErrorKind;

namespace {

// Loaded once at the start of a read, so a change applies from the next read on and not to one
// already waiting.
std::atomic<int64_t> page_timeout_ms{std::chrono::milliseconds(GIT_LOG_PAGE_TIMEOUT).count()};

GitError spawn_error(platform::Error error) {
    return git_spawn_error(ProcessError{ProcessErrorKind::Spawn, std::move(error)});
}

// For failures with no system error behind them, such as a timeout; the kind alone tells what
// happened, hence errno 0.
GitError kind_error(ProcessErrorKind kind) {
    return git_spawn_error(ProcessError{kind, platform::Error::from_errno(0)});
}

// A wait that the owner can end early, or that ends by itself.
struct Signal {
    std::mutex mutex;
    std::condition_variable changed;
    bool done = false;
    bool fired = false;
};

} // namespace

// What the stderr thread leaves for the reader. The thread holds its own share, so it may still be
// running when the stream is destroyed. `bytes` is filled in one go just before `done` is set, so
// it must not be read until then.
struct StreamedChild::Drain {
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    std::string bytes;
};

void set_git_log_page_timeout(std::chrono::milliseconds timeout) {
    page_timeout_ms = timeout.count();
}

StreamedChild::StreamedChild(platform::ChildProcess child) : m_child(std::move(child)) {}

StreamedChild::~StreamedChild() {
    // m_child's own end kills the group unless it was reaped, and reaps it.
    m_stdout.reset();
}

// Once the child is spawned, every failure return destroys `stream`, or `child` before it, and
// thereby ends the process.
GitResult<std::unique_ptr<StreamedChild>> StreamedChild::start(platform::ProcessCommand command) {
    command.stdin_mode = platform::StdioMode::Null;
    command.stdout_mode = platform::StdioMode::Pipe;
    command.stderr_mode = platform::StdioMode::Pipe;
    auto child = platform::ChildProcess::spawn(command);
    if (!child) return std::unexpected(spawn_error(std::move(child).error()));
    std::unique_ptr<StreamedChild> stream(new StreamedChild(std::move(*child)));
    stream->m_stdout = std::move(stream->m_child.stdout_pipe());
    if (!stream->m_stdout.valid())
        return std::unexpected(
            spawn_error(platform::Error::from_string(std::string(ZAND_CACHED_MESSAGE("editor-process-no-stdout")))));
    stream->m_drain = std::make_shared<Drain>();
    // Stderr is read on its own thread because the reader waits on stdout: a child blocked on a
    // full stderr pipe would never write its next record.
    auto drain = [state = stream->m_drain, fd = std::move(stream->m_child.stderr_pipe())]() mutable {
        std::string bytes;
        char buffer[GIT_LOG_READ_BUFFER];
        while (fd.valid() && bytes.size() < GIT_LOG_STDERR_LIMIT) {
            // Asking for no more than the remaining allowance keeps `bytes` within the limit. When
            // the limit is reached the loop ends and the pipe is closed, whether or not the child
            // has more to say.
            ssize_t n = ::read(fd.get(), buffer, std::min(sizeof buffer, GIT_LOG_STDERR_LIMIT - bytes.size()));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            bytes.append(buffer, size_t(n));
        }
        fd.reset();
        std::lock_guard lock(state->mutex);
        state->bytes = std::move(bytes);
        state->done = true;
        state->finished.notify_all();
    };
    if (auto spawned = platform::spawn_detached_thread("zand-git-stderr", 0, std::move(drain)); !spawned)
        return std::unexpected(spawn_error(std::move(spawned).error()));
    return stream;
}

// Collects raw bytes until `count` records have ended or the output does, then parses them
// together. Bytes past the last wanted 0x1E stay in the stream's buffer: if a read brings "A",
// 0x1E, "B" and one record is wanted, the position stops at 2 and the next call starts at "B"
// without reading. On a stream that already ended, the stored exit status decides again: an empty
// list after success, the same failure otherwise.
GitResult<std::vector<GitLogCommit>> read_git_log_records(StreamedChild& stream, size_t count) {
    std::string text;
    size_t records = 0;
    std::optional<platform::Error> read_error;
    bool too_large = false;
    auto signal = std::make_shared<Signal>();
    bool watched = !stream.m_ended && count > 0;
    if (watched) {
        // The group is killed only while this read waits, so the child is
        // never reaped (its group id never reused) when the signal goes.
        auto watchdog = [signal, pgid = stream.pid(), timeout = std::chrono::milliseconds(page_timeout_ms.load())] {
            std::unique_lock lock(signal->mutex);
            // The timeout spans the whole call, not a single read. The mutex is held through the
            // kill, so the reader cannot get past its own lock before `fired` is set.
            if (signal->changed.wait_for(lock, timeout, [&] { return signal->done; })) return;
            platform::signal_process_group(pgid, SIGKILL);
            signal->fired = true;
            signal->done = true;
            signal->changed.notify_all();
        };
        if (auto spawned = platform::spawn_detached_thread("zand-git-watch", 0, std::move(watchdog)); !spawned)
            return std::unexpected(spawn_error(std::move(spawned).error()));
    }
    while (watched && records < count && !stream.m_ended) {
        if (stream.m_position == stream.m_filled) {
            ssize_t n = ::read(stream.m_stdout.get(), stream.m_buffer, sizeof stream.m_buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) read_error = platform::Error::from_last_errno("read");
            // The end of the output and a failed read both end the stream. A watchdog's kill also
            // arrives here, as the pipe closes and wakes the waiting read.
            if (n <= 0) {
                stream.m_ended = true;
                break;
            }
            stream.m_position = 0;
            stream.m_filled = size_t(n);
        }
        const char* start = stream.m_buffer + stream.m_position;
        size_t available = stream.m_filled - stream.m_position;
        const void* end = std::memchr(start, '\x1e', available);
        // With a 0x1E in sight, take up to and including it; otherwise take the whole buffer and
        // go on with the next read.
        size_t taken = end ? size_t(static_cast<const char*>(end) - start) + 1 : available;
        text.append(start, taken);
        stream.m_position += taken;
        if (end) ++records;
        // Checked after appending, so the text may pass the limit by at most one buffer before the
        // read gives up.
        if (text.size() > GIT_LOG_PAGE_TEXT_LIMIT) {
            too_large = true;
            break;
        }
    }
    if (watched) {
        // Taking the lock settles the race with the watchdog: either it sees `done` and leaves
        // without a signal, or it has already fired. Nothing writes `fired` after this block, so
        // it can be read below without the lock.
        std::unique_lock lock(signal->mutex);
        // A watchdog that fired meanwhile has already marked itself done.
        signal->done = true;
        signal->changed.notify_all();
    }
    // The timeout is tested first because the kill also ends the stream, and would otherwise be
    // reported as a failed git command.
    if (signal->fired) return std::unexpected(kind_error(ProcessErrorKind::Timeout));
    if (too_large) return std::unexpected(kind_error(ProcessErrorKind::TooLarge));
    if (read_error) return std::unexpected(spawn_error(std::move(*read_error)));
    if (stream.m_ended) {
        // A child can be waited for just once, so its status is kept for later calls on the ended
        // stream.
        if (!stream.m_status) {
            auto status = stream.m_child.wait();
            if (!status) return std::unexpected(spawn_error(std::move(status).error()));
            stream.m_status = *status;
        }
        if (!git_exited_ok(*stream.m_status)) {
            // The child may be reaped before the stderr thread has stored its text; without this
            // wait the message could be empty.
            std::unique_lock lock(stream.m_drain->mutex);
            stream.m_drain->finished.wait(lock, [&] { return stream.m_drain->done; });
            return std::unexpected(git_failure_message(stream.m_drain->bytes));
        }
    }
    // Decoded after all reads are joined, so a character split between two reads is still whole.
    return parse_git_log_batch(platform::utf8_lossy(text));
}

// Reads a page and fits in the commit that the query named by id. That commit opens the first
// page, and its ordinary place in the log is dropped, be it on the same page or a later one, so
// that it is not listed twice.
GitResult<std::vector<GitLogCommit>> read_git_log_page(StreamedChild& stream, size_t count) {
    auto page = read_git_log_records(stream, count);
    if (!page) return page;
    auto find = [&](const std::string& oid) {
        return std::find_if(page->begin(), page->end(), [&](const GitLogCommit& c) { return c.oid == oid; });
    };
    if (stream.skip_id) {
        if (auto found = find(*stream.skip_id); found != page->end()) {
            // Taken before the erase: a page of 50 that loses the repeated commit is topped up to
            // 50 by one more record, while a short page means there may be nothing left to fetch.
            bool full = page->size() == count;
            page->erase(found);
            stream.skip_id.reset();
            if (full) {
                auto more = read_git_log_records(stream, 1);
                if (!more) return more;
                page->insert(page->end(), std::make_move_iterator(more->begin()), std::make_move_iterator(more->end()));
            }
        }
    }
    if (stream.pending_commit) {
        GitLogCommit pending = std::move(*stream.pending_commit);
        stream.pending_commit.reset();
        // Found on this page, the commit merely moves to the front and the size stays the same.
        // Not found, it is added, so 50 commits become 51, and its id is remembered for the pages
        // to come.
        if (auto found = find(pending.oid); found != page->end())
            page->erase(found);
        else
            stream.skip_id = pending.oid;
        page->insert(page->begin(), std::move(pending));
    }
    return page;
}

namespace {

// True for an empty text as well; the caller checks the length first. The cast is needed because
// std::isxdigit is undefined for negative values.
bool is_ascii_hex(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
}

// Changes just "A" to "F", which is enough for text already known to be hexadecimal.
std::string ascii_lower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'F') c = char(c - 'A' + 'a');
    return out;
}

// The commit a query of hexadecimal digits names, when there is one; any
// failure only means no commit comes first.
std::optional<GitLogCommit> commit_by_id(const GitContext& context, std::string_view root, std::string_view query) {
    // 4 to 40 digits, or a whole SHA-256 id.
    if (!((query.size() >= 4 && query.size() <= 40) || query.size() == 64) || !is_ascii_hex(query)) return std::nullopt;
    platform::ProcessCommand command = git_command(context, root);
    command.args.insert(command.args.end(),
                        {"log", "--no-walk", "--decorate=full", "--no-color", std::string(GIT_LOG_DATE_ARGUMENT),
                         std::string(GIT_LOG_FORMAT_ARGUMENT), "--end-of-options", std::string(query) + "^{commit}"});
    auto output = git_run_capture(std::move(command), GIT_LISTING_TIMEOUT, std::make_shared<platform::ProcessCancel>());
    if (!output) return std::nullopt;
    auto commits = parse_git_log_batch(platform::utf8_lossy(*output));
    // Git may also read the query as a branch or tag name: a branch called "beef" would resolve to
    // some unrelated commit. The prefix test rejects that, in lower case because git prints ids
    // so.
    if (commits.empty() || commits.front().oid.size() < query.size() ||
        !commits.front().oid.starts_with(ascii_lower(query)))
        return std::nullopt;
    return std::move(commits.front());
}

} // namespace

// On success the stream leaves with the page, moved out of the request when it came from there. On
// failure a stream that came with the request stays in it, and one started here is destroyed. The
// filter and `skip` matter only when starting a stream, as a running child already has them
// applied.
GitResult<GitLogPage> git_log_page(GitLogPageRequest& request) {
    auto context = git_context(*request.slot, request.environment);
    if (!context) return std::unexpected(git_unusable_message(context.error()));
    if (request.stream) {
        auto commits = read_git_log_page(*request.stream, request.page_size);
        if (!commits) return std::unexpected(std::move(commits).error());
        return GitLogPage{std::move(*commits), std::move(request.stream)};
    }
    const GitLogFilter& filter = request.filter;
    std::string query(config::trim_white_space(filter.query));
    std::optional<GitLogCommit> pending = commit_by_id(*context, request.root, query);

    platform::ProcessCommand command = git_command(*context, request.root);
    auto add = [&](std::initializer_list<std::string> args) { command.args.insert(command.args.end(), args); };
    add({"log", "--date-order", "--decorate=full", "--no-color"});
    // The query and the author are matched as plain text in any case. These two flags cover both,
    // so they are added once. The "=" form keeps a value that starts with "-" from being read as
    // an option.
    if (!query.empty())
        add({"--regexp-ignore-case", "--fixed-strings", "--grep=" + query});
    else if (filter.author)
        add({"--regexp-ignore-case", "--fixed-strings"});
    if (filter.author) add({"--author=" + *filter.author});
    add({std::string(GIT_LOG_DATE_ARGUMENT), std::string(GIT_LOG_FORMAT_ARGUMENT)});
    // A path's history is followed through renames from one starting point, the branch or else
    // HEAD, rather than from all refs.
    if (filter.path) {
        auto relative = repo_relative_path(*filter.path, request.root);
        if (!relative) return std::unexpected(std::move(relative).error());
        add({"--follow"});
        if (filter.branch)
            add({"--end-of-options", *filter.branch});
        else
            add({"HEAD"});
        add({"--", *relative});
    } else if (filter.branch) {
        // Without "--end-of-options" a branch name starting with "-" would be taken for an option.
        add({"--end-of-options", *filter.branch});
    } else {
        // The order matters: "--exclude" affects the "--all" that comes after it.
        add({"--exclude=refs/stash", "--all"});
    }
    auto stream = StreamedChild::start(std::move(command));
    if (!stream) return std::unexpected(std::move(stream).error());
    (*stream)->pending_commit = std::move(pending);
    // Skipped commits go through the same page reader and are dropped, so a pending commit is
    // placed among them and its repeat is still left out of later pages.
    if (request.skip > 0) {
        if (auto skipped = read_git_log_page(**stream, request.skip); !skipped)
            return std::unexpected(std::move(skipped).error());
    }
    auto commits = read_git_log_page(**stream, request.page_size);
    if (!commits) return std::unexpected(std::move(commits).error());
    return GitLogPage{std::move(*commits), std::move(*stream)};
}

void git_log_job(GitLogPageRequest request) {
    // The request is passed by reference so that its stream can be moved into the result.
    GitLogPageResult result{request.generation, request.tab_id, git_log_page(request)};
    // A stream the job did not hand on ends here, killing its child.
    request.stream.reset();
    (void)request.sender.send(GitLogResult{std::move(result)});
}

} // namespace zand::git
