// The row table and the pages' boxes. Labels are formatted once per UI
// language and kept, so painting a page every frame formats nothing.

#include "zand-app/settings/state/model.h"

#include "zand-app/kit/themes.h"
#include "zand-i18n/cached_message.h"
#include "zand-syntax/language.h"

namespace zand::app {

namespace {

using Id = SettingsRowId;
using Kind = SettingsRowKind;
using Page = SettingsPage;

// What is fixed about a row whatever its value: the page it belongs to, the kind of control it has
// and its texts.
struct RowInfo {
    Id id;
    Page page;
    Kind kind;
    // Message ids; the Git label is a literal, formatter rows name their
    // language, and an empty description means none.
    std::string_view label;
    std::string_view description;
};

// The page given here must agree with the page that lists the row in settings_rows_of. The open
// page is derived from the focused row through this table, so a mismatch would show one page while
// the focus is on a row of another.
constexpr std::array<RowInfo, SETTINGS_ROW_COUNT> ROWS = {{
    {Id::ThemeMode, Page::Appearance, Kind::ThemeMode, "settings-theme", ""},
    {Id::LightTheme, Page::Appearance, Kind::ThemeCards, "settings-light-theme", ""},
    {Id::DarkTheme, Page::Appearance, Kind::ThemeCards, "settings-dark-theme", ""},
    {Id::InterfaceLanguage, Page::Appearance, Kind::Choice, "settings-language", "settings-language-desc"},
    {Id::EditorFont, Page::Editor, Kind::FontField, "settings-editor-font", ""},
    {Id::EditorFontSize, Page::Editor, Kind::Stepper, "settings-editor-size", ""},
    {Id::TabWidth, Page::Editor, Kind::Stepper, "settings-tab-width", "settings-tab-width-desc"},
    {Id::AutoSave, Page::Editor, Kind::Toggle, "settings-auto-save", "settings-auto-save-desc"},
    {Id::HotExit, Page::Editor, Kind::Toggle, "settings-hot-exit", "settings-hot-exit-desc"},
    {Id::RestoreFolder, Page::Editor, Kind::Toggle, "settings-restore-folder",
     "settings-restore-folder-desc"},
    {Id::StickyScroll, Page::Editor, Kind::Toggle, "settings-sticky-scroll", "settings-sticky-scroll-desc"},
    {Id::WordWrap, Page::Editor, Kind::Toggle, "settings-word-wrap", "settings-word-wrap-desc"},
    {Id::RemoteImages, Page::Editor, Kind::Toggle, "settings-remote-images", "settings-remote-images-desc"},
    {Id::CheckUpdates, Page::About, Kind::Toggle, "settings-check-updates", "settings-check-updates-desc"},
    {Id::Version, Page::About, Kind::Version, "settings-version", ""},
    {Id::Updates, Page::About, Kind::Updates, "settings-updates", "settings-updates-off"},
    {Id::UiFont, Page::Appearance, Kind::FontField, "settings-ui-font", ""},
    {Id::UiFontSize, Page::Appearance, Kind::Stepper, "settings-ui-size", ""},
    {Id::SystemTitleBar, Page::Appearance, Kind::Toggle, "settings-system-title-bar",
     "settings-system-title-bar-desc"},
    {Id::FormatOnSave, Page::Format, Kind::Toggle, "settings-format-on-save", "settings-format-on-save-desc"},
    {Id::FixOnSave, Page::Format, Kind::Toggle, "settings-fix-on-save", "settings-fix-on-save-desc"},
    {Id::SkipOnSave, Page::Format, Kind::Choice, "settings-skip-on-save", "settings-skip-on-save-desc"},
    {Id::Formatter, Page::Format, Kind::Tool, "", ""},
    {Id::Fixer, Page::Format, Kind::Tool, "", ""},
    {Id::AddFormatterLanguage, Page::Format, Kind::AddLanguage, "settings-add-language", ""},
    {Id::AddFixerLanguage, Page::Format, Kind::AddLanguage, "settings-add-language", ""},
    {Id::GitModule, Page::Modules, Kind::Toggle, "", "settings-git-module-desc"},
    {Id::TerminalModule, Page::Modules, Kind::Toggle, "settings-terminal-module",
     "settings-terminal-module-desc"},
    {Id::KeySearch, Page::Keys, Kind::KeySearch, "settings-key-search", ""},
}};

// Lookups index the table by id, so it must stay in id order.
constexpr bool rows_in_id_order() {
    for (size_t i = 0; i < ROWS.size(); ++i)
        if (size_t(ROWS[i].id) != i) return false;
    return true;
}
// This also catches a forgotten entry: the array's unfilled tail is value-initialised with id 0,
// which matches only index 0.
static_assert(rows_in_id_order(), "the settings row table is indexed by row id");

// Indexed by the page's enum value, with no check of the order like the one the row table has. A
// new page must be inserted at its own position.
constexpr std::array<std::string_view, SETTINGS_PAGE_COUNT> PAGE_TITLES = {
    "settings-page-appearance", "settings-page-editor", "settings-page-format",
    "settings-page-modules",    "settings-page-keys",   "settings-page-about"};

// An id outside the table falls back to the first row, ThemeMode. Callers that also index a cache
// therefore use the id of the returned entry, which is in range, and not the one they were given.
const RowInfo& info(Id id) {
    return ROWS[size_t(id) < ROWS.size() ? size_t(id) : 0];
}

SettingsRow row(Id id) {
    return SettingsRow{id, {}};
}

// One row per language in the order given, then the add row, which is there even for an empty
// list. Two languages give three rows, and the layout later moves the add row below the box.
std::vector<SettingsRow> language_rows(Id id, std::span<const std::string> languages, Id add_row) {
    std::vector<SettingsRow> rows;
    rows.reserve(languages.size() + 1);
    for (const std::string& language : languages)
        rows.push_back(SettingsRow{id, language});
    rows.push_back(row(add_row));
    return rows;
}

// The title is a message id kept as a view, so it must outlive the group; the callers pass string
// literals. It is turned into text only when the page is laid out.
SettingsGroup group(std::initializer_list<Id> ids, std::optional<std::string_view> title = std::nullopt) {
    SettingsGroup g;
    g.title = title;
    for (Id id : ids)
        g.rows.push_back(row(id));
    return g;
}

} // namespace

// The slots are static, so the text is kept between calls. A page value out of range shows the
// first page's title.
std::string_view settings_page_title(SettingsPage page) {
    static std::array<i18n::MessageSlots, SETTINGS_PAGE_COUNT> slots;
    size_t i = size_t(page) < SETTINGS_PAGE_COUNT ? size_t(page) : 0;
    return i18n::cached_message(slots[i], PAGE_TITLES[i]);
}

// The order here is both the order on screen and the order in which the keyboard focus moves. Each
// call builds new rows with their own copies of the language names, so callers are free to move
// them out.
std::vector<SettingsGroup> settings_rows_of(SettingsPage page, SettingsFormatLists lists) {
    std::vector<SettingsGroup> groups;
    switch (page) {
    case Page::Appearance:
        groups.push_back(group({Id::ThemeMode, Id::InterfaceLanguage, Id::UiFont, Id::UiFontSize}));
        groups.push_back(group({Id::SystemTitleBar}));
        groups.push_back(group({Id::LightTheme}, "settings-light-theme"));
        groups.push_back(group({Id::DarkTheme}, "settings-dark-theme"));
        break;
    case Page::Editor:
        groups.push_back(group({Id::EditorFont, Id::EditorFontSize}));
        groups.push_back(group({Id::TabWidth}));
        groups.push_back(
            group({Id::AutoSave, Id::HotExit, Id::RestoreFolder, Id::StickyScroll, Id::WordWrap}));
        groups.push_back(group({Id::RemoteImages}));
        break;
    case Page::Format:
        groups.push_back(group({Id::FormatOnSave, Id::FixOnSave, Id::SkipOnSave}));
        groups.push_back(SettingsGroup{language_rows(Id::Formatter, lists.format, Id::AddFormatterLanguage),
                                       "settings-section-format-tools"});
        groups.push_back(SettingsGroup{language_rows(Id::Fixer, lists.fix, Id::AddFixerLanguage),
                                       "settings-section-fix-tools"});
        break;
    case Page::Modules:
        groups.push_back(group({Id::GitModule, Id::TerminalModule}));
        break;
    // This page has no boxes. Its single focusable row, KeySearch, is added by all_settings_rows,
    // and its list of shortcuts is laid out by shortcut_groups_of.
    case Page::Keys:
        break;
    case Page::About:
        groups.push_back(group({Id::Version}));
        groups.push_back(group({Id::Updates, Id::CheckUpdates}));
        break;
    }
    return groups;
}

// The page state's focused row stands for the page as well: select_settings_page and
// move_settings_focus compare pages through this lookup to decide whether to reset the scroll.
SettingsPage settings_row_page(SettingsRowId id) {
    return info(id).page;
}

SettingsRowKind settings_row_kind(SettingsRowId id) {
    return info(id).kind;
}

// For a language the syntax table does not know, the result is a view into `row.language`, so it
// is valid only while that row lives unchanged. Language rows have to be answered first because
// their table label is empty.
std::string_view settings_row_labels(const SettingsRow& row) {
    if (row.has_language()) {
        const syntax::Language* language = syntax::Language::by_name(row.language);
        return language ? language->name : std::string_view(row.language);
    }
    // A product name, the same in every language.
    if (row.id == Id::GitModule) return "Git";
    static std::array<i18n::MessageSlots, SETTINGS_ROW_COUNT> slots;
    const RowInfo& r = info(row.id);
    return i18n::cached_message(slots[size_t(r.id)], r.label);
}

// No description also means a lower row: the layout gives 54 px to rows with one and 40 px to the
// rest, apart from language and theme rows.
std::optional<std::string_view> settings_row_descriptions(SettingsRowId id) {
    const RowInfo& r = info(id);
    if (r.description.empty()) return std::nullopt;
    static std::array<i18n::MessageSlots, SETTINGS_ROW_COUNT> slots;
    return i18n::cached_message(slots[size_t(r.id)], r.description);
}

// A theme's cache slot is its position counted through the dark list and on into the light one. If
// there are six dark themes, the second light one has slot 7. A name in neither list, or past the
// twelfth slot, is returned as given, and that view is only as good as the caller's string.
std::string_view theme_display_name(std::string_view theme_name) {
    // Dark themes first, then light ones.
    static std::array<i18n::MessageSlots, 12> slots;
    size_t slot = 0;
    for (std::span<const ThemeEntry> list : {dark_themes(), light_themes()})
        for (const ThemeEntry& entry : list) {
            if (entry.name == theme_name && slot < slots.size()) {
                // The id is built only the first time per language.
                i18n::UiLanguage language = i18n::current_ui_language();
                i18n::MessageSlot& cell = slots[slot][i18n::ui_language_index(language)];
                if (!cell.is_filled())
                    cell.init_once(language, "settings-theme-name-" + std::string(theme_name));
                return cell.text();
            }
            // Counts every entry passed over and is not reset between the lists; otherwise a light
            // theme would share a slot with a dark one and show its name.
            ++slot;
        }
    return theme_name;
}

// Each language is named in itself, so users can find their own whatever the UI language is; only
// the automatic choice is translated. No choice gives an empty label.
std::string_view language_choice_label(std::optional<config::LanguageSetting> choice) {
    if (!choice) return {};
    switch (*choice) {
    case config::LanguageSetting::ZhCN:
        return "简体中文";
    case config::LanguageSetting::EnUS:
        return "English";
    case config::LanguageSetting::Auto:
        break;
    }
    return ZAND_CACHED_MESSAGE("settings-language-auto");
}

std::string_view theme_auto_label() {
    return ZAND_CACHED_MESSAGE("settings-theme-auto");
}
std::string_view theme_dark_label() {
    return ZAND_CACHED_MESSAGE("settings-theme-dark");
}
std::string_view theme_light_label() {
    return ZAND_CACHED_MESSAGE("settings-theme-light");
}

// The rows of the given pages joined into one sequence, which move_settings_focus steps through.
// With Appearance followed by Editor, the row after DarkTheme is EditorFont, so the focus crosses
// from page to page.
std::vector<SettingsRow> all_settings_rows(std::span<const SettingsPage> pages, SettingsFormatLists lists) {
    std::vector<SettingsRow> rows;
    for (SettingsPage page : pages) {
        // settings_rows_of returns nothing for this page, so without this row the arrow through
        // the pages would skip it and first_row_of would fall back to a default row.
        if (page == Page::Keys) {
            rows.push_back(row(Id::KeySearch));
            continue;
        }
        // The returned groups live until the loop ends and belong to no one else, so their rows
        // can be moved instead of copied.
        for (SettingsGroup& g : settings_rows_of(page, lists))
            for (SettingsRow& r : g.rows)
                rows.push_back(std::move(r));
    }
    return rows;
}

} // namespace zand::app
