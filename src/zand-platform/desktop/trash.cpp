#include "zand-platform/desktop/trash.h"

#include "zand-platform/desktop/file_uri.h"
#include "zand-platform/fd_io.h"
#include "zand-platform/unique_fd.h"
#include "zand-platform/utf8.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace zand::platform {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view NAMELESS_PATH_TEXT = "没有名字的路径";

std::unexpected<Error> fail_errno(int code, std::string_view call, std::string_view path) {
    return std::unexpected(Error::from_errno(code, call, path));
}

std::unexpected<Error> fail_last(std::string_view call, std::string_view path) {
    return std::unexpected(Error::from_last_errno(call, path));
}

// The path made absolute by text alone: joined to the current folder when
// relative, "." and empty components dropped, ".." and links kept as they
// are (resolving them could name another entry than the one meant).
ErrorOr<std::string> absolute_path(std::string_view path) {
    std::string joined;
    if (path.front() != '/') {
        char* cwd = ::getcwd(nullptr, 0);
        if (!cwd) return fail_last("getcwd", path);
        joined = cwd;
        std::free(cwd);
        joined += '/';
    }
    joined += path;
    std::string out;
    size_t i = 0;
    while (i < joined.size()) {
        size_t end = joined.find('/', i);
        if (end == std::string::npos) end = joined.size();
        std::string_view part(joined.data() + i, end - i);
        if (!part.empty() && part != ".") {
            out += '/';
            out += part;
        }
        i = end + 1;
    }
    return out.empty() ? std::string("/") : out;
}

// The parent by text; "/" is its own parent.
std::string parent_of(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos || slash == 0) return "/";
    return path.substr(0, slash);
}

// The last component when it is a name ("/" and ".." have none).
std::string_view last_name(std::string_view absolute) {
    size_t slash = absolute.rfind('/');
    std::string_view name = absolute.substr(slash + 1);
    if (name.empty() || name == "." || name == "..") return {};
    return name;
}

std::string join(std::string_view folder, std::string_view name) {
    std::string out(folder);
    if (out.empty() || out.back() != '/') out += '/';
    out += name;
    return out;
}

// $XDG_DATA_HOME/Trash, else $HOME/.local/share/Trash. Variables that are
// empty or relative are not used: a trash in whatever folder the process
// happens to run in, or in a shared one such as /tmp, is no trash.
ErrorOr<std::string> home_trash() {
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && data[0] == '/') return join(data, "Trash");
    if (const char* home = std::getenv("HOME"); home && home[0] == '/')
        return join(home, ".local/share/Trash");
    return std::unexpected(Error::from_string(
        "no folder for the trash: neither XDG_DATA_HOME nor HOME names an absolute folder"));
}

// The home trash when it lies on the entry's device; none when its first
// existing ancestor (itself included) is elsewhere or nothing exists.
bool home_trash_on_device(const std::string& trash, dev_t device) {
    std::string at = trash;
    for (;;) {
        struct stat st;
        if (::stat(at.c_str(), &st) == 0) return st.st_dev == device;
        if (at == "/") return false;
        at = parent_of(at);
    }
}

// The highest folder above the entry, the entry itself first, that is on
// its device, going up only through folders that can be examined.
std::string top_folder(const std::string& entry, dev_t device) {
    std::string top = entry;
    std::string at = entry;
    while (at != "/") {
        at = parent_of(at);
        struct stat st;
        if (::stat(at.c_str(), &st) != 0 || st.st_dev != device) break;
        top = at;
    }
    return top;
}

std::unexpected<Error> refuse(const std::string& folder, std::string_view why) {
    return std::unexpected(
        Error::from_string("refused the trash folder " + folder + ": " + std::string(why)));
}

// The folder `name` inside `parent_fd` as a private folder of this user:
// made 0700 when missing (never its parent); when present it must be a real
// folder, not a link, owned by this user with no rights for anyone else,
// or another user of the file system could receive the trashed entries.
ErrorOr<UniqueFd> private_folder(int parent_fd, const std::string& shown, const char* name) {
    struct stat st;
    if (::fstatat(parent_fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno != ENOENT) return fail_last("lstat", shown);
        if (::mkdirat(parent_fd, name, 0700) != 0 && errno != EEXIST) return fail_last("mkdir", shown);
        if (::fstatat(parent_fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return fail_last("lstat", shown);
    }
    if (S_ISLNK(st.st_mode)) return refuse(shown, "it is a symbolic link");
    if (!S_ISDIR(st.st_mode)) return refuse(shown, "it is not a folder");
    if (st.st_uid != ::getuid()) return refuse(shown, "it belongs to another user");
    if ((st.st_mode & 077) != 0) return refuse(shown, "other users have access to it");
    int fd = ::openat(parent_fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return fail_last("open", shown);
    UniqueFd folder(fd);
    // The folder opened must be the one checked, not one put in its place.
    struct stat opened;
    if (::fstat(folder.get(), &opened) != 0) return fail_last("fstat", shown);
    if (opened.st_dev != st.st_dev || opened.st_ino != st.st_ino)
        return refuse(shown, "it changed while in use");
    return folder;
}

ErrorOr<UniqueFd> open_folder(const std::string& path) {
    return UniqueFd::open(path.c_str(), O_RDONLY | O_DIRECTORY);
}

// The folders a home trash needs, with missing parents, 0777 before the umask.
ErrorOr<void> make_folders(const std::string& path) {
    std::error_code error;
    fs::create_directories(path, error);
    if (error) return fail_errno(error.value(), "mkdir", path);
    return {};
}

std::string deletion_date() {
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    time_t seconds = now.tv_sec < 0 ? 0 : now.tv_sec;
    struct tm local {};
    if (!::localtime_r(&seconds, &local)) return "1970-01-01T00:00:00";
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return text;
}

// The name itself for 1; else the stem, a space, the counter and the
// extension (from the last "." unless the name starts with it).
std::string candidate_name(const std::string& name, uint64_t counter) {
    if (counter == 1) return name;
    size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0) dot = name.size();
    return name.substr(0, dot) + ' ' + std::to_string(counter) + name.substr(dot);
}

} // namespace

ErrorOr<std::filesystem::path> move_to_trash(const std::filesystem::path& trash,
                                             const std::filesystem::path& path, bool top_directory) {
    const std::string& trash_text = trash.native();
    const std::string files_path = join(trash_text, "files");
    const std::string info_path = join(trash_text, "info");

    UniqueFd files;
    UniqueFd info;
    if (top_directory) {
        UniqueFd top = TRY(open_folder(parent_of(trash_text)));
        std::string trash_name(last_name(trash_text));
        if (trash_name.empty()) return fail_errno(EINVAL, "trash", trash_text);
        UniqueFd folder = TRY(private_folder(top.get(), trash_text, trash_name.c_str()));
        files = TRY(private_folder(folder.get(), files_path, "files"));
        info = TRY(private_folder(folder.get(), info_path, "info"));
    } else {
        TRY(make_folders(files_path));
        TRY(make_folders(info_path));
        files = TRY(open_folder(files_path));
        info = TRY(open_folder(info_path));
    }

    const std::string_view raw_name = last_name(path.native());
    if (raw_name.empty()) return std::unexpected(Error::from_string(std::string(NAMELESS_PATH_TEXT)));
    const std::string name = utf8_lossy(raw_name);

    const std::string record = "[Trash Info]\nPath=" + percent_encode_path(path.native()) +
                               "\nDeletionDate=" + deletion_date() + "\n";

    for (uint64_t counter = 1;; ++counter) {
        const std::string candidate = candidate_name(name, counter);
        const std::string record_name = candidate + ".trashinfo";
        const std::string record_path = join(info_path, record_name);
        int fd = ::openat(info.get(), record_name.c_str(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return fail_last("open", record_path);
        }
        UniqueFd record_fd(fd);
        struct stat st;
        if (::fstatat(files.get(), candidate.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
            record_fd.reset();
            (void)::unlinkat(info.get(), record_name.c_str(), 0);
            continue;
        }
        ErrorOr<void> written = write_all(record_fd.get(), record, record_path);
        if (written && ::renameat(AT_FDCWD, path.c_str(), files.get(), candidate.c_str()) != 0)
            written = std::unexpected(Error::from_last_errno("rename", path.native()));
        if (!written) {
            (void)::unlinkat(info.get(), record_name.c_str(), 0);
            return std::unexpected(std::move(written).error());
        }
        return fs::path(join(files_path, candidate));
    }
}

ErrorOr<void> trash_path(const std::filesystem::path& path) {
    if (path.empty()) return fail_errno(EINVAL, "trash", "");
    const std::string absolute = TRY(absolute_path(path.native()));

    struct stat entry;
    if (::lstat(absolute.c_str(), &entry) != 0) return fail_last("lstat", absolute);

    const std::string home = TRY(home_trash());
    if (home_trash_on_device(home, entry.st_dev)) {
        TRY(move_to_trash(home, absolute, false));
        return {};
    }
    const std::string trash =
        join(top_folder(absolute, entry.st_dev), ".Trash-" + std::to_string(::getuid()));
    TRY(move_to_trash(trash, absolute, true));
    return {};
}

} // namespace zand::platform
