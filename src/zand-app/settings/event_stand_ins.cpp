// The settings page's share of events until the page is built: one key
// written into config.json, and the formatter rows' rebuild (recorded).

#include "zand-app/app/app.h"
#include "zand-config/atomic_file.h"
#include "zand-config/json.h"
#include "zand-config/whole_file.h"

#include <system_error>

namespace zand::app {

namespace {
const config::SettingsKey* find_key(std::string_view section, std::string_view key) {
    if (section.empty()) {
        for (const config::SettingsKey& row : config::SETTINGS_TOP_LEVEL_KEYS)
            if (row.name == key) return &row;
        return nullptr;
    }
    for (const config::SettingsSection& s : config::SETTINGS_SCHEMA)
        if (s.name == section)
            for (const config::SettingsKey& row : s.keys)
                if (row.name == key) return &row;
    return nullptr;
}
} // namespace

bool App::save_settings(std::string_view section, std::string_view key) {
    // Raised first: a window that sees the file change can tell that this
    // process wrote it.
    ++settings_revision;
    // The other windows of the process take the change after this event.
    ++settings_generation;
    stand_ins.record("save_settings", std::string(section) + " " + std::string(key));
    const config::SettingsKey* row = find_key(section, key);
    if (!row || !settings_path) return false;

    config::JsonValue root = config::JsonValue::object();
    std::error_code missing;
    if (std::filesystem::exists(*settings_path, missing)) {
        auto bytes = config::read_whole_file(*settings_path);
        if (!bytes) return false;
        // A file that is not a JSON object is the user's to mend; writing
        // over it would lose it.
        auto parsed = config::json_parse(*bytes);
        if (!parsed || !parsed->value.is_object()) return false;
        root = std::move(parsed->value);
    }
    config::JsonValue* object = &root;
    if (!section.empty()) {
        const config::JsonValue* existing = root.find(section);
        if (!existing || !existing->is_object()) root.set(std::string(section), config::JsonValue::object());
        object = &root.as_object().find(section)->second;
    }
    std::optional<config::JsonValue> value =
        config::merge_setting_value(settings, &settings_baseline, *row, object);
    if (value)
        object->set(std::string(key), std::move(*value));
    else
        object->as_object().erase(std::string(key));

    std::string text;
    root.write_pretty(text, 0);
    text += "\n";
    if (!config::write_file_atomically(*settings_path, text)) return false;
    // What the file now holds is what the window compares its changes with.
    if (const config::JsonValue* written = object->find(key)) {
        config::SettingsProblems problems;
        row->validate(settings_baseline, *written, key, problems);
    }
    return true;
}

void App::refresh_formatter_rows() {
    stand_ins.record("refresh_formatter_rows");
}

} // namespace zand::app
