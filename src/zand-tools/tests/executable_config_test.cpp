/*
 * Checks which project settings make a formatter load code and so need the user's consent.
 * config_loads_code judges one file from its kind, name and content, and the first test runs it
 * over a table. The second walks the presets and makes sure that the configuration files that make
 * a preset apply are among those executable_configs lists for it, since a file left out there
 * would be missed.
 */
#include "zand-tools/executable_config.h"
#include "zand-tools/formatter_presets.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace zand::tools;
using Kind = ExecutableConfig::Kind;

// In YAML, doubt counts as loading code. A form such as a flow mapping, a `? plugins` key or a
// value that runs over two lines gives true even where it might be harmless: `extends:` with `-
// eslint:recommended` on the next line is true, while `[eslint:recommended, 'eslint:all']` on the
// same line is false.
TEST(ExecutableConfig, SettingsThatNameCodeToLoad) {
    struct Case {
        // The kind sets which part of the file matters. A package.json is judged by its `prettier`
        // key under one kind and by `eslintConfig` under another, so plugins below `eslintConfig`
        // do not count for Prettier.
        Kind kind;
        // The name decides how the content is read: `.prettierrc` may be JSON or YAML, and a bare
        // string in it, like `@acme/prettier-config`, is a shared configuration to load.
        // `rust-toolchain` may be a plain channel name or TOML.
        const char* file;
        std::string content;
        // True if the tool would run code that the file holds or names. `eslint.config.js` is a
        // program itself, so even `export default [];` is true.
        bool loads;
    };
    constexpr Kind PRETTIER = Kind::PrettierOptions;
    // The same key weighs differently here: for Prettier `parser` may be a known name such as
    // `typescript` or `babel`, while for ESLint even `espree` counts as code.
    constexpr Kind ESLINT = Kind::EslintOptions;
    const Case cases[] = {
        {Kind::Program, "eslint.config.js", "export default [];", true},
        // Prettier's options as JSON: plugins, an unknown parser, a shared
        // configuration's name, also inside overrides.
        {PRETTIER, ".prettierrc.json", R"({"semi": false, "plugins": []})", false},
        {PRETTIER, ".prettierrc.json", R"({"plugins": ["./plugin.js"]})", true},
        {PRETTIER, ".prettierrc.json", R"({"plugins": "prettier-plugin-x"})", true},
        {PRETTIER, ".prettierrc.json", R"({"parser": "typescript"})", false},
        {PRETTIER, ".prettierrc.json", R"({"parser": "./parser.js"})", true},
        {PRETTIER, ".prettierrc.json", R"("@acme/prettier-config")", true},
        {PRETTIER, ".prettierrc.json",
         R"({"overrides": [{"files": "*.x", "options": {"parser": "markdown"}}]})", false},
        {PRETTIER, ".prettierrc.json", R"({"overrides": [{"files": "*.x", "options": {"plugins": ["p"]}}]})",
         true},
        {PRETTIER, ".prettierrc.json", R"({"plu\u0067ins": ["p"]})", true},
        {PRETTIER, ".prettierrc.json", R"({"plugins": ["p"], "plugins": []})", false}, // the last one counts
        {PRETTIER, ".prettierrc.json", "{\"a\": \"\\ud800\"}", true}, // unreadable here, escaped
        {PRETTIER, ".prettierrc.json", "// comment\n{\"tabWidth\": 4,}", false},
        // ".prettierrc" is JSON or YAML.
        {PRETTIER, ".prettierrc", R"({"singleQuote": true})", false},
        {PRETTIER, ".prettierrc", "semi: false\ntabWidth: 4\n", false},
        {PRETTIER, ".prettierrc", "# shared\n---\n@acme/prettier-config\n", true},
        {PRETTIER, ".prettierrc", "'@acme/prettier-config'\n", true},
        {PRETTIER, ".prettierrc", "plugins:\n  - ./plugin.js\n", true},
        // YAML: a harmless value on its own line only.
        {PRETTIER, ".prettierrc.yaml", "plugins: []\nparser: babel # the default\n", false},
        {PRETTIER, ".prettierrc.yaml",
         "overrides:\n  - files: '*.md'\n    options:\n      parser: markdown\n", false},
        {PRETTIER, ".prettierrc.yaml", "parser: ./my\n  -parser.js\n", true},
        {PRETTIER, ".prettierrc.yml", "{plugins: [./p.js]}\n", true},
        {PRETTIER, ".prettierrc.yml", "\"plu\\x67ins\": [p]\n", true},
        {PRETTIER, ".prettierrc.yml", "\"plu\\\ngins\": [p]\n", true},
        {PRETTIER, ".prettierrc.yml", "? plugins\n: [p]\n", true},
        // JSON5 and TOML.
        {PRETTIER, ".prettierrc.json5", "// c\n{semi: false, trailingComma: 'all'}\n", false},
        {PRETTIER, ".prettierrc.json5", "{plugins: ['p']}", true},
        {PRETTIER, ".prettierrc.json5", "{\\u0070lugins: ['p']}", true},
        {PRETTIER, ".prettierrc.json5", "'@acme/prettier-config'", true},
        {PRETTIER, ".prettierrc.toml", "semi = false\n[[overrides]]\nfiles = '*.md'\n", false},
        {PRETTIER, ".prettierrc.toml", "plugins = [\"./p.js\"]\n", true},
        {PRETTIER, ".prettierrc.toml", "[overrides.options]\nparser = \"flow\"\n", false},
        // package.json and package.yaml hold Prettier's options under "prettier".
        {Kind::PrettierPackageJson, "package.json", R"({"devDependencies": {"prettier": "^3"}})", false},
        {Kind::PrettierPackageJson, "package.json", R"({"prettier": {"semi": false}})", false},
        {Kind::PrettierPackageJson, "package.json", R"({"prettier": "@acme/prettier-config"})", true},
        {Kind::PrettierPackageJson, "package.json", R"({"prettier": {"plugins": ["x"]}})", true},
        {Kind::PrettierPackageJson, "package.json", R"({"eslintConfig": {"plugins": ["x"]}})", false},
        {Kind::PrettierPackageJson, "package.json", R"({"prettier": "x")", true}, // unreadable, mentions it
        {Kind::PrettierPackageJson, "package.json", R"({"name": "x")", false},
        {Kind::PrettierPackageYaml, "package.yaml", "name: x\ndevDependencies:\n  prettier: ^3\n", false},
        {Kind::PrettierPackageYaml, "package.yaml", "prettier:\n  semi: false\n", false},
        {Kind::PrettierPackageYaml, "package.yaml", "prettier: '@acme/prettier-config'\n", true},
        {Kind::PrettierPackageYaml, "package.yaml", "prettier:\n  plugins: [x]\n", true},
        // The older ESLint options: any parser, plugins, extends beyond its own sets.
        {ESLINT, ".eslintrc.json", R"({"rules": {"semi": "error"}, "env": {"node": true}})", false},
        {ESLINT, ".eslintrc.json", R"({"extends": "eslint:recommended"})", false},
        {ESLINT, ".eslintrc.json", R"({"extends": ["eslint:recommended", "./base.js"]})", true},
        {ESLINT, ".eslintrc.json", R"({"parser": "espree"})", true},
        {ESLINT, ".eslintrc.json", R"({"parserOptions": {"parser": "@typescript-eslint/parser"}})", true},
        {ESLINT, ".eslintrc.json", R"({"overrides": [{"files": ["*.ts"], "plugins": ["x"]}]})", true},
        {ESLINT, ".eslintrc.json", R"("./base.js")", false}, // not a form it reads
        {ESLINT, ".eslintrc", "root: true\nextends: [eslint:recommended, 'eslint:all']\n", false},
        {ESLINT, ".eslintrc", "extends:\n  - eslint:recommended\n", true},
        {ESLINT, ".eslintrc.yaml", "rules:\n  semi: error\n", false},
        {ESLINT, ".eslintrc.yml", "extends: ./base.js\n", true},
        {ESLINT, ".eslintrc.yml", "parser: espree\n", true},
        {Kind::EslintPackageJson, "package.json", R"({"eslintConfig": {"rules": {}}, "prettier": "x"})",
         false},
        {Kind::EslintPackageJson, "package.json", R"({"eslintConfig": {"extends": ["plugin:x/y"]}})", true},
        // A toolchain file that names a toolchain folder.
        {Kind::RustToolchain, "rust-toolchain.toml", "[toolchain]\nchannel = \"1.80\"\n", false},
        {Kind::RustToolchain, "rust-toolchain.toml", "[toolchain]\npath = \"./toolchain\"\n", true},
        {Kind::RustToolchain, "rust-toolchain", "nightly-2024-01-01\n", false},
        {Kind::RustToolchain, "rust-toolchain", "[toolchain]\n'path' = 'tc'\n", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(config_loads_code(c.kind, c.file, c.content), c.loads) << c.file << ": " << c.content;
}

// Every configuration file that makes a preset apply is one the approval
// looks at, so no form of it is missed.
TEST(ExecutableConfig, EveryTriggerFileOfAToolThatLoadsCodeIsLookedAt) {
    size_t presets = 0;
    for (const FormatterPreset& preset : FORMATTER_PRESETS) {
        // Looked up by preset name; an empty span means that no configuration of this preset is
        // listed as able to load code, so there is nothing to compare.
        std::span<const ExecutableConfig> configs = executable_configs(preset.name);
        if (configs.empty()) continue;
        ++presets;
        for (const PresetTrigger& trigger : preset.triggers) {
            // The text of a key trigger is a key inside package.json, so the file to look for is
            // package.json itself.
            std::string_view file =
                trigger.kind == PresetTrigger::Kind::PackageJsonKey ? "package.json" : trigger.text;
            if (trigger.kind != PresetTrigger::Kind::ConfigFile &&
                trigger.kind != PresetTrigger::Kind::PackageJsonKey)
                continue;
            EXPECT_TRUE(
                std::ranges::any_of(configs, [&](const ExecutableConfig& c) { return c.file == file; }))
                << preset.name << ": " << file;
        }
    }
    // Without this count the test would pass with nothing checked if the lookup by name came back
    // empty for each preset.
    EXPECT_EQ(presets, 3u); // rustfmt, Prettier and ESLint
    EXPECT_TRUE(executable_configs("Biome").empty());
}
