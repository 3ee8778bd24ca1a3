/*
 * Reads a regular file into a string in chunks until end of file, handing open and read failures
 * to the caller.
 */
#include "zand-config/whole_file.h"

#include "zand-platform/fd_io.h"

#include <cerrno>
#include <unistd.h>

namespace zand::config {

platform::ErrorOr<std::string> read_whole_file(const std::filesystem::path& path) {
    platform::UniqueFd file = TRY(platform::open_regular_file(path));
    std::string bytes;
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(file.get(), buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::unexpected(platform::Error::from_last_errno("read", path.native()));
        }
        // Only 0 marks the end; a read shorter than the buffer just goes round again.
        if (n == 0) return bytes;
        bytes.append(buffer, static_cast<size_t>(n));
    }
}

} // namespace zand::config
