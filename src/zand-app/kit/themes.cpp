/*
 * Builds the built-in themes as compile-time tables and picks one by name. Two themes are written
 * out colour by colour; the others begin as a copy of the one of their own kind, dark or light,
 * and replace the slots that follow from a few telling colours. Lookups hand out views and
 * references into these constant tables, so nothing is built at run time and what they return
 * stays valid for the whole run. The choice of appearance at the end is independent of the tables:
 * it weighs the setting against an environment variable.
 */
#include "zand-app/kit/themes.h"

#include "zand-app/kit/theme_slot.h"

#include <array>
#include <cstdlib>

namespace zand::app {

using render::Color;
using render::Theme;
using render::THEME_SLOT_COUNT;

namespace {

// Red sits in the top byte and alpha in the lowest: 0x78aef2ff gives a red of 120 / 255, about
// 0.47, and an alpha of 1. All eight digits are needed, since 0xffffff would be read as red 0 with
// the other three at 1.
constexpr Color rgba(uint32_t hex) {
    return Color{float((hex >> 24) & 0xff) / 255.0f, float((hex >> 16) & 0xff) / 255.0f,
                 float((hex >> 8) & 0xff) / 255.0f, float(hex & 0xff) / 255.0f};
}

// Linear in all four channels, alpha included: `t` 0 gives `a`, 1 gives `b`. `t` is not clamped,
// so callers keep it between 0 and 1.
constexpr Color mix(Color a, Color b, float t) {
    return Color{a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

constexpr Color with_alpha(Color c, float a) { return Color{c.r, c.g, c.b, a}; }

// The two default themes, slot by slot, as RRGGBBAA.
constexpr std::array<uint32_t, THEME_SLOT_COUNT> NIGHT = {
    0x15171cff, 0x1b1e24ff, 0x1b1e24ff, 0x23272eff, 0x23314aff, 0x2f4f84ff,
    0x23262cff, 0x2b2e33ff, 0xffffff17, 0x00000080, 0xffffff14, 0x00000066,
    0xd4d8dfff, 0x959ca8ff, 0x656c78ff, 0xffffffff, 0x78aef2ff, 0x3d6fc4ff,
    0xf07f7fff, 0xe2ba6aff, 0xe2ba6aff, 0xffffff0d, 0x263857ff, 0x36393eff,
    0x202b3eff, 0xffffff29, 0xffffffff, 0xffffff0f, 0x959ca8ff, 0x4e5562ff,
    0xa9b0bcff, 0xffffff08, 0x2c4468ff, 0x333c4bff, 0xe5e8ecff, 0xffffff12,
    0xffffff33, 0x5fbfa057, 0x5fbfa09e, 0xffffff1f, 0x78aef224, 0xffffff29,
    0xffffff57, 0xffffff8c, 0xffffff52, 0x78aef224, 0xd4d8dfff, 0x72a7ecff,
    0x5fbfa0ff, 0xeb7f6cff, 0xd898e0ff, 0x273140ff, 0x32435aff, 0x3a4f6cff,
    0x5c85baff, 0x253535ff, 0x2d4945ff, 0x335851ff, 0x4e9781ff, 0x382c2eff,
    0x533837ff, 0x66413eff, 0xb7675aff, 0xf2949fff, 0x1a1b1fff, 0xf5b07eff,
    0x1a1b1fff, 0xebcb72ff, 0x1a1b1fff, 0x9ad3a2ff, 0x1a1b1fff, 0x7dd3cbff,
    0x1a1b1fff, 0x86c5eeff, 0x1a1b1fff, 0x9fb4f7ff, 0x1a1b1fff, 0xc4a8f2ff,
    0x1a1b1fff, 0xeba0d2ff, 0x1a1b1fff, 0xb6bfccff, 0x1a1b1fff, 0xd4d8dfff,
    0xd7915cff, 0x6ddad6ff, 0x75b18bff, 0xc28ec4ff, 0x7f8796ff, 0x6fb7f0ff,
    0xe4cf7aff, 0xf9aeb9ff, 0x2a2e36ff, 0xec7a7aff, 0x8ec48aff, 0xddbb6eff,
    0x6fa6eeff, 0xc890d0ff, 0x5fc6c2ff, 0xc9ced6ff, 0x6b7280ff, 0xf59a98ff,
    0xa6d6a0ff, 0xebcd88ff, 0x91bcf5ff, 0xdaaae0ff, 0x80dad6ff, 0xeef0f4ff,};
// A colour's position is its `ThemeSlot` value, here and in `NIGHT`, so a slot inserted in the
// enum needs a colour at the same place in both. The compiler rejects too many values, but too few
// silently leave the last slots at 0, which is transparent black.
constexpr std::array<uint32_t, THEME_SLOT_COUNT> DAY = {
    0xe9ebefff, 0xfbfbfcff, 0xfbfbfcff, 0xffffffff, 0xe6ecf8ff, 0x9db8e9ff,
    0xf3f3f4ff, 0xe4e4e5ff, 0x00000014, 0x00000024, 0x0000001a, 0x00000014,
    0x24272eff, 0x5c6370ff, 0x9aa0abff, 0xffffffff, 0x2b66d2ff, 0x2b66d2ff,
    0xc2373aff, 0x9a6200ff, 0x9a6200ff, 0x0000000b, 0xdae3f5ff, 0xe9e9eaff,
    0xeaeff9ff, 0x00000024, 0xffffffff, 0x00000012, 0x5c6370ff, 0xa4aab5ff,
    0x5a606bff, 0x00000006, 0xc9dcfaff, 0xdee4edff, 0x000000ff, 0x00000014,
    0x0000003d, 0x16805f3d, 0x16805f75, 0x0000001a, 0x2b66d21a, 0x0000002e,
    0x0000003d, 0x00000073, 0x0000005c, 0x2b66d21a, 0x24272eff, 0x2b66d2ff,
    0x16805fff, 0xc4432fff, 0xa43f98ff, 0xe6ecf8ff, 0xcddaf3ff, 0xb8cbefff,
    0x7a9fe2ff, 0xe4efecff, 0xc9e0d9ff, 0xb2d4caff, 0x6daf9bff, 0xf5e9e7ff,
    0xefd3cfff, 0xe9c0baff, 0xd9897dff, 0xd9475dff, 0xffffffff, 0xde7333ff,
    0xffffffff, 0xb98618ff, 0xffffffff, 0x3e9c58ff, 0xffffffff, 0x1f948cff,
    0xffffffff, 0x2e86c7ff, 0xffffffff, 0x4767dbff, 0xffffffff, 0x8454d4ff,
    0xffffffff, 0xc14596ff, 0xffffffff, 0x637189ff, 0xffffffff, 0x24272eff,
    0xa43e3aff, 0x156686ff, 0x1d691aff, 0x58309dff, 0x6b717dff, 0x0a59caff,
    0x574504ff, 0x7e2166ff, 0x24272eff, 0xc23b3bff, 0x2e7d32ff, 0x8a6400ff,
    0x2563c9ff, 0x8e3fb0ff, 0x0f7480ff, 0x6b7280ff, 0x575e6aff, 0xd14b4bff,
    0x3c8f3fff, 0x9e7400ff, 0x3577e0ff, 0xa052c4ff, 0x1a8794ff, 0xb4b9c2ff,};

constexpr Theme from_hex(const std::array<uint32_t, THEME_SLOT_COUNT>& hex, bool dark) {
    Theme theme;
    for (size_t i = 0; i < THEME_SLOT_COUNT; ++i)
        theme.colors[i] = rgba(hex[i]);
    theme.dark = dark ? 1 : 0;
    return theme;
}

// The colours that tell a theme apart; the rest follows from them and from
// the default theme of the same kind, so every slot keeps its role and the
// translucent slots stay washes (white on dark themes, black on light ones;
// shadows black; tints of the accent and green).
struct Telling {
    // The entries below fill these by position, and all have the same type, so two swapped colours
    // still compile.
    uint32_t background, text, secondary, accent, token_text, token_keyword, comment;
};

// Starts from the full default theme, so a slot not assigned here, such as the badges, the change
// ramps or the terminal colours, keeps the default's colour.
constexpr Theme derive(bool dark, const Telling& t) {
    Theme theme = from_hex(dark ? NIGHT : DAY, dark);
    Color background = rgba(t.background), text = rgba(t.text), secondary = rgba(t.secondary);
    Color accent = rgba(t.accent);
    Color white{1, 1, 1, 1};
    Color& c0 = theme.color(ThemeSlot::Background);
    c0 = background;
    // Raised surfaces move toward white in both kinds, by different amounts: a dark red channel of
    // 16 becomes about 23, a light one of 235 becomes 251. At 1.0 the light popups are pure white.
    theme.color(ThemeSlot::PanelBackground) = theme.color(ThemeSlot::EditorBackground) =
        mix(background, white, dark ? 0.03f : 0.8f);
    theme.color(ThemeSlot::PopupBackground) = mix(background, white, dark ? 0.07f : 1.0f);
    theme.color(ThemeSlot::CardBackground) = mix(background, white, dark ? 0.05f : 0.5f);
    theme.color(ThemeSlot::Divider) = mix(background, text, 0.1f);
    theme.color(ThemeSlot::Text) = theme.color(ThemeSlot::ModifiedDot) = text;
    theme.color(ThemeSlot::TextSecondary) = theme.color(ThemeSlot::FolderIcon) = secondary;
    // Goes 35% of the way from the secondary text to the background: 140 over 49 gives about 108.
    theme.color(ThemeSlot::TextDim) = mix(secondary, background, 0.35f);
    theme.color(ThemeSlot::Accent) = theme.color(ThemeSlot::GitModified) = accent;
    theme.color(ThemeSlot::AccentStrong) = mix(accent, Color{0, 0, 0, 1}, 0.2f);
    // Both ends are opaque, so the selection is a solid colour rather than a wash. The unfocused
    // one takes less of the accent and looks weaker.
    theme.color(ThemeSlot::SelectionFocused) = mix(background, accent, dark ? 0.25f : 0.15f);
    theme.color(ThemeSlot::SelectionUnfocused) = mix(background, accent, dark ? 0.15f : 0.08f);
    // Takes the hue from the accent but keeps the alpha already in the slot, 0x24 or about 0.14 in
    // the dark default, so the highlight stays see-through.
    theme.color(ThemeSlot::WordHighlight) = with_alpha(accent, theme.color(ThemeSlot::WordHighlight).a);
    theme.color(ThemeSlot::DropHighlight) = with_alpha(accent, theme.color(ThemeSlot::DropHighlight).a);
    // Three token colours are set per theme; the other token kinds keep those of the default
    // theme.
    theme.color(ThemeSlot::TokenFirst) = rgba(t.token_text);
    theme.color(ThemeSlot::TokenKeyword) = rgba(t.token_keyword);
    theme.color(ThemeSlot::TokenComment) = rgba(t.comment);
    return theme;
}

// The order matters: `find_theme` falls back on the first entry, so the default has to stay in
// front.
constexpr std::array<ThemeEntry, 6> DARK = {{
    {"zand-night", from_hex(NIGHT, true)},
    {"zand-slate", derive(true, {0x1e2127ff, 0xced3dbff, 0x99a0acff, 0x7db2f2ff, 0xced3dbff, 0xdb9763ff, 0x8a92a0ff})},
    {"ink", derive(true, {0x101114ff, 0xdfe1e5ff, 0x8c9098ff, 0x548af7ff, 0xbcbec4ff, 0xcf8e6dff, 0x7a7e85ff})},
    {"ember", derive(true, {0x313335ff, 0xbbbbbbff, 0x8c8c8cff, 0x589df6ff, 0xa9b7c6ff, 0xcc7832ff, 0x808080ff})},
    {"midnight", derive(true, {0x181a1cff, 0xc0c2c1ff, 0x8c8e90ff, 0x3fa2ccff, 0xccccccff, 0x569cd6ff, 0x6a9955ff})},
    {"dusk", derive(true, {0x1e2227ff, 0xabb2bfff, 0x7f848eff, 0x61afefff, 0xabb2bfff, 0xc678ddff, 0x7f848eff})},
}};

// The first entry is the fallback here as well.
constexpr std::array<ThemeEntry, 6> LIGHT = {{
    {"zand-day", from_hex(DAY, false)},
    {"zand-paper", derive(false, {0xeae6deff, 0x2a2824ff, 0x5f5a52ff, 0x2a62c8ff, 0x2a2824ff, 0x9c3934ff, 0x6a665eff})},
    {"sky", derive(false, {0xebecf0ff, 0x1e1f22ff, 0x6c707eff, 0x3574f0ff, 0x080808ff, 0x0033b3ff, 0x767676ff})},
    {"paper", derive(false, {0xf0f0f0ff, 0x3b3b3bff, 0x6e6e6eff, 0x005fb8ff, 0x1f1f1fff, 0x0000ffff, 0x008000ff})},
    {"vermilion", derive(false, {0xeff2f5ff, 0x1f2328ff, 0x656d76ff, 0x0969daff, 0x1f2328ff, 0xc11f2aff, 0x6e7781ff})},
    {"mist", derive(false, {0xe8e8e9ff, 0x383a42ff, 0x696c77ff, 0x4078f2ff, 0x383a42ff, 0xa325a1ff, 0x737378ff})},
}};

} // namespace

// The spans view arrays with static storage, so callers may keep them.
std::span<const ThemeEntry> dark_themes() { return DARK; }
std::span<const ThemeEntry> light_themes() { return LIGHT; }

// The comparison is case-sensitive and stays within one list: asking for "ink" among the light
// themes gives "zand-day", as does no name at all. The list must not be empty, since `front` needs
// an entry.
const ThemeEntry& find_theme(bool dark, std::optional<std::string_view> name) {
    std::span<const ThemeEntry> list = dark ? dark_themes() : light_themes();
    if (name)
        for (const ThemeEntry& entry : list)
            if (entry.name == *name) return entry;
    return list.front();
}

// An explicit mode wins over the variable.
ThemePreference theme_preference(config::ThemeMode theme_mode, const char* zand_theme) {
    if (theme_mode == config::ThemeMode::Dark) return ThemePreference::Dark;
    if (theme_mode == config::ThemeMode::Light) return ThemePreference::Light;
    // Must come before the `string_view` below, because building one from a null pointer is
    // undefined.
    if (!zand_theme) return ThemePreference::None;
    std::string_view value = zand_theme;
    if (value == "light") return ThemePreference::Light;
    if (value == "dark") return ThemePreference::Dark;
    // Other spellings, such as "Dark" or an empty value, count as no preference.
    return ThemePreference::None;
}

// The variable is read anew on each call; `getenv` gives null when it is unset, which the other
// overload accepts. That overload takes the value as an argument, so it doesn't depend on the
// environment.
ThemePreference theme_preference(config::ThemeMode theme_mode) {
    return theme_preference(theme_mode, std::getenv("ZAND_THEME"));
}

} // namespace zand::app
