#pragma once
// The validated settings of config.json and the schema that reads and writes
// them key by key.
//
// Every field is optional: a key that is absent or rejected stays unset, and
// the part of the program that reads a setting applies its own default.

#include "zand-config/json.h"
#include "zand-config/white_space.h"

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zand::config {

// The enumerations keep the order of their written names.
enum class ThemeMode : uint8_t { Auto, Dark, Light };
// zh-CN and en-US come first, in the order of the UI languages.
enum class LanguageSetting : uint8_t { ZhCN, EnUS, Auto };
enum class TitleBarStyle : uint8_t { Custom, Native };
enum class TerminalPosition : uint8_t { Bottom, Right };
enum class OptionAsMeta : uint8_t { Left, Right, Both, None };

struct EditorSettings {
    std::optional<std::string> font;
    std::optional<float> size;
    std::optional<uint32_t> tab_width;
    std::optional<bool> auto_save;
    std::optional<bool> hot_exit;
    std::optional<bool> restore_folder;
    std::optional<bool> open_folder_in_new_window;
    std::optional<bool> sticky_scroll;
    std::optional<bool> word_wrap;
};

struct UiSettings {
    std::optional<std::string> font;
    std::optional<float> size;
    std::optional<TitleBarStyle> title_bar_style;
};

struct TreeSettings {
    std::optional<bool> confirm_drag_and_drop;
};

struct MarkdownSettings {
    std::optional<bool> remote_images;
};

struct UpdateSettings {
    std::optional<bool> auto_check;
};

struct TerminalSettings {
    std::optional<std::string> external;
    std::optional<bool> enabled;
    std::optional<bool> shell_integration;
    std::optional<bool> confirm_close;
    std::optional<bool> prompt;
    std::optional<bool> copy_on_select;
    std::optional<bool> bold_is_bright;
    std::optional<TerminalPosition> position;
    std::optional<uint32_t> scrollback;
    std::optional<float> minimum_contrast;
    std::optional<OptionAsMeta> option_as_meta;
};

struct GitSettings {
    std::optional<bool> enabled;
    std::optional<std::string> worktree_root;
    std::vector<std::string> worktree_copy; // empty: unset
};

struct FormatSettings {
    std::optional<bool> on_save;
    std::vector<std::string> on_save_exclude;    // language ids; empty: unset
    std::map<std::string, std::string> commands; // language id → command; empty: unset
    std::optional<bool> fix_on_save;
    std::map<std::string, std::string> fix_commands; // empty: unset
};

struct Settings {
    EditorSettings editor;
    UiSettings ui;
    TreeSettings tree;
    MarkdownSettings markdown;
    UpdateSettings update;
    TerminalSettings terminal;
    GitSettings git;
    FormatSettings format;
    std::optional<ThemeMode> theme;
    std::optional<std::string> light_theme;
    std::optional<std::string> dark_theme;
    std::optional<LanguageSetting> language;
};

// Messages about the file, formatted in the UI language current while reading.
using SettingsProblems = std::vector<std::string>;

struct SettingsKey {
    std::string_view name;
    // Stores the value into the record or adds a problem; `name` is the
    // key's name in messages ("editor.tabWidth", or "theme" at the top level).
    void (*validate)(Settings& settings, const JsonValue& value, std::string_view name,
                     SettingsProblems& problems);
    // What the settings writer puts into the file; nothing when unset.
    std::optional<JsonValue> (*to_json)(const Settings& settings);
};

struct SettingsSection {
    std::string_view name;
    std::span<const SettingsKey> keys;
};

// editor, ui, tree, markdown, update, terminal, git, format.
extern const std::array<SettingsSection, 8> SETTINGS_SCHEMA;
// theme, lightTheme, darkTheme, language.
extern const std::array<SettingsKey, 4> SETTINGS_TOP_LEVEL_KEYS;

struct LoadedSettings {
    Settings settings;
    SettingsProblems problems;
};

// Reads the text of config.json (comments, trailing commas and a byte-order
// mark allowed). Invalid JSON or a root that is not an object leaves every
// setting unset with one problem; otherwise each problem costs only its own
// key or item.
LoadedSettings load_settings(std::string_view text);

// Validates one section object into `settings`.
void validate_settings_section(Settings& settings, std::string_view section_name,
                               std::span<const SettingsKey> keys, const JsonValue& value,
                               SettingsProblems& problems);

// A section name or a top-level key.
bool is_settings_root_key(std::string_view key);

// What the settings writer puts into the file for `key`: the canonical value
// of `to_write` where it differs from `baseline`, else the member the file
// holds now (in `file_object`, the section object or the root), so keys the
// window did not change keep what the user wrote, even values the reader
// rejects. `baseline` is absent when the file's present contents are not a
// JSON object. Nothing means: leave the key out.
std::optional<JsonValue> merge_setting_value(const Settings& to_write, const Settings* baseline,
                                             const SettingsKey& key, const JsonValue* file_object);

// The number of a 32-bit float setting as the writer puts it: the double read
// from the float's shortest decimal, so 12.1 stays 12.1.
double float_setting_to_json(float value);

} // namespace zand::config
