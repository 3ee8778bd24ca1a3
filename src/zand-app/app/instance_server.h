#pragma once
// The single-instance hand-off: a second start sends its files over a Unix
// socket to the running instance, whose listener thread `zand-instance`
// posts them to the main thread and answers "ok" or "busy".

#include "zand-app/app/command_line.h"
#include "zand-platform/unique_fd.h"
#include "zand-shell/shell.h"

#include <atomic>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>

namespace zand::app {

// The listener while it runs; releasing it stops the thread, removes the
// socket file and releases the lock.
class InstanceServer {
  public:
    InstanceServer(std::filesystem::path socket_path, std::shared_ptr<std::atomic<bool>> stop,
                   platform::UniqueFd lock);
    InstanceServer(InstanceServer&&) noexcept = default;
    InstanceServer& operator=(InstanceServer&&) noexcept = default;
    ~InstanceServer();

    const std::filesystem::path& socket_path() const { return m_socket_path; }

  private:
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
                                                    const std::optional<std::filesystem::path>& state_folder);

} // namespace zand::app
