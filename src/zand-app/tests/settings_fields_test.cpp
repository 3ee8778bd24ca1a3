// The settings page's text rows: a font typed is tried at once and checked on
// Enter, a refused one never reaches the file, Escape and leaving the row
// bring the old font back; a blank command removes the language's entry.

#include "zand-app/app/app.h"
#include "zand-app/app/state/window_state.h"
#include "zand-app/settings/fields.h"
#include "zand-app/settings/state/state.h"
#include "zand-app/tests/settings_home.h"
#include "zand-app/tests/window_fixture.h"
#include "zand-config/white_space.h"
#include "zand-i18n/format_message.h"

#include <gtest/gtest.h>

using namespace zand;
using namespace zand::app;
using namespace zand::app::test;
using shell::NamedKey;
namespace fs = std::filesystem;

namespace {

// Takes the settings page's text fields through begin, typing, and then commit or end, checking
// settings, notice, focus and the bytes of config.json along the way. Typing goes through
// field_changed, which previews a font in app.settings before anything is saved; Enter commits,
// and Escape or end_settings_field_edit closes the field. A setting in memory can thus differ from
// the file during an edit. PageWindow supplies the open page, and its type() needs an edit that
// has already begun.
const SettingsRow EDITOR_FONT{SettingsRowId::EditorFont, {}};
const SettingsRow UI_FONT{SettingsRowId::UiFont, {}};

// Builds the expected message from its id in the current language, so the tests hold no copy of
// the wording and compare just the message choice and the name in it.
std::string named(std::string_view id, std::string_view name) {
    return i18n::format_message_current(std::string(id), i18n::MessageArgs().set("name", std::string(name)));
}

// A window with its settings page open, keys going to the page.
struct PageWindow {
    // Declared before the window because the constructor uses it to create the window.
    SettingsHome home;
    App app;
    explicit PageWindow(std::string_view file = "{}") : app(home.window(file)) {
        home.put(file);
        // The open page is set up by hand, without open_settings_page, so the first row and scroll
        // position are not prepared.
        app.frame.settings_page_open = true;
        app.focus = Focus::SettingsPage;
    }
    void press(const In& in) { (void)send_input(app, in); }
    // Replaces the field's text as typing does, with the live reaction.
    void type(std::string_view replacement) {
        // Reads through the optional unchecked: begin_settings_field_edit must have opened a field
        // first.
        TextField& field = app.settings_page.field_edit->field;
        field.select_all();
        (void)field.replace_range(replacement, true);
        // The text was changed directly in the field, so the reaction that normally follows input
        // has to be called here for the preview to run.
        app.field_changed();
    }
    const std::optional<SettingsFieldNotice>& notice() const { return app.settings_page.field_notice; }
};

} // namespace

TEST(SettingsFields, AFontThatCannotBeFoundIsRefusedAndNothingIsWritten) {
    struct Case {
        const char* typed;
        const char* message;
    };
    // Covers a family name, a bare font file name and an absolute path. The last two get the
    // message about a missing file, the first the one about a font not installed.
    const Case cases[] = {
        {"  No Such Family Zq  ", "settings-font-not-installed"},
        {"x.otf", "settings-font-file-not-found"},
        {"/nowhere/at/all/font.ttf", "settings-font-file-not-found"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        PageWindow w;
        w.app.begin_settings_field_edit(EDITOR_FONT);
        w.type(c.typed);
        // The preview put the trimmed text into the setting at once.
        const std::string name(config::trim_white_space(c.typed));
        // The blanks around the typed family are gone: the setting holds "No Such Family Zq", and
        // the message names it in the same form.
        EXPECT_EQ(w.app.settings.editor.font, name);
        w.press(key(NamedKey::Enter));
        ASSERT_TRUE(w.notice());
        EXPECT_EQ(w.notice()->row, EDITOR_FONT);
        EXPECT_EQ(w.notice()->message, named(c.message, name));
        EXPECT_TRUE(w.app.settings_page.field_edit) << "stays open for a correction";
        EXPECT_EQ(w.app.focus, Focus::SettingsField);
        // The refused name is in the settings as a preview, yet the file and the generation show
        // that it was not saved.
        EXPECT_EQ(w.home.bytes(), "{}");
        EXPECT_EQ(w.app.settings_generation, 0u);
    }
}

TEST(SettingsFields, EscapeBringsBackTheFontOfBeforeThePreview) {
    PageWindow w(R"({"ui": {"font": "Old Sans"}})");
    w.app.begin_settings_field_edit(UI_FONT);
    const TextField& field = w.app.settings_page.field_edit->field;
    EXPECT_EQ(field.text, "Old Sans");
    // Anchor at the start and caret at the end select the whole text, so typing replaces the old
    // name.
    EXPECT_EQ(field.anchor, 0u);
    EXPECT_EQ(field.caret, field.text.size()) << "all of it selected";
    w.type("New Sans");
    EXPECT_EQ(w.app.settings.ui.font, "New Sans");
    w.press(key(NamedKey::Escape));
    EXPECT_FALSE(w.app.settings_page.field_edit);
    EXPECT_EQ(w.app.settings.ui.font, "Old Sans");
    EXPECT_EQ(w.app.focus, Focus::SettingsPage);
    EXPECT_EQ(w.app.settings_generation, 0u) << "nothing saved";

    // An emptied field previews the system default; Escape brings the
    // font back again.
    w.app.begin_settings_field_edit(UI_FONT);
    w.type("   ");
    // Blanks trim to nothing, and an empty name clears the setting instead of storing an empty
    // string.
    EXPECT_FALSE(w.app.settings.ui.font);
    // Ending the edit without a commit restores the remembered font, with the same result as
    // Escape above.
    w.app.end_settings_field_edit();
    EXPECT_EQ(w.app.settings.ui.font, "Old Sans");
}

TEST(SettingsFields, LeavingARefusedFontRestoresTheOldOneAndKeepsTheMessage) {
    PageWindow w(R"({"editor": {"font": "Old Mono"}})");
    w.app.begin_settings_field_edit(EDITOR_FONT);
    w.type("Missing Mono Zq");
    // What the page does when the focus leaves the row: commit, keep the
    // notice across the end of the edit.
    w.app.commit_settings_field();
    // Copied by value before the edit ends, so the message checked below does not depend on what
    // ending does to the page's own notice.
    std::optional<SettingsFieldNotice> notice = w.app.settings_page.field_notice;
    w.app.end_settings_field_edit();
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->message, named("settings-font-not-installed", "Missing Mono Zq"));
    EXPECT_EQ(w.app.settings.editor.font, "Old Mono");
    // The whole sequence leaves the file byte for byte as it was, one-line layout included.
    EXPECT_EQ(w.home.bytes(), R"({"editor": {"font": "Old Mono"}})");
}

TEST(SettingsFields, AnEmptiedFontFieldRemovesTheKey) {
    // The size beside the font shows that removing one key leaves the rest of its group in place.
    PageWindow w(R"({"editor": {"font": "Old Mono", "size": 14}})");
    w.app.begin_settings_field_edit(EDITOR_FONT);
    w.type("");
    w.press(key(NamedKey::Enter));
    // The reload of the system default may still fail where no font is
    // installed at all.
    if (w.notice()) GTEST_SKIP() << "no usable system font: " << w.notice()->message;
    EXPECT_FALSE(w.app.settings_page.field_edit);
    EXPECT_FALSE(w.app.settings.editor.font);
    EXPECT_EQ(w.app.focus, Focus::SettingsPage);
    // The save lays the file out afresh, and the font key is absent rather than present with an
    // empty value.
    EXPECT_EQ(w.home.bytes(), "{\n  \"editor\": {\n    \"size\": 14\n  }\n}\n");
}

TEST(SettingsFields, BeginningTheRowBeingEditedOnlyFocusesIt) {
    PageWindow w;
    w.app.begin_settings_field_edit(EDITOR_FONT);
    w.type("Typed So Far");
    // Moves the focus away while the edit stays open, so that beginning again has something to
    // bring back.
    w.app.focus = Focus::SettingsPage;
    w.app.begin_settings_field_edit(EDITOR_FONT);
    EXPECT_EQ(w.app.focus, Focus::SettingsField);
    // Beginning the same row again must not reload the field from the settings, or the text typed
    // so far would be lost.
    EXPECT_EQ(w.app.settings_page.field_edit->field.text, "Typed So Far");
    // Rows without a text field open none.
    w.app.begin_settings_field_edit({SettingsRowId::WordWrap, {}});
    // Asking for a row without a text field also leaves the edit in progress alone.
    EXPECT_EQ(w.app.settings_page.field_edit->row, EDITOR_FONT);
}

TEST(SettingsFields, ACommandRowKeepsWhatIsTypedAndABlankOneRemovesIt) {
    PageWindow w(R"({"format": {"commands": {"python": "black -"}}})");
    // A formatter row needs the language as well as the row id, since every language has its own
    // command.
    const SettingsRow row{SettingsRowId::Formatter, "python"};
    w.app.begin_settings_field_edit(row);
    EXPECT_EQ(w.app.settings_page.field_edit->field.text, "black -");
    w.type("  ruff format -  ");
    w.press(key(NamedKey::Enter));
    EXPECT_FALSE(w.app.settings_page.field_edit);
    // Blanks at the ends are trimmed, while those between the words of the command are kept.
    EXPECT_EQ(w.app.settings.format.commands.at("python"), "ruff format -");
    EXPECT_EQ(
        w.home.bytes(),
        "{\n  \"format\": {\n    \"commands\": {\n      \"python\": \"ruff format -\"\n    }\n  }\n}\n");

    w.app.begin_settings_field_edit(row);
    w.type(" \t ");
    w.press(key(NamedKey::Enter));
    EXPECT_TRUE(w.app.settings.format.commands.empty());
    // Removing the last command also removes the groups left empty around it, "commands" and
    // "format", down to a bare object.
    EXPECT_EQ(w.home.bytes(), "{}\n");
    EXPECT_EQ(w.app.focus, Focus::SettingsPage);
}

TEST(SettingsFields, AConfiguredFontThatCannotBeUsedWarnsOnItsPage) {
    PageWindow w(R"({"editor": {"font": "Gone Mono Zq"}, "ui": {"font": "Gone Sans Zq"}})");
    // The warning comes from the configured font itself: no edit was begun and no notice shown.
    std::optional<SettingsFieldNotice> editor = font_setting_warning(w.app, SettingsPage::Editor);
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->row, EDITOR_FONT);
    EXPECT_EQ(editor->message, named("settings-font-not-installed", "Gone Mono Zq"));
    std::optional<SettingsFieldNotice> appearance = font_setting_warning(w.app, SettingsPage::Appearance);
    ASSERT_TRUE(appearance);
    EXPECT_EQ(appearance->row, UI_FONT);
    // A page without a font row has no warning, even though both fonts are unusable here.
    EXPECT_FALSE(font_setting_warning(w.app, SettingsPage::Format));
    // An unset or blank font is no problem to report, as it stands for the system default.
    EXPECT_FALSE(font_problem_message(std::nullopt));
    EXPECT_FALSE(font_problem_message("  "));
}
