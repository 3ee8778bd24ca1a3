#include "zand-tools/install_hints.h"

#include <algorithm>

namespace zand::tools {

namespace {

using Cmd = InstallCommand;
constexpr Cmd RUSTFMT[] = {{"rustup", "rustup component add rustfmt"}};
constexpr Cmd GOFMT[] = {{"brew", "brew install go"},
                         {"winget", "winget install GoLang.Go"},
                         {"apt", "sudo apt install golang-go"}};
constexpr Cmd PRETTIER[] = {{"npm", "npm install --global prettier"}, {"brew", "brew install prettier"}};
constexpr Cmd BIOME[] = {{"npm", "npm install --global @biomejs/biome"}, {"brew", "brew install biome"}};
constexpr Cmd ESLINT[] = {{"npm", "npm init @eslint/config@latest"}};
constexpr Cmd BLACK[] = {
    {"uv", "uv tool install black"}, {"pipx", "pipx install black"}, {"brew", "brew install black"}};
constexpr Cmd RUFF[] = {
    {"uv", "uv tool install ruff"}, {"pipx", "pipx install ruff"}, {"brew", "brew install ruff"}};
constexpr Cmd CLANG_FORMAT[] = {
    {"xcode-select", "xcode-select --install"}, {"brew", "brew install clang-format"},
    {"apt", "sudo apt install clang-format"},   {"winget", "winget install LLVM.LLVM"},
    {"pipx", "pipx install clang-format"},
};
constexpr Cmd SWIFT_FORMAT[] = {{"xcode-select", "xcode-select --install"},
                                {"brew", "brew install swift-format"}};
constexpr Cmd SWIFTFORMAT[] = {{"brew", "brew install swiftformat"}};
constexpr Cmd TAPLO[] = {{"brew", "brew install taplo"},
                         {"cargo", "cargo install taplo-cli --locked"},
                         {"npm", "npm install --global @taplo/cli"}};
constexpr Cmd SHFMT[] = {{"brew", "brew install shfmt"},
                         {"apt", "sudo apt install shfmt"},
                         {"scoop", "scoop install shfmt"},
                         {"go", "go install mvdan.cc/sh/v3/cmd/shfmt@latest"}};
constexpr Cmd GOOGLE_JAVA_FORMAT[] = {{"brew", "brew install google-java-format"}};
constexpr Cmd JQ[] = {
    {"brew", "brew install jq"}, {"apt", "sudo apt install jq"}, {"winget", "winget install jqlang.jq"}};
constexpr Cmd XMLLINT[] = {{"apt", "sudo apt install libxml2-utils"}};

constexpr auto NPM = InstallHint::Kind::NpmPackage;
constexpr auto PYTHON = InstallHint::Kind::PythonPackage;
constexpr auto SYSTEM = InstallHint::Kind::SystemTool;

} // namespace

const std::array<InstallHint, INSTALL_HINT_COUNT> INSTALL_HINTS = {{
    {SYSTEM, "", "rustfmt", RUSTFMT, "https://rust-lang.github.io/rustfmt/", "format-install-note-rustfmt"},
    {SYSTEM, "", "gofmt", GOFMT, "https://go.dev/doc/install", "format-install-note-gofmt"},
    {NPM, "prettier", "prettier", PRETTIER, "https://prettier.io/docs/install", ""},
    {NPM, "@biomejs/biome", "biome", BIOME, "https://biomejs.dev/guides/manual-installation/", ""},
    {NPM, "eslint", "eslint", ESLINT, "https://eslint.org/docs/latest/use/getting-started",
     "format-install-note-eslint"},
    {PYTHON, "black", "black", BLACK, "https://black.readthedocs.io/en/stable/getting_started.html", ""},
    {PYTHON, "ruff", "ruff", RUFF, "https://docs.astral.sh/ruff/installation/", ""},
    {SYSTEM, "", "clang-format", CLANG_FORMAT, "https://clang.llvm.org/docs/ClangFormat.html",
     "format-install-note-clang-format"},
    {SYSTEM, "", "swift-format", SWIFT_FORMAT, "https://github.com/swiftlang/swift-format",
     "format-install-note-swift-format"},
    {SYSTEM, "", "swiftformat", SWIFTFORMAT, "https://github.com/nicklockwood/SwiftFormat", ""},
    {SYSTEM, "", "taplo", TAPLO, "https://taplo.tamasfe.dev/cli/installation/", ""},
    {SYSTEM, "", "shfmt", SHFMT, "https://github.com/mvdan/sh", ""},
    {SYSTEM, "", "google-java-format", GOOGLE_JAVA_FORMAT, "https://github.com/google/google-java-format",
     ""},
    {SYSTEM, "", "jq", JQ, "https://jqlang.org/download/", ""},
    {SYSTEM, "", "xmllint", XMLLINT, "https://gnome.pages.gitlab.gnome.org/libxml2/xmllint.html",
     "format-install-note-xmllint"},
}};

const InstallHint* install_hint_for(std::string_view tool) {
    auto found = std::ranges::find(INSTALL_HINTS, tool, &InstallHint::tool);
    return found == INSTALL_HINTS.end() ? nullptr : &*found;
}

bool has_install_hint(std::string_view tool) {
    return install_hint_for(tool) != nullptr;
}

void write_install_hint_lines(std::string& out, std::string_view indent, std::string_view heading,
                              std::span<const std::string> lines) {
    if (lines.empty()) return;
    out.append(indent).append(heading).append("\n");
    for (const std::string& line : lines)
        out.append(indent).append("    ").append(line).append("\n");
}

} // namespace zand::tools
