// Settings that reach a window from elsewhere: from another window of the
// process after an event, or from config.json read back. Only what changed
// is brought in line.

#include "zand-app/app/app.h"
#include "zand-app/app/app_host.h"
#include "zand-app/app/state/bench_mode.h"
#include "zand-app/kit/themes.h"
#include "zand-app/terminal/state/terminal_panel.h"
#include "zand-app/tests/terminal_fixture.h"
#include "zand-app/tests/window_fixture.h"
#include "zand-editor/document.h"
#include "zand-i18n/ui_language.h"
#include "zand-platform/testing/read_file.h"
#include "zand-platform/testing/temp_dir.h"
#include "zand-render/font_discovery.h"
#include "zand-shell/fake_shell.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace zand;
using namespace zand::app;

namespace {

using config::ThemeMode;

// Checks how settings changed elsewhere are carried into a window's live state: theme, terminal
// palette, tab width, terminals, title bar and language. The first test goes through
// AppHost::after_event with two registered windows, while the others hand a changed copy of the
// window's own settings to apply_changed_settings. Where that call is repeated, one more key is
// altered before it, so the earlier keys already match and the result comes from the new key. The
// interface language lives outside App, which is why window() puts it back to English before
// creating one.
App window() {
    i18n::set_current_ui_language(i18n::UiLanguage::EnUS);
    return App::create(std::nullopt, BenchRun{}, config::Settings{});
}

// Counts the palette messages since the previous call: taking the messages also clears them, so a
// later count of one means one more message, not a running total.
size_t palettes_sent(App& app) {
    size_t n = 0;
    for (const pty::EditorMessage& m : take_sent(app))
        if (std::holds_alternative<pty::EditorMessage::Palette>(m.value)) ++n;
    return n;
}

TEST(SettingsSpread, AThemeChosenInOneWindowIsAppliedOnceInTheOtherAndSavedOnce) {
    shell::FakeShell shell;
    std::ostringstream diagnostics;
    AppHost host(shell.proxy(), Persistence{}, diagnostics);
    test_support::TempDir dir;
    for (uint32_t id : {0u, 1u}) {
        // Both windows get the same settings path, so a save by either would land in the one file
        // compared below.
        App app = window();
        app.settings_path = dir / "config.json";
        register_window(host, id, std::move(app));
    }
    // The windows were moved into the host, so the test has to reach them through their ids from
    // here on.
    App& chooser = *host.find_window(0);
    App& other = *host.find_window(1);
    chooser.set_theme_mode(ThemeMode::Dark);
    host.after_event(shell);
    EXPECT_EQ(other.settings.theme, std::optional(ThemeMode::Dark));
    EXPECT_EQ(other.theme_mode, ThemeMode::Dark);
    EXPECT_TRUE(other.theme->dark);
    EXPECT_EQ(chooser.settings_generation, 1u);
    EXPECT_EQ(other.settings_generation, 0u) << "the other window saves nothing";
    EXPECT_EQ(test_support::slurp(dir / "config.json"), "{\n  \"theme\": \"dark\"\n}\n");

    // Nothing is applied a second time by a later event.
    other.theme = &light_themes().front().theme;
    // The light theme set by hand is a marker: applying the dark mode again would replace this
    // pointer.
    host.after_event(shell);
    EXPECT_EQ(other.theme, &light_themes().front().theme);
}

TEST(SettingsApply, OnlyBoldIsBrightSendsThePaletteWithoutApplyingTheTheme) {
    App app = window();
    connect_fake_helper(app);
    // A theme the settings do not name: applying the theme would replace it.
    const render::Theme* shown = &light_themes()[3].theme;
    app.theme = shown;
    // Starting from a copy keeps the window's other values equal, so the key set next is the sole
    // difference.
    config::Settings changed = app.settings;
    changed.terminal.bold_is_bright = true;
    app.apply_changed_settings(changed, changed);
    EXPECT_EQ(palettes_sent(app), 1u);
    EXPECT_EQ(app.theme, shown);

    changed.terminal.minimum_contrast = 4.5f;
    app.apply_changed_settings(changed, changed);
    // Bold-is-bright already matches by now, so this one palette comes from the contrast change.
    EXPECT_EQ(palettes_sent(app), 1u);

    // A theme change sends it as part of applying the theme.
    changed.dark_theme = "ink";
    app.apply_changed_settings(changed, changed);
    EXPECT_NE(app.theme, shown);
    // A theme change gives one palette in total, not one for the theme and a second for the
    // terminal.
    EXPECT_EQ(palettes_sent(app), 1u);

    changed.editor.auto_save = true;
    app.apply_changed_settings(changed, changed);
    EXPECT_EQ(palettes_sent(app), 0u) << "other keys send nothing";
}

TEST(SettingsApply, ARemovedTabWidthKeepsTheOneInEffect) {
    App app = window();
    editor::Document& doc = test::open_document(app, "\tx\n");
    config::Settings changed = app.settings;
    changed.editor.tab_width = 8;
    app.apply_changed_settings(changed, changed);
    EXPECT_EQ(app.tab_width_in_effect, 8u);
    // Reset leaves the setting without a value. The width of 8 from the call before stays in force
    // instead of falling back to a default.
    changed.editor.tab_width.reset();
    app.apply_changed_settings(changed, changed);
    EXPECT_EQ(app.tab_width_in_effect, 8u);
    EXPECT_EQ(app.document_tab_width(doc), 8u);
}

TEST(SettingsApply, TerminalsCloseOnlyWhenTheModuleGoesOff) {
    // Tabs close when false arrives and the earlier value was not already false: unset to false
    // closes them, false to false leaves them alone.
    struct Case {
        std::optional<bool> from, to;
        bool closes;
    };
    for (const Case& c : std::vector<Case>{{std::nullopt, false, true},
                                           {true, false, true},
                                           {false, true, false},
                                           {std::nullopt, true, false},
                                           {false, false, false}}) {
        App app = window();
        // Must come before the copy below, so that the window already holds the old value when the
        // new one arrives.
        app.settings.terminal.enabled = c.from;
        give_terminal_tabs(app, 2);
        app.terminal.visible = true;
        config::Settings changed = app.settings;
        changed.terminal.enabled = c.to;
        app.apply_changed_settings(changed, changed);
        EXPECT_EQ(app.terminal.tabs.empty(), c.closes) << c.from.value_or(2) << " " << c.to.value_or(2);
        EXPECT_EQ(app.terminal.visible, !c.closes);
    }
}

TEST(SettingsApply, TheTitleBarFollowsItsStyle) {
    shell::FakeShell shell;
    App app = window();
    test::give_window(shell, app);
    // Begins with the window drawing its own title bar, so that the native style has something to
    // switch off.
    app.client_decorations = true;
    config::Settings changed = app.settings;
    changed.ui.title_bar_style = config::TitleBarStyle::Native;
    app.apply_changed_settings(changed, changed);
    EXPECT_FALSE(app.client_decorations);
    changed.ui.title_bar_style.reset();
    app.apply_changed_settings(changed, changed);
    // Unlike the tab width, a removed style does not keep the last value: the window draws its own
    // bar again.
    EXPECT_TRUE(app.client_decorations);
}

TEST(SettingsApply, OnlyAChangedLanguageSetsTheInterfaceLanguage) {
    App app = window();
    config::Settings changed = app.settings;
    changed.language = config::LanguageSetting::ZhCN;
    app.apply_changed_settings(changed, changed);
    EXPECT_EQ(i18n::current_ui_language(), i18n::UiLanguage::ZhCN);
    // The same choice again does nothing, even after the language moved.
    i18n::set_current_ui_language(i18n::UiLanguage::EnUS);
    app.apply_changed_settings(changed, changed);
    EXPECT_EQ(i18n::current_ui_language(), i18n::UiLanguage::EnUS);
    (void)render::set_font_language(std::nullopt);
}

} // namespace
