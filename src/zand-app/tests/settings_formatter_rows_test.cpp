// The Format page's tool rows: which languages the boxes list, what a row
// says while the tools are still being looked for, and what choosing,
// adding and removing write into config.json.

#include "zand-app/app/app.h"
#include "zand-app/app/state/user_event.h"
#include "zand-app/app/state/window_state.h"
#include "zand-app/editor/state/find_state.h"
#include "zand-app/format/state/format_state.h"
#include "zand-app/input/state/menu_kind.h"
#include "zand-app/settings/formatter_rows.h"
#include "zand-app/settings/state/state.h"
#include "zand-app/tests/settings_home.h"
#include "zand-i18n/format_message.h"
#include "zand-tools/formatter_presets.h"
#include "zand-tools/login_environment.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace zand;
using namespace zand::app;
using namespace zand::app::test;
namespace fs = std::filesystem;

namespace {

// A window on a project folder whose tools come from a bin folder of the
// test's own.
struct FormatPage {
    // Members are built in declaration order, and `app` starts by calling `home.window()`. `home`
    // therefore comes first: its constructor has already pointed HOME and XDG_CONFIG_HOME at a
    // temporary folder when the window asks for its config path. Destruction runs the other way,
    // so the window goes before the folders and variables it relies on.
    SettingsHome home;
    test_support::TempDir project;
    fs::path bin = project.path() / "bin";
    App app = home.window();

    FormatPage() {
        fs::create_directories(bin);
        app.folder = project.path() / "src";
        fs::create_directories(*app.folder);
        // The environment gets its variables spelled out, and PATH names just `bin`, which starts
        // empty. Formatters that happen to be on the PATH of the machine running the test
        // therefore don't show up through it.
        app.formatting.tool_environment = tools::ToolEnvironment::create(
            std::vector<platform::EnvVar>{{"PATH", bin.string()}, {"LANG", "C.UTF-8"}});
        app.frame.settings_page_open = true;
        app.focus = Focus::SettingsPage;
    }
    // Writes a shell script that copies its input to its output. The temporary stream closes at
    // the end of its statement, so the text is on disk before the execute permission is set. The
    // constructor must have made `bin` first.
    void install(const std::string& program) const {
        fs::path tool = bin / program;
        std::ofstream(tool) << "#!/bin/sh\ncat\n";
        fs::permissions(tool, fs::perms::owner_all);
    }
    // Gives a pointer into the page's own row vector, or null when the language has no row for
    // that task. A refresh may rebuild the vector, so look the row up again after one instead of
    // keeping the pointer.
    const tools::FormatterRowInfo* row(tools::FormatTask task, std::string_view language) const {
        for (const tools::FormatterRowInfo& info : app.settings_page.formatter_rows.rows)
            if (info.row_kind == task && info.language == language) return &info;
        return nullptr;
    }
};

// Looks a preset up by name, so the tests don't depend on the table's order. An unknown name is
// recorded with ADD_FAILURE because ASSERT and FAIL need a function returning void; 0 is then
// returned so that the test can run on to its end.
size_t preset_index(std::string_view name) {
    for (size_t i = 0; i < tools::FORMATTER_PRESETS.size(); ++i)
        if (tools::FORMATTER_PRESETS[i].name == name) return i;
    ADD_FAILURE() << "no preset " << name;
    return 0;
}

const SettingsRow TYPESCRIPT{SettingsRowId::Formatter, "typescript"};

} // namespace

TEST(SettingsFormatterRows, APresetIsStoredAndAutoRemovesIt) {
    FormatPage p;
    const size_t prettier = preset_index("Prettier");
    p.app.settings_row_command(TYPESCRIPT, MenuActionTag::ToolPreset, prettier);
    EXPECT_EQ(p.app.settings_page.focused_row, TYPESCRIPT);
    const std::string command(tools::FORMATTER_PRESETS[prettier].command);
    EXPECT_EQ(p.app.settings.format.commands.at("typescript"), command);
    // The whole file is compared, which also shows that settings left at their defaults are not
    // written out beside the command.
    EXPECT_EQ(p.home.bytes(), "{\n  \"format\": {\n    \"commands\": {\n      \"typescript\": \"" + command +
                                  "\"\n    }\n  }\n}\n");
    // A preset index past the table does nothing.
    const uint64_t saves = p.app.settings_generation;
    // The count is the first index outside the table. An unchanged `settings_generation` shows
    // that no save was asked for.
    p.app.settings_row_command(TYPESCRIPT, MenuActionTag::ToolPreset, tools::FORMATTER_PRESET_COUNT);
    EXPECT_EQ(p.app.settings_generation, saves);

    p.app.settings_row_command(TYPESCRIPT, MenuActionTag::ToolAuto, 0);
    // Auto erases the language's key instead of storing an empty command, so the map really is
    // empty and can drop out of the file.
    EXPECT_TRUE(p.app.settings.format.commands.empty());
    EXPECT_EQ(p.home.bytes(), "{}\n") << "an emptied map leaves the file";
    EXPECT_EQ(p.app.focus, Focus::SettingsPage);
}

TEST(SettingsFormatterRows, CustomCommandOpensTheRowsField) {
    FormatPage p;
    // Put into the settings in memory without a save, so the field's starting text has to come
    // from there. A Fixer row must read `fix_commands`, not the `commands` map the formatters use.
    p.app.settings.format.fix_commands["python"] = "ruff check --fix -";
    p.app.settings_row_command({SettingsRowId::Fixer, "python"}, MenuActionTag::ToolCustomCommand, 0);
    ASSERT_TRUE(p.app.settings_page.field_edit);
    EXPECT_EQ(p.app.settings_page.field_edit->row, (SettingsRow{SettingsRowId::Fixer, "python"}));
    EXPECT_EQ(p.app.settings_page.field_edit->field.text, "ruff check --fix -");
    EXPECT_EQ(p.app.focus, Focus::SettingsField);
}

TEST(SettingsFormatterRows, RemovingALanguageMovesTheFocusAndWritesOnlyAStoredCommand) {
    FormatPage p;
    FormatterRows& rows = p.app.settings_page.formatter_rows;
    // Python is in both lists on purpose: removing it as a fixer must leave the formatter entry
    // alone.
    rows.fix_languages = {"python"};
    rows.format_languages = {"python", "rust", "go"};
    p.app.settings.format.commands["rust"] = "rustfmt";
    // Taken after rust was stored, so baseline and settings start out equal and the later removal
    // is what differs.
    p.app.settings_baseline = p.app.settings;
    // With false the rows are rebuilt from the lists as they stand, which keeps the hand-filled
    // ones. Passing true gathers the lists anew, as the project file test does.
    p.app.refresh_formatter_rows(false);

    // Nothing stored for it: the file is not written.
    p.app.settings_row_command({SettingsRowId::Fixer, "python"}, MenuActionTag::ToolRemove, 0);
    EXPECT_TRUE(rows.fix_languages.empty());
    // The fixer list is now empty, so no neighbour can take the focus and it falls to that list's
    // own add row.
    EXPECT_EQ(p.app.settings_page.focused_row, (SettingsRow{SettingsRowId::AddFixerLanguage, {}}));
    EXPECT_EQ(p.app.settings_generation, 0u);
    EXPECT_FALSE(fs::exists(p.home.config()));
    EXPECT_FALSE(p.row(tools::FormatTask::Fix, "python"));

    // The row that takes its place gets the focus; the stored command goes.
    p.app.settings_row_command({SettingsRowId::Formatter, "rust"}, MenuActionTag::ToolRemove, 0);
    // Rust was at index 1 of python, rust, go. Go slides into index 1 and is the row focused next.
    EXPECT_EQ(rows.format_languages, (std::vector<std::string>{"python", "go"}));
    EXPECT_EQ(p.app.settings_page.focused_row, (SettingsRow{SettingsRowId::Formatter, "go"}));
    EXPECT_TRUE(p.app.settings.format.commands.empty());
    EXPECT_EQ(p.app.settings_generation, 1u);
    // The last one: the new last row.
    p.app.settings_row_command({SettingsRowId::Formatter, "go"}, MenuActionTag::ToolRemove, 0);
    // Go was at index 1 of two and nothing follows it, so the focus steps back to index 0.
    EXPECT_EQ(p.app.settings_page.focused_row, (SettingsRow{SettingsRowId::Formatter, "python"}));
    // One not listed: nothing.
    p.app.settings_row_command({SettingsRowId::Formatter, "go"}, MenuActionTag::ToolRemove, 0);
    EXPECT_EQ(rows.format_languages, std::vector<std::string>{"python"});
}

TEST(SettingsFormatterRows, ALanguageOfTheProjectFileIsListedAndSaysSo) {
    FormatPage p;
    fs::create_directories(*p.app.folder / ".zand");
    std::ofstream(*p.app.folder / ".zand" / "config.json")
        << R"({"format": {"commands": {"lua": "stylua -"}}})";
    // This command comes from the user's settings and lua's from the project file, so the refresh
    // has to draw on both.
    p.app.settings.format.fix_commands["ruby"] = "rubocop -a";
    p.app.refresh_formatter_rows(true);
    const FormatterRows& rows = p.app.settings_page.formatter_rows;
    EXPECT_NE(std::ranges::find(rows.format_languages, "lua"), rows.format_languages.end());
    EXPECT_EQ(rows.fix_languages, std::vector<std::string>{"ruby"});
    const tools::FormatterRowInfo* lua = p.row(tools::FormatTask::Format, "lua");
    ASSERT_TRUE(lua);
    // The source is translated text, so it is compared with the same message looked up now; the
    // test then holds in any UI language.
    EXPECT_EQ(lua->source, i18n::format_message_current("format-tool-from-project"));
    // Rows follow the lists: formatters first.
    ASSERT_FALSE(rows.rows.empty());
    EXPECT_EQ(rows.rows.back().row_kind, tools::FormatTask::Fix);
}

TEST(SettingsFormatterRows, RowsSearchUntilTheToolsAreFound) {
    FormatPage p;
    p.install("prettier");
    // A login environment not captured yet.
    tools::LoginCaptureOptions options;
    options.own_environment = {{"TERM", "dumb"}, {"PATH", p.bin.string()}};
    // The nullopt stands where the fixture passes a variable list, and leaves this environment
    // uncaptured. `login` stays in hand because the very object the app holds is captured further
    // down.
    std::shared_ptr<tools::ToolEnvironment> login = tools::ToolEnvironment::create(std::nullopt, options);
    p.app.formatting.tool_environment = login;
    p.app.refresh_formatter_rows(true);
    FormatterRows& rows = p.app.settings_page.formatter_rows;
    EXPECT_EQ(std::ranges::find(rows.format_languages, "javascript"), rows.format_languages.end())
        << "an installed tool is not known yet";
    // Listed by hand, since the search could not offer it yet; this gives a row whose state can be
    // read.
    rows.format_languages.push_back("javascript");
    p.app.refresh_formatter_rows(false);
    ASSERT_TRUE(p.row(tools::FormatTask::Format, "javascript"));
    EXPECT_EQ(p.row(tools::FormatTask::Format, "javascript")->source,
              i18n::format_message_current("format-tool-searching"));

    // The capture must come before the event: handling the event looks the tools up again, and
    // without the captured PATH Prettier would still be unknown.
    tools::capture_login_environment(*login);
    UserEvent found(UserEvent::FormatterToolsFound{});
    p.app.handle_user_event(found);
    const tools::FormatterRowInfo* javascript = p.row(tools::FormatTask::Format, "javascript");
    ASSERT_TRUE(javascript);
    EXPECT_EQ(javascript->tool, "Prettier");
    EXPECT_NE(javascript->source, i18n::format_message_current("format-tool-searching"));
    // Javascript was added by hand and is also served by the tool just found; the refresh must not
    // list it a second time.
    EXPECT_EQ(std::ranges::count(rows.format_languages, "javascript"), 1) << "listed once";
}

TEST(SettingsFormatterRows, SkippedLanguagesToggle) {
    FormatPage p;
    p.app.toggle_format_exclusion("python");
    p.app.toggle_format_exclusion("go");
    // The languages stay in the order they were toggled: python comes before go, so the list is
    // not sorted.
    EXPECT_EQ(
        p.home.bytes(),
        "{\n  \"format\": {\n    \"onSaveExclude\": [\n      \"python\",\n      \"go\"\n    ]\n  }\n}\n");
    p.app.toggle_format_exclusion("python");
    p.app.toggle_format_exclusion("go");
    // Once the last language is gone, the empty list and the `format` object around it both leave
    // the file.
    EXPECT_EQ(p.home.bytes(), "{}\n");
}

TEST(SettingsFormatterRows, AnAddedLanguageOpensItsMenuOrAtOnceItsField) {
    FormatPage p;
    // No preset fixes Markdown: only a custom command can.
    p.app.add_formatter_language(true, "markdown");
    const SettingsRow markdown{SettingsRowId::Fixer, "markdown"};
    // The first argument picks the list: true adds a fixer, false a formatter.
    EXPECT_EQ(p.app.settings_page.formatter_rows.fix_languages, std::vector<std::string>{"markdown"});
    EXPECT_EQ(p.app.settings_page.focused_row, markdown);
    ASSERT_TRUE(p.app.settings_page.field_edit);
    EXPECT_EQ(p.app.settings_page.field_edit->row, markdown);
    EXPECT_EQ(p.app.focus, Focus::SettingsField);
    EXPECT_TRUE(p.row(tools::FormatTask::Fix, "markdown"));
    p.app.add_formatter_language(false, "typescript");
    // Adding a listed language again makes no second entry, yet still ends with its row focused
    // and its menu open.
    p.app.add_formatter_language(false, "typescript");
    EXPECT_EQ(p.app.settings_page.formatter_rows.format_languages, std::vector<std::string>{"typescript"});
    // A language a preset serves: its row takes the focus and its tool menu opens.
    EXPECT_EQ(p.app.settings_page.focused_row, (SettingsRow{SettingsRowId::Formatter, "typescript"}));
    ASSERT_TRUE(p.app.context_menu);
    EXPECT_EQ(p.app.context_menu->kind.tag, MenuKindTag::ToolChoiceMenu);
    EXPECT_EQ(p.app.context_menu->kind.text, "typescript");
    // Until a command is chosen, an added language lives in the page's lists and not in the
    // settings.
    EXPECT_EQ(p.app.settings_generation, 0u) << "adding alone writes nothing";
}
