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

// Slots with fixed roles across the views.
inline constexpr size_t THEME_EDITOR_BACKGROUND = 2;
inline constexpr size_t THEME_TEXT = 12;
inline constexpr size_t THEME_ACCENT = 16;
inline constexpr size_t THEME_DROP_HIGHLIGHT = 45;
inline constexpr size_t THEME_TOKEN_FIRST = 83;
inline constexpr size_t THEME_TERMINAL_FIRST = 92;
inline constexpr size_t THEME_CURSOR = 34;
// The roles the sidebar, the tabs and the prompt paint with.
inline constexpr size_t THEME_PANEL_BACKGROUND = 1;
inline constexpr size_t THEME_FIELD_BACKGROUND = 2;
inline constexpr size_t THEME_POPUP_BACKGROUND = 3;
inline constexpr size_t THEME_ACTIVE_TAB_FILL = 4;
inline constexpr size_t THEME_BORDER = 8;
inline constexpr size_t THEME_SHADOW = 9;
inline constexpr size_t THEME_TEXT_SECONDARY = 13;
inline constexpr size_t THEME_TEXT_DIM = 14;
inline constexpr size_t THEME_ERROR = 18;
inline constexpr size_t THEME_HOVER_FILL = 21;
inline constexpr size_t THEME_SELECTION_FOCUSED = 22;
inline constexpr size_t THEME_PRESSED_FILL = 23;
inline constexpr size_t THEME_SELECTION_UNFOCUSED = 24;
inline constexpr size_t THEME_FOLDER_ICON = 28;
inline constexpr size_t THEME_INDENT_GUIDE = 35;
inline constexpr size_t THEME_MATCH_HIGHLIGHT = 37;
inline constexpr size_t THEME_SCROLLBAR_THUMB = 41;
inline constexpr size_t THEME_SCROLLBAR_THUMB_HOVER = 44;
inline constexpr size_t THEME_MODIFIED_DOT = 46;
inline constexpr size_t THEME_GIT_MODIFIED = 47;
inline constexpr size_t THEME_GIT_ADDED = 48;
inline constexpr size_t THEME_GIT_DELETED = 49;
inline constexpr size_t THEME_GIT_CONFLICT = 50;
// Ten pairs of badge background and letter colour.
inline constexpr size_t THEME_BADGE_FIRST = 63;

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
