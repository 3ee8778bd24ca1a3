/*
 * Checks the settings row that describes a language's formatter or fixer: its tool label, source,
 * problem text, missing tools and flags. One temporary project serves all cases, and its bin
 * folder is the whole PATH of the ToolEnvironment, so the expectations rest on ruff and rustfmt
 * being installed and prettier, biome and shfmt not. Each case is turned into a
 * FormatterRowContext, passed to describe_formatter_choice and compared field by field. The end
 * repeats the call with an environment that is still being captured.
 */
#include "zand-i18n/testing/english_messages.h"
#include "zand-platform/testing/temp_folder.h"

#include "zand-tools/formatter_row.h"

#include <gtest/gtest.h>

using namespace zand::tools;
using namespace zand::test_support;
using zand::platform::EnvVar;

TEST(FormatterRow, ToolSourceProblemAndFlags) {
    EnglishMessages english;
    TempFolder project;
    project.mkdir("bin");
    project.write("bin/ruff", "#!/bin/sh\n", 0755);
    project.write("bin/rustfmt", "#!/bin/sh\n", 0755);
    // Lies in web only, so web/a.js has a trigger while a.js in the project root has none.
    project.write("web/biome.json", "{}");
    auto tools = ToolEnvironment::create(std::vector<EnvVar>{{"PATH", project / "bin"}});
    const DocumentLanguage python{"python", "Python"}, javascript{"javascript", "JavaScript"};

    struct Case {
        std::string name;
        FormatTask task;
        DocumentLanguage language;
        std::string file;
        std::optional<std::string> project_command, user_command;
        std::string tool, source;
        std::optional<std::string> problem;
        // Filled with the program names of known presets only. A custom command whose program
        // isn't found reports a problem but leaves this empty, as the "Prettier" and
        // /opt/x/prettier rows show.
        std::vector<std::string> missing;
        // What would be picked if no command were set, so a row with a custom command can still
        // have "Ruff" here. A trigger adds its file, as in "Biome (biome.json)".
        std::optional<std::string> automatic;
        // In this table no_automatic_tool is true exactly where automatic is empty. needs_choice
        // is narrower: it marks the “Not set” rows, where nothing can run, but not a fallback
        // whose tools are merely missing.
        bool needs_choice, no_automatic_tool;
    };
    // A user command with exactly this text is shown as the preset "Ruff", not as a custom
    // command. Here {file} only names the input, which arrives on stdin; in "black {file}" it is
    // the input, hence the limit to saved files.
    const std::string ruff_preset = "ruff format --stdin-filename {file} -";
    const std::string prettier = "prettier --stdin-filepath {file}";
    const std::optional<std::string> none;
    // clang-format off
    const Case cases[] = {
        {"a custom command equal to a preset", FormatTask::Format, python, "a.py", none, ruff_preset,
         "Ruff", ruff_preset, none, {}, "Ruff", false, false},
        {"the project's command", FormatTask::Format, python, "a.py", "black {file}", none,
         "Custom command", "From the project’s .zand file",
         "Reads the file from disk, so it runs only on saved files", {}, "Ruff", false, false},
        {"prettier by name, missing", FormatTask::Format, javascript, "a.js", none, prettier,
         "Prettier", prettier, "Not installed", {"prettier"}, none, false, true},
        {"Prettier in another case", FormatTask::Format, javascript, "a.js", none, "Prettier --stdin-filepath {file}",
         "Custom command", "Prettier --stdin-filepath {file}", "“Prettier” not found", {}, none, false, true},
        {"a path to prettier", FormatTask::Format, javascript, "a.js", none, "/opt/x/prettier --stdin-filepath {file}",
         "Custom command", "/opt/x/prettier --stdin-filepath {file}", "“prettier” not found", {}, none, false, true},
        {"a trigger", FormatTask::Format, javascript, "web/a.js", none, none,
         "Biome", "Auto · biome.json", "Not installed", {"biome"}, "Biome (biome.json)", false, false},
        {"the standard tool", FormatTask::Format, {"rust", "Rust"}, "a.rs", none, none,
         "rustfmt", "Auto", none, {}, "rustfmt", false, false},
        {"fallback, none installed", FormatTask::Format, javascript, "a.js", none, none,
         "Auto", "Auto", "Not installed; also possible: Prettier or Biome", {"prettier", "biome"}, none, false, true},
        {"one fallback, not installed", FormatTask::Format, {"shell", "Shell"}, "a.sh", none, none,
         "shfmt", "Auto", "Not installed", {"shfmt"}, none, false, true},
        {"a fixer nobody set up", FormatTask::Fix, python, "a.py", none, none,
         "Not set", "No fixer runs until you choose one", none, {}, none, true, true},
        {"only a manual preset", FormatTask::Format, {"xml", "XML"}, "a.xml", none, none,
         "Not set", "Choose a tool; none is picked automatically for this language", none, {}, none, true, true},
        {"no preset at all", FormatTask::Format, {"lua", "Lua"}, "a.lua", none, none,
         "Not set", "No built-in tool for this language; enter a custom command", none, {}, none, true, true},
    };
    // clang-format on
    for (const Case& c : cases) {
        // The file path is only joined, not created, apart from the folders made above.
        FormatterRowContext context{c.project_command, c.user_command, project.path(),
                                    project / c.file,  *tools,         {}};
        FormatterRowInfo row = describe_formatter_choice(c.task, c.language.name, c.language, context);
        EXPECT_EQ(row.tool, c.tool) << c.name;
        EXPECT_EQ(row.source, c.source) << c.name;
        EXPECT_EQ(row.problem, c.problem) << c.name;
        EXPECT_EQ(row.missing_tools, c.missing) << c.name;
        EXPECT_EQ(row.automatic, c.automatic) << c.name;
        EXPECT_EQ(row.needs_choice, c.needs_choice) << c.name;
        EXPECT_EQ(row.no_automatic_tool, c.no_automatic_tool) << c.name;
        EXPECT_EQ(row.project_command, c.project_command) << c.name;
        EXPECT_EQ(row.row_kind, c.task) << c.name;
    }

    // While the login environment is captured, the installed tools are not known yet.
    auto capturing = ToolEnvironment::create();
    FormatterRowContext context{std::nullopt, std::nullopt, project.path(), project / "a.js", *capturing, {}};
    // The label is passed apart from the language. The lower-case "javascript" differs from the
    // display name "JavaScript", so the check of row.language shows which of them is returned.
    FormatterRowInfo row = describe_formatter_choice(FormatTask::Format, "javascript", javascript, context);
    EXPECT_EQ(row.tool, "Auto");
    EXPECT_EQ(row.source, "Looking for installed tools…");
    // The same file in the table yields “Not installed; also possible: Prettier or Biome”. Until
    // the environment is known, no tool may be reported as missing.
    EXPECT_EQ(row.problem, std::nullopt);
    EXPECT_TRUE(row.no_automatic_tool);
    EXPECT_EQ(row.language, "javascript");
}
