#pragma once
// The twelve built-in themes, six dark and six light, each list's first being
// its default; and how a window picks the appearance it asks for.

#include "zand-config/settings.h"
#include "zand-render/theme.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace zand::app {

struct ThemeEntry {
    std::string_view name;
    render::Theme theme;
};

std::span<const ThemeEntry> dark_themes();
std::span<const ThemeEntry> light_themes();

// The entry named exactly `name` in the dark or light list, else that list's
// first.
const ThemeEntry& find_theme(bool dark, std::optional<std::string_view> name);

// The appearance to ask the window system for.
enum class ThemePreference : uint8_t { Light = 0, Dark = 1, None = 2 };

// The automatic mode (follow the system) reads ZAND_THEME: exactly "light"
// or "dark".
ThemePreference theme_preference(config::ThemeMode theme_mode);
ThemePreference theme_preference(config::ThemeMode theme_mode, const char* zand_theme);

} // namespace zand::app
