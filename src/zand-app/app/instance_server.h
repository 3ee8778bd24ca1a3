#pragma once
// The single-instance hand-off: a second start sends its files over a Unix
// socket to the running instance, whose listener thread `zand-instance`
// posts them to the main thread and answers "ok" or "busy". Both ends check
// that the other runs as the same user.

#include "zand-app/app/state/command_line.h"
#include "zand-platform/unique_fd.h"
#include "zand-shell/shell.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>

namespace zand::app {

// The whole of one connection, from accept to the last byte of the request;
// a receive time-out alone would let a client trickling a byte at a time
// hold the only listener for hours. The client waits as long for each step.
inline constexpr std::chrono::milliseconds CONNECTION_DEADLINE{3000};
// How long the listener waits for the main thread's answer before "busy".
inline constexpr std::chrono::milliseconds ANSWER_WAIT{1500};

struct InstanceTimings {
    std::chrono::milliseconds connection_deadline = CONNECTION_DEADLINE;
    std::chrono::milliseconds answer_wait = ANSWER_WAIT;
};

// The listener while it runs; releasing it stops the thread, removes the
// socket file and releases the lock (the lock file stays).
class InstanceServer {
  public:
    InstanceServer(std::filesystem::path socket_path, std::shared_ptr<std::atomic<bool>> stop,
                   platform::UniqueFd lock);
    InstanceServer(InstanceServer&&) noexcept = default;
    InstanceServer& operator=(InstanceServer&& other) noexcept;
    ~InstanceServer();

    const std::filesystem::path& socket_path() const { return m_socket_path; }

  private:
    void release();

    std::filesystem::path m_socket_path;
    std::shared_ptr<std::atomic<bool>> m_stop;
    platform::UniqueFd m_lock;
};

// The client: true when the running instance answered "ok". `state_folder`
// is the fallback place of the socket.
bool try_hand_off(std::span<const OpenRequestEntry> files,
                  const std::optional<std::filesystem::path>& state_folder);

// The listener, or none when another process serves or the socket cannot
// be made private.
std::optional<InstanceServer> start_instance_server(const shell::LoopProxy& proxy,
                                                    const std::optional<std::filesystem::path>& state_folder,
                                                    InstanceTimings timings = {});

// The listener thread's body: one connection at a time until `stop` is
// found set after an accept.
void run_instance_server(platform::UniqueFd listener, shell::LoopProxy proxy,
                         std::shared_ptr<std::atomic<bool>> stop, InstanceTimings timings = {});

// One accepted connection: a peer of another user is closed unread; a
// request read whole within the deadline and well formed is posted as
// `UserEvent::InstanceOpen` and answered; anything else gets no answer.
void serve_instance_connection(platform::UniqueFd connection, const shell::LoopProxy& proxy,
                               InstanceTimings timings);

} // namespace zand::app
