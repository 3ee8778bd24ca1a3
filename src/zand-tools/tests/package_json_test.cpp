/*
 * Checks which names a package.json yields and how they steer the choice of formatter. The first
 * test hands raw bytes to the reader; the second lets choose_formatter read the file from disk,
 * once valid and once spoiled.
 */
#include "zand-i18n/testing/english_messages.h"
#include "zand-platform/testing/temp_folder.h"

#include "zand-tools/formatter_choice.h"
#include "zand-tools/package_json.h"

#include <gtest/gtest.h>

using namespace zand::tools;
using namespace zand::test_support;

TEST(PackageJson, DeclaredNames) {
    using Names = std::optional<PackageJsonNames>;
    // Top-level keys count as names too, even when the value has the wrong type, as with
    // `"devDependencies": 3`. Nesting 300 arrays deep and a bad byte in a key are both refused.
    struct Case {
        std::string bytes;
        // Nullopt when the bytes are not one valid JSON object; `{}` is valid and gives an empty
        // value.
        Names names;
    } cases[] = {
        {R"({"name":"x","devDependencies":{"eslint":"^9"},"dependencies":{"react":"1"}})",
         PackageJsonNames{"dependencies", "devDependencies", "name", "react", "eslint"}},
        // Only the two dependency tables count, not other nested objects.
        {R"({"scripts":{"prettier":"prettier ."},"peerDependencies":{"biome":"1"}})",
         PackageJsonNames{"peerDependencies", "scripts"}},
        {" {\"devDependencies\": 3}\n", PackageJsonNames{"devDependencies"}},
        {"{}", PackageJsonNames{}},
        {R"({"a":1} x)", std::nullopt},
        {R"({"a":1} {})", std::nullopt},
        {R"(["eslint"])", std::nullopt},
        {"", std::nullopt},
        {"{\"a\":1, // npm reads no comments\n}", std::nullopt},
        {std::string(300, '[') + std::string(300, ']'), std::nullopt},
        {"{\"\xff\":1}", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(read_package_json_names(c.bytes), c.names) << c.bytes;
}

TEST(PackageJson, DefaultReaderDrivesTheChoice) {
    EnglishMessages english;
    TempFolder project;
    project.write("package.json", R"({"devDependencies": {"eslint": "^9.0.0"}})");
    // src/a.js is never created: the path and the language are enough to choose.
    auto fix = choose_formatter(FormatTask::Fix, {"javascript", "JavaScript"}, project / "src/a.js",
                                project.path(), std::nullopt);
    ASSERT_TRUE(fix) << fix.error().message;
    EXPECT_EQ(fix->command.source.preset_name, "ESLint");
    EXPECT_EQ(fix->command.source.reason, "package.json");

    // Trailing text spoils the whole file: no trigger of it matches.
    project.write("package.json", R"({"devDependencies": {"eslint": "^9.0.0"}} ,)");
    auto spoiled = choose_formatter(FormatTask::Fix, {"javascript", "JavaScript"}, project / "src/a.js",
                                    project.path(), std::nullopt);
    // Either an error or another preset is fine here, so the result is tested before it is
    // dereferenced.
    EXPECT_FALSE(spoiled && spoiled->command.source.preset_name == "ESLint");
}
