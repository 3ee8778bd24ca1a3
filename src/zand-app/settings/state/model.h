#pragma once
// The settings page's model: its six pages, its 29 rows, which page and box
// each row sits in, the control each row has, and the fixed choice lists.
// Pure functions of their arguments and of the current UI language; the
// page's state lives elsewhere.

#include "zand-config/settings.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zand::app {

// In the order the page list shows them.
enum class SettingsPage : uint8_t { Appearance, Editor, Format, Modules, Keys, About };
inline constexpr size_t SETTINGS_PAGE_COUNT = 6;
inline constexpr std::array<SettingsPage, SETTINGS_PAGE_COUNT> ALL_SETTINGS_PAGES = {
    SettingsPage::Appearance, SettingsPage::Editor, SettingsPage::Format,
    SettingsPage::Modules,    SettingsPage::Keys,   SettingsPage::About};

enum class SettingsRowId : uint64_t {
    ThemeMode = 0,
    LightTheme = 1,
    DarkTheme = 2,
    InterfaceLanguage = 3,
    EditorFont = 4,
    EditorFontSize = 5,
    TabWidth = 6,
    AutoSave = 7,
    HotExit = 8,
    RestoreFolder = 9,
    StickyScroll = 10,
    WordWrap = 11,
    RemoteImages = 12,
    CheckUpdates = 13,
    Version = 14,
    Updates = 15,
    UiFont = 16,
    UiFontSize = 17,
    SystemTitleBar = 18,
    FormatOnSave = 19,
    FixOnSave = 20,
    SkipOnSave = 21,
    Formatter = 22,
    Fixer = 23,
    AddFormatterLanguage = 24,
    AddFixerLanguage = 25,
    GitModule = 26,
    TerminalModule = 27,
    KeySearch = 28,
};
inline constexpr size_t SETTINGS_ROW_COUNT = 29;

enum class SettingsRowKind : uint8_t {
    FontField,
    Stepper,
    ThemeMode,
    ThemeCards,
    Toggle,
    Tool,
    AddLanguage,
    Choice,
    KeySearch,
    Version,
    Updates,
};

// A row of the page. Formatter and fixer rows exist once per language, so
// they carry its name; every other row is its id alone.
struct SettingsRow {
    SettingsRowId id = SettingsRowId::ThemeMode;
    // As the language table spells it; read only for Formatter and Fixer.
    std::string language;

    SettingsRow() = default;
    // A row is named by its id alone wherever it has no language.
    SettingsRow(SettingsRowId row_id) : id(row_id) {}
    SettingsRow(SettingsRowId row_id, std::string language_name)
        : id(row_id), language(std::move(language_name)) {}

    bool has_language() const { return id == SettingsRowId::Formatter || id == SettingsRowId::Fixer; }
    friend bool operator==(const SettingsRow& a, const SettingsRow& b) {
        return a.id == b.id && (!a.has_language() || a.language == b.language);
    }
};

// The rows of one box of a page, and the message id of the title above the
// box, if it has one.
struct SettingsGroup {
    std::vector<SettingsRow> rows;
    std::optional<std::string_view> title;
};

// The languages the Format page lists in its formatter and fixer boxes, in
// display order.
struct SettingsFormatLists {
    std::span<const std::string> format;
    std::span<const std::string> fix;
};

// The selector's segments, left to right.
inline constexpr std::array<config::ThemeMode, 3> THEME_MODE_SEGMENTS = {
    config::ThemeMode::Auto, config::ThemeMode::Light, config::ThemeMode::Dark};
// The language menu's entries, top to bottom.
inline constexpr std::array<config::LanguageSetting, 3> LANGUAGE_CHOICES = {
    config::LanguageSetting::Auto, config::LanguageSetting::ZhCN, config::LanguageSetting::EnUS};

// The page's title in the current UI language.
std::string_view settings_page_title(SettingsPage page);

// The boxes of a page in order; only the Format page reads `lists`. The Keys
// page draws its own content and has none.
std::vector<SettingsGroup> settings_rows_of(SettingsPage page, SettingsFormatLists lists);

SettingsPage settings_row_page(SettingsRowId id);
SettingsRowKind settings_row_kind(SettingsRowId id);

// The row's label. A formatter or fixer row shows its language's display
// name, or the stored name when no language has it; the result then may
// point into `row`, so it lives as long as the row.
std::string_view settings_row_labels(const SettingsRow& row);
// The description line's message text, or none (formatter and fixer rows
// paint a tool state line of their own instead).
std::optional<std::string_view> settings_row_descriptions(SettingsRowId id);

// The display name of a built-in theme; any other name comes back as it is.
std::string_view theme_display_name(std::string_view theme_name);
// Empty for no choice. The two language names read the same in every UI
// language, so a user who cannot read the current one still finds theirs.
std::string_view language_choice_label(std::optional<config::LanguageSetting> choice);

std::string_view theme_auto_label();
std::string_view theme_dark_label();
std::string_view theme_light_label();

// The rows of `pages` in page order, then box order; the Keys page gives its
// search row. Over all pages in value order this is the keyboard's order.
std::vector<SettingsRow> all_settings_rows(std::span<const SettingsPage> pages, SettingsFormatLists lists);

} // namespace zand::app
