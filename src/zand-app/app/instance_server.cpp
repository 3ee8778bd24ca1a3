#include "zand-app/app/instance_server.h"

#include "zand-app/app/instance_wire.h"
#include "zand-app/app/state/user_event.h"
#include "zand-platform/channel.h"
#include "zand-platform/poll.h"
#include "zand-platform/runtime_paths.h"
#include "zand-platform/thread.h"
#include "zand-platform/unix_socket.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace zand::app {

using platform::UniqueFd;

namespace {

constexpr std::chrono::milliseconds ACCEPT_RETRY_PAUSE{10};

// The whole request, read until the client shuts down its sending side;
// none on a receive error, past the deadline, or beyond the size limit.
std::optional<std::string> read_request(int fd, platform::Deadline deadline) {
    std::string request;
    char buffer[64 * 1024];
    for (;;) {
        pollfd readable{fd, POLLIN, 0};
        auto ready = platform::poll_until(std::span(&readable, 1), deadline);
        if (!ready || *ready == 0) return std::nullopt;
        ssize_t got = ::recv(fd, buffer, sizeof(buffer), MSG_DONTWAIT);
        if (got < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
        if (got < 0) return std::nullopt;
        if (got == 0) return request;
        request.append(buffer, static_cast<size_t>(got));
        if (request.size() > MAX_REQUEST_BYTES) return std::nullopt;
    }
}

bool peer_is_us(int fd) {
    auto uid = platform::socket_peer_uid(fd);
    return uid && *uid == ::geteuid();
}

} // namespace

InstanceServer::InstanceServer(std::filesystem::path socket_path, std::shared_ptr<std::atomic<bool>> stop,
                               platform::UniqueFd lock)
    : m_socket_path(std::move(socket_path)), m_stop(std::move(stop)), m_lock(std::move(lock)) {}

InstanceServer& InstanceServer::operator=(InstanceServer&& other) noexcept {
    if (this != &other) {
        release();
        m_socket_path = std::move(other.m_socket_path);
        m_stop = std::move(other.m_stop);
        m_lock = std::move(other.m_lock);
    }
    return *this;
}

InstanceServer::~InstanceServer() {
    release();
}

void InstanceServer::release() {
    // A moved-from server owns nothing.
    if (!m_stop) return;
    m_stop->store(true);
    // The listener sleeps in accept; one connection wakes it to see the flag.
    (void)platform::connect_unix_socket(m_socket_path);
    ::unlink(m_socket_path.c_str());
    m_socket_path.clear();
    m_stop.reset();
    m_lock.reset();
}

bool try_hand_off(std::span<const OpenRequestEntry> files,
                  const std::optional<std::filesystem::path>& state_folder) {
    std::vector<OpenRequestEntry> entries(files.begin(), files.end());
    for (OpenRequestEntry& entry : entries)
        entry.path = platform::absolutize_path(entry.path).native();
    auto socket_path = platform::runtime_dir("sock", state_folder);
    if (!socket_path) return false;
    auto connection = platform::connect_unix_socket(*socket_path);
    if (!connection) return false;
    if (!platform::set_socket_timeouts(connection->get(), CONNECTION_DEADLINE, CONNECTION_DEADLINE))
        return false;
    // Our files go only to an instance of our own user.
    if (!peer_is_us(connection->get())) return false;
    if (!platform::send_all(connection->get(), encode_open_request(entries))) return false;
    ::shutdown(connection->get(), SHUT_WR);
    auto reply = read_reply_line(connection->get());
    return reply && *reply == REPLY_OK;
}

void serve_instance_connection(UniqueFd connection, const shell::LoopProxy& proxy, InstanceTimings timings) {
    auto deadline = platform::MonotonicClock::now() + timings.connection_deadline;
    if (!peer_is_us(connection.get())) return;
    (void)platform::set_socket_timeouts(connection.get(), timings.connection_deadline,
                                        timings.connection_deadline);
    auto request = read_request(connection.get(), deadline);
    if (!request) return;
    auto entries = decode_open_request(*request);
    if (!entries) return;
    auto [reply, answer] = platform::make_oneshot_channel<bool>();
    // A failed post (the loop is gone) drops the sender, and the wait below
    // ends at once with "busy".
    (void)post(proxy, EventTarget::focused(), UserEvent::InstanceOpen{std::move(*entries), std::move(reply)});
    auto answered = answer.recv_until_or_give_up(platform::MonotonicClock::now() + timings.answer_wait);
    bool accepted = answered && answered.value == true;
    (void)platform::send_all(connection.get(), accepted ? REPLY_OK : REPLY_BUSY);
}

void run_instance_server(UniqueFd listener, shell::LoopProxy proxy, std::shared_ptr<std::atomic<bool>> stop,
                         InstanceTimings timings) {
    for (;;) {
        auto connection = platform::accept_unix_connection(listener.get());
        if (stop->load()) return;
        if (connection) {
            serve_instance_connection(std::move(*connection), proxy, timings);
        } else {
            // Out of descriptors or memory, accept fails at once until
            // something is freed; a pause keeps the thread from spinning.
            std::this_thread::sleep_for(ACCEPT_RETRY_PAUSE);
        }
    }
}

std::optional<InstanceServer> start_instance_server(const shell::LoopProxy& proxy,
                                                    const std::optional<std::filesystem::path>& state_folder,
                                                    InstanceTimings timings) {
    auto lock_path = platform::runtime_dir("lock", state_folder);
    if (!lock_path) return std::nullopt;
    auto lock = UniqueFd::open(lock_path->c_str(), O_WRONLY | O_CREAT, 0666);
    if (!lock) return std::nullopt;
    int locked;
    do
        locked = ::flock(lock->get(), LOCK_EX | LOCK_NB);
    while (locked != 0 && errno == EINTR);
    // Another instance serves, or is starting.
    if (locked != 0) return std::nullopt;
    auto socket_path = platform::runtime_dir("sock", state_folder);
    if (!socket_path) return std::nullopt;
    // The lock says no live listener owns what is there: an instance that
    // ended without cleaning up left it.
    ::unlink(socket_path->c_str());
    auto listener = platform::listen_unix_socket(*socket_path);
    if (!listener) return std::nullopt;
    // The folder is private already; a socket others could reach if it ever
    // were not is no listener at all.
    if (::chmod(socket_path->c_str(), 0600) != 0) {
        ::unlink(socket_path->c_str());
        return std::nullopt;
    }
    auto stop = std::make_shared<std::atomic<bool>>(false);
    auto started = platform::spawn_detached_thread(
        "zand-instance", 0, [listener = std::move(*listener), proxy, stop, timings]() mutable {
            run_instance_server(std::move(listener), std::move(proxy), std::move(stop), timings);
        });
    if (!started) return std::nullopt;
    return InstanceServer(std::move(*socket_path), std::move(stop), std::move(*lock));
}

} // namespace zand::app
