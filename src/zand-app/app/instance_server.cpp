#include "zand-app/app/instance_server.h"

namespace zand::app {

InstanceServer::InstanceServer(std::filesystem::path socket_path, std::shared_ptr<std::atomic<bool>> stop,
                               platform::UniqueFd lock)
    : m_socket_path(std::move(socket_path)), m_stop(std::move(stop)), m_lock(std::move(lock)) {}

InstanceServer::~InstanceServer() = default;

bool try_hand_off(std::span<const OpenRequestEntry>, const std::optional<std::filesystem::path>&) {
    return false;
}

std::optional<InstanceServer> start_instance_server(const shell::LoopProxy&,
                                                    const std::optional<std::filesystem::path>&) {
    return std::nullopt;
}

} // namespace zand::app
