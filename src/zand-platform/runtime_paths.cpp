#include "zand-platform/runtime_paths.h"

#include "zand-platform/utf8.h"

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace zand::platform {

bool is_private_folder(const std::filesystem::path& folder) {
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0) return false;
    return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & (S_IRWXG | S_IRWXO)) == 0;
}

ErrorOr<void> create_private_folders(const std::filesystem::path& folder) {
    if (folder.empty()) return {};
    std::filesystem::path prefix;
    for (const auto& part : folder) {
        prefix /= part;
        if (::mkdir(prefix.c_str(), 0700) == 0 || errno == EEXIST) continue;
        return std::unexpected(Error::from_last_errno("mkdir", prefix.native()));
    }
    // EEXIST also answers for a file where the folder should be.
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0)
        return std::unexpected(Error::from_last_errno("stat", folder.native()));
    if (!S_ISDIR(st.st_mode)) return std::unexpected(Error::from_errno(ENOTDIR, "mkdir", folder.native()));
    return {};
}

std::optional<std::filesystem::path> runtime_dir(std::string_view suffix,
                                                 const std::optional<std::filesystem::path>& state_folder) {
    // The owner is the running user, not HOME's owner: an editor run as root
    // under sudo keeps HOME and must not serve the user's runtime folder.
    std::optional<std::filesystem::path> folder;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime && utf8_is_valid(runtime) && is_private_folder(runtime)) folder = runtime;
    if (!folder) {
        if (!state_folder || state_folder->empty()) return std::nullopt;
        (void)create_private_folders(*state_folder);
        // A state folder others can enter could hold a socket they planted.
        if (!is_private_folder(*state_folder)) return std::nullopt;
        folder = *state_folder;
    }
    auto path = *folder / ("zand-app." + std::string(suffix));
    if (path.native().size() >= MAX_SOCKET_PATH_BYTES) return std::nullopt;
    return path;
}

std::filesystem::path absolutize_path(const std::filesystem::path& path) {
    if (path.empty()) return path;
    std::error_code error;
    auto canonical = std::filesystem::canonical(path, error);
    if (!error) return canonical;
    auto absolute = std::filesystem::absolute(path, error);
    if (error) return path;
    // Nearest ancestor first; the parts below it are kept as written.
    std::filesystem::path rest = absolute.filename();
    for (auto ancestor = absolute.parent_path();; ancestor = ancestor.parent_path()) {
        auto resolved = std::filesystem::canonical(ancestor, error);
        if (!error) return rest.empty() ? resolved : resolved / rest;
        if (ancestor == ancestor.parent_path()) return absolute;
        rest = rest.empty() ? ancestor.filename() : ancestor.filename() / rest;
    }
}

} // namespace zand::platform
