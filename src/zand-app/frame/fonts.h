#pragma once
// The two font settings of a window: the editor font and the UI font.

#include "zand-config/font_setting.h"
#include "zand-config/settings.h"

#include <optional>

namespace zand::app {

struct FontSettings {
    std::optional<config::FontSetting> editor;
    std::optional<config::FontSetting> ui;
};

// A setting of white space only counts as unset.
FontSettings font_settings_from_config(const config::Settings& settings);

} // namespace zand::app
