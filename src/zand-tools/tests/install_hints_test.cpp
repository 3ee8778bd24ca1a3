/*
 * Checks the text that tells a user how to install a missing formatter, from the table of known
 * programs to the finished hint. A Machine makes a throwaway `bin` folder whose file names decide
 * which package managers count as present, and hints are composed against it and an optional
 * project folder. Manifests go through an injected line reader, so a test writes bare names into
 * package.json instead of JSON. The first test covers table, line writer and quoting; the second
 * covers whole hints.
 */
#include "zand-i18n/testing/english_messages.h"
#include "zand-platform/testing/temp_folder.h"

#include "zand-tools/install_hints.h"
#include "zand-tools/login_environment.h"

#include <gtest/gtest.h>

using namespace zand::tools;
using namespace zand::test_support;
using zand::platform::EnvVar;

namespace {

// Stands in for the JSON reader: one declared name per line.
std::optional<std::vector<std::string>> names_per_line(std::string_view bytes) {
    // A leading "!" stands for a file that cannot be parsed: nullopt, which differs from a file
    // that declares nothing.
    if (bytes.starts_with("!")) return std::nullopt;
    std::vector<std::string> names;
    for (size_t at = 0; at < bytes.size();) {
        // Without a final newline find gives npos, so min caps it at the size and the loop then
        // ends. "a\n\nb" gives "a" and "b"; the blank line has end == at and is skipped.
        size_t end = std::min(bytes.find('\n', at), bytes.size());
        if (end > at) names.emplace_back(bytes.substr(at, end - at));
        at = end + 1;
    }
    return names;
}

// Package managers on PATH are empty scripts in `bin/`.
struct Machine {
    TempFolder root;
    std::shared_ptr<ToolEnvironment> tools;
    explicit Machine(std::initializer_list<std::string> managers) {
        root.mkdir("bin");
        for (const std::string& manager : managers)
            root.write("bin/" + manager, "#!/bin/sh\n", 0755);
        // PATH holds this one folder, so managers installed on the host running the test cannot
        // change a hint.
        tools = ToolEnvironment::create(std::vector<EnvVar>{{"PATH", root / "bin"}});
    }
    std::string hint(std::vector<std::string> names, std::optional<std::string> folder) {
        return install_hint_text(names, folder, *tools, names_per_line).value_or("<none>");
    }
};

} // namespace

TEST(InstallHints, TableAndLines) {
    EXPECT_EQ(INSTALL_HINTS.size(), 15u);
    EXPECT_TRUE(has_install_hint("prettier"));
    EXPECT_TRUE(has_install_hint("google-java-format"));
    // Names match exactly: a capital or a trailing blank is enough to miss.
    EXPECT_FALSE(has_install_hint("Prettier"));
    EXPECT_FALSE(has_install_hint("@biomejs/biome")) << "a package name, not the program";
    EXPECT_FALSE(has_install_hint("prettier "));

    std::string out = "x\n";
    // An empty list writes nothing, not even the heading, and leaves earlier text alone.
    write_install_hint_lines(out, "  ", "Heading:", std::vector<std::string>{});
    EXPECT_EQ(out, "x\n");
    // The heading gets the indent and the lines get four more blanks: 2 + 4 = 6.
    write_install_hint_lines(out, "  ", "Heading:", std::vector<std::string>{"one", "two"});
    EXPECT_EQ(out, "x\n  Heading:\n      one\n      two\n");

    // Plain path characters stay bare; a blank, a quote or a non-ASCII byte puts the whole folder
    // in single quotes. A quote inside closes the string, adds an escaped quote and opens it
    // again.
    const std::pair<std::string_view, std::string_view> quoting[] = {
        {"/home/u/web-app_1.0+~", "/home/u/web-app_1.0+~"},
        {"/home/u/my app", "'/home/u/my app'"},
        {"/it's", "'/it'\\''s'"},
        {"/caf\xC3\xA9", "'/caf\xC3\xA9'"},
    };
    for (const auto& [folder, quoted] : quoting)
        EXPECT_EQ(shell_quoted_folder(folder), quoted);
}

TEST(InstallHints, ProjectSectionAndManagersOnThisMachine) {
    zand::test_support::EnglishMessages english;
    Machine machine({"brew"});
    TempFolder project;
    project.write("web app/package.json", "prettier\n");
    project.write("web app/pnpm-lock.yaml", "");
    project.mkdir("web app/src");
    std::string folder = project / "web app";
    // The search starts in `src`, which has no manifest, so the `cd` line shows that the parent
    // folder was found. brew is on PATH and comes first; npm is not and moves to the other ways.
    EXPECT_EQ(machine.hint({"prettier"}, project / "web app/src"),
              "“prettier” isn’t installed.\n"
              "Install one of them as shown below, then format again.\n"
              "\n"
              "The project already lists it; install the project’s packages:\n"
              "    cd '" +
                  folder +
                  "'\n"
                  "    pnpm install\n"
                  "Run one of these commands:\n"
                  "    brew install prettier\n"
                  "Other ways to install it:\n"
                  "    npm install --global prettier\n"
                  "Documentation: https://prettier.io/docs/install\n");

    struct Case {
        std::vector<std::pair<std::string, std::string>> files;
        std::string tool;
        std::string expected; // a line the hint holds
        // Text the hint must not hold; empty skips the check.
        std::string absent = "";
    };
    // With both uv.lock and poetry.lock present, uv wins. An unreadable package.json, or a
    // pyproject.toml alone, gives the general commands without a `cd` line.
    const Case cases[] = {
        {{{"package.json", "react\n"}, {"yarn.lock", ""}},
         "prettier",
         "    yarn add --dev prettier\n",
         "already lists"},
        {{{"package.json", "react\n"}, {"bun.lock", ""}}, "biome", "    bun add --dev @biomejs/biome\n"},
        {{{"package.json", "!not json"}}, "prettier", "Install it with one of these commands:\n", "cd "},
        {{{"pyproject.toml", "[tool.black]\n"}}, "black", "Install it with one of these commands:\n", "cd "},
        {{{"pyproject.toml", ""}, {"poetry.lock", ""}}, "ruff", "    poetry add --group dev ruff\n"},
        {{{"pyproject.toml", ""}, {"uv.lock", ""}, {"poetry.lock", ""}}, "black", "    uv add --dev black\n"},
        {{}, "clang-format", "    sudo apt install clang-format\n", "winget"},
        {{}, "rustfmt", "rustfmt comes with the Rust toolchain; if it’s missing, install it with rustup.\n"},
    };
    Machine bare({});
    for (const Case& c : cases) {
        TempFolder where;
        for (const auto& [name, content] : c.files)
            where.write(name, content);
        std::string text = bare.hint({c.tool}, where.path());
        EXPECT_NE(text.find(c.expected), std::string::npos) << c.tool << ":\n" << text;
        if (!c.absent.empty()) {
            EXPECT_EQ(text.find(c.absent), std::string::npos) << c.tool << ":\n" << text;
        }
        EXPECT_EQ(text.find("xcode-select"), std::string::npos);
    }

    Machine with_uv({"uv"});
    std::string black = with_uv.hint({"black"}, std::nullopt);
    EXPECT_NE(black.find("Run one of these commands:\n    uv tool install black\nOther ways to install it:\n"
                         "    pipx install black\n    brew install black\n"),
              std::string::npos)
        << black;

    EXPECT_EQ(bare.hint({"Prettier", "deno"}, std::nullopt), "<none>");
    // "nope" has no hint and drops out of the heading, while the two known tools get a section
    // each, indented one step deeper than in a hint for a single tool.
    std::string two = bare.hint({"ruff", "nope", "jq"}, std::nullopt);
    EXPECT_TRUE(two.starts_with("None of these is installed: “ruff”, “jq”.\n")) << two;
    EXPECT_NE(two.find("\nruff\n    Install it with one of these commands:\n        uv tool install ruff\n"),
              std::string::npos)
        << two;
    EXPECT_NE(two.find("\njq\n"), std::string::npos) << two;
}
