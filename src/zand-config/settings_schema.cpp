// The key rows of config.json: how each key's value is checked and stored,
// and how it is written back.

#include "zand-config/settings.h"

#include "zand-i18n/format_message.h"
#include "zand-syntax/language.h"

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <fmt/format.h>

namespace zand::config {

namespace {

using i18n::format_message_current;
using i18n::MessageArgs;

// ---- helpers shared by the rows ----

void problem(SettingsProblems& problems, std::string_view id, std::string_view name) {
    problems.push_back(format_message_current(id, MessageArgs().set("name", name)));
}

// Formats a number as the JSON writer does, so a bound of 32.0 reads "32" in a message.
std::string number_text(double value) {
    std::string out;
    json_write_number(out, value);
    return out;
}

// The shortest decimal of a float, positional.
std::string float_text(float value) {
    // Goes through float_setting_to_json because widening the float directly would show its binary
    // error: 12.1f would print as 12.100000381469727 instead of 12.1.
    return json_shortest_decimal(float_setting_to_json(value));
}

// Both bounds are inclusive. The label is a message id, translated only when a problem is
// reported, so it follows the UI language current at that moment.
struct Range {
    double min;
    double max;
    std::string_view label_id;
};

// The ranges are compared with the value after its conversion to float. The bounds here are whole
// numbers that a float holds exactly, so a value equal to a bound passes.
constexpr Range EDITOR_FONT_SIZE{8, 32, "config-label-font-size"};
constexpr Range UI_FONT_SIZE{8, 24, "config-label-font-size"};
constexpr Range TAB_WIDTH{1, 16, "config-label-tab-width"};
constexpr Range SCROLLBACK_LINES{0, 1'000'000, "config-label-lines"};
constexpr Range CONTRAST{0, 21, "config-label-contrast"};

// Steps shared by the numeric keys: a number whose 32-bit float lies within
// the range, else a problem.
std::optional<float> check_range(const JsonValue& value, std::string_view name, const Range& range,
                                 SettingsProblems& problems) {
    if (!value.is_number()) {
        problem(problems, "config-not-number", name);
        return std::nullopt;
    }
    double number = value.as_number();
    // A double beyond the float range has no float conversion; it is out of
    // range whatever the bounds.
    bool in_range = std::isfinite(number) && std::fabs(number) <= double(FLT_MAX);
    // Converting a double beyond the float range is undefined behavior, so the cast runs only
    // after the check above. The 0.0f is a filler that is never returned, because in_range is
    // already false.
    float converted = in_range ? static_cast<float>(number) : 0.0f;
    // Tests the rounded float, not the double that was read: 32.0000001 becomes 32.0f and passes a
    // maximum of 32, while 32.5 fails.
    if (in_range && (converted < range.min || converted > range.max)) in_range = false;
    if (!in_range) {
        // The message quotes the double as read, not the rounded float. For editor.size set to 40
        // the setting part is "editor.size 40" and the range part "8–32".
        std::string setting(name);
        setting.append(" ").append(number_text(number));
        problems.push_back(format_message_current(
            "config-out-of-range",
            MessageArgs()
                .set("setting", setting)
                .set("label", format_message_current(range.label_id))
                .set("range", number_text(range.min) + "\u2013" + number_text(range.max))));
        return std::nullopt;
    }
    return converted;
}

// ---- validators by kind ----

void validate_bool(std::optional<bool>& field, const JsonValue& value, std::string_view name,
                   SettingsProblems& problems) {
    // A value of another kind, such as 1 or "true", is reported and not converted; the field keeps
    // what it had.
    if (value.is_bool())
        field = value.as_bool();
    else
        problem(problems, "config-not-bool", name);
}

// A string that is not blank, stored as written.
void validate_text(std::optional<std::string>& field, const JsonValue& value, std::string_view name,
                   SettingsProblems& problems) {
    // The kind is tested first because as_string may only be called on a string. Trimming serves
    // only the blank test, so surrounding blanks in an accepted text are kept.
    if (!value.is_string())
        problem(problems, "config-not-string", name);
    else if (trim_white_space(value.as_string()).empty())
        problem(problems, "config-empty", name);
    else
        field = value.as_string();
}

// On failure check_range has already added the problem, so nothing more is reported here and the
// field stays as it was.
void validate_float(std::optional<float>& field, const JsonValue& value, std::string_view name,
                    const Range& range, SettingsProblems& problems) {
    if (auto number = check_range(value, name, range, problems)) field = *number;
}

// The position of a name in the array is the numeric value of its enumerator, so both lists need
// the same order and length. A wrong kind and an unknown name give the same message.
template <class E, size_t N>
void validate_enum(std::optional<E>& field, const JsonValue& value, std::string_view name,
                   const std::array<std::string_view, N>& names, std::string_view message_id,
                   SettingsProblems& problems) {
    if (value.is_string()) {
        // Exact and case-sensitive: "zh-cn" is not a language.
        auto it = std::find(names.begin(), names.end(), value.as_string());
        if (it != names.end()) {
            // For the theme, "light" stands at index 2 and becomes ThemeMode::Light, whose value
            // is 2.
            field = static_cast<E>(it - names.begin());
            return;
        }
    }
    problem(problems, message_id, name);
}

// Stores commands under the language's id rather than the name the user wrote, so several names of
// one language share one entry. Entries go straight into the field, and a rejected entry costs
// only itself.
void validate_language_map(std::map<std::string, std::string>& field, const JsonValue& value,
                           std::string_view name, SettingsProblems& problems) {
    if (!value.is_object()) {
        problem(problems, "config-not-object", name);
        return;
    }
    for (const auto& [key, command] : value.as_object()) {
        const syntax::Language* language = syntax::Language::by_name(key);
        if (!language) {
            problems.push_back(format_message_current("config-unknown-language",
                                                      MessageArgs().set("name", name).set("language", key)));
            continue;
        }
        if (!command.is_string()) {
            // Names the exact member in the message, for instance "format.commands." followed by
            // the key as written.
            problem(problems, "config-not-string", std::string(name) + "." + key);
            continue;
        }
        std::string_view trimmed = trim_white_space(command.as_string());
        // A blank command is skipped without a message. As this comes before the duplicate test, a
        // blank entry neither replaces an earlier command for the same language nor counts as a
        // duplicate.
        if (trimmed.empty()) continue;
        std::string id(language->id);
        // Keys come in byte order, so the later of two names of one language wins.
        if (field.contains(id))
            problems.push_back(format_message_current("config-duplicate-language",
                                                      MessageArgs().set("name", name).set("language", key)));
        // Assignment replaces an earlier command, where insert would keep it. The duplicate
        // message above names the later key, which is the one that takes effect.
        field[id] = std::string(trimmed);
    }
}

// ---- to-JSON by kind ----

std::optional<JsonValue> bool_json(const std::optional<bool>& field) {
    // An unset field gives no value rather than a JSON null, which tells the writer to leave the
    // key out. The other converters below follow the same rule.
    if (!field) return std::nullopt;
    return JsonValue(*field);
}

std::optional<JsonValue> text_json(const std::optional<std::string>& field) {
    if (!field) return std::nullopt;
    return JsonValue(*field);
}

std::optional<JsonValue> float_json(const std::optional<float>& field) {
    if (!field) return std::nullopt;
    // Passing the float itself would widen it and put digits into the file that the user never
    // typed.
    return JsonValue(float_setting_to_json(*field));
}

std::optional<JsonValue> integer_json(const std::optional<uint32_t>& field) {
    if (!field) return std::nullopt;
    // A double holds every 32-bit integer exactly, so the conversion inside JsonValue loses
    // nothing.
    return JsonValue(*field);
}

// The inverse of validate_enum: the enumerator's value indexes the same names array, so a row has
// to pass one array to both functions.
template <class E, size_t N>
std::optional<JsonValue> enum_json(const std::optional<E>& field,
                                   const std::array<std::string_view, N>& names) {
    if (!field) return std::nullopt;
    // The index is not checked, so an enumerator added without a matching name would read past the
    // end of the array.
    return JsonValue(names[static_cast<size_t>(*field)]);
}

// An empty list means unset, so it yields no value and is never written as []. Items keep their
// order.
std::optional<JsonValue> list_json(const std::vector<std::string>& field) {
    if (field.empty()) return std::nullopt;
    JsonValue out = JsonValue::array();
    for (const std::string& item : field)
        out.push(JsonValue(item));
    return out;
}

// An empty map means unset, as with lists. The keys written are language ids, so another name the
// user typed for a language appears as its id once this value is written.
std::optional<JsonValue> map_json(const std::map<std::string, std::string>& field) {
    if (field.empty()) return std::nullopt;
    JsonValue out = JsonValue::object();
    for (const auto& [id, command] : field)
        out.set(id, JsonValue(command));
    return out;
}

// ---- validators of single keys ----

void validate_tab_width(Settings& settings, const JsonValue& value, std::string_view name,
                        SettingsProblems& problems) {
    // Any problem with kind or range has been reported by check_range, so an empty result just
    // ends the validation.
    auto number = check_range(value, name, TAB_WIDTH, problems);
    if (!number) return;
    // Tests the converted float: 4.5 is refused, while 4.00000001 has already been rounded to 4.0f
    // and is accepted.
    if (*number != std::trunc(*number)) {
        problems.push_back(format_message_current(
            "config-not-integer", MessageArgs().set("name", name).set("value", float_text(*number))));
        return;
    }
    // The value is whole and within 1 to 16 here, so the cast is exact and cannot go negative.
    settings.editor.tab_width = static_cast<uint32_t>(*number);
}

// Differs from validate_text in two ways: a blank string leaves the setting unset without a
// problem, and the stored text is trimmed.
void validate_terminal_external(Settings& settings, const JsonValue& value, std::string_view name,
                                SettingsProblems& problems) {
    if (!value.is_string()) {
        problem(problems, "config-not-string", name);
        return;
    }
    // A blank program name simply means "none".
    std::string_view trimmed = trim_white_space(value.as_string());
    if (!trimmed.empty()) settings.terminal.external = std::string(trimmed);
}

// Unlike the tab width, a fraction is rounded instead of refused: 1000.5 is stored as 1001. The
// range check comes first, so the rounded number is never negative and fits 32 bits.
void validate_scrollback(Settings& settings, const JsonValue& value, std::string_view name,
                         SettingsProblems& problems) {
    auto number = check_range(value, name, SCROLLBACK_LINES, problems);
    // std::lround rounds halves away from zero.
    if (number) settings.terminal.scrollback = static_cast<uint32_t>(std::lround(*number));
}

void validate_worktree_copy(Settings& settings, const JsonValue& value, std::string_view name,
                            SettingsProblems& problems) {
    if (!value.is_array()) {
        problem(problems, "config-not-array", name);
        return;
    }
    // Items are collected apart and moved into the field at the end, so the result replaces the
    // old list instead of extending it. If every item is rejected, the list ends up empty, which
    // means unset.
    std::vector<std::string> items;
    for (const JsonValue& item : value.as_array()) {
        // The kind test has to stand first, since as_string is only for strings. Accepted items
        // are stored untrimmed and duplicates are kept; each rejected item adds its own problem,
        // which names the key but not the item's position.
        if (item.is_string() && !trim_white_space(item.as_string()).empty())
            items.push_back(item.as_string());
        else
            problem(problems, "config-item-not-non-empty-string", name);
    }
    settings.git.worktree_copy = std::move(items);
}

// Turns each listed language name into the language's id. Unknown names and items that are not
// strings are reported one by one, and the remaining items still count.
void validate_on_save_exclude(Settings& settings, const JsonValue& value, std::string_view name,
                              SettingsProblems& problems) {
    if (!value.is_array()) {
        problem(problems, "config-not-array", name);
        return;
    }
    std::vector<std::string> ids;
    for (const JsonValue& item : value.as_array()) {
        if (!item.is_string()) {
            problem(problems, "config-item-not-string", name);
            continue;
        }
        const syntax::Language* language = syntax::Language::by_name(item.as_string());
        if (!language) {
            problems.push_back(
                format_message_current("config-unknown-language",
                                       MessageArgs().set("name", name).set("language", item.as_string())));
            continue;
        }
        // Compares ids rather than written names, so two names of one language give one entry at
        // the place of the first. Unlike duplicates in the language maps, this is not reported.
        if (std::find(ids.begin(), ids.end(), language->id) == ids.end()) ids.emplace_back(language->id);
    }
    settings.format.on_save_exclude = std::move(ids);
}

// ---- the enumerations' written names, in enumeration order ----

constexpr std::array<std::string_view, 3> THEME_NAMES = {"auto", "dark", "light"};
// The order has to match LanguageSetting, where ZhCN is 0. Sorting the names alphabetically would
// make "auto" load as ZhCN.
constexpr std::array<std::string_view, 3> LANGUAGE_NAMES = {"zh-CN", "en-US", "auto"};
constexpr std::array<std::string_view, 2> TITLE_BAR_STYLE_NAMES = {"custom", "native"};
constexpr std::array<std::string_view, 2> TERMINAL_POSITION_NAMES = {"bottom", "right"};
constexpr std::array<std::string_view, 4> OPTION_AS_META_NAMES = {"left", "right", "both", "none"};

// The rows are plain functions over one field each; these macros spell the
// repeated pairs once.
#define ZAND_VALIDATE(body)                                                                                  \
    [](Settings& s, const JsonValue& v, std::string_view n, SettingsProblems& p) {                           \
        (void)s;                                                                                             \
        body;                                                                                                \
    }
// These lambdas capture nothing, which lets them convert to the plain function pointers that
// SettingsKey holds. The body can use only the parameter s and names visible at namespace scope.
#define ZAND_TO_JSON(body) [](const Settings& s) -> std::optional<JsonValue> { return body; }
// The field is a path inside Settings such as editor.word_wrap, pasted after "s." in both lambdas,
// so reading and writing cannot end up on different fields.
#define ZAND_BOOL_KEY(key, field)                                                                            \
    SettingsKey {                                                                                            \
        key, ZAND_VALIDATE(validate_bool(s.field, v, n, p)), ZAND_TO_JSON(bool_json(s.field))                \
    }
#define ZAND_TEXT_KEY(key, field)                                                                            \
    SettingsKey {                                                                                            \
        key, ZAND_VALIDATE(validate_text(s.field, v, n, p)), ZAND_TO_JSON(text_json(s.field))                \
    }
// The range is used only when reading; the writer puts out the stored float without checking it
// again.
#define ZAND_FLOAT_KEY(key, field, range)                                                                    \
    SettingsKey {                                                                                            \
        key, ZAND_VALIDATE(validate_float(s.field, v, n, range, p)), ZAND_TO_JSON(float_json(s.field))       \
    }
// Hands the same names array to the validator and the converter, which keeps the written names and
// the enumerator values in step.
#define ZAND_ENUM_KEY(key, field, names, message_id)                                                         \
    SettingsKey {                                                                                            \
        key, ZAND_VALIDATE(validate_enum(s.field, v, n, names, message_id, p)),                              \
            ZAND_TO_JSON(enum_json(s.field, names))                                                          \
    }

// The array size has to equal the number of rows. Too many rows fail to compile, but too few leave
// trailing rows with an empty name and null function pointers, which a lookup or the writer could
// reach. The same holds for the tables below.
const std::array<SettingsKey, 9> EDITOR_KEYS = {
    ZAND_TEXT_KEY("font", editor.font),
    ZAND_FLOAT_KEY("size", editor.size, EDITOR_FONT_SIZE),
    SettingsKey{"tabWidth", validate_tab_width, ZAND_TO_JSON(integer_json(s.editor.tab_width))},
    ZAND_BOOL_KEY("autoSave", editor.auto_save),
    ZAND_BOOL_KEY("hotExit", editor.hot_exit),
    ZAND_BOOL_KEY("restoreFolder", editor.restore_folder),
    ZAND_BOOL_KEY("openFolderInNewWindow", editor.open_folder_in_new_window),
    ZAND_BOOL_KEY("stickyScroll", editor.sticky_scroll),
    ZAND_BOOL_KEY("wordWrap", editor.word_wrap),
};

// The font size here has its own range, which ends at 24 where the editor's ends at 32, though
// both share one label in messages.
const std::array<SettingsKey, 3> UI_KEYS = {
    ZAND_TEXT_KEY("font", ui.font),
    ZAND_FLOAT_KEY("size", ui.size, UI_FONT_SIZE),
    ZAND_ENUM_KEY("titleBarStyle", ui.title_bar_style, TITLE_BAR_STYLE_NAMES,
                  "config-title-bar-style-invalid"),
};

const std::array<SettingsKey, 1> TREE_KEYS = {
    ZAND_BOOL_KEY("confirmDragAndDrop", tree.confirm_drag_and_drop)};
const std::array<SettingsKey, 1> MARKDOWN_KEYS = {ZAND_BOOL_KEY("remoteImages", markdown.remote_images)};
const std::array<SettingsKey, 1> UPDATE_KEYS = {ZAND_BOOL_KEY("autoCheck", update.auto_check)};

// Two rows are spelled out because their validators have special rules: "external" accepts a blank
// string and "scrollback" rounds. Their converters are the ordinary ones for text and integers.
const std::array<SettingsKey, 11> TERMINAL_KEYS = {
    SettingsKey{"external", validate_terminal_external, ZAND_TO_JSON(text_json(s.terminal.external))},
    ZAND_BOOL_KEY("enabled", terminal.enabled),
    ZAND_BOOL_KEY("shellIntegration", terminal.shell_integration),
    ZAND_BOOL_KEY("confirmClose", terminal.confirm_close),
    ZAND_BOOL_KEY("prompt", terminal.prompt),
    ZAND_BOOL_KEY("copyOnSelect", terminal.copy_on_select),
    ZAND_BOOL_KEY("boldIsBright", terminal.bold_is_bright),
    ZAND_ENUM_KEY("position", terminal.position, TERMINAL_POSITION_NAMES, "config-terminal-position-invalid"),
    SettingsKey{"scrollback", validate_scrollback, ZAND_TO_JSON(integer_json(s.terminal.scrollback))},
    ZAND_FLOAT_KEY("minimumContrast", terminal.minimum_contrast, CONTRAST),
    ZAND_ENUM_KEY("optionAsMeta", terminal.option_as_meta, OPTION_AS_META_NAMES,
                  "config-option-as-meta-invalid"),
};

// The list row needs no optional field, since an empty vector already stands for unset.
const std::array<SettingsKey, 3> GIT_KEYS = {
    ZAND_BOOL_KEY("enabled", git.enabled),
    ZAND_TEXT_KEY("worktreeRoot", git.worktree_root),
    SettingsKey{"worktreeCopy", validate_worktree_copy, ZAND_TO_JSON(list_json(s.git.worktree_copy))},
};

// Both command maps go through the same validator and differ only in the field they fill, so their
// rules for names, blanks and duplicates stay alike.
const std::array<SettingsKey, 5> FORMAT_KEYS = {
    ZAND_BOOL_KEY("onSave", format.on_save),
    SettingsKey{"onSaveExclude", validate_on_save_exclude, ZAND_TO_JSON(list_json(s.format.on_save_exclude))},
    SettingsKey{"commands", ZAND_VALIDATE(validate_language_map(s.format.commands, v, n, p)),
                ZAND_TO_JSON(map_json(s.format.commands))},
    ZAND_BOOL_KEY("fixOnSave", format.fix_on_save),
    SettingsKey{"fixCommands", ZAND_VALIDATE(validate_language_map(s.format.fix_commands, v, n, p)),
                ZAND_TO_JSON(map_json(s.format.fix_commands))},
};

} // namespace

// Each section holds a span, which points at its key table without owning or copying it, so the
// tables need static storage. The extern declaration in the header makes this const array visible
// to other source files; without it, const would keep it local to this one.
const std::array<SettingsSection, 8> SETTINGS_SCHEMA = {
    SettingsSection{"editor", EDITOR_KEYS}, SettingsSection{"ui", UI_KEYS},
    SettingsSection{"tree", TREE_KEYS},     SettingsSection{"markdown", MARKDOWN_KEYS},
    SettingsSection{"update", UPDATE_KEYS}, SettingsSection{"terminal", TERMINAL_KEYS},
    SettingsSection{"git", GIT_KEYS},       SettingsSection{"format", FORMAT_KEYS},
};

// These rows sit at the root of the file, so messages show their bare names without a section
// prefix. The two theme names are checked only for being non-blank strings, not for naming an
// existing theme.
const std::array<SettingsKey, 4> SETTINGS_TOP_LEVEL_KEYS = {
    ZAND_ENUM_KEY("theme", theme, THEME_NAMES, "config-theme-invalid"),
    ZAND_TEXT_KEY("lightTheme", light_theme),
    ZAND_TEXT_KEY("darkTheme", dark_theme),
    ZAND_ENUM_KEY("language", language, LANGUAGE_NAMES, "config-language-invalid"),
};

double float_setting_to_json(float value) {
    // fmt writes a float's shortest round-trip digits; the double nearest to
    // them is what a person would have typed.
    std::string digits = fmt::format("{}", value);
    double out = 0;
    // from_chars ignores the locale, so the decimal point is read the same way everywhere. For
    // 12.1f the digits are "12.1" and the result is the double nearest to 12.1, where a plain cast
    // would give 12.100000381469727.
    std::from_chars(digits.data(), digits.data() + digits.size(), out);
    return out;
}

} // namespace zand::config
