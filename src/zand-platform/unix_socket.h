#pragma once
// Unix stream sockets on a path: connect, listen, accept, the peer's user,
// time-outs, and whole-buffer sends that never raise SIGPIPE.
//
// Threads: any thread; each call blocks only on its own descriptor.

#include "zand-platform/error.h"
#include "zand-platform/unique_fd.h"

#include <chrono>
#include <filesystem>
#include <optional>
#include <string_view>
#include <sys/types.h>

namespace zand::platform {

// A close-on-exec stream socket connected to `path`.
ErrorOr<UniqueFd> connect_unix_socket(const std::filesystem::path& path);

// A close-on-exec stream socket bound to `path` and listening with the
// system's largest backlog.
ErrorOr<UniqueFd> listen_unix_socket(const std::filesystem::path& path);

// The next connection (close-on-exec), an interrupted call retried.
ErrorOr<UniqueFd> accept_unix_connection(int listener);

// The effective user of the process at the other end, as the kernel saw it
// when the connection (or, for a client, the server's listen) was made.
std::optional<uid_t> socket_peer_uid(int fd);

// SO_RCVTIMEO and SO_SNDTIMEO.
ErrorOr<void> set_socket_timeouts(int fd, std::chrono::milliseconds receive, std::chrono::milliseconds send);

// Writes the whole buffer with MSG_NOSIGNAL, so a peer that has gone is an
// error rather than a signal; interrupted calls are retried. A send that
// takes nothing fails.
ErrorOr<void> send_all(int fd, std::string_view bytes);

} // namespace zand::platform
