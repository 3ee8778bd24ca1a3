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

// A file created exclusively, or created or emptied in place.
enum class Create : uint8_t { Exclusive, Replace };

// False when `destination` exists and `create` is Exclusive; nothing was made then.
ErrorOr<bool> copy_file_contents(const std::string& source, const std::string& destination, mode_t mode,
                                 Create create) {
    UniqueFd in = TRY(open_regular_file(source));
    int flags = O_WRONLY | O_CREAT | (create == Create::Exclusive ? O_EXCL : O_TRUNC);
    ErrorOr<UniqueFd> opened = UniqueFd::open(destination.c_str(), flags, mode & 07777);
    if (!opened && create == Create::Exclusive && opened.error().code() == EEXIST) return false;
    UniqueFd out = TRY(std::move(opened));
    std::vector<char> buffer(128 << 10);
    for (;;) {
        ssize_t n = ::read(in.get(), buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::unexpected(Error::from_last_errno("read", source));
        if (n == 0) break;
        TRY(write_all(out.get(), {buffer.data(), size_t(n)}, destination));
    }
    // An existing destination keeps its old mode through open, a new one
    // loses the bits of the umask: set it.
    if (::fchmod(out.get(), mode & 07777) != 0)
        return std::unexpected(Error::from_last_errno("chmod", destination));
    return true;
}

// False when `destination` exists and `create` is Exclusive; nothing was made then.
ErrorOr<bool> copy_entry(const std::string& source, const std::string& destination, Create create) {
    struct stat st {};
    if (::lstat(source.c_str(), &st) != 0) return std::unexpected(Error::from_last_errno("lstat", source));
    if (S_ISLNK(st.st_mode)) {
        std::error_code error;
        std::filesystem::path target = std::filesystem::read_symlink(source, error);
        if (error) return std::unexpected(Error::from_errno(error.value(), "readlink", source));
        if (::symlink(target.c_str(), destination.c_str()) != 0) {
            if (errno == EEXIST && create == Create::Exclusive) return false;
            return std::unexpected(Error::from_last_errno("symlink", destination));
        }
        return true;
    }
    if (S_ISREG(st.st_mode)) return copy_file_contents(source, destination, st.st_mode, create);
    // Reading a pipe or a device could block or never end.
    if (!S_ISDIR(st.st_mode)) return std::unexpected(Error::from_errno(EINVAL, "copy", source));

    if (::mkdir(destination.c_str(), 0777) != 0) {
        if (errno == EEXIST && create == Create::Exclusive) return false;
        return std::unexpected(Error::from_last_errno("mkdir", destination));
    }
    OpenFolder folder = TRY(OpenFolder::open(source));
    // Every entry, hidden names included, in the order the folder gives them.
    errno = 0;
    while (const dirent* entry = ::readdir(folder.dir())) {
        std::string_view name = entry->d_name;
        if (name == "." || name == "..") continue;
        std::string to = path_join(destination, name);
        // Inside the folder just made, a name already there was put there by
        // someone else: that ends the copy like any other failure.
        if (!TRY(copy_entry(path_join(source, name), to, create)))
            return std::unexpected(Error::from_errno(EEXIST, "copy", to));
        errno = 0;
    }
    if (errno != 0) return std::unexpected(Error::from_last_errno("readdir", source));
    return true;
}

} // namespace

ErrorOr<void> copy_dir_recursive(const std::string& source, const std::string& destination) {
    TRY(copy_entry(source, destination, Create::Replace));
    return {};
}

ErrorOr<bool> copy_to_new_path(const std::string& source, const std::string& destination) {
    return copy_entry(source, destination, Create::Exclusive);
}

} // namespace zand::platform
