/*
 * Turns config text into a Settings record with a list of problem messages, and decides key by key
 * what goes back into the file. Loading parses leniently, then hands each member it finds to the
 * validate function of its schema row, which stores the value or reports it. Merging goes the
 * other way, through the same row's to_json function. Keys are known here only through the schema
 * tables.
 */
#include "zand-config/settings.h"

#include "zand-i18n/format_message.h"

#include <algorithm>

namespace zand::config {

using i18n::format_message_current;
using i18n::MessageArgs;

void validate_settings_section(Settings& settings, std::string_view section_name,
                               std::span<const SettingsKey> keys, const JsonValue& value,
                               SettingsProblems& problems) {
    if (!value.is_object()) {
        problems.push_back(
            format_message_current("config-not-object", MessageArgs().set("name", section_name)));
        return;
    }
    // Members come in byte order of their keys, so problems within a section follow that order.
    // One bad member does not stop the rest.
    for (const auto& [key, member] : value.as_object()) {
        std::string name;
        name.append(section_name).append(".").append(key);
        auto row =
            std::find_if(keys.begin(), keys.end(), [&](const SettingsKey& k) { return k.name == key; });
        if (row != keys.end())
            row->validate(settings, member, name, problems);
        else
            problems.push_back(format_message_current("config-unknown-key", MessageArgs().set("key", name)));
    }
}

bool is_settings_root_key(std::string_view key) {
    for (const SettingsSection& section : SETTINGS_SCHEMA)
        if (section.name == key) return true;
    for (const SettingsKey& row : SETTINGS_TOP_LEVEL_KEYS)
        if (row.name == key) return true;
    return false;
}

LoadedSettings load_settings(std::string_view text) {
    LoadedSettings loaded;
    auto document = json_parse(text);
    if (!document) {
        loaded.problems.push_back(format_message_current("config-invalid-json"));
        return loaded;
    }
    const JsonValue& root = document->value;
    if (!root.is_object()) {
        loaded.problems.push_back(format_message_current("config-root-not-object"));
        return loaded;
    }
    // Messages follow the tables rather than the file: sections first, then top-level keys, then
    // unknown root keys.
    for (const SettingsSection& section : SETTINGS_SCHEMA)
        if (const JsonValue* value = root.find(section.name))
            validate_settings_section(loaded.settings, section.name, section.keys, *value, loaded.problems);
    for (const SettingsKey& row : SETTINGS_TOP_LEVEL_KEYS)
        if (const JsonValue* value = root.find(row.name))
            row.validate(loaded.settings, *value, row.name, loaded.problems);
    for (const auto& [key, value] : root.as_object())
        if (!is_settings_root_key(key))
            loaded.problems.push_back(
                format_message_current("config-unknown-key", MessageArgs().set("key", key)));
    return loaded;
}

std::optional<JsonValue> merge_setting_value(const Settings& to_write, const Settings* baseline,
                                             const SettingsKey& key, const JsonValue* file_object) {
    std::optional<JsonValue> wanted = key.to_json(to_write);
    if (!baseline) return wanted;
    std::optional<JsonValue> before = key.to_json(*baseline);
    // Unset on both sides counts as unchanged. The first test also ensures that both values exist
    // when eq runs.
    bool changed = wanted.has_value() != before.has_value() || (wanted && !wanted->eq(*before));
    // A setting cleared since the baseline returns nothing here, which drops its key from the
    // file.
    if (changed) return wanted;
    // Unchanged by the window: whatever the file holds now stays, as written.
    if (file_object)
        if (const JsonValue* member = file_object->find(key.name)) return member->clone();
    return std::nullopt;
}

} // namespace zand::config
