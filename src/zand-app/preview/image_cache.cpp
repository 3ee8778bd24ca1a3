/*
 * Opens the folder of cached images and keeps its size and age in bounds. Opening makes the folder
 * if needed and hands out a descriptor only after the privacy check has passed both before and
 * after the open. Pruning works through such a descriptor: one pass over the entries removes what
 * is too old and collects the rest, then a second pass removes the oldest until the total fits. A
 * mutex and a flag, shared by all threads of the process, limit the automatic pruning to one run.
 */
#include "zand-app/preview/image_cache.h"

#include "zand-i18n/cached_message.h"
#include "zand-platform/runtime_paths.h"

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace zand::app {

using platform::Error;
using platform::UniqueFd;

namespace {

std::string folder_invalid() {
    return std::string(ZAND_CACHED_MESSAGE("preview-markdown-cache-folder-invalid"));
}

// A folder nobody but us can put links or files into.
bool is_private_folder(const struct stat& st) {
    // The mask 077 covers the group and other bits: 0700 passes, while 0750 fails because of the
    // group's bits.
    return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

// Opens the folder when it is private, checking what was opened against
// what lstat saw, so that nothing swapped in between is used.
std::expected<UniqueFd, std::string> open_private_folder(const std::filesystem::path& folder) {
    struct stat seen;
    if (::lstat(folder.c_str(), &seen) != 0 || !is_private_folder(seen))
        return std::unexpected(folder_invalid());
    auto opened = UniqueFd::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
    if (!opened) return std::unexpected(folder_invalid());
    struct stat now;
    // Device and inode together identify a folder, so a different one put at the path after the
    // lstat is refused. Owner and mode are checked again, as they may have changed too.
    if (::fstat(opened->get(), &now) != 0 || now.st_dev != seen.st_dev || now.st_ino != seen.st_ino ||
        !is_private_folder(now))
        return std::unexpected(folder_invalid());
    return std::move(*opened);
}

// Whether the file name's extension (after its last '.', when that is not
// the first char) begins with "part".
bool is_partial_name(std::string_view name) {
    size_t dot = name.rfind('.');
    // "a.png.part12" counts as partial; ".part" does not, since its only dot comes first.
    if (dot == std::string_view::npos || dot == 0) return false;
    return name.substr(dot + 1).starts_with("part");
}

struct CacheEntry {
    // Nanoseconds since the last modification; 0 when unknown or ahead.
    __int128 age = 0;
    uint64_t size = 0;
    std::string name;
};

__int128 age_of(const struct timespec& now, const struct timespec& mtime) {
    __int128 ns = (__int128(now.tv_sec) - mtime.tv_sec) * 1000000000 + (now.tv_nsec - mtime.tv_nsec);
    // A file dated in the future gets age 0, so it is treated as new instead of having a negative
    // age.
    return ns > 0 ? ns : 0;
}

__int128 in_nanoseconds(std::chrono::seconds s) {
    return __int128(s.count()) * 1000000000;
}

std::mutex prune_mutex;
bool pruned = false;

} // namespace

std::expected<UniqueFd, std::string> open_image_cache_folder(const std::filesystem::path& folder) {
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        // Only a missing ancestor leads to the slower path that makes the whole chain; other
        // errors are reported at once. A folder that already exists goes straight to the check.
        if (errno != ENOENT)
            return std::unexpected(os_error_text(Error::from_last_errno("mkdir", folder.native())));
        if (auto made = platform::create_private_folders(folder); !made)
            return std::unexpected(os_error_text(made.error()));
    }
    return open_private_folder(folder);
}

void prune_image_cache(const std::filesystem::path& folder) {
    if (auto opened = open_private_folder(folder)) prune_image_cache(opened->get());
}

void prune_image_cache(int folder_fd) {
    // The listing reads through a descriptor of its own, as closedir closes it.
    int listing_fd = ::fcntl(folder_fd, F_DUPFD_CLOEXEC, 3);
    if (listing_fd < 0) return;
    DIR* dir = ::fdopendir(listing_fd);
    // On success the stream owns the descriptor and closedir frees it; on failure it is still ours
    // to close.
    if (!dir) {
        ::close(listing_fd);
        return;
    }
    struct timespec now;
    ::clock_gettime(CLOCK_REALTIME, &now);

    std::vector<CacheEntry> kept;
    uint64_t total = 0;
    while (struct dirent* entry = ::readdir(dir)) {
        std::string_view name = entry->d_name;
        if (name == "." || name == "..") continue;
        struct stat st;
        if (::fstatat(folder_fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))
            continue;
        __int128 age = age_of(now, st.st_mtim);
        if (is_partial_name(name)) {
            // A younger partial file is a download still running.
            if (age > in_nanoseconds(IMAGE_CACHE_PARTIAL_MAX_AGE)) ::unlinkat(folder_fd, entry->d_name, 0);
            continue;
        }
        if (age > in_nanoseconds(IMAGE_CACHE_FILE_MAX_AGE)) {
            ::unlinkat(folder_fd, entry->d_name, 0);
            continue;
        }
        kept.push_back({age, uint64_t(st.st_size), std::string(name)});
        total += uint64_t(st.st_size);
    }
    ::closedir(dir);

    // Oldest first; files of equal age keep the order of the listing.
    std::stable_sort(kept.begin(), kept.end(),
                     [](const CacheEntry& a, const CacheEntry& b) { return a.age > b.age; });
    for (const CacheEntry& entry : kept) {
        if (total <= IMAGE_CACHE_MAX_TOTAL_BYTES) break;
        // The size comes off only when the file is really gone, so after a failed removal the loop
        // goes on to younger files.
        if (::unlinkat(folder_fd, entry.name.c_str(), 0) == 0) total -= entry.size;
    }
}

void prune_image_cache_once(int folder_fd) {
    std::lock_guard lock(prune_mutex);
    if (pruned) return;
    // Runs with the mutex held, which is what makes other callers wait until the folder is pruned.
    prune_image_cache(folder_fd);
    pruned = true;
}

void reset_image_cache_prune_for_testing() {
    std::lock_guard lock(prune_mutex);
    pruned = false;
}

std::string os_error_text(const Error& error) {
    if (!error.is_errno()) return error.message();
    return fmt::format("{} (os error {})", error.text(), error.code());
}

} // namespace zand::app
