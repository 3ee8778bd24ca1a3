#pragma once
// What the settings page's commands share with applying settings that
// changed elsewhere: the switches' keys and defaults, and the follow-ups
// that both paths run. Main thread only.

#include "zand-app/settings/state/model.h"
#include "zand-config/settings.h"

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string_view>

namespace zand::app {

// What zooming does to the editor font size.
enum class ZoomKind : uint8_t { Out = 0, In = 1, Reset = 2 };

// A key of config.json: its section ("" at the top level) and name.
struct SettingsKeyName {
    std::string_view section;
    std::string_view key;
};

// A switch of the page: its key and what an unset key reads as.
struct FlagSetting {
    SettingsRowId row;
    SettingsKeyName key;
    bool unset_value = false;
};

// The switch of a row, or none for a row that is not one.
std::optional<FlagSetting> flag_setting(SettingsRowId row);
// The stored value of a switch's key; none while it is unset.
std::optional<bool> stored_flag(const config::Settings& settings, SettingsRowId row);

} // namespace zand::app
