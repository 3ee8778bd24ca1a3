#pragma once
// What a window keeps of its settings page between frames: the open and
// close transition with its snapshots, the focused row and scroll, the
// animations of the last switch and of the mode selector, the text field
// being edited with its notice, and the Format page's language lists. The
// open flag itself is `FrameState::settings_page_open`, which every layer of
// the frame reads. Main thread only.

#include "zand-app/kit/animation.h"
#include "zand-app/kit/text_field.h"
#include "zand-app/settings/state/hit.h"
#include "zand-app/settings/state/model.h"
#include "zand-config/settings.h"
#include "zand-render/geometry.h"
#include "zand-render/snapshot.h"
#include "zand-tools/formatter_row.h"

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace zand::app {

inline constexpr std::chrono::milliseconds SETTINGS_OPEN_DURATION{220};
inline constexpr std::chrono::milliseconds SETTINGS_CLOSE_DURATION{150};
// The switch of a toggle and the slide of the theme-mode selector.
inline constexpr std::chrono::milliseconds SETTINGS_CONTROL_DURATION{150};

// The row whose text field is open, and the text typed so far.
struct SettingsFieldEdit {
    SettingsRow row;
    TextField field;
};

// A message painted under a row (a font that cannot be used, a command
// refused).
struct SettingsFieldNotice {
    SettingsRow row;
    std::string message;
};

// A "How to Install…" link as the last frame drew it; only drawn links can
// be pressed.
struct SettingsLinkRect {
    SettingsRow row;
    render::Rect rect;
};

// The Format page's formatter and fixer boxes: the languages listed (ids,
// in display order) and the description of each listed language that has
// one, the formatter rows first.
struct FormatterRows {
    std::vector<std::string> format_languages;
    std::vector<std::string> fix_languages;
    std::vector<tools::FormatterRowInfo> rows;

    SettingsFormatLists lists() const { return {format_languages, fix_languages}; }
};

struct SettingsPageState {
    // The running open or close transition (not running at rest), and
    // which of the two it is.
    Animation transition;
    bool opening = false;
    // The window behind and the panel, captured on the first frame of a
    // transition and composited by the following ones.
    std::optional<render::PixelSnapshot> background_snapshot;
    std::optional<render::PixelSnapshot> panel_snapshot;

    // The row keyboard commands act on; its page is the page shown.
    SettingsRow focused_row;
    // The focused row is drawn with the keyboard ring; a press hides it.
    bool focus_ring = false;
    // Logical pixels from the top of the content.
    float scroll = 0;
    // The element under the pointer, kept by pointer moves; none on open
    // and close.
    std::optional<SettingsHit> hovered;

    // The switch that changed last.
    struct ToggleAnimation {
        SettingsRow row;
        Animation animation;
    };
    std::optional<ToggleAnimation> toggle_animation;
    // The selector slides from the mode shown before.
    struct ModeAnimation {
        config::ThemeMode from = config::ThemeMode::Auto;
        Animation animation;
    };
    std::optional<ModeAnimation> mode_animation;

    // At most one field is edited; its setting as it was when the edit
    // began (none when it was unset) comes back on Escape.
    std::optional<SettingsFieldEdit> field_edit;
    std::optional<std::string> value_to_restore;
    std::optional<SettingsFieldNotice> field_notice;

    FormatterRows formatter_rows;
    // Emptied by the row painter at the start of every frame.
    std::vector<SettingsLinkRect> link_rects;
};

} // namespace zand::app
