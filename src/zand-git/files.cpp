#include "zand-git/files.h"

#include "zand-platform/hash.h"
#include "zand-platform/unique_fd.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zand::git {

namespace {

// Opened without blocking on a FIFO, then refused unless regular.
platform::UniqueFd open_regular(const std::string& path, struct stat& st) {
    auto fd = platform::UniqueFd::open(path.c_str(), O_RDONLY | O_NONBLOCK);
    if (!fd || ::fstat(fd->get(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
    return std::move(*fd);
}

// Reads into `buffer`, repeating interrupted reads: bytes read, 0 at the
// end, -1 on an error.
ssize_t read_some(int fd, char* buffer, size_t size) {
    for (;;) {
        ssize_t n = ::read(fd, buffer, size);
        if (n >= 0 || errno != EINTR) return n;
    }
}

} // namespace

std::optional<std::string> read_git_file(const std::string& path, size_t limit) {
    struct stat st;
    platform::UniqueFd fd = open_regular(path, st);
    if (!fd.valid() || static_cast<uint64_t>(st.st_size) > limit) return std::nullopt;
    std::string bytes;
    char buffer[65536];
    for (;;) {
        ssize_t n = read_some(fd.get(), buffer, sizeof buffer);
        if (n < 0) return std::nullopt;
        if (n == 0) return bytes;
        // The file may have grown since it was measured.
        if (bytes.size() + static_cast<size_t>(n) > limit) return std::nullopt;
        bytes.append(buffer, static_cast<size_t>(n));
    }
}

uint64_t hash_regular_file(const std::string& path, uint64_t hash) {
    struct stat st;
    platform::UniqueFd fd = open_regular(path, st);
    if (!fd.valid()) return hash;
    uint64_t h = hash;
    char buffer[65536];
    for (;;) {
        ssize_t n = read_some(fd.get(), buffer, sizeof buffer);
        if (n < 0) return hash;
        if (n == 0) return h;
        h = platform::fnv1a64(std::string_view(buffer, static_cast<size_t>(n)), h);
    }
}

} // namespace zand::git
