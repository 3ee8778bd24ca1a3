/*
 * Checks how configuration text becomes Settings plus a list of worded problems, and how changed
 * settings are merged back over a file. Loading tests compare whole problem lists, so wording,
 * count and order all matter; the wording follows the process-wide UI language, which
 * LanguageGuard fixes for a test. Merge tests run the schema tables through merge_into_file, with
 * or without the baseline the settings were first read as, and compare the resulting JSON.
 */
#include "zand-config/settings.h"

#include "zand-i18n/ui_language.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace zand::config;
using ::testing::ElementsAre;
using zand::i18n::UiLanguage;

namespace {

// Switches the UI language for one scope. The old one is saved in the initializer list, before the
// constructor body replaces it.
class LanguageGuard {
  public:
    explicit LanguageGuard(UiLanguage language) : m_saved(zand::i18n::current_ui_language()) {
        zand::i18n::set_current_ui_language(language);
    }
    ~LanguageGuard() { zand::i18n::set_current_ui_language(m_saved); }

  private:
    UiLanguage m_saved;
};

// Finds the schema row for a key; an empty section means the top-level table. The result refers
// into the table itself. An unknown name fails the test but still returns some row, since a
// reference has to refer to something.
const SettingsKey& key_row(std::string_view section, std::string_view key) {
    if (section.empty()) {
        for (const SettingsKey& row : SETTINGS_TOP_LEVEL_KEYS)
            if (row.name == key) return row;
    }
    for (const SettingsSection& s : SETTINGS_SCHEMA)
        if (s.name == section)
            for (const SettingsKey& row : s.keys)
                if (row.name == key) return row;
    ADD_FAILURE() << "no key row " << section << "." << key;
    return SETTINGS_TOP_LEVEL_KEYS[0];
}

// Does what the settings page's writer does: every key row of every section,
// then the top-level rows, merged against the file's present contents.
JsonValue merge_into_file(const Settings& to_write, const Settings* baseline, const JsonValue& file) {
    // Starts empty and is filled from schema rows alone, so a key in the file that the schema
    // doesn't have is not carried over.
    JsonValue root = JsonValue::object();
    const JsonValue* file_root = file.is_object() ? &file : nullptr;
    for (const SettingsSection& section : SETTINGS_SCHEMA) {
        const JsonValue* file_section = file_root ? file_root->find(section.name) : nullptr;
        // A section that isn't an object, such as "editor": 3, has no keys to keep and is handled
        // as if it were absent.
        if (file_section && !file_section->is_object()) file_section = nullptr;
        JsonValue out = JsonValue::object();
        for (const SettingsKey& row : section.keys)
            if (auto value = merge_setting_value(to_write, baseline, row, file_section))
                out.set(std::string(row.name), std::move(*value));
        // A section in which no key gave a value is left out, so no empty objects are written.
        if (!out.as_object().empty()) root.set(std::string(section.name), std::move(out));
    }
    for (const SettingsKey& row : SETTINGS_TOP_LEVEL_KEYS)
        if (auto value = merge_setting_value(to_write, baseline, row, file_root))
            root.set(std::string(row.name), std::move(*value));
    return root;
}

// Uses the lenient reader, so test texts may hold comments. Text that doesn't parse throws from
// value() and fails the test.
JsonValue parse(std::string_view text) {
    return json_parse(text).value().value;
}

} // namespace

// Each case pairs a configuration text with the exact problems it must give; an empty list means
// the text is accepted in silence.
TEST(LoadSettings, ProblemsInEnglish) {
    LanguageGuard guard(UiLanguage::EnUS);
    struct Case {
        std::string_view json;
        std::vector<std::string> problems;
    };
    // Similar mistakes are treated differently from key to key. A blank editor.font is a problem,
    // but a blank terminal.external or format command is not. In git.worktreeCopy the blank and
    // the number are each reported and the repeated .env is not. In format.onSaveExclude "Rust" is
    // a quiet repeat of "rust". Numbers are quoted back without an exponent, so 1e20 appears as 1
    // and twenty zeros.
    const Case cases[] = {
        {R"({"editor":{"tabWidth":0}})",
         {"editor.tabWidth 0 is outside the tab width range (1–16); ignored"}},
        {R"({"editor":{"tabWidth":2.5}})", {"editor.tabWidth should be an integer (currently 2.5); ignored"}},
        {R"({"editor":{"tabWidth":"4"}})", {"editor.tabWidth should be a number; ignored"}},
        {R"({"editor":{"size":40}})", {"editor.size 40 is outside the font size range (8–32); ignored"}},
        {R"({"editor":{"size":1e20}})",
         {"editor.size 100000000000000000000 is outside the font size range (8–32); ignored"}},
        {R"({"editor":{"tabWidth":1e300}})",
         {"editor.tabWidth " + zand::config::json_shortest_decimal(1e300) +
          " is outside the tab width range (1–16); ignored"}},
        {R"({"ui":{"size":24.5}})", {"ui.size 24.5 is outside the font size range (8–24); ignored"}},
        {R"({"terminal":{"scrollback":1000001}})",
         {"terminal.scrollback 1000001 is outside the line count range (0–1000000); ignored"}},
        {R"({"terminal":{"minimumContrast":-0.5}})",
         {"terminal.minimumContrast -0.5 is outside the contrast range (0–21); ignored"}},
        {R"({"Editor":1})", {"Unknown setting Editor; ignored"}},
        {R"({"editor.size":12})", {"Unknown setting editor.size; ignored"}},
        {R"({"editor":{"fontSize":12}})", {"Unknown setting editor.fontSize; ignored"}},
        {R"({"editor":3})", {"editor should be an object; ignored"}},
        {R"({"editor":{"font":"  "}})", {"editor.font is empty; ignored"}},
        {R"({"darkTheme":7})", {"darkTheme should be a string; ignored"}},
        {R"({"editor":{"wordWrap":"yes"}})", {"editor.wordWrap should be true or false; ignored"}},
        {R"({"theme":"Dark"})", {"theme must be auto, dark, or light; ignored"}},
        {R"({"language":"zh-cn"})", {"language must be auto, zh-CN, or en-US; ignored"}},
        {R"({"ui":{"titleBarStyle":1}})", {"ui.titleBarStyle should be \"custom\" or \"native\"; ignored"}},
        {R"({"terminal":{"position":"left"}})",
         {"terminal.position should be \"bottom\" or \"right\"; ignored"}},
        {R"({"terminal":{"optionAsMeta":"meta"}})",
         {"terminal.optionAsMeta should be \"left\", \"right\", \"both\", or \"none\"; ignored"}},
        {R"({"terminal":{"external":3}})", {"terminal.external should be a string; ignored"}},
        {R"({"terminal":{"external":"  "}})", {}},
        {R"({"git":{"worktreeCopy":".env"}})", {"git.worktreeCopy should be an array; ignored"}},
        {R"({"git":{"worktreeCopy":[".env", " ", 1, ".env"]}})",
         {"Items in git.worktreeCopy should be non-empty strings; ignored",
          "Items in git.worktreeCopy should be non-empty strings; ignored"}},
        {R"({"format":{"onSaveExclude":["rust", "Rust", 3, "nope"]}})",
         {"Items in format.onSaveExclude should be strings; ignored",
          "Unknown language “nope” in format.onSaveExclude; ignored"}},
        {R"({"format":{"onSaveExclude":{}}})", {"format.onSaveExclude should be an array; ignored"}},
        {R"({"format":{"commands":[]}})", {"format.commands should be an object; ignored"}},
        {R"({"format":{"commands":{"TypeScript":"a","typescript":"b","js":"c"}}})",
         {"Unknown language “js” in format.commands; ignored",
          "“typescript” in format.commands refers to the same language as another entry; using "
          "“typescript”"}},
        {R"({"format":{"fixCommands":{"toml":3,"rust":"  "}}})",
         {"format.fixCommands.toml should be a string; ignored"}},
        {"not json", {"The configuration file isn’t valid JSON; using default settings"}},
        {"", {"The configuration file isn’t valid JSON; using default settings"}},
        {"[1]", {"The top level of the configuration file should be an object; using default settings"}},
        // Order: sections in schema order (keys in byte order), top-level keys, unknown root keys.
        {R"({"zzz":1,"theme":"x","aaa":2,"ui":{"size":"a"},"editor":{"wordWrap":1,"autoSave":2}})",
         {"editor.autoSave should be true or false; ignored",
          "editor.wordWrap should be true or false; ignored", "ui.size should be a number; ignored",
          "theme must be auto, dark, or light; ignored", "Unknown setting aaa; ignored",
          "Unknown setting zzz; ignored"}},
        // Comments, trailing commas and a byte-order mark are fine.
        {"\xEF\xBB\xBF{ // mine\n \"theme\": \"dark\", /* x */ \"editor\": {\"size\": 13,},\n}", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(load_settings(c.json).problems, c.problems) << c.json;
}

// Shows that the text follows the current language while key paths and numbers stay as they are.
TEST(LoadSettings, ProblemsInChinese) {
    LanguageGuard guard(UiLanguage::ZhCN);
    EXPECT_THAT(load_settings(R"({"editor":{"tabWidth":0}})").problems,
                ElementsAre("editor.tabWidth 0 超出制表符长度范围（1–16），已忽略"));
    EXPECT_THAT(load_settings(R"({"Editor":1})").problems, ElementsAre("无法识别 Editor，已忽略"));
    EXPECT_THAT(load_settings("{").problems, ElementsAre("配置文件不是有效的 JSON，已使用默认设置"));
}

// Loads one file that touches many keys and checks the value each one ends up with after trimming,
// rounding and merging of duplicates.
TEST(LoadSettings, StoredValues) {
    LanguageGuard guard(UiLanguage::EnUS);
    auto loaded = load_settings(R"({
        "editor": {"font": "  Mono ", "size": 32.00000001, "tabWidth": 4, "autoSave": true, "wordWrap": false},
        "ui": {"size": 12.1, "titleBarStyle": "native"},
        "terminal": {"external": " foot ", "scrollback": 1000.6, "minimumContrast": 4.5,
                     "position": "right", "optionAsMeta": "both"},
        "git": {"worktreeRoot": "../wt", "worktreeCopy": [".env", "", ".env"]},
        "format": {"onSaveExclude": ["rust", "Rust", "TOML"],
                   "commands": {"TypeScript": "a", "typescript": " b ", "rust": "  "}},
        "theme": "light", "language": "en-US"
    })");
    const Settings& s = loaded.settings;
    EXPECT_EQ(s.editor.font, "  Mono ") << "stored as written; FontSetting::parse trims later";
    // Slightly above the limit of 32 in the file, but floats near 32 are about 0.000004 apart, so
    // the excess vanishes and the value is accepted as exactly 32.
    EXPECT_EQ(s.editor.size, 32.0f);
    EXPECT_EQ(s.editor.tab_width, 4u);
    EXPECT_EQ(s.editor.auto_save, true);
    EXPECT_EQ(s.editor.word_wrap, false);
    // A key absent from the file stays unset, which is different from being false.
    EXPECT_FALSE(s.editor.hot_exit);
    EXPECT_EQ(s.ui.size, 12.1f);
    EXPECT_EQ(s.ui.title_bar_style, TitleBarStyle::Native);
    // Trimmed on loading, unlike editor.font above.
    EXPECT_EQ(s.terminal.external, "foot");
    // A fractional line count is rounded to the nearest whole number, 1000.6 to 1001, and a half
    // goes up, as 2.5 to 3 below. A fractional tabWidth is refused instead.
    EXPECT_EQ(s.terminal.scrollback, 1001u);
    EXPECT_EQ(s.terminal.minimum_contrast, 4.5f);
    EXPECT_EQ(s.terminal.position, TerminalPosition::Right);
    EXPECT_EQ(s.terminal.option_as_meta, OptionAsMeta::Both);
    EXPECT_EQ(s.git.worktree_root, "../wt");
    // The blank item is dropped, but the repeated one is kept.
    EXPECT_THAT(s.git.worktree_copy, ElementsAre(".env", ".env"));
    // Language names are matched without regard to case and stored in lower case, so "Rust" falls
    // together with "rust" and is dropped.
    EXPECT_THAT(s.format.on_save_exclude, ElementsAre("rust", "toml"));
    // The blank rust command is dropped and the two TypeScript spellings become one entry. The one
    // already spelled "typescript" wins, and its command is trimmed to "b".
    ASSERT_EQ(s.format.commands.size(), 1u);
    EXPECT_EQ(s.format.commands.at("typescript"), "b");
    EXPECT_EQ(s.theme, ThemeMode::Light);
    EXPECT_EQ(s.language, LanguageSetting::EnUS);
    EXPECT_EQ(loaded.problems.size(), 2u); // the blank worktreeCopy item and the duplicate TypeScript

    EXPECT_EQ(load_settings(R"({"terminal":{"scrollback":1000000}})").settings.terminal.scrollback, 1000000u);
    EXPECT_EQ(load_settings(R"({"terminal":{"scrollback":2.5}})").settings.terminal.scrollback, 3u);
    // A rejected value leaves only its own key unset.
    auto partly = load_settings(R"({"editor":{"tabWidth":0,"size":14},"theme":"nope","language":"auto"})");
    // A tab width of 0 and an unknown theme are left unset, while the size next to them and the
    // language still load.
    EXPECT_FALSE(partly.settings.editor.tab_width);
    EXPECT_EQ(partly.settings.editor.size, 14.0f);
    EXPECT_FALSE(partly.settings.theme);
    EXPECT_EQ(partly.settings.language, LanguageSetting::Auto);
}

// Section names and top-level keys count as root keys. The match is exact, so another case, a
// dotted path or a key that lives inside a section doesn't.
TEST(LoadSettings, RootKeys) {
    for (std::string_view key : {"editor", "ui", "tree", "markdown", "update", "terminal", "git", "format",
                                 "theme", "lightTheme", "darkTheme", "language"})
        EXPECT_TRUE(is_settings_root_key(key)) << key;
    for (std::string_view key : {"Editor", "editor.size", "size", ""})
        EXPECT_FALSE(is_settings_root_key(key)) << key;
}

// A key whose value equals the baseline counts as untouched, and the file's present JSON for it is
// kept even where loading would refuse it. A key that differs from the baseline takes the new
// value, or disappears if it is now unset.
TEST(MergeSettingValue, UnchangedKeysKeepWhatTheFileHas) {
    LanguageGuard guard(UiLanguage::EnUS);
    // What the window read at its creation.
    std::string_view old_text = R"({"editor":{"tabWidth":4,"font":"Mono"},"theme":"light",
                                    "terminal":{"scrollback":1000.6}})";
    // scrollback loads as 1001 here although the file says 1000.6; the comparisons below are made
    // with the rounded value.
    Settings baseline = load_settings(old_text).settings;
    // The user has edited the file by hand since: an invalid tab width, a
    // comment, and a key this version does not know.
    JsonValue file_now = parse(R"({
        // hand-edited
        "editor": {"tabWidth": 0, "font": "Mono", "mystery": [1, 2]},
        "theme": "light",
        "terminal": {"scrollback": 1000.6},
        "git": {"worktreeCopy": "oops"}
    })");
    // The settings page changes only the theme.
    Settings to_write = baseline;
    // The one difference from the baseline, so "theme" is the one key that doesn't come from
    // file_now.
    to_write.theme = ThemeMode::Dark;
    JsonValue merged = merge_into_file(to_write, &baseline, file_now);
    // tabWidth keeps its hand-written 0 although the baseline holds 4. scrollback stays 1000.6 and
    // isn't rewritten as 1001. The bad worktreeCopy also stays, because it is unset on both sides
    // and so unchanged. "mystery" is missing because merge_into_file visits schema rows alone.
    JsonValue expected = parse(R"({
        "editor": {"tabWidth": 0, "font": "Mono"},
        "theme": "dark",
        "terminal": {"scrollback": 1000.6},
        "git": {"worktreeCopy": "oops"}
    })");
    EXPECT_TRUE(merged.eq(expected)) << merged.to_string();

    // A key the page unset is left out; a key it changed is written canonically.
    to_write = baseline;
    // The baseline has Light, so an unset theme is a change, and the file's "light" must not come
    // back.
    to_write.theme.reset();
    to_write.editor.size = 12.1f;
    // Differs from the baseline's 1001, so the file's 1000.6 is replaced by the whole number.
    to_write.terminal.scrollback = 1000;
    merged = merge_into_file(to_write, &baseline, file_now);
    expected = parse(R"({
        "editor": {"tabWidth": 0, "font": "Mono", "size": 12.1},
        "terminal": {"scrollback": 1000},
        "git": {"worktreeCopy": "oops"}
    })");
    EXPECT_TRUE(merged.eq(expected)) << merged.to_string();
}

// With a null baseline nothing counts as unchanged: each key that is set is written from the
// settings, and the file's own values are not used.
TEST(MergeSettingValue, WithoutBaselineWritesCanonicalValues) {
    Settings settings;
    settings.editor.size = 12.1f;
    settings.editor.tab_width = 2;
    settings.language = LanguageSetting::ZhCN;
    settings.terminal.option_as_meta = OptionAsMeta::None;
    settings.git.worktree_copy = {"a", "b"};
    settings.format.commands = {{"rust", "rustfmt"}};
    // The file's theme is dropped because the settings leave it unset, and its size of 99 gives
    // way to 12.1.
    JsonValue merged = merge_into_file(settings, nullptr, parse(R"({"theme":"dark","editor":{"size":99}})"));
    JsonValue expected = parse(R"({
        "editor": {"size": 12.1, "tabWidth": 2},
        "terminal": {"optionAsMeta": "none"},
        "git": {"worktreeCopy": ["a", "b"]},
        "format": {"commands": {"rust": "rustfmt"}},
        "language": "zh-CN"
    })");
    EXPECT_TRUE(merged.eq(expected)) << merged.to_string();
    // Widening 12.1f to double would give 12.1000003814..., which would show up in the file. The
    // conversion goes by the float's short decimal form and yields the double 12.1.
    EXPECT_EQ(float_setting_to_json(12.1f), 12.1);

    // Unchanged but absent from the file: nothing to write.
    EXPECT_FALSE(merge_setting_value(settings, &settings, key_row("", "language"), nullptr));
}
