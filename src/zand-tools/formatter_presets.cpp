// The preset table.

#include "zand-tools/formatter_presets.h"

#include <algorithm>

namespace zand::tools {

namespace {

using Ids = std::string_view;
constexpr Ids RUST[] = {"rust"};
constexpr Ids GO[] = {"go"};
constexpr Ids PRETTIER[] = {"javascript", "typescript", "vue",      "css",  "scss",
                            "less",       "html",       "markdown", "yaml", "json"};
// A language listed for Prettier but not here, such as "scss", has Prettier as its only formatting
// preset.
constexpr Ids BIOME_FORMAT[] = {"javascript", "typescript", "css", "json"};
constexpr Ids PYTHON[] = {"python"};
constexpr Ids CLANG[] = {"c", "cpp", "objective-c", "objective-cpp"};
constexpr Ids SWIFT[] = {"swift"};
constexpr Ids TOML[] = {"toml"};
constexpr Ids SHELL[] = {"shell"};
constexpr Ids JAVA[] = {"java"};
constexpr Ids JSON[] = {"json"};
constexpr Ids XML[] = {"xml", "svg"};
constexpr Ids ESLINT[] = {"javascript", "typescript", "vue"};
// Unlike BIOME_FORMAT this has no "json", and no other fixer lists it, so asking for a JSON fix
// without a custom command ends in "format-no-auto-tool".
constexpr Ids BIOME_FIX[] = {"javascript", "typescript", "css"};

using Trigger = PresetTrigger;
constexpr auto CONFIG = PresetTrigger::Kind::ConfigFile;
constexpr auto PACKAGE = PresetTrigger::Kind::PackageJsonKey;
constexpr auto PYPROJECT = PresetTrigger::Kind::PyprojectTable;
constexpr auto VENV = PresetTrigger::Kind::VenvTool;

// All entries of one array lead to the same preset, so their order only decides the reason
// reported: a folder with both .prettierrc and a matching package.json gives ".prettierrc", and
// package.json is not read for this preset.
constexpr Trigger PRETTIER_TRIGGERS[] = {
    {CONFIG, ".prettierrc"},         {CONFIG, ".prettierrc.json"},   {CONFIG, ".prettierrc.json5"},
    {CONFIG, ".prettierrc.yaml"},    {CONFIG, ".prettierrc.yml"},    {CONFIG, ".prettierrc.toml"},
    {CONFIG, ".prettierrc.js"},      {CONFIG, ".prettierrc.cjs"},    {CONFIG, ".prettierrc.mjs"},
    {CONFIG, ".prettierrc.ts"},      {CONFIG, "prettier.config.js"}, {CONFIG, "prettier.config.cjs"},
    {CONFIG, "prettier.config.mjs"}, {CONFIG, "prettier.config.ts"}, {PACKAGE, "prettier"},
};
constexpr Trigger BIOME_TRIGGERS[] = {
    {CONFIG, "biome.json"}, {CONFIG, "biome.jsonc"}, {PACKAGE, "@biomejs/biome"}};
// The VENV entry lets a project count as using Black without any configuration. As Black's row
// precedes Ruff's, a folder with both .venv/bin/black and ruff.toml formats with Black.
constexpr Trigger BLACK_TRIGGERS[] = {{PYPROJECT, "tool.black"}, {VENV, "black"}};
// Shared by Ruff's formatting and fixing rows, so an entry added here affects both tasks.
constexpr Trigger RUFF_TRIGGERS[] = {
    {CONFIG, "ruff.toml"}, {CONFIG, ".ruff.toml"}, {PYPROJECT, "tool.ruff"}, {VENV, "ruff"}};
constexpr Trigger CLANG_TRIGGERS[] = {{CONFIG, ".clang-format"}, {CONFIG, "_clang-format"}};
constexpr Trigger SWIFT_FORMAT_TRIGGERS[] = {{CONFIG, ".swift-format"}};
constexpr Trigger SWIFTFORMAT_TRIGGERS[] = {{CONFIG, ".swiftformat"}};
constexpr Trigger TAPLO_TRIGGERS[] = {{CONFIG, ".taplo.toml"}, {CONFIG, "taplo.toml"}};
constexpr Trigger ESLINT_TRIGGERS[] = {
    {CONFIG, "eslint.config.js"}, {CONFIG, "eslint.config.mjs"}, {CONFIG, "eslint.config.cjs"},
    {CONFIG, "eslint.config.ts"}, {CONFIG, "eslint.config.mts"}, {CONFIG, "eslint.config.cts"},
    {CONFIG, ".eslintrc"},        {CONFIG, ".eslintrc.js"},      {CONFIG, ".eslintrc.cjs"},
    {CONFIG, ".eslintrc.json"},   {CONFIG, ".eslintrc.yaml"},    {CONFIG, ".eslintrc.yml"},
    {PACKAGE, "eslintConfig"},    {PACKAGE, "eslint"},
};

using enum PresetTier;
constexpr FormatTask FORMAT = FormatTask::Format;
constexpr FormatTask FIX = FormatTask::Fix;

} // namespace

// Row order is priority, both among presets matching in one folder and in the installed-tool
// fallback, so moving a row can change which tool runs. Each command must take the document on
// standard input and print its result. ESLint's "--fix-dry-run" also marks its output as a report
// rather than text, so that word can't be dropped alone.
constexpr std::array<FormatterPreset, FORMATTER_PRESET_COUNT> FORMATTER_PRESETS = {{
    {Standard, "rustfmt", "rustfmt --edition {rust-edition}", RUST, FORMAT, {}},
    {Standard, "gofmt", "gofmt", GO, FORMAT, {}},
    {WhenProjectUses, "Prettier", "prettier --stdin-filepath {file}", PRETTIER, FORMAT, PRETTIER_TRIGGERS},
    {WhenProjectUses, "Biome", "biome format --stdin-file-path={file}", BIOME_FORMAT, FORMAT, BIOME_TRIGGERS},
    {WhenProjectUses, "Black", "black --quiet --stdin-filename {file} -", PYTHON, FORMAT, BLACK_TRIGGERS},
    {WhenProjectUses, "Ruff", "ruff format --stdin-filename {file} -", PYTHON, FORMAT, RUFF_TRIGGERS},
    {WhenProjectUses, "ClangFormat", "clang-format --assume-filename={file}", CLANG, FORMAT, CLANG_TRIGGERS},
    {WhenProjectUses, "swift-format", "swift-format format --assume-filename {file} -", SWIFT, FORMAT,
     SWIFT_FORMAT_TRIGGERS},
    {WhenProjectUses, "SwiftFormat", "swiftformat --stdinpath {file}", SWIFT, FORMAT, SWIFTFORMAT_TRIGGERS},
    {WhenProjectUses, "Taplo", "taplo fmt -", TOML, FORMAT, TAPLO_TRIGGERS},
    {Fallback, "shfmt", "shfmt -filename {file}", SHELL, FORMAT, {}},
    {Fallback, "google-java-format", "google-java-format -", JAVA, FORMAT, {}},
    {Manual, "jq", "jq .", JSON, FORMAT, {}},
    {Manual, "xmllint", "xmllint --format -", XML, FORMAT, {}},
    {WhenProjectUses, "Ruff", "ruff check --fix --exit-zero --stdin-filename {file} -", PYTHON, FIX,
     RUFF_TRIGGERS},
    {WhenProjectUses, "ESLint", "eslint --stdin --stdin-filename {file} --fix-dry-run --format json", ESLINT,
     FIX, ESLINT_TRIGGERS},
    {WhenProjectUses, "Biome", "biome lint --write --stdin-file-path={file}", BIOME_FIX, FIX, BIOME_TRIGGERS},
}};

// Triggers are what makes a WhenProjectUses preset apply, and nothing else has any.
constexpr bool triggers_match_tiers() {
    // The two sides being equal means a broken row: both true is a WhenProjectUses preset without
    // triggers, both false is another tier that has some. For shfmt, a Fallback without triggers,
    // they are true and false, so it passes.
    for (const FormatterPreset& preset : FORMATTER_PRESETS)
        if (preset.triggers.empty() == (preset.tier == WhenProjectUses)) return false;
    return true;
}
// Checked while compiling, so a row whose tier and triggers disagree stops the build.
static_assert(triggers_match_tiers());

// Ids are compared exactly, including case: ClangFormat serves "cpp" but not "CPP".
bool FormatterPreset::serves(std::string_view language_id) const {
    return std::ranges::find(languages, language_id) != languages.end();
}

// Cuts at the first space, so "rustfmt --edition {rust-edition}" gives "rustfmt". "gofmt" has no
// space; find then returns npos and substr keeps the whole text. A preset's command must therefore
// begin with the program itself, unquoted and followed by a plain space.
std::string_view preset_program(const FormatterPreset& preset) {
    return preset.command.substr(0, preset.command.find(' '));
}

} // namespace zand::tools
