#pragma once
// The editor's link to one running zand-pty: the helper process, the two
// detached threads that move bytes to and from its pipes, and the three parts
// they share with the window's main thread. Outgoing frames are built in
// place in the outbox, which the writer thread takes whole and writes outside
// the lock, so the main thread never waits on a full pipe. The reader decodes
// each read into the inbox and wakes the window at most once until the main
// thread has found the inbox empty.

#include "zand-platform/unique_fd.h"
#include "zand-pty/protocol.h"
#include "zand-pty/wire_types.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace zand::pty {

inline constexpr std::string_view WRITER_THREAD_NAME = "zand-pty 写";
inline constexpr std::string_view READER_THREAD_NAME = "zand-pty 读";
// One read of the helper's output.
inline constexpr size_t HELPER_READ_SIZE = 65'536;

struct HelperOutbox {
    std::mutex mutex;
    std::condition_variable wake;
    std::string buffer; // complete frames waiting to be written
    bool closed = false;
};

struct HelperInbox {
    std::mutex mutex;
    std::deque<HelperMessage> queue;
    bool closed = false; // the reader has ended
};

// Posts the window's wake-up from the reader thread; a wake-up the loop can
// no longer take is dropped by it.
using HelperWake = std::function<void()>;

struct HelperConnection {
    std::shared_ptr<HelperOutbox> outbox;
    std::shared_ptr<HelperInbox> inbox;
    std::shared_ptr<std::atomic<bool>> wake_pending;
    // A pidfd of the helper kept from its start, to end a helper that never
    // answers; invalid where the kernel has none.
    platform::UniqueFd pidfd;
    pid_t pid = -1;

    HelperConnection() = default;
    HelperConnection(HelperConnection&&) noexcept = default;
    HelperConnection& operator=(HelperConnection&& other) noexcept;
    // Letting go of a connection closes its outbox, so that the writer ends,
    // the helper sees its input close and ends every terminal.
    ~HelperConnection();

    // Kills the helper (SIGKILL through the pidfd, else its pid while the
    // reader has not reaped it).
    void kill() const;
};

// Encodes one message as a frame at the end of the outbox and wakes the
// writer; dropped once the outbox is closed. Never fails.
void send_terminal_message(HelperOutbox& outbox, const EditorMessage& message);
// Marks the outbox closed and wakes the writer, which then closes the
// helper's input and ends.
void close_helper_connection(HelperOutbox& outbox);

// Where the helper is: `zand_pty_env` when set (even empty, unchecked), else
// `zand-pty` beside the running program when it exists; none otherwise.
std::optional<std::filesystem::path> locate_terminal_helper(std::optional<std::string_view> zand_pty_env,
                                                            const std::filesystem::path& program);

// Starts the helper at `path` with piped standard input and output and the
// editor's standard error, then the writer thread and the reader thread (in
// that order). `wake` may be empty (nothing is posted; messages wait in the
// inbox). On failure: the system's error text, with nothing left running.
std::expected<HelperConnection, std::string> start_helper_connection(const std::filesystem::path& path,
                                                                     HelperWake wake);

// The main thread's side of the inbox: the oldest message, or none; `closed`
// tells whether the reader has ended (read under the same lock).
std::optional<HelperMessage> pop_helper_message(HelperInbox& inbox, bool& closed);

// The reader's decoding of one read: appends the bytes to `reader`, decodes
// every complete frame into `out` in order, and returns the error that ended
// the stream, if any (the messages before it are in `out`).
std::optional<WireDecodeError> decode_helper_bytes(WireFrameReader& reader, std::string_view bytes,
                                                   std::vector<HelperMessage>& out);

} // namespace zand::pty
