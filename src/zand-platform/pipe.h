#pragma once
// Pipes whose ends are never inherited by accident: both are close-on-exec,
// and a child gets one only by an explicit redirection.

#include "zand-platform/unique_fd.h"

#include <cstdint>

namespace zand::platform {

enum class PipeBlocking : uint8_t { Blocking, NonBlocking };

struct Pipe {
    UniqueFd read;
    UniqueFd write;
};

// pipe2 with O_CLOEXEC, and O_NONBLOCK on both ends when asked.
ErrorOr<Pipe> make_pipe(PipeBlocking blocking = PipeBlocking::Blocking);

} // namespace zand::platform
