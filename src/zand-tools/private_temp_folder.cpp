/*
 * Creates one private directory per process and works out which folders an upward search may
 * visit. The directory's path sits in a global under a mutex: the first successful creation fills
 * it, and the one-argument walk reads it as its stop. A walk that starts outside that directory,
 * or runs before it exists, goes up to the root.
 */
#include "zand-tools/private_temp_folder.h"

#include <cstdlib>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace zand::tools {

using platform::Error;
using platform::ErrorOr;
namespace fs = std::filesystem;

namespace {

std::mutex g_mutex;
std::optional<fs::path> g_folder; // under g_mutex

std::optional<std::string_view> env(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::optional<std::string_view>(value) : std::nullopt;
}

// An empty variable counts like an unset one, so the choice of base falls through to the next
// candidate.
bool is_absolute(std::optional<std::string_view> value) {
    return value && !value->empty() && value->front() == '/';
}

// Whether `inner` is `outer` or below it, component by component.
bool lies_inside(const fs::path& inner, const fs::path& outer) {
    // Comparing whole components keeps /tmp/zand-ab from counting as inside /tmp/zand-a, which a
    // plain text prefix test would accept.
    auto i = inner.begin();
    for (auto o = outer.begin(); o != outer.end(); ++o, ++i) {
        if (o->empty()) continue; // a trailing separator
        if (i == inner.end() || *i != *o) return false;
    }
    return true;
}

} // namespace

fs::path private_temp_base(std::optional<std::string_view> xdg_runtime_dir,
                           std::optional<std::string_view> tmpdir) {
    if (is_absolute(xdg_runtime_dir)) return fs::path(*xdg_runtime_dir);
    if (is_absolute(tmpdir)) return fs::path(*tmpdir);
    return fs::path("/tmp");
}

ErrorOr<fs::path> create_private_temp_folder(const fs::path& base) {
    // mkdtemp replaces the X's in this buffer, so after the call `pattern` holds the path of the
    // real folder.
    std::string pattern = (base / "zand-XXXXXX").native();
    if (::mkdtemp(pattern.data()) == nullptr)
        return std::unexpected(Error::from_last_errno("mkdtemp", pattern));
    // mkdtemp makes it 0700; a folder that is not ours or is open to others
    // (a base whose semantics differ, say) must not hold documents.
    struct stat st {};
    // lstat does not follow a link, so a symbolic link at this path fails the directory test
    // below.
    if (::lstat(pattern.c_str(), &st) != 0) return std::unexpected(Error::from_last_errno("lstat", pattern));
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & 077) != 0) {
        ::rmdir(pattern.c_str());
        return std::unexpected(Error::from_errno(EPERM, "mkdtemp", pattern));
    }
    return fs::path(pattern);
}

ErrorOr<fs::path> private_temp_folder() {
    std::lock_guard lock(g_mutex);
    if (g_folder) return *g_folder;
    fs::path base = private_temp_base(env("XDG_RUNTIME_DIR"), env("TMPDIR"));
    auto created = create_private_temp_folder(base);
    if (!created) return created;
    g_folder = *created;
    return *created;
}

std::optional<fs::path> created_private_temp_folder() {
    std::lock_guard lock(g_mutex);
    return g_folder;
}

std::vector<fs::path> upward_folders(const fs::path& start, const std::optional<fs::path>& stop) {
    fs::path folder = start.empty() ? fs::path("/") : start.lexically_normal();
    // Normalizing keeps a trailing separator: "/a/b/" has no filename and its parent is "/a/b".
    // Without this step the walk would list the same folder twice.
    if (folder.has_filename() == false && folder != folder.root_path()) folder = folder.parent_path();
    bool bounded = stop && lies_inside(folder, stop->lexically_normal());
    fs::path limit = bounded ? stop->lexically_normal() : fs::path();
    // The limit loses its trailing separator in the same way; otherwise "/a/b" would not equal
    // "/a/b/" and the walk would run past it to the root.
    if (bounded && !limit.has_filename() && limit != limit.root_path()) limit = limit.parent_path();
    std::vector<fs::path> folders;
    for (;;) {
        folders.push_back(folder);
        // The limit itself is listed before the walk ends: from /t/z/a with stop /t/z the result
        // is /t/z/a, /t/z.
        if (bounded && folder == limit) break;
        fs::path parent = folder.parent_path();
        // The root is its own parent, and a relative path runs out with an empty one; either ends
        // the loop.
        if (parent.empty() || parent == folder) break;
        folder = std::move(parent);
    }
    return folders;
}

std::vector<fs::path> upward_folders(const fs::path& start) {
    return upward_folders(start, created_private_temp_folder());
}

fs::path document_folder(std::string_view file_path) {
    fs::path folder = fs::path(file_path).parent_path();
    return folder.empty() ? fs::path("/") : folder;
}

} // namespace zand::tools
