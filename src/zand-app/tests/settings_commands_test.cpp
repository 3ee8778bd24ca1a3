// The settings page's commands on a window without a native window: what
// each does to the window and to config.json in a temporary folder, and
// what the keyboard focus does over the rows.

#include "zand-app/app/app.h"
#include "zand-app/app/state/app_shared.h"
#include "zand-app/app/state/bench_mode.h"
#include "zand-app/app/state/window_state.h"
#include "zand-app/editor/state/find_state.h"
#include "zand-app/frame/state/dialog.h"
#include "zand-app/frame/state/notices.h"
#include "zand-app/git/state/git_state.h"
#include "zand-app/kit/themes.h"
#include "zand-app/settings/commands.h"
#include "zand-app/settings/state/keys_page_state.h"
#include "zand-app/settings/state/state.h"
#include "zand-app/sidebar/state/tree_view_state.h"
#include "zand-app/terminal/state/terminal_panel.h"
#include "zand-app/tests/folder_fixture.h"
#include "zand-app/tests/terminal_fixture.h"
#include "zand-app/workspace/state/tree_commands.h"
#include "zand-editor/document.h"
#include "zand-i18n/ui_language.h"
#include "zand-platform/testing/read_file.h"
#include "zand-platform/testing/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace zand;
using namespace zand::app;
namespace fs = std::filesystem;

namespace {

using Row = SettingsRowId;
using config::ThemeMode;

// Runs the settings commands straight on an App and compares the window's state, the settings in
// memory and the text of config.json. Page ties a temporary folder to a window whose settings path
// points into it. Stored values are put into app.settings by hand, because Page::write changes the
// file alone; some tests then copy them to settings_baseline so that both start out equal.
// Commands find their row either through the focused row, as in settings_activate_row and
// adjust_settings_row, or as an argument. The settings_generation counter shows whether a command
// saved.
SettingsRow row(Row id) {
    return SettingsRow(id);
}

// The folder is declared before the window, so it is created first and destroyed last, and the
// settings path stays valid for the window's whole life.
struct Page {
    test_support::TempDir dir;
    App app = App::create(std::nullopt, BenchRun{}, config::Settings{});

    Page() {
        // Notices are compared as English text and other tests switch the language, so it is set
        // anew for every Page.
        i18n::set_current_ui_language(i18n::UiLanguage::EnUS);
        app.settings_path = dir / "config.json";
    }
    // Binary mode keeps line ends as given, which the exact comparisons need. The stream is a
    // temporary, so the text is flushed and the file closed before the next statement. The
    // settings in memory are not reloaded.
    void write(std::string_view text) { std::ofstream(*app.settings_path, std::ios::binary) << text; }
    std::string file() const { return test_support::slurp(*app.settings_path); }
    bool file_exists() const { return fs::exists(*app.settings_path); }
    // Gives an empty string when there is no notice, so comparing with "" checks that nothing was
    // said.
    std::string notice() const { return app.notices.info.text.value_or(""); }
    // Sets the row alone. It neither opens the page nor moves the keyboard focus held in
    // app.focus.
    void focus(Row id) { app.settings_page.focused_row = row(id); }
};

TEST(SettingsSwitches, UnsetKeysReadAsTheirDefaults) {
    Page p;
    for (Row on : {Row::HotExit, Row::RestoreFolder, Row::StickyScroll, Row::RemoteImages, Row::CheckUpdates})
        EXPECT_TRUE(p.app.setting_flag(on)) << int(on);
    // Rows that are not switches, such as ThemeMode and Version, can be asked too and read as off.
    for (Row off : {Row::AutoSave, Row::WordWrap, Row::SystemTitleBar, Row::FormatOnSave, Row::FixOnSave,
                    Row::GitModule, Row::TerminalModule, Row::ThemeMode, Row::Version})
        EXPECT_FALSE(p.app.setting_flag(off)) << int(off);
    // This switch has no bool behind it: its flag is derived from the title bar style, and Native
    // reads as on.
    p.app.settings.ui.title_bar_style = config::TitleBarStyle::Native;
    EXPECT_TRUE(p.app.setting_flag(Row::SystemTitleBar));
}

TEST(SettingsSwitches, HotExitSwitchedOffIsWrittenUnderEditor) {
    Page p;
    p.focus(Row::HotExit);
    // Hot exit is unset and therefore reads as on, so activating the row stores an explicit false.
    p.app.settings_activate_row();
    EXPECT_EQ(p.app.settings.editor.hot_exit, std::optional(false));
    // There was no file before: the save creates it, with the key inside its group and no other
    // defaults written out.
    EXPECT_EQ(p.file(), "{\n  \"editor\": {\n    \"hotExit\": false\n  }\n}\n");
    EXPECT_TRUE(p.app.settings_page.focus_ring);
}

// Right means on and left means off. An arrow towards the side the switch already shows must not
// save, even when the key is unset and the value is a default.
TEST(SettingsSwitches, ArrowsOnlySwitchTowardsTheirSide) {
    struct Case {
        Row row;
        std::optional<bool> stored;
        bool right;
        bool writes;
    };
    // The uneven spacing and the unknown key would not survive a rewrite in the usual layout
    // unnoticed, so equal bytes show that the file was left alone.
    const std::string before = "{ \"editor\": {\"autoSave\" :true}, \"unknownKey\": 7 }";
    for (const Case& c : std::vector<Case>{{Row::HotExit, std::nullopt, true, false},
                                           {Row::AutoSave, std::nullopt, false, false},
                                           {Row::AutoSave, true, true, false},
                                           {Row::GitModule, false, false, false},
                                           {Row::AutoSave, std::nullopt, true, true},
                                           {Row::HotExit, std::nullopt, false, true}}) {
        Page p;
        p.write(before);
        if (c.row == Row::AutoSave) p.app.settings.editor.auto_save = c.stored;
        if (c.row == Row::GitModule) p.app.settings.git.enabled = c.stored;
        // Settings and baseline are made equal after the stored value is set, so the arrow is the
        // one source of a difference.
        p.app.settings_baseline = p.app.settings;
        p.focus(c.row);
        p.app.adjust_settings_row(c.right);
        // Holds whether or not anything was saved. Unset hot exit with right stays on with no
        // save, while with left it goes off and the generation becomes 1.
        EXPECT_EQ(p.app.setting_flag(c.row), c.right) << int(c.row);
        EXPECT_EQ(p.app.settings_generation, c.writes ? 1u : 0u) << int(c.row);
        if (!c.writes) { EXPECT_EQ(p.file(), before) << int(c.row); }
    }
}

// Closing terminals, changing the title bar and showing a notice are tied to a flag that really
// flips, not to the mere call of set_setting_flag.
TEST(SettingsSwitches, FollowUpsRunOnlyOnAChange) {
    Page p;
    give_terminal_tabs(p.app, 2);
    p.app.terminal.visible = true;
    p.app.set_setting_flag(row(Row::TerminalModule), false); // unset reads as off already
    EXPECT_EQ(p.app.terminal.tabs.size(), 2u);
    p.app.set_setting_flag(row(Row::TerminalModule), true);
    EXPECT_EQ(p.app.terminal.tabs.size(), 2u) << "switching on opens nothing";
    p.app.toggle_setting(row(Row::TerminalModule));
    // The module was on after the previous step, so the toggle is a true switch to off and takes
    // both tabs and the panel with it.
    EXPECT_TRUE(p.app.terminal.tabs.empty());
    EXPECT_FALSE(p.app.terminal.visible);

    p.app.set_setting_flag(row(Row::SystemTitleBar), true);
    // Switching the system bar on changes the live window as well as the stored style, and the two
    // are opposites: system bar on means no client decorations.
    EXPECT_FALSE(p.app.client_decorations);
    EXPECT_EQ(p.app.settings.ui.title_bar_style, config::TitleBarStyle::Native);

    p.app.toggle_setting(row(Row::WordWrap));
    EXPECT_EQ(p.notice(), "Word wrap on");
}

TEST(SettingsSwitches, TheToggleAnimatesOnlyWhileThePageIsOpen) {
    Page p;
    p.app.open_settings_page();
    p.app.toggle_setting(row(Row::AutoSave));
    // An assertion that stops the test, because the next line reads through the optional.
    ASSERT_TRUE(p.app.settings_page.toggle_animation);
    EXPECT_EQ(p.app.settings_page.toggle_animation->row, row(Row::AutoSave));
    p.app.close_settings_page();
    p.app.toggle_setting(row(Row::AutoSave));
    // Covers two rules at once: the animation of the first toggle does not outlive the page, and a
    // toggle with the page closed starts none.
    EXPECT_FALSE(p.app.settings_page.toggle_animation);
}

// Zoom keeps the editor size between 8 and 32. A step past either end leaves a notice but does not
// count as a change, so no file appears.
TEST(SettingsZoom, ALimitSaysSoAndSavesNothing) {
    Page p;
    p.app.settings.editor.size = 32;
    p.app.set_zoom(ZoomKind::In);
    EXPECT_EQ(p.notice(), "Editor font size is already 32 and can’t be adjusted further");
    EXPECT_EQ(p.app.settings_generation, 0u);
    EXPECT_FALSE(p.file_exists());

    p.app.settings.editor.size = 8;
    p.app.set_zoom(ZoomKind::Out);
    EXPECT_EQ(p.notice(), "Editor font size is already 8 and can’t be adjusted further");

    // One step up from the lower limit: 8 becomes 9 in the settings, in the font metrics in use
    // and in the notice.
    p.app.set_zoom(ZoomKind::In);
    EXPECT_EQ(p.app.settings.editor.size, std::optional(9.0f));
    EXPECT_EQ(p.app.fonts.editor_font_size, 9.0f);
    EXPECT_EQ(p.notice(), "Editor font size 9");
}

TEST(SettingsZoom, ResetRemovesTheSizeFromTheFile) {
    Page p;
    p.write("{\n  \"editor\": {\n    \"size\": 20,\n    \"wordWrap\": true\n  }\n}\n");
    p.app.settings.editor.size = 20;
    p.app.settings.editor.word_wrap = true;
    p.app.settings_baseline = p.app.settings;
    // Brings the font in use to the stored 20, so that the 12 expected below can only come from
    // the reset.
    p.app.apply_font_metrics(20, 13);
    p.app.set_zoom(ZoomKind::Reset);
    // The reset removes the value instead of storing 12, so the size goes back to following the
    // default.
    EXPECT_FALSE(p.app.settings.editor.size);
    EXPECT_EQ(p.app.fonts.editor_font_size, 12.0f);
    // Only the size key leaves the file. Its neighbour in the same group stays, and so does the
    // group.
    EXPECT_EQ(p.file(), "{\n  \"editor\": {\n    \"wordWrap\": true\n  }\n}\n");
    EXPECT_EQ(p.notice(), "Editor font size 12");
}

// Steps move by one and are held at the ends of the range: 13 down gives 12 for the interface
// font, while a tab width of 16 stays 16 going up and 1 stays 1 going down.
TEST(SettingsSteppers, StepWithinTheirRangesAndAlwaysSave) {
    struct Case {
        Row row;
        bool up;
        float start;
        float stored;
    };
    for (const Case& c : std::vector<Case>{{Row::TabWidth, true, 16, 16},
                                           {Row::TabWidth, false, 1, 1},
                                           {Row::EditorFontSize, true, 32, 32},
                                           {Row::UiFontSize, true, 24, 24},
                                           {Row::UiFontSize, false, 13, 12},
                                           {Row::EditorFontSize, false, 12, 11}}) {
        Page p;
        // The table holds floats for all three rows, but the tab width is stored as an integer and
        // needs converting both here and when read back.
        if (c.row == Row::TabWidth) p.app.settings.editor.tab_width = uint32_t(c.start);
        if (c.row == Row::EditorFontSize) p.app.settings.editor.size = c.start;
        if (c.row == Row::UiFontSize) p.app.settings.ui.size = c.start;
        p.app.step_numeric_setting(c.row, c.up);
        float stored = c.row == Row::TabWidth     ? float(*p.app.settings.editor.tab_width)
                       : c.row == Row::UiFontSize ? *p.app.settings.ui.size
                                                  : *p.app.settings.editor.size;
        EXPECT_EQ(stored, c.stored) << int(c.row) << " " << c.start;
        // This differs from set_zoom, which saves nothing at a limit. A fresh Page per case makes
        // the expected count exactly one.
        EXPECT_EQ(p.app.settings_generation, 1u) << "a step at a limit still saves";
        EXPECT_TRUE(p.file_exists());
    }
}

TEST(SettingsSteppers, AnUnsetTabWidthStartsFromTheOneInEffect) {
    Page p;
    // The setting itself stays unset. The step must therefore start from the width in effect, 8,
    // and store 9.
    p.app.tab_width_in_effect = 8;
    p.focus(Row::TabWidth);
    p.app.adjust_settings_row(true);
    EXPECT_EQ(p.app.settings.editor.tab_width, std::optional(9u));
    EXPECT_EQ(p.app.tab_width_in_effect, 9u);
    editor::Document& doc = test::open_document(p.app, "\tx\n");
    // A document opened afterwards reports the new width too.
    EXPECT_EQ(p.app.document_tab_width(doc), 9u);
}

// The modes run Auto, Light, Dark. Left from Light gives Auto, right from Light gives Dark, and
// the two ends hold.
TEST(SettingsThemes, ModeArrowsStopAtTheEnds) {
    struct Case {
        ThemeMode from;
        bool right;
        ThemeMode to;
    };
    for (const Case& c : std::vector<Case>{{ThemeMode::Dark, true, ThemeMode::Dark},
                                           {ThemeMode::Light, false, ThemeMode::Auto},
                                           {ThemeMode::Auto, false, ThemeMode::Auto},
                                           {ThemeMode::Auto, true, ThemeMode::Light},
                                           {ThemeMode::Light, true, ThemeMode::Dark}}) {
        Page p;
        // Puts the mode into effect without storing it, so a value found in settings.theme
        // afterwards was written by the arrow.
        p.app.apply_system_theme(c.from);
        p.focus(Row::ThemeMode);
        p.app.adjust_settings_row(c.right);
        EXPECT_EQ(p.app.theme_mode, c.to);
        // The mode is stored even when the arrow hits an end: Dark with right still writes Dark.
        // The animation, by contrast, needs a real move.
        EXPECT_EQ(p.app.settings.theme, std::optional(c.to));
        EXPECT_EQ(bool(p.app.settings_page.mode_animation), c.from != c.to) << int(c.from);
    }
}

TEST(SettingsThemes, ALightThemeInDarkModeSwitchesToLight) {
    Page p;
    p.app.set_theme_mode(ThemeMode::Dark);
    // The first argument picks the list, false for light, and the second is an index into it:
    // entry 2 is the theme stored as "sky".
    p.app.set_theme_for_mode(false, 2);
    EXPECT_EQ(p.app.theme_mode, ThemeMode::Light);
    // In dark mode the chosen light theme would not be visible, so the choice moves the mode along
    // with it and stores both keys.
    EXPECT_EQ(p.app.settings.theme, std::optional(ThemeMode::Light));
    EXPECT_EQ(p.app.settings.light_theme, std::optional<std::string>("sky"));
    EXPECT_EQ(p.app.theme, &light_themes()[2].theme);
    EXPECT_NE(p.file().find("\"theme\": \"light\""), std::string::npos);
    EXPECT_NE(p.file().find("\"lightTheme\": \"sky\""), std::string::npos);
    // The theme shows at once, so there is nothing to explain.
    EXPECT_EQ(p.notice(), "");
}

TEST(SettingsThemes, ADarkThemeInAutoModeOnALightSystemKeepsAuto) {
    Page p;
    // Fixes what Auto resolves to, so the result does not depend on the machine running the test.
    p.app.shared->system_dark = false;
    p.app.apply_system_theme(ThemeMode::Auto);
    p.app.set_theme_for_mode(true, 3);
    EXPECT_EQ(p.app.theme_mode, ThemeMode::Auto);
    // Auto can already reach a dark theme later, so the mode is kept and no mode is written,
    // unlike the switch from Dark above.
    EXPECT_FALSE(p.app.settings.theme);
    EXPECT_EQ(p.app.settings.dark_theme, std::optional<std::string>("ember"));
    // Although "ember" is stored for dark use, the window goes on showing a light theme. The
    // notice tells the user why nothing seems to happen.
    EXPECT_FALSE(p.app.theme->dark);
    EXPECT_EQ(p.notice(), "This theme is used when the system appearance is dark");
}

// An unset or unknown name counts as the first card, "zand-night", so right leads to "zand-slate".
// Left from the first card and right from the last, "dusk", stay put.
TEST(SettingsThemes, CardArrowsMoveWithinTheList) {
    struct Case {
        std::optional<std::string> stored;
        bool right;
        std::string chosen;
    };
    for (const Case& c : std::vector<Case>{{std::nullopt, true, "zand-slate"},
                                           {std::nullopt, false, "zand-night"},
                                           {"dusk", true, "dusk"},
                                           {"ink", false, "zand-slate"},
                                           {"no-such-theme", true, "zand-slate"}}) {
        Page p;
        p.app.settings.dark_theme = c.stored;
        p.focus(Row::DarkTheme);
        p.app.adjust_settings_row(c.right);
        // A move that goes nowhere still stores a name: unset with left writes "zand-night".
        EXPECT_EQ(p.app.settings.dark_theme, std::optional(c.chosen)) << c.stored.value_or("unset");
    }
}

// The interface language follows each call at once, with the page never opened.
TEST(SettingsLanguage, TheChoiceSetsTheInterfaceLanguage) {
    Page p;
    p.app.set_language(config::LanguageSetting::ZhCN);
    EXPECT_EQ(i18n::current_ui_language(), i18n::UiLanguage::ZhCN);
    p.app.set_language(config::LanguageSetting::EnUS);
    EXPECT_EQ(i18n::current_ui_language(), i18n::UiLanguage::EnUS);
    EXPECT_NE(p.file().find("\"language\": \"en-US\""), std::string::npos);
}

TEST(SettingsFocus, MovesOverAllPagesWithoutWrapping) {
    struct Case {
        Row from;
        bool forward;
        Row to;
        Focus focus;
    };
    // ThemeMode is the first row of all and CheckUpdates the last, so both hold there. KeySearch
    // is a text field, so landing on it hands the keys to the search instead of the page, from
    // either direction.
    for (const Case& c :
         std::vector<Case>{{Row::ThemeMode, false, Row::ThemeMode, Focus::SettingsPage},
                           {Row::CheckUpdates, true, Row::CheckUpdates, Focus::SettingsPage},
                           {Row::ThemeMode, true, Row::InterfaceLanguage, Focus::SettingsPage},
                           {Row::RemoteImages, true, Row::FormatOnSave, Focus::SettingsPage},
                           {Row::TerminalModule, true, Row::KeySearch, Focus::ShortcutsSearch},
                           {Row::Version, false, Row::KeySearch, Focus::ShortcutsSearch}}) {
        Page p;
        p.app.open_settings_page();
        p.focus(c.from);
        // A scrolled page and a running key recording are set up so that the move has something to
        // reset.
        p.app.settings_page.scroll = 40;
        p.app.keys_page.key_recording = true;
        p.app.move_settings_focus(c.forward);
        EXPECT_EQ(p.app.settings_page.focused_row, row(c.to)) << int(c.from);
        EXPECT_EQ(p.app.focus, c.focus) << int(c.from);
        EXPECT_TRUE(p.app.settings_page.focus_ring);
        EXPECT_FALSE(p.app.keys_page.key_recording);
        // The scroll position is checked just for moves that cross pages, such as RemoteImages to
        // FormatOnSave.
        if (settings_row_page(c.from) != settings_row_page(c.to)) {
            EXPECT_EQ(p.app.settings_page.scroll, 0) << "a new page starts at its top";
        }
    }
}

TEST(SettingsFocus, ChoosingAPageFocusesItsFirstRow) {
    Page p;
    p.app.open_settings_page();
    p.app.select_settings_page(SettingsPage::Editor);
    EXPECT_EQ(p.app.settings_page.focused_row, row(Row::EditorFont));
    p.app.select_settings_page(SettingsPage::Keys);
    EXPECT_EQ(p.app.settings_page.focused_row, row(Row::KeySearch));
    // The first row of the Keys page is its search field, so choosing the page also moves the
    // keyboard focus there.
    EXPECT_EQ(p.app.focus, Focus::ShortcutsSearch);
    p.app.select_settings_page(SettingsPage::About);
    EXPECT_EQ(p.app.settings_page.focused_row, row(Row::Version));
    // The page shown already keeps its focused row.
    p.focus(Row::CheckUpdates);
    p.app.select_settings_page(SettingsPage::About);
    EXPECT_EQ(p.app.settings_page.focused_row, row(Row::CheckUpdates));
    // Leaving the Keys page gave the focus back to the settings page, and choosing the same page
    // again keeps it.
    EXPECT_EQ(p.app.focus, Focus::SettingsPage);
}

TEST(SettingsPageLife, OpeningStartsAtTheTopAndClosingGivesTheEditorTheKeys) {
    Page p;
    // The focus starts in the find field, so the Editor expected after closing shows that the
    // earlier focus is not restored.
    p.app.focus = Focus::FindField;
    p.app.open_settings_page();
    EXPECT_TRUE(p.app.frame.settings_page_open);
    EXPECT_TRUE(p.app.settings_page.opening);
    EXPECT_EQ(p.app.focus, Focus::SettingsPage);
    p.focus(Row::WordWrap);
    p.app.settings_page.scroll = 120;
    p.app.keys_page.key_recording = true;
    p.app.close_settings_page();
    EXPECT_FALSE(p.app.frame.settings_page_open);
    EXPECT_FALSE(p.app.settings_page.opening);
    // A key recording must end with the page, or later keys could still be taken as a shortcut.
    EXPECT_FALSE(p.app.keys_page.key_recording);
    EXPECT_EQ(p.app.focus, Focus::Editor);
    p.app.open_settings_page();
    // Reopening starts afresh: the WordWrap row and the scroll of 120 from the last visit are
    // forgotten.
    EXPECT_EQ(p.app.settings_page.focused_row, row(Row::ThemeMode));
    EXPECT_EQ(p.app.settings_page.scroll, 0);
    // Opening it again changes nothing.
    p.focus(Row::WordWrap);
    p.app.open_settings_page();
    EXPECT_EQ(p.app.settings_page.focused_row, row(Row::WordWrap));
}

TEST(SettingsPageLife, OpeningDropsAQuestionAndARefusedTreeRename) {
    test::FolderWindow w;
    fs::path a = w.write("a.txt", "a");
    w.open_folder();
    w.app.focus = Focus::FileTree;
    w.app.start_tree_rename(a);
    // The separator makes this a name the rename refuses.
    w.app.tree_view.name_edit->text = "x/y";
    // The text was replaced directly, so the old caret and anchor could lie past the end of the
    // shorter text. Both go to the start.
    w.app.tree_view.name_edit->caret = w.app.tree_view.name_edit->anchor = 0;
    ConfirmDialog question;
    question.title = "Really?";
    w.app.dialog = std::move(question);
    w.app.open_settings_page();
    EXPECT_FALSE(w.app.dialog);
    // The rename lives in two places, the field in the tree view and the edit in the tree
    // commands, and both must be gone.
    EXPECT_FALSE(w.app.tree_view.name_edit);
    EXPECT_FALSE(w.app.tree_commands.edit);
    EXPECT_TRUE(fs::exists(a)) << "nothing renamed";
    EXPECT_EQ(w.app.focus, Focus::SettingsPage);
    w.app.close_settings_page();
    EXPECT_EQ(w.app.focus, Focus::Editor);

    // A name that is accepted is taken before the page opens.
    w.app.start_tree_rename(a);
    w.app.tree_view.name_edit->text = "b.txt";
    w.app.tree_view.name_edit->caret = w.app.tree_view.name_edit->anchor = 0;
    // Opening the page commits the pending rename first, so the outcome hangs on the name alone:
    // "x/y" was dropped, "b.txt" renames the file.
    w.app.open_settings_page();
    EXPECT_TRUE(fs::exists(w.dir / "b.txt"));
}

} // namespace
