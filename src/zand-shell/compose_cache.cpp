#include "zand-shell/compose_cache.h"

#include "zand-platform/runtime_paths.h"

#include <cstdlib>
#include <unistd.h>

namespace zand::shell {

namespace {

constexpr const char* VARIABLE = "XCOMPOSECACHE";
bool g_set_here = false;

bool absolute(const char* value) { return value && value[0] == '/'; }

} // namespace

std::optional<std::filesystem::path> compose_cache_folder(const char* xcomposecache, const char* xdg_cache_home,
                                                          const char* home, bool root) {
    if (xcomposecache || root) return std::nullopt;
    if (absolute(xdg_cache_home)) return std::filesystem::path(xdg_cache_home) / "zand" / "compose";
    if (absolute(home)) return std::filesystem::path(home) / ".cache" / "zand" / "compose";
    return std::nullopt;
}

void use_compose_cache() {
    auto folder = compose_cache_folder(std::getenv(VARIABLE), std::getenv("XDG_CACHE_HOME"), std::getenv("HOME"),
                                       ::geteuid() == 0);
    if (!folder) return;
    // A table planted by someone else would be read as ours.
    if (!platform::create_private_folders(*folder) || !platform::is_private_folder(*folder)) return;
    g_set_here = ::setenv(VARIABLE, folder->c_str(), 0) == 0;
}

void stop_using_compose_cache() {
    // The variable was added last and unsetenv frees nothing, so a thread
    // reading the environment meanwhile sees every other entry in place.
    if (g_set_here) ::unsetenv(VARIABLE);
    g_set_here = false;
}

} // namespace zand::shell
