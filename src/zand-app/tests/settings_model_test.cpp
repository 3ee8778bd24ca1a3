// The settings page's rows: which page and box they sit in, the keyboard's
// order through them, and the labels that stay untranslated.

#include "zand-app/settings/state/model.h"
#include "zand-i18n/ui_language.h"

#include <gtest/gtest.h>

namespace zand::app {
namespace {

using Id = SettingsRowId;

// Switches the UI language for one block. The language is shared by the whole process, so the
// destructor puts the earlier one back even when a failed ASSERT leaves the test early.
class UiLanguageScope {
  public:
    // The old language is read in the initializer list, before the body sets the new one; the
    // other way round it would be lost.
    explicit UiLanguageScope(i18n::UiLanguage language) : m_saved(i18n::current_ui_language()) {
        i18n::set_current_ui_language(language);
    }
    ~UiLanguageScope() { i18n::set_current_ui_language(m_saved); }

  private:
    i18n::UiLanguage m_saved;
};

// Drops the language, so rows that differ in nothing else give the same number. Tests check the
// language separately where it matters.
std::vector<uint64_t> ids(const std::vector<SettingsRow>& rows) {
    std::vector<uint64_t> out;
    for (const SettingsRow& r : rows)
        out.push_back(uint64_t(r.id));
    return out;
}

TEST(SettingsModel, KeyboardOrderRunsThroughEveryPageInValueOrder) {
    std::vector<std::string> format = {"python", "typescript"}, fix = {"rust"};
    std::vector<SettingsRow> rows = all_settings_rows(ALL_SETTINGS_PAGES, {format, fix});
    // The order is that of the pages and not of the numbers. 22 appears twice, once for each
    // formatter language, followed by the add row 24; then come the one fixer, 23, and its add row
    // 25.
    EXPECT_EQ(ids(rows), (std::vector<uint64_t>{0,  3,  16, 17, 18, 1,  2,  4,  5,  6,  7,  8,  9,  10, 11,
                                                12, 19, 20, 21, 22, 22, 24, 23, 25, 26, 27, 28, 14, 15, 13}));
    // Languages keep the order of the lists passed in. Indices 19 and 20 are the two formatter
    // rows and 22 is the fixer, with an add row between them.
    EXPECT_EQ(rows[19].language, "python");
    EXPECT_EQ(rows[20].language, "typescript");
    EXPECT_EQ(rows[22].language, "rust");
    // Every row sits on the page the table gives it.
    std::vector<SettingsPage> seen;
    // Notes a page each time it changes. If a page's rows were split up, it would be noted twice
    // and the comparison below would fail.
    for (const SettingsRow& r : rows)
        if (seen.empty() || seen.back() != settings_row_page(r.id)) seen.push_back(settings_row_page(r.id));
    EXPECT_EQ(seen, std::vector<SettingsPage>(ALL_SETTINGS_PAGES.begin(), ALL_SETTINGS_PAGES.end()));
}

TEST(SettingsModel, FormatPageWithNoLanguagesKeepsItsTitledAddRows) {
    std::vector<SettingsGroup> groups = settings_rows_of(SettingsPage::Format, {});
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(ids(groups[0].rows), (std::vector<uint64_t>{19, 20, 21}));
    EXPECT_FALSE(groups[0].title);
    EXPECT_EQ(ids(groups[1].rows), (std::vector<uint64_t>{24}));
    // Titles are message keys here, not translated text, so this holds in any UI language.
    EXPECT_EQ(groups[1].title, "settings-section-format-tools");
    EXPECT_EQ(ids(groups[2].rows), (std::vector<uint64_t>{25}));
    EXPECT_EQ(groups[2].title, "settings-section-fix-tools");
    EXPECT_TRUE(settings_rows_of(SettingsPage::Keys, {}).empty());
}

TEST(SettingsModel, RowsCompareTheirLanguageOnlyWhereTheyHaveOne) {
    EXPECT_EQ((SettingsRow{Id::Formatter, "python"}), (SettingsRow{Id::Formatter, "python"}));
    EXPECT_NE((SettingsRow{Id::Formatter, "python"}), (SettingsRow{Id::Formatter, "rust"}));
    EXPECT_NE((SettingsRow{Id::Formatter, "python"}), (SettingsRow{Id::Fixer, "python"}));
    // Word Wrap belongs to no language, so a leftover language string must not make two such rows
    // differ.
    EXPECT_EQ((SettingsRow{Id::WordWrap, "python"}), (SettingsRow{Id::WordWrap, ""}));
}

TEST(SettingsModel, LabelsFollowTheUiLanguageExceptNamesOfThings) {
    SettingsRow git{Id::GitModule, {}};
    SettingsRow page_label{Id::WordWrap, {}};
    // Declared outside the blocks so that both labels can be compared after their languages have
    // been switched back.
    std::string english_wrap, chinese_wrap;
    {
        UiLanguageScope english(i18n::UiLanguage::EnUS);
        english_wrap = settings_row_labels(page_label);
        EXPECT_EQ(english_wrap, "Word Wrap");
        EXPECT_EQ(settings_page_title(SettingsPage::Keys), "Shortcuts");
        EXPECT_EQ(settings_row_descriptions(Id::Updates), "In-app updates aren’t available in this build");
        EXPECT_EQ(theme_display_name("zand-night"), "Zand Night Flight");
        EXPECT_EQ(theme_display_name("mist"), "Morning Mist");
        EXPECT_EQ(language_choice_label(config::LanguageSetting::Auto), "System Default");
        EXPECT_EQ(theme_auto_label(), "Auto");
        EXPECT_EQ(theme_light_label(), "Light");
        EXPECT_EQ(theme_dark_label(), "Dark");
    }
    {
        UiLanguageScope chinese(i18n::UiLanguage::ZhCN);
        chinese_wrap = settings_row_labels(page_label);
        EXPECT_EQ(settings_row_labels(git), "Git");
        // Languages are written in their own language whatever the UI speaks, so that a user can
        // find theirs in a UI they can't read.
        EXPECT_EQ(language_choice_label(config::LanguageSetting::ZhCN), "简体中文");
        EXPECT_EQ(language_choice_label(config::LanguageSetting::EnUS), "English");
    }
    EXPECT_NE(chinese_wrap, english_wrap);
    EXPECT_EQ(language_choice_label(std::nullopt), "");
}

TEST(SettingsModel, NamesNothingKnowsComeBackAsTheyAre) {
    EXPECT_EQ(theme_display_name("solarized"), "solarized");
    EXPECT_EQ(settings_row_labels(SettingsRow{Id::Formatter, "python"}), "Python");
    // An unknown language shows its id, so a row from a hand-written config still has a label.
    EXPECT_EQ(settings_row_labels(SettingsRow{Id::Fixer, "no-such-language"}), "no-such-language");
    // An empty optional, not an empty string, says that a row has no description.
    EXPECT_FALSE(settings_row_descriptions(Id::ThemeMode));
    EXPECT_FALSE(settings_row_descriptions(Id::Formatter));
    EXPECT_EQ(settings_row_kind(Id::Formatter), SettingsRowKind::Tool);
    EXPECT_EQ(settings_row_kind(Id::KeySearch), SettingsRowKind::KeySearch);
}

} // namespace
} // namespace zand::app
