/*
 * Takes the user's cache folder from the environment, or from the password database when neither
 * variable is usable, and names each remote image's file by a hash of its URL.
 */
#include "zand-app/preview/layout/image_cache_path.h"

#include "zand-platform/hash.h"

#include <fmt/format.h>

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

namespace zand::app {

namespace {

bool absolute(const char* value) { return value && value[0] == '/'; }

std::filesystem::path user_cache_folder() {
    if (const char* cache = std::getenv("XDG_CACHE_HOME"); absolute(cache)) return cache;
    if (const char* home = std::getenv("HOME"); absolute(home)) return std::filesystem::path(home) / ".cache";
    passwd entry{};
    passwd* found = nullptr;
    // The strings of `entry` point into this buffer, so the path is built from `pw_dir` before the
    // function returns.
    char buffer[4096];
    if (::getpwuid_r(::geteuid(), &entry, buffer, sizeof buffer, &found) == 0 && found && absolute(found->pw_dir))
        return std::filesystem::path(found->pw_dir) / ".cache";
    return {};
}

} // namespace

std::filesystem::path markdown_image_cache_folder() {
    std::filesystem::path cache = user_cache_folder();
    if (cache.empty()) return {};
    return cache / "zand" / "markdown-images";
}

std::filesystem::path markdown_image_cache_path(std::string_view url) {
    // With no cache folder this is a relative file name, not an empty path.
    return markdown_image_cache_folder() / fmt::format("{:016x}.png", platform::fnv1a64(url));
}

} // namespace zand::app
