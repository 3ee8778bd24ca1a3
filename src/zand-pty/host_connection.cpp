// The editor's link to zand-pty: the helper process, its writer and reader
// threads, and the outbox and inbox they share with the window's thread.
#include "zand-pty/host_connection.h"

#include "zand-platform/child_process.h"
#include "zand-platform/error.h"
#include "zand-platform/fd_io.h"
#include "zand-platform/thread.h"

#include <cerrno>
#include <csignal>
#include <memory>
#include <sys/syscall.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace zand::pty {

namespace {

// The writer keeps a swapped-out buffer of at most this much between bursts.
constexpr size_t WRITER_KEEP_CAPACITY = 1'048'576;

// One run of the writer thread: takes the outbox's frames whole and writes
// them outside the lock, until the outbox is closed and empty or a write
// fails. Closes the helper's standard input as it ends.
void run_writer(const std::shared_ptr<HelperOutbox>& outbox, platform::UniqueFd stdin_fd) {
    std::string pending;
    for (;;) {
        {
            std::unique_lock lock(outbox->mutex);
            while (outbox->buffer.empty()) {
                if (outbox->closed) {
                    lock.unlock();
                    stdin_fd.reset();
                    return;
                }
                outbox->wake.wait(lock);
            }
            // The outbox gets the (empty) buffer written last, keeping its room.
            pending.clear();
            std::swap(pending, outbox->buffer);
        }
        if (!platform::write_all(stdin_fd.get(), pending, "zand-pty")) {
            // The helper went away (EPIPE) or took nothing: later frames are dropped.
            {
                std::lock_guard lock(outbox->mutex);
                outbox->closed = true;
                outbox->buffer = std::string();
            }
            stdin_fd.reset();
            return;
        }
        if (pending.capacity() > WRITER_KEEP_CAPACITY) pending = std::string();
    }
}

// Writes "zand: <message>\n" to standard error in one call, so the line is
// not interleaved with another writer's.
void print_stream_error(WireDecodeError error) {
    std::string line = "zand: " + wire_error_message(error) + "\n";
    for (;;) {
        ssize_t n = ::write(STDERR_FILENO, line.data(), line.size());
        if (n >= 0 || errno != EINTR) return;
    }
}

// The reader's loop until the helper's output ends or breaks; its buffers go
// with it.
void read_helper_output(int stdout_fd, HelperInbox& inbox, std::atomic<bool>& wake_pending,
                        const HelperWake& wake) {
    auto chunk = std::make_unique<char[]>(HELPER_READ_SIZE);
    WireFrameReader reader;
    std::vector<HelperMessage> decoded;
    for (;;) {
        ssize_t n = ::read(stdout_fd, chunk.get(), HELPER_READ_SIZE);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        auto error = decode_helper_bytes(reader, std::string_view(chunk.get(), size_t(n)), decoded);
        if (!decoded.empty()) {
            std::lock_guard lock(inbox.mutex);
            for (HelperMessage& m : decoded)
                inbox.queue.push_back(std::move(m));
        }
        decoded.clear();
        if (error) {
            print_stream_error(*error);
            return;
        }
        if (!wake_pending.exchange(true) && wake) wake();
    }
}

void run_reader(const std::shared_ptr<HelperInbox>& inbox,
                const std::shared_ptr<std::atomic<bool>>& wake_pending, const HelperWake& wake,
                platform::ChildProcess& child, platform::UniqueFd stdout_fd) {
    read_helper_output(stdout_fd.get(), *inbox, *wake_pending, wake);
    stdout_fd.reset();
    {
        std::lock_guard lock(inbox->mutex);
        inbox->closed = true;
    }
    if (wake) wake();
    (void)child.wait();
}

platform::UniqueFd open_pidfd(pid_t pid) {
#ifdef SYS_pidfd_open
    long fd;
    do
        fd = ::syscall(SYS_pidfd_open, pid, 0);
    while (fd < 0 && errno == EINTR);
    if (fd >= 0) return platform::UniqueFd(int(fd));
#else
    (void)pid;
#endif
    return {};
}

} // namespace

HelperConnection& HelperConnection::operator=(HelperConnection&& other) noexcept {
    if (this != &other) {
        if (outbox) close_helper_connection(*outbox);
        outbox = std::move(other.outbox);
        inbox = std::move(other.inbox);
        wake_pending = std::move(other.wake_pending);
        pidfd = std::move(other.pidfd);
        pid = std::exchange(other.pid, -1);
    }
    return *this;
}

HelperConnection::~HelperConnection() {
    if (outbox) close_helper_connection(*outbox);
}

void HelperConnection::kill() const {
#ifdef SYS_pidfd_send_signal
    if (pidfd.valid()) {
        (void)::syscall(SYS_pidfd_send_signal, pidfd.get(), SIGKILL, nullptr, 0);
        return;
    }
#endif
    if (pid > 0) ::kill(pid, SIGKILL);
}

void send_terminal_message(HelperOutbox& outbox, const EditorMessage& message) {
    std::lock_guard lock(outbox.mutex);
    if (outbox.closed) return;
    // The codec writes the length, the type and the fields straight into the
    // buffer: no frame is built elsewhere first.
    encode_editor_message(outbox.buffer, message);
    outbox.wake.notify_one();
}

void close_helper_connection(HelperOutbox& outbox) {
    std::lock_guard lock(outbox.mutex);
    outbox.closed = true;
    outbox.wake.notify_one();
}

std::optional<std::filesystem::path> locate_terminal_helper(std::optional<std::string_view> zand_pty_env,
                                                            const std::filesystem::path& program) {
    if (zand_pty_env) return std::filesystem::path(*zand_pty_env);
    std::filesystem::path beside = program.parent_path() / "zand-pty";
    std::error_code ec;
    if (std::filesystem::exists(beside, ec)) return beside;
    return std::nullopt;
}

std::expected<HelperConnection, std::string> start_helper_connection(const std::filesystem::path& path,
                                                                     HelperWake wake) {
    platform::ProcessCommand command;
    command.program = path.native();
    command.stdin_mode = platform::StdioMode::Pipe;
    command.stdout_mode = platform::StdioMode::Pipe;
    command.stderr_mode = platform::StdioMode::Inherit;
    auto spawned = platform::ChildProcess::spawn(command);
    if (!spawned) return std::unexpected(spawned.error().text());
    platform::ChildProcess child = std::move(*spawned);

    HelperConnection connection;
    connection.pid = child.pid();
    connection.pidfd = open_pidfd(connection.pid);

    connection.outbox = std::make_shared<HelperOutbox>();
    // On failure the job, with the helper's input, is dropped unrun; `child`
    // then kills and reaps the helper as it goes.
    auto writer = platform::spawn_detached_thread(
        WRITER_THREAD_NAME, 0,
        [outbox = connection.outbox, stdin_fd = std::move(child.stdin_pipe())]() mutable {
            run_writer(outbox, std::move(stdin_fd));
        });
    if (!writer) return std::unexpected(writer.error().text());

    connection.wake_pending = std::make_shared<std::atomic<bool>>(false);
    connection.inbox = std::make_shared<HelperInbox>();
    platform::UniqueFd stdout_fd = std::move(child.stdout_pipe());
    // On failure the dropped job kills and reaps the helper (the ChildProcess
    // it holds) and closes its output; the writer is told to end.
    auto reader = platform::spawn_detached_thread(
        READER_THREAD_NAME, 0,
        [inbox = connection.inbox, wake_pending = connection.wake_pending, wake = std::move(wake),
         child = std::move(child), stdout_fd = std::move(stdout_fd)]() mutable {
            run_reader(inbox, wake_pending, wake, child, std::move(stdout_fd));
        });
    if (!reader) {
        close_helper_connection(*connection.outbox);
        return std::unexpected(reader.error().text());
    }
    return connection;
}

std::optional<HelperMessage> pop_helper_message(HelperInbox& inbox, bool& closed) {
    std::lock_guard lock(inbox.mutex);
    closed = inbox.closed;
    if (inbox.queue.empty()) return std::nullopt;
    HelperMessage m = std::move(inbox.queue.front());
    inbox.queue.pop_front();
    return m;
}

std::optional<WireDecodeError> decode_helper_bytes(WireFrameReader& reader, std::string_view bytes,
                                                   std::vector<HelperMessage>& out) {
    reader.append(bytes);
    return drain_helper_messages(reader, [&](HelperMessage m) { out.push_back(std::move(m)); });
}

} // namespace zand::pty
