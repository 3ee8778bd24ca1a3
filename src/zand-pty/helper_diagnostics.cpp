// Diagnostics and file helpers of the terminal helper.
#include "zand-pty/helper_diagnostics.h"

#include "zand-platform/fd_io.h"

#include <cerrno>
#include <fcntl.h>
#include <fmt/format.h>
#include <unistd.h>

namespace zand::pty {

using platform::Error;
using platform::ErrorOr;

std::string os_error_text(const Error& error) {
    if (!error.is_errno()) return error.message();
    return fmt::format("{} (os error {})", error.text(), error.code());
}

void print_diagnostic(std::string_view text) {
    std::string line = "zand-pty: ";
    line += text;
    line += '\n';
    // Standard error may be closed or full: a diagnostic never fails the helper.
    (void)platform::write_all(STDERR_FILENO, line, "standard error");
}

ErrorOr<std::string> read_file_bytes(const std::string& path) {
    platform::UniqueFd fd = TRY(platform::open_regular_file(path));
    std::string out;
    char buffer[4096];
    for (;;) {
        ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n > 0) {
            out.append(buffer, size_t(n));
            continue;
        }
        if (n == 0) return out;
        if (errno == EINTR) continue;
        return std::unexpected(Error::from_last_errno("read", path));
    }
}

} // namespace zand::pty
