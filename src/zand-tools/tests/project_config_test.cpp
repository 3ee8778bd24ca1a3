/*
 * Checks how .zand/config.json becomes format settings plus warnings. There are three outcomes: no
 * config when there is no root or no file, an empty config with a warning when the file cannot be
 * used, and a config holding the good parts when single values are bad. read_project_config hands
 * the warnings back, while load_project_config prints them to standard error.
 */
#include "zand-i18n/testing/english_messages.h"
#include "zand-platform/testing/temp_folder.h"

#include "zand-tools/project_config.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace zand::tools;
using namespace zand::test_support;

namespace {

// The three bytes are U+FF1A, the full-width colon that the last test writes out literally.
const std::string PREFIX = "zand: .zand/config.json\xEF\xBC\x9A";

std::vector<std::string> prefixed(std::initializer_list<std::string> warnings) {
    std::vector<std::string> lines;
    for (const std::string& warning : warnings)
        lines.push_back(PREFIX + warning);
    return lines;
}

} // namespace

TEST(ProjectConfig, FilesGiveSettingsAndWarnings) {
    EnglishMessages english;
    const std::string invalid = "Not a valid JSON object; ignored";
    // The brackets balance, so depth alone is at stake: a parser that recursed once per bracket
    // could run out of stack here.
    const std::string deep = "{\"format\":" + std::string(100000, '[') + std::string(100000, ']') + "}";
    // One MiB, which still passes the size limit; the warning repeats the key uncut.
    const std::string long_key(1 << 20, 'k');
    struct Case {
        std::string name;
        std::string file;
        std::vector<std::string> warnings;
        // Nullopt means not set, which is not the same as false.
        std::optional<bool> on_save = std::nullopt;
        // Keys are lower-cased and commands trimmed: "JSON" with "  jq . " is stored as "json"
        // with "jq .".
        std::map<std::string, std::string> commands = {};
    };
    // Warnings do not follow the file's order: the unknown language is reported before onSave,
    // which stands first in the file. Control characters in a key (ESC, BEL, U+009B) each turn
    // into U+FFFD, so a project file cannot send escape sequences to the terminal.
    const Case cases[] = {
        {"empty", "", prefixed({invalid})},
        {"not json", "format: on", prefixed({invalid})},
        {"array", R"([{"format":{"onSave":true}}])", prefixed({invalid})},
        {"trailing text", R"({"format":{"onSave":true}} x)", prefixed({invalid})},
        {"other keys", R"({"format":{},"editor":1})",
         prefixed({"Project settings support only format; ignored editor"})},
        {"comments, mark and blanks",
         "\xEF\xBB\xBF// ours\n{\"format\": {\"onSave\": true, /* tools */ \"commands\": {\"JSON\": \"  jq . "
         "\"},}}\n",
         {},
         true,
         {{"json", "jq ."}}},
        {"bad values cost only themselves",
         R"({"format":{"onSave":"yes","commands":{"json":"jq .","Klingon":"x"},"tabs":1}})",
         prefixed({"Unknown language “Klingon” in format.commands; ignored",
                   "format.onSave should be true "
                   "or false; ignored",
                   "Unknown setting format.tabs; ignored"}),
         std::nullopt,
         {{"json", "jq ."}}},
        {"format not an object", R"({"format":[]})", prefixed({"format should be an object; ignored"})},
        {"deep nesting", deep, prefixed({invalid})},
        {"not utf-8", "{\"format\":{\"commands\":{\"json\":\"jq \xff\"}}}", prefixed({invalid})},
        {"huge key", "{\"" + long_key + "\":1}",
         prefixed({"Project settings support only format; ignored " + long_key})},
        {"escapes in a key", R"({"\u001b]2;pwned\u0007\u009b":1})",
         prefixed(
             {"Project settings support only format; ignored \xEF\xBF\xBD]2;pwned\xEF\xBF\xBD\xEF\xBF\xBD"})},
    };
    for (const Case& c : cases) {
        TempFolder project;
        project.write(".zand/config.json", c.file);
        ProjectConfigRead read = read_project_config(project.path());
        EXPECT_EQ(read.warnings, c.warnings) << c.name;
        // Even an invalid file gives a config, just an empty one. The assertion guards the
        // dereferences below and ends the test at the first case that fails it.
        ASSERT_TRUE(read.config) << c.name;
        EXPECT_EQ(read.config->format.on_save, c.on_save) << c.name;
        EXPECT_EQ(read.config->format.commands, c.commands) << c.name;
    }
}

TEST(ProjectConfig, MissingAndUnreadableFiles) {
    EnglishMessages english;
    EXPECT_FALSE(read_project_config(std::nullopt).config);

    TempFolder bare;
    ProjectConfigRead none = read_project_config(bare.path());
    EXPECT_FALSE(none.config);
    EXPECT_TRUE(none.warnings.empty());
    // With a plain file in the way, the config path cannot exist, and this counts as missing
    // rather than unreadable.
    bare.write(".zand", "a file, not the folder");
    EXPECT_FALSE(read_project_config(bare.path()).config);

    struct Case {
        std::string name;
        // Runs once .zand exists, as the fifo needs its parent folder.
        void (*make)(const TempFolder& project);
        std::string warning;
    };
    const Case cases[] = {
        {"a folder", [](const TempFolder& p) { p.mkdir(".zand/config.json"); },
         "Couldn’t read (Is a directory); ignored"},
        // Never waits for a writer.
        {"a fifo", [](const TempFolder& p) { ::mkfifo((p / ".zand/config.json").c_str(), 0600); },
         "Couldn’t read (not a regular file); ignored"},
        {"too big",
         [](const TempFolder& p) {
             p.write(".zand/config.json", "{}");
             // One byte over the limit is enough; the size decides, not the content.
             std::filesystem::resize_file(p / ".zand/config.json", PROJECT_CONFIG_LIMIT + 1);
         },
         "Couldn’t read (File too large); ignored"},
    };
    for (const Case& c : cases) {
        TempFolder project;
        project.mkdir(".zand");
        c.make(project);
        ProjectConfigRead read = read_project_config(project.path());
        // Present but unreadable gives a config with nothing set, unlike a missing file, which
        // gives none.
        ASSERT_TRUE(read.config) << c.name;
        EXPECT_EQ(read.config->format.on_save, std::nullopt) << c.name;
        EXPECT_EQ(read.warnings, prefixed({c.warning})) << c.name;
    }
}

TEST(ProjectConfig, WarnsOnStandardErrorOnEveryRead) {
    EnglishMessages english;
    TempFolder project;
    project.write(".zand/config.json", "[]");
    // Capturing has to start before the first load, or its warning would be missed.
    testing::internal::CaptureStderr();
    auto first = load_project_config(project.path());
    auto second = load_project_config(project.path());
    std::string printed = testing::internal::GetCapturedStderr();
    const std::string line = "zand: .zand/config.json：Not a valid JSON object; ignored\n";
    // The same line twice: an earlier report does not silence a later one.
    EXPECT_EQ(printed, line + line);
    ASSERT_TRUE(first && second);
    EXPECT_FALSE(first->format.on_save);
    EXPECT_TRUE(first->format.commands.empty());
}
