#pragma once
// What the pointer is over on the settings page: the result of its hit test
// and the page's hovered element, which the painters compare controls with.

#include "zand-app/settings/state/model.h"
#include "zand-config/settings.h"

#include <cstdint>
#include <utility>

namespace zand::app {

// What the pointer is over on the page; "nothing" is an empty optional.
struct SettingsHit {
    enum class Kind : uint8_t {
        Close,
        Page,
        Field,
        Toggle,
        Button,
        InstallLink,
        ShortcutSearch,
        RecordKeys,
        StepDown,
        StepUp,
        ThemeModeSegment,
        ThemeCard,
    };
    Kind kind = Kind::Close;
    // Page: the page. Field to StepUp: the row. ThemeModeSegment: the mode.
    // ThemeCard: the side and the card index 0 to 5.
    SettingsPage page = SettingsPage::Appearance;
    SettingsRow row;
    config::ThemeMode mode = config::ThemeMode::Auto;
    bool dark = false;
    uint8_t card = 0;

    static SettingsHit of(Kind kind) {
        SettingsHit h;
        h.kind = kind;
        return h;
    }
    static SettingsHit of_page(SettingsPage page) {
        SettingsHit h = of(Kind::Page);
        h.page = page;
        return h;
    }
    static SettingsHit of_row(Kind kind, SettingsRow row) {
        SettingsHit h = of(kind);
        h.row = std::move(row);
        return h;
    }
    static SettingsHit of_mode(config::ThemeMode mode) {
        SettingsHit h = of(Kind::ThemeModeSegment);
        h.mode = mode;
        return h;
    }
    static SettingsHit of_card(bool dark, uint8_t card) {
        SettingsHit h = of(Kind::ThemeCard);
        h.dark = dark;
        h.card = card;
        return h;
    }
    bool operator==(const SettingsHit&) const = default;
};

} // namespace zand::app
