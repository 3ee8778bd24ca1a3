/*
 * Finds, reads and reports the settings file at start. The path goes through read_settings_file,
 * which hands valid text to load_settings and turns other outcomes into unset settings, with or
 * without a problem. read_settings_at_start then prints the problems and sets the UI language, so
 * what uses that language should run after it.
 */
#include "zand-config/config_file.h"

#include "zand-config/whole_file.h"
#include "zand-config/xdg_paths.h"
#include "zand-i18n/detect_system_language.h"
#include "zand-i18n/format_message.h"
#include "zand-platform/error.h"
#include "zand-platform/utf8.h"

#include <cerrno>
#include <ostream>
#include <string>

namespace zand::config {

using platform::Error;

std::optional<std::filesystem::path> config_file_path() {
    auto base = xdg_config_home();
    if (!base) return std::nullopt;
    return *base / "zand" / "config.json";
}

LoadedSettings read_settings_file(const std::filesystem::path& path) {
    auto read_failed = [](const Error& error) {
        LoadedSettings failed;
        failed.problems.push_back(i18n::format_message_current(
            "config-read-failed", i18n::MessageArgs().set("error", error.text())));
        return failed;
    };
    auto bytes = read_whole_file(path);
    if (!bytes) {
        // A missing file is the normal first run, so it yields no problem.
        if (bytes.error().code() == ENOENT) return {};
        return read_failed(bytes.error());
    }
    // The file is text: bytes that are not UTF-8 are a failure to read it,
    // worded as the system words an encoding error.
    if (!platform::utf8_is_valid(*bytes)) return read_failed(Error::from_errno(EILSEQ));
    return load_settings(*bytes);
}

void report_settings_problems(const SettingsProblems& problems, std::ostream& out) {
    for (const std::string& problem : problems)
        out << "zand: " << problem << '\n';
    out.flush();
}

i18n::UiLanguage ui_language_for_setting(std::optional<LanguageSetting> setting) {
    // An empty optional equals neither constant and falls through to detection.
    if (setting == LanguageSetting::ZhCN) return i18n::UiLanguage::ZhCN;
    if (setting == LanguageSetting::EnUS) return i18n::UiLanguage::EnUS;
    return i18n::detect_system_language();
}

Settings read_settings_at_start(const std::optional<std::filesystem::path>& path, std::ostream& diagnostics) {
    LoadedSettings loaded;
    if (path) loaded = read_settings_file(*path);
    report_settings_problems(loaded.problems, diagnostics);
    // Has to follow the read, since the choice depends on the loaded language setting.
    i18n::set_current_ui_language(ui_language_for_setting(loaded.settings.language));
    // A member of a local is not moved implicitly, so std::move saves a copy.
    return std::move(loaded.settings);
}

} // namespace zand::config
