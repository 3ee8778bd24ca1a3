#include "zand-platform/file_copy.h"

#include "zand-platform/fd_io.h"
#include "zand-platform/open_folder.h"
#include "zand-platform/path_components.h"
#include "zand-platform/unique_fd.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace zand::platform {

namespace {

ErrorOr<void> copy_file_contents(const std::string& source, const std::string& destination, mode_t mode) {
    UniqueFd in = TRY(open_regular_file(source));
    UniqueFd out = TRY(UniqueFd::open(destination.c_str(), O_WRONLY | O_CREAT | O_TRUNC, mode & 07777));
    std::vector<char> buffer(128 << 10);
    for (;;) {
        ssize_t n = ::read(in.get(), buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::unexpected(Error::from_last_errno("read", source));
        if (n == 0) break;
        TRY(write_all(out.get(), {buffer.data(), size_t(n)}, destination));
    }
    // An existing destination keeps its old mode through open: set it.
    if (::fchmod(out.get(), mode & 07777) != 0)
        return std::unexpected(Error::from_last_errno("chmod", destination));
    return {};
}

} // namespace

ErrorOr<void> copy_dir_recursive(const std::string& source, const std::string& destination) {
    struct stat st {};
    if (::lstat(source.c_str(), &st) != 0) return std::unexpected(Error::from_last_errno("lstat", source));
    if (S_ISLNK(st.st_mode)) {
        std::error_code error;
        std::filesystem::path target = std::filesystem::read_symlink(source, error);
        if (error) return std::unexpected(Error::from_errno(error.value(), "readlink", source));
        if (::symlink(target.c_str(), destination.c_str()) != 0)
            return std::unexpected(Error::from_last_errno("symlink", destination));
        return {};
    }
    if (S_ISREG(st.st_mode)) return copy_file_contents(source, destination, st.st_mode);
    // Reading a pipe or a device could block or never end.
    if (!S_ISDIR(st.st_mode)) return std::unexpected(Error::from_errno(EINVAL, "copy", source));

    if (::mkdir(destination.c_str(), 0777) != 0)
        return std::unexpected(Error::from_last_errno("mkdir", destination));
    OpenFolder folder = TRY(OpenFolder::open(source));
    // Every entry, hidden names included, in the order the folder gives them.
    errno = 0;
    while (const dirent* entry = ::readdir(folder.dir())) {
        std::string_view name = entry->d_name;
        if (name == "." || name == "..") continue;
        TRY(copy_dir_recursive(path_join(source, name), path_join(destination, name)));
        errno = 0;
    }
    if (errno != 0) return std::unexpected(Error::from_last_errno("readdir", source));
    return {};
}

} // namespace zand::platform
