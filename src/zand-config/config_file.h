#pragma once
// Where config.json lives and how it is read at start.

#include "zand-config/settings.h"
#include "zand-i18n/ui_language.h"

#include <filesystem>
#include <iosfwd>
#include <optional>

namespace zand::config {

// "zand/config.json" under the XDG config folder; nothing when no base
// folder is known.
std::optional<std::filesystem::path> config_file_path();

// Reads and validates the file. A file that does not exist gives unset
// settings without a problem; any other failure to read it (permission, a
// folder, text that is not UTF-8) gives unset settings and
// `config-read-failed`.
LoadedSettings read_settings_file(const std::filesystem::path& path);

// Each problem as a line "zand: <problem>".
void report_settings_problems(const SettingsProblems& problems, std::ostream& out);

// The UI language the `language` setting asks for; "auto" and an absent
// setting follow the locale environment.
i18n::UiLanguage ui_language_for_setting(std::optional<LanguageSetting> setting);

// Reading at start: reads the file at `path` (nothing: all unset), writes its
// problems to `diagnostics` and sets the current UI language from the
// `language` setting.
Settings read_settings_at_start(const std::optional<std::filesystem::path>& path, std::ostream& diagnostics);

} // namespace zand::config
