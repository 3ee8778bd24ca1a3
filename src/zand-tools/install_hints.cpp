/*
 * Holds a fixed table of install commands per tool and turns it into the text shown when tools are
 * missing. The text starts with what is missing, then gives each known tool a block: the project's
 * own way if its files reveal one, the package manager commands split by whether the manager is
 * found, a note and a link. Project files are searched from the given folder upwards, and the
 * nearest manifest decides. Nothing here runs a command; the code reads files, looks up programs
 * and builds strings.
 */
#include "zand-tools/install_hints.h"

#include "zand-i18n/format_message.h"
#include "zand-tools/formatter_choice.h"
#include "zand-tools/login_environment.h"
#include "zand-tools/private_temp_folder.h"
#include "zand-tools/project_file.h"

#include <algorithm>
#include <filesystem>

namespace zand::tools {

namespace {

using Cmd = InstallCommand;
// The order inside each of these arrays is the order in which the commands are printed within
// their group.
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
// The xcode-select and winget entries are passed over by write_hint, so the printed text offers
// brew, apt and pipx for this tool.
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

// The spans point at the constant arrays above, which live as long as the program. The tool column
// is the lookup key and has to equal the program word of a command. A row added here needs
// INSTALL_HINT_COUNT raised too, or the initializer does not compile.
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

// A linear search by exact tool name; the pointer refers to the static table, so callers may keep
// it and must not free it.
const InstallHint* install_hint_for(std::string_view tool) {
    auto found = std::ranges::find(INSTALL_HINTS, tool, &InstallHint::tool);
    return found == INSTALL_HINTS.end() ? nullptr : &*found;
}

bool has_install_hint(std::string_view tool) {
    return install_hint_for(tool) != nullptr;
}

void write_install_hint_lines(std::string& out, std::string_view indent, std::string_view heading,
                              std::span<const std::string> lines) {
    // Returning early keeps a heading from standing alone, so callers can pass an empty group
    // without checking.
    if (lines.empty()) return;
    out.append(indent).append(heading).append("\n");
    for (const std::string& line : lines)
        out.append(indent).append("    ").append(line).append("\n");
}

} // namespace zand::tools

namespace zand::tools {

namespace {

namespace fs = std::filesystem;
using i18n::format_message_current;
using i18n::MessageArgs;

// The project's own way to get a tool: a heading, the folder to change into and the command to run
// there.
struct ProjectSection {
    std::string heading;
    std::string folder;
    std::string command;
};

// The lock file beside the nearest pyproject.toml tells which manager the project uses. With
// uv.lock and the package "ruff" the command becomes "uv add --dev ruff".
std::optional<ProjectSection> python_section(const InstallHint& hint, const fs::path& start) {
    // Folders without the manifest are skipped. The first one that has it ends the search, even if
    // it has no known lock file and a parent folder does.
    for (const fs::path& folder : upward_folders(start)) {
        if (!is_regular_file_at(folder / "pyproject.toml")) continue;
        std::string command;
        if (is_regular_file_at(folder / "uv.lock"))
            command = "uv add --dev ";
        else if (is_regular_file_at(folder / "poetry.lock"))
            command = "poetry add --group dev ";
        else
            return std::nullopt;
        return ProjectSection{format_message_current("format-install-add-to-project"), folder.string(),
                              command + std::string(hint.package)};
    }
    return std::nullopt;
}

// Works like python_section, but a package.json without a known lock file still gives a section,
// with npm as the manager.
std::optional<ProjectSection> npm_section(const InstallHint& hint, const fs::path& start,
                                          const PackageJsonReader& read_package_json) {
    for (const fs::path& folder : upward_folders(start)) {
        if (!is_regular_file_at(folder / "package.json")) continue;
        auto bytes = read_project_file(folder / "package.json");
        // A failed read and an empty reader are treated alike: no names.
        auto names = bytes && read_package_json ? read_package_json(*bytes) : std::nullopt;
        // A manifest that cannot be understood ends the search instead of moving on to a parent,
        // whose package.json would describe another project.
        if (!names) return std::nullopt;
        // When several lock files lie side by side, pnpm wins over yarn and yarn over bun.
        std::string_view manager = "npm", add = "npm install --save-dev";
        if (is_regular_file_at(folder / "pnpm-lock.yaml"))
            manager = "pnpm", add = "pnpm add --save-dev";
        else if (is_regular_file_at(folder / "yarn.lock"))
            manager = "yarn", add = "yarn add --dev";
        else if (is_regular_file_at(folder / "bun.lockb") || is_regular_file_at(folder / "bun.lock"))
            manager = "bun", add = "bun add --dev";
        // A package the manifest already names needs no adding, just an install: with yarn.lock
        // present, "yarn install" instead of "yarn add --dev prettier".
        if (std::ranges::find(*names, hint.package) != names->end())
            return ProjectSection{format_message_current("format-install-project-declared"), folder.string(),
                                  std::string(manager) + " install"};
        return ProjectSection{format_message_current("format-install-add-to-project"), folder.string(),
                              std::string(add) + " " + std::string(hint.package)};
    }
    return std::nullopt;
}

// Appends one tool's block. The project section comes first, and only for npm and Python packages
// with a known folder; system tools go straight to the package managers.
void write_hint(std::string& out, const InstallHint& hint, std::string_view indent,
                const std::optional<std::string>& folder, ToolEnvironment& tools,
                const PackageJsonReader& read_package_json) {
    if (folder) {
        std::optional<ProjectSection> section;
        if (hint.kind == InstallHint::Kind::PythonPackage) section = python_section(hint, *folder);
        if (hint.kind == InstallHint::Kind::NpmPackage)
            section = npm_section(hint, *folder, read_package_json);
        if (section) {
            // The commands depend on the folder of the manifest, which may lie above the one
            // passed in, so a cd line comes before them.
            std::vector<std::string> lines = {"cd " + shell_quoted_folder(section->folder), section->command};
            write_install_hint_lines(out, indent, section->heading, lines);
        }
    }
    std::vector<std::string> here, other;
    for (const InstallCommand& command : hint.commands) {
        // These managers are left out of both groups, whether or not they are installed.
        if (command.manager == "xcode-select" || command.manager == "winget" || command.manager == "scoop")
            continue;
        // Pending is not Found, so while the environment is being captured the commands land in
        // the second group and nothing blocks.
        bool found = find_tool_by_name(tools, command.manager) == ToolPresence::Found;
        (found ? here : other).emplace_back(command.command);
    }
    // The "other" heading makes sense only after a first group. If no manager was found, all the
    // commands go under one neutral heading instead.
    if (!here.empty()) {
        write_install_hint_lines(out, indent, format_message_current("format-install-run-here"), here);
        write_install_hint_lines(out, indent, format_message_current("format-install-other"), other);
    } else {
        write_install_hint_lines(out, indent, format_message_current("format-install-run-any"), other);
    }
    if (!hint.note.empty()) out.append(indent).append(format_message_current(hint.note)).append("\n");
    out.append(indent)
        .append(format_message_current("format-install-docs", MessageArgs().set("url", hint.docs_url)))
        .append("\n");
}

} // namespace

// Makes the folder usable in the printed cd line, where a space or a quote would otherwise split
// or break the word.
std::string shell_quoted_folder(std::string_view folder) {
    // Explicit ASCII ranges keep the test independent of the locale; a byte of a multi-byte UTF-8
    // character fails it and leads to quoting.
    auto plain = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               std::string_view("/._-~+").find(c) != std::string_view::npos;
    };
    // An empty name has to be quoted as '', because as a bare word it would vanish from the
    // command line.
    if (!folder.empty() && std::ranges::all_of(folder, plain)) return std::string(folder);
    std::string out = "'";
    for (char c : folder) {
        // A single quote cannot be escaped inside single quotes, so the word is closed, an escaped
        // quote added and the word reopened: it's becomes 'it'\''s'.
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

// Unknown names are dropped first, and everything after depends on how many hints remain, not on
// how many tools were asked for.
std::optional<std::string> install_hint_text(std::span<const std::string> tools_wanted,
                                             const std::optional<std::string>& folder, ToolEnvironment& tools,
                                             const PackageJsonReader& read_package_json) {
    std::vector<const InstallHint*> hints;
    for (const std::string& name : tools_wanted)
        if (const InstallHint* hint = install_hint_for(name)) hints.push_back(hint);
    // Stops before the heading, so the caller gets no text at all instead of an introduction with
    // nothing under it.
    if (hints.empty()) return std::nullopt;

    std::string out;
    if (hints.size() == 1) {
        out =
            format_message_current("format-install-not-found-one", MessageArgs().set("tool", hints[0]->tool));
    } else {
        // Each name is quoted and joined through messages, so the quotation marks and the
        // separator can follow the language.
        std::string names;
        for (size_t i = 0; i < hints.size(); ++i) {
            if (i > 0) names += format_message_current("format-install-list-separator");
            names +=
                format_message_current("format-install-quoted", MessageArgs().set("name", hints[i]->tool));
        }
        out = format_message_current("format-install-not-found-many", MessageArgs().set("tools", names));
    }
    out.append("\n").append(format_message_current("format-install-intro")).append("\n");
    // With several tools each block stands indented under its tool's name; a single tool is named
    // in the first line already and needs neither.
    std::string_view indent = hints.size() > 1 ? "    " : "";
    for (const InstallHint* hint : hints) {
        out += "\n";
        if (hints.size() > 1) out.append(hint->tool).append("\n");
        write_hint(out, *hint, indent, folder, tools, read_package_json);
    }
    return out;
}

} // namespace zand::tools
