#pragma once
// Writing config.json. The file is read again at every save and only the keys
// the program changed since it last read or wrote the file take the window's
// values; everything else keeps what the file holds, so hand edits and keys of
// other versions survive. Main thread only; other processes are kept out by a
// lock beside the file.

#include "zand-config/json.h"
#include "zand-config/settings.h"
#include "zand-platform/error.h"
#include "zand-platform/unique_fd.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace zand::app {

// What the bytes of the settings file give the merge.
enum class SettingsFileContent : uint8_t {
    // Nothing or only blanks: an empty object.
    Empty,
    // Not UTF-8 or not JSON: kept aside, no merge base.
    Unusable,
    // JSON whose root is not an object: kept aside, no merge base.
    NotAnObject,
    // An object with comments, which the writer cannot keep: kept aside.
    Commented,
    Object,
};

struct SettingsMergeBase {
    SettingsFileContent content = SettingsFileContent::Empty;
    // The merge base: the file's object (empty for Empty); null when there is
    // none.
    config::JsonValue object;
    bool has_base() const {
        return content != SettingsFileContent::Unusable && content != SettingsFileContent::NotAnObject;
    }
    bool needs_backup() const {
        return content != SettingsFileContent::Empty && content != SettingsFileContent::Object;
    }
};

SettingsMergeBase classify_settings_file(std::string_view bytes);

// The text the settings file gets: `current` where it differs from
// `file_settings` (what the file held when last read or written), else what
// `merge_base` holds; without a base only `current`. Sections and keys in
// schema order, then the keys the schema does not know.
std::string merge_settings_text(const config::Settings& current, const config::Settings& file_settings,
                                const config::JsonValue* merge_base);

// Every key of the schema has the same value in both.
bool settings_equal(const config::Settings& a, const config::Settings& b);

// "config.json.bak" beside the settings file.
std::filesystem::path settings_backup_path(const std::filesystem::path& settings_path);
// "config.json.lock" beside the settings file.
std::filesystem::path settings_lock_path(const std::filesystem::path& settings_path);

// Takes the exclusive lock that every process of the program holds while it
// reads, merges and writes the settings file; waits for another holder. The
// lock file (and its folder) is made when missing, private to the user. The
// lock goes with the descriptor.
platform::ErrorOr<platform::UniqueFd> lock_settings_file(const std::filesystem::path& settings_path);

} // namespace zand::app
