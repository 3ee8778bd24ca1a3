/*
 * Creates a pipe and hands each end to its own owning descriptor.
 */
#include "zand-platform/pipe.h"

#include <fcntl.h>
#include <unistd.h>

namespace zand::platform {

ErrorOr<Pipe> make_pipe(PipeBlocking blocking) {
    int fds[2];
    // Set at creation, so no concurrent fork and exec can inherit the ends.
    int flags = O_CLOEXEC | (blocking == PipeBlocking::NonBlocking ? O_NONBLOCK : 0);
    if (::pipe2(fds, flags) != 0) return std::unexpected(Error::from_last_errno("pipe2"));
    return Pipe{UniqueFd(fds[0]), UniqueFd(fds[1])};
}

} // namespace zand::platform
