#pragma once
// The XDG base folders the editor keeps its files under.
//
// A variable counts only when it holds an absolute path: the XDG base-directory
// rules say relative values are invalid and must be ignored, and an empty one
// means unset. Otherwise the home fallback applies; without a usable HOME there
// is no folder, and callers keep their data in memory only.

#include <filesystem>
#include <optional>

namespace zand::config {

// $XDG_CONFIG_HOME (when absolute and valid UTF-8), else $HOME/.config.
std::optional<std::filesystem::path> xdg_config_home();
// $XDG_STATE_HOME (when absolute), else $HOME/.local/state.
std::optional<std::filesystem::path> xdg_state_home();
// $XDG_DATA_HOME (when absolute), else $HOME/.local/share.
std::optional<std::filesystem::path> xdg_data_home();

} // namespace zand::config
