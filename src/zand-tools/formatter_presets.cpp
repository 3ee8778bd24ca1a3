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
constexpr Ids BIOME_FIX[] = {"javascript", "typescript", "css"};

using enum PresetTier;
constexpr FormatTask FORMAT = FormatTask::Format;
constexpr FormatTask FIX = FormatTask::Fix;

} // namespace

const std::array<FormatterPreset, FORMATTER_PRESET_COUNT> FORMATTER_PRESETS = {{
    {Standard, "rustfmt", "rustfmt --edition {rust-edition}", RUST, FORMAT},
    {Standard, "gofmt", "gofmt", GO, FORMAT},
    {WhenProjectUses, "Prettier", "prettier --stdin-filepath {file}", PRETTIER, FORMAT},
    {WhenProjectUses, "Biome", "biome format --stdin-file-path={file}", BIOME_FORMAT, FORMAT},
    {WhenProjectUses, "Black", "black --quiet --stdin-filename {file} -", PYTHON, FORMAT},
    {WhenProjectUses, "Ruff", "ruff format --stdin-filename {file} -", PYTHON, FORMAT},
    {WhenProjectUses, "ClangFormat", "clang-format --assume-filename={file}", CLANG, FORMAT},
    {WhenProjectUses, "swift-format", "swift-format format --assume-filename {file} -", SWIFT, FORMAT},
    {WhenProjectUses, "SwiftFormat", "swiftformat --stdinpath {file}", SWIFT, FORMAT},
    {WhenProjectUses, "Taplo", "taplo fmt -", TOML, FORMAT},
    {Fallback, "shfmt", "shfmt -filename {file}", SHELL, FORMAT},
    {Fallback, "google-java-format", "google-java-format -", JAVA, FORMAT},
    {Manual, "jq", "jq .", JSON, FORMAT},
    {Manual, "xmllint", "xmllint --format -", XML, FORMAT},
    {WhenProjectUses, "Ruff", "ruff check --fix --exit-zero --stdin-filename {file} -", PYTHON, FIX},
    {WhenProjectUses, "ESLint", "eslint --stdin --stdin-filename {file} --fix-dry-run --format json", ESLINT,
     FIX},
    {WhenProjectUses, "Biome", "biome lint --write --stdin-file-path={file}", BIOME_FIX, FIX},
}};

bool FormatterPreset::serves(std::string_view language_id) const {
    return std::ranges::find(languages, language_id) != languages.end();
}

std::string_view preset_program(const FormatterPreset& preset) {
    return preset.command.substr(0, preset.command.find(' '));
}

} // namespace zand::tools
