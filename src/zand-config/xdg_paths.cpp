/*
 * Finds the XDG base folders through one shared lookup that tries the variable first and HOME
 * second. The environment is read on each call, so a later change to it takes effect.
 */
#include "zand-config/xdg_paths.h"

#include "zand-platform/utf8.h"

#include <cstdlib>
#include <string_view>

namespace zand::config {

namespace {

enum class NeedUtf8 : bool { No, Yes };

// home_fallback must be relative, because joining an absolute path to HOME would discard HOME.
std::optional<std::filesystem::path> base_folder(const char* variable, std::filesystem::path home_fallback,
                                                 NeedUtf8 need_utf8) {
    if (const char* value = std::getenv(variable)) {
        std::string_view v(value);
        // The empty test comes first because front() on an empty view is undefined. An unusable
        // value is treated like an unset one and is not reported.
        bool usable =
            !v.empty() && v.front() == '/' && (need_utf8 == NeedUtf8::No || platform::utf8_is_valid(v));
        if (usable) return std::filesystem::path(v);
    }
    // An empty HOME would turn the fallback into a path relative to whatever
    // folder the program was started in.
    const char* home = std::getenv("HOME");
    if (!home || !*home) return std::nullopt;
    return std::filesystem::path(home) / home_fallback;
}

} // namespace

std::optional<std::filesystem::path> xdg_config_home() {
    return base_folder("XDG_CONFIG_HOME", ".config", NeedUtf8::Yes);
}

std::optional<std::filesystem::path> xdg_state_home() {
    return base_folder("XDG_STATE_HOME", std::filesystem::path(".local") / "state", NeedUtf8::No);
}

std::optional<std::filesystem::path> xdg_data_home() {
    return base_folder("XDG_DATA_HOME", std::filesystem::path(".local") / "share", NeedUtf8::No);
}

} // namespace zand::config
