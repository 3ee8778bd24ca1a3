/*
 * Turns a filesystem path into a connected or listening AF_UNIX stream descriptor and moves whole
 * buffers over it. Both openers build the address before they create a socket, so an unusable path
 * fails without opening a descriptor. A server passes its listening descriptor to accept, and the
 * resulting connection can then have its peer checked, its time-outs set and data sent. No state
 * is kept here between calls.
 */
#include "zand-platform/unix_socket.h"

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>

namespace zand::platform {

namespace {

std::optional<sockaddr_un> address_of(const std::filesystem::path& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string& bytes = path.native();
    // The strict bound keeps one zero byte from the initializer as terminator: with Linux's
    // 108-byte sun_path, 107 bytes fit and 108 do not. Callers report an empty path as
    // ENAMETOOLONG too.
    if (bytes.empty() || bytes.size() >= sizeof(address.sun_path)) return std::nullopt;
    std::memcpy(address.sun_path, bytes.data(), bytes.size());
    return address;
}

ErrorOr<UniqueFd> stream_socket() {
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return std::unexpected(Error::from_last_errno("socket"));
    return UniqueFd(fd);
}

timeval timeval_of(std::chrono::milliseconds span) {
    // 1500 ms becomes 1 s and 500000 µs. Zero stays zero, which the socket options take as no
    // time-out.
    return {static_cast<time_t>(span.count() / 1000), static_cast<suseconds_t>(span.count() % 1000 * 1000)};
}

} // namespace

ErrorOr<UniqueFd> connect_unix_socket(const std::filesystem::path& path) {
    auto address = address_of(path);
    if (!address) return std::unexpected(Error::from_errno(ENAMETOOLONG, "connect", path.native()));
    UniqueFd fd = TRY(stream_socket());
    int rc;
    do
        rc = ::connect(fd.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof(*address));
    while (rc != 0 && errno == EINTR);
    if (rc != 0) return std::unexpected(Error::from_last_errno("connect", path.native()));
    return fd;
}

ErrorOr<UniqueFd> listen_unix_socket(const std::filesystem::path& path) {
    auto address = address_of(path);
    if (!address) return std::unexpected(Error::from_errno(ENAMETOOLONG, "bind", path.native()));
    UniqueFd fd = TRY(stream_socket());
    // bind creates the socket file and fails with EADDRINUSE if the name exists, so a leftover
    // file must be removed before this call.
    if (::bind(fd.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof(*address)) != 0)
        return std::unexpected(Error::from_last_errno("bind", path.native()));
    if (::listen(fd.get(), SOMAXCONN) != 0)
        return std::unexpected(Error::from_last_errno("listen", path.native()));
    return fd;
}

ErrorOr<UniqueFd> accept_unix_connection(int listener) {
    int fd;
    do
        fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) return std::unexpected(Error::from_last_errno("accept"));
    return UniqueFd(fd);
}

std::optional<uid_t> socket_peer_uid(int fd) {
    ucred credentials{};
    socklen_t size = sizeof(credentials);
    // A short answer could leave the zeroed uid in place, which would read as root, so the size
    // must match exactly.
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0 || size != sizeof(credentials))
        return std::nullopt;
    return credentials.uid;
}

ErrorOr<void> set_socket_timeouts(int fd, std::chrono::milliseconds receive, std::chrono::milliseconds send) {
    timeval r = timeval_of(receive), s = timeval_of(send);
    if (::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &r, sizeof(r)) != 0)
        return std::unexpected(Error::from_last_errno("setsockopt SO_RCVTIMEO"));
    if (::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &s, sizeof(s)) != 0)
        return std::unexpected(Error::from_last_errno("setsockopt SO_SNDTIMEO"));
    return {};
}

ErrorOr<void> send_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) continue;
        // An expired send time-out arrives here as EAGAIN; earlier rounds may already have sent
        // part of the buffer.
        if (sent < 0) return std::unexpected(Error::from_last_errno("send"));
        // Zero sets no errno, hence the explicit EIO; looping on would never advance.
        if (sent == 0) return std::unexpected(Error::from_errno(EIO, "send"));
        bytes.remove_prefix(static_cast<size_t>(sent));
    }
    return {};
}

} // namespace zand::platform
