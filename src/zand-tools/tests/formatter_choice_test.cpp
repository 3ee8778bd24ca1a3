/*
 * Checks how a formatter or fixer is chosen for a document, how a Rust edition is read from
 * manifests, and how far the upward folder search reaches. Most tests loop over a table of cases
 * and pass the case name or input as the failure text. Cases that need files get a new TempFolder,
 * so nothing written for one can influence the next. The package.json reader is handed in as a
 * callback, which lets FakePackageJson replace parsing and count reads. The last test changes
 * XDG_RUNTIME_DIR for the whole process and restores it before its first assertion.
 */
#include "zand-i18n/testing/english_messages.h"
#include "zand-platform/testing/temp_folder.h"

#include "zand-tools/formatter_choice.h"
#include "zand-tools/private_temp_folder.h"
#include "zand-tools/rust_edition.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <sys/stat.h>

using namespace zand::tools;
using namespace zand::test_support;

namespace {

// The second string is the display name that reaches the user, as in “doesn’t set up Ruff for
// Python”.
const DocumentLanguage TYPESCRIPT{"typescript", "TypeScript"};
const DocumentLanguage JAVASCRIPT{"javascript", "JavaScript"};
const DocumentLanguage PYTHON{"python", "Python"};

// Stands in for the JSON reader: one declared name per line; a
// file starting with "!" is not a JSON object. Counts reads per file content.
struct FakePackageJson {
    // Two files with equal text share one count, whatever their paths, so a test that checks a
    // count needs text that no other file in it has.
    std::map<std::string, int> reads;
    // The lambda captures this, so the object must outlive every use of the reader it returns.
    PackageJsonReader reader() {
        return [this](std::string_view bytes) -> std::optional<PackageJsonNames> {
            ++reads[std::string(bytes)];
            // Counted above before this return, so a rejected file still adds a read. An empty
            // file is different: it yields an empty list, not nullopt.
            if (bytes.starts_with("!")) return std::nullopt;
            PackageJsonNames names;
            size_t at = 0;
            // For "eslint\n", end is 6, the name is stored and at becomes 7, the size, which ends
            // the loop. Without a final newline end is set to the size, so the last name is kept
            // too. Blank lines have end equal to at and add nothing.
            while (at < bytes.size()) {
                size_t end = bytes.find('\n', at);
                if (end == std::string_view::npos) end = bytes.size();
                if (end > at) names.emplace_back(bytes.substr(at, end - at));
                at = end + 1;
            }
            return names;
        };
    }
};

// The two parts of a choice that the tests compare. A missing reason means that nothing in the
// project decided the preset, as with rustfmt.
struct Chosen {
    std::string preset;
    std::optional<std::string> reason;
};

// A failed choice is recorded without ending the test, because a fatal ASSERT can't be used in a
// function that returns a value. The empty Chosen lets the caller go on comparing without touching
// a result that isn't there.
Chosen chosen(const FormatResult<FormatterChoice>& choice) {
    EXPECT_TRUE(choice) << (choice ? "" : choice.error().message);
    if (!choice) return {};
    return {choice->command.source.preset_name, choice->command.source.reason};
}

} // namespace

TEST(FormatterChoice, TriggersNearestFolderFirstThenTableOrder) {
    EnglishMessages english;
    FakePackageJson package;
    struct Case {
        std::string name;
        std::vector<std::pair<std::string, std::string>> files; // relative to the project
        FormatTask task;
        DocumentLanguage language;
        std::string preset;
        std::optional<std::string> reason;
    };
    // The first two rows differ only in where .prettierrc lies. One folder above biome.json it
    // loses to Biome; beside it, Prettier wins, so distance counts before preset order. In the
    // pyproject.toml rows a subtable such as [tool.ruff.lint] counts, even indented, but
    // [tool.blackish] must not pass for [tool.black].
    const Case cases[] = {
        {"biome beside, prettier above",
         {{"a/biome.json", "{}"}, {".prettierrc", "{}"}},
         FormatTask::Format,
         TYPESCRIPT,
         "Biome",
         "biome.json"},
        {"both in one folder: table order",
         {{"a/biome.json", "{}"}, {"a/.prettierrc", "{}"}},
         FormatTask::Format,
         TYPESCRIPT,
         "Prettier",
         ".prettierrc"},
        {"eslint only as a dev dependency",
         {{"package.json", "eslint\n"}},
         FormatTask::Fix,
         JAVASCRIPT,
         "ESLint",
         "package.json"},
        {"a package.json that is no object",
         {{"package.json", "!prettier"}, {"a/.eslintrc.yml", ""}},
         FormatTask::Fix,
         JAVASCRIPT,
         "ESLint",
         ".eslintrc.yml"},
        {"nested ruff table",
         {{"pyproject.toml", "[project]\n  [tool.ruff.lint]  \nx=1\n"}},
         FormatTask::Format,
         PYTHON,
         "Ruff",
         "pyproject.toml"},
        {"black table",
         {{"pyproject.toml", "[tool.black]\n"}},
         FormatTask::Format,
         PYTHON,
         "Black",
         "pyproject.toml"},
        {"a table only named like it",
         {{"pyproject.toml", "[tool.blackish]\n"}, {"ruff.toml", ""}},
         FormatTask::Format,
         PYTHON,
         "Ruff",
         "ruff.toml"},
        {"rust ignores the project",
         {{"a/.prettierrc", ""}},
         FormatTask::Format,
         {"rust", "Rust"},
         "rustfmt",
         std::nullopt},
    };
    for (const Case& c : cases) {
        TempFolder project;
        for (const auto& [name, content] : c.files)
            project.write(name, content);
        // The path is a/doc.ts in the Python and Rust rows too: the language argument decides, not
        // the extension. Files under "a/" are therefore beside the document and the others one
        // folder above.
        auto choice = choose_formatter(c.task, c.language, project / "a/doc.ts", std::nullopt, std::nullopt,
                                       package.reader());
        Chosen got = chosen(choice);
        EXPECT_EQ(got.preset, c.preset) << c.name;
        EXPECT_EQ(got.reason, c.reason) << c.name;
        // chosen() has only recorded a failure, so the result needs this check before it is used.
        // A decided choice carries no alternatives, unlike the fallback in the next test.
        if (choice) {
            EXPECT_TRUE(choice->candidates.empty()) << c.name;
        }
    }
}

TEST(FormatterChoice, VenvToolAndReadsPerFolder) {
    EnglishMessages english;
    FakePackageJson package;
    TempFolder project;
    // No Ruff configuration exists here, so the executable alone has to select the preset, and the
    // reason is the name of the folder that holds it.
    project.write("venv/bin/ruff", "#!/bin/sh\n", 0755);
    project.write(".venv/bin/black", "#!/bin/sh\n", 0644); // not executable
    auto ruff = choose_formatter(FormatTask::Fix, PYTHON, project / "x.py", std::nullopt, std::nullopt,
                                 package.reader());
    EXPECT_EQ(chosen(ruff).reason, "venv");

    // Prettier and Biome both have package.json triggers: one read per folder.
    project.write("web/package.json", "name\n");
    // The declared "name" matches no trigger, so the search runs to its end and falls back to
    // Prettier, with Biome as second candidate and no reason given.
    auto fallback = choose_formatter(FormatTask::Format, JAVASCRIPT, project / "web/x.js", std::nullopt,
                                     std::nullopt, package.reader());
    EXPECT_EQ(package.reads["name\n"], 1);
    ASSERT_TRUE(fallback);
    EXPECT_EQ(fallback->command.program, ToolSpec::name("prettier"));
    // Fatal, because the next line indexes the second candidate.
    ASSERT_EQ(fallback->candidates.size(), 2u);
    EXPECT_EQ(fallback->candidates[1]->name, "Biome");
    EXPECT_EQ(fallback->command.source.reason, std::nullopt);
    EXPECT_EQ(fallback->language, "JavaScript");
}

TEST(FormatterChoice, CustomCommandsAndFailures) {
    EnglishMessages english;
    TempFolder project;
    project.write(".prettierrc", "");
    // The .prettierrc would trigger Prettier, but an explicit command comes first and is marked
    // Custom.
    auto custom = choose_formatter(FormatTask::Format, JAVASCRIPT, project / "x.js", project.path(),
                                   std::string("deno fmt -"), {});
    ASSERT_TRUE(custom);
    EXPECT_EQ(custom->command.source.kind, CommandSource::Kind::Custom);
    EXPECT_EQ(custom->command.words.front(), "deno");

    struct Failure {
        FormatTask task;
        DocumentLanguage language;
        std::optional<std::string> command;
        FormatErrorKind kind;
        std::string message;
    };
    // Messages are compared in full, so a change to the English wording has to be made here as
    // well. The last row shows that a command of two blanks is not the same as no command: it
    // fails instead of falling back to the automatic choice.
    const Failure failures[] = {
        {FormatTask::Format,
         {"text", "Plain Text"},
         std::nullopt,
         FormatErrorKind::Message,
         "Couldn’t recognize the file’s language"},
        {FormatTask::Fix, PYTHON, std::nullopt, FormatErrorKind::NotConfigured,
         "The project doesn’t set up Ruff for Python; choose a fixer in Settings"},
        {FormatTask::Fix, JAVASCRIPT, std::nullopt, FormatErrorKind::NotConfigured,
         "The project doesn’t set up ESLint or Biome for JavaScript; choose a fixer in Settings"},
        {FormatTask::Format, JAVASCRIPT, std::string("  "), FormatErrorKind::Failed, "The command is empty"},
    };
    TempFolder empty;
    for (const Failure& f : failures) {
        auto choice = choose_formatter(f.task, f.language, empty / "x", std::nullopt, f.command, {});
        ASSERT_FALSE(choice) << f.message;
        EXPECT_EQ(choice.error().kind, f.kind);
        EXPECT_EQ(choice.error().message, f.message);
    }
    // Only the kind and the mention of the language are checked here, which leaves the rest of the
    // wording free to change.
    auto xml =
        choose_formatter(FormatTask::Format, {"xml", "XML"}, empty / "x.xml", std::nullopt, std::nullopt, {});
    ASSERT_FALSE(xml);
    EXPECT_EQ(xml.error().kind, FormatErrorKind::NotConfigured);
    EXPECT_NE(xml.error().message.find("XML"), std::string::npos) << xml.error().message;
}

TEST(FormatterChoice, RustEditionOfOneTable) {
    using Kind = TomlEdition::Kind;
    struct Case {
        std::string_view toml;
        std::string_view table;
        TomlEdition expected;
    };
    // An empty table name means the keys before the first header. That part counts as present even
    // with nothing in it, so "[x]\nedition = ..." gives TableWithoutEdition, not NoTable. An
    // edition under [dependencies] must not be taken for the one of [package].
    const Case cases[] = {
        {"[package]\nname = \"x\"\nedition = \"2018\" # old\n", "package", {Kind::Edition, "2018"}},
        {"[package]\r\nedition='2021'\r\n", "package", {Kind::Edition, "2021"}},
        {"[package]\nedition.workspace = true\n", "package", {Kind::Inherit, ""}},
        {"[package]\nedition = { workspace = true }\n", "package", {Kind::Inherit, ""}},
        {"[package]\nname = \"x\"\n[dependencies]\nedition = \"1\"\n",
         "package",
         {Kind::TableWithoutEdition, ""}},
        {"[workspace]\nmembers = []\n", "package", {Kind::NoTable, ""}},
        {"# edition = \"2024\"\nedition = \"2024\"\n[x]\n", "", {Kind::Edition, "2024"}},
        {"[x]\nedition = \"2024\"\n", "", {Kind::TableWithoutEdition, ""}},
        {"[ workspace.package ]\nedition = \"2024\"", "workspace.package", {Kind::Edition, "2024"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(rust_edition_for(c.toml, c.table), c.expected) << c.toml;
}

TEST(FormatterChoice, RustEditionOfADocument) {
    struct Case {
        std::string name;
        std::vector<std::pair<std::string, std::string>> files;
        std::optional<std::string> edition;
    };
    // A package that states no edition, or inherits one that can't be found, gives "2015". Only
    // when no manifest or rustfmt file applies is the result nullopt, so callers can tell a
    // default from no information.
    const Case cases[] = {
        {"inherited two folders up",
         {{"a/b/Cargo.toml", "[package]\nedition.workspace = true\n"},
          {"Cargo.toml", "[workspace]\n[workspace.package]\nedition = \"2024\"\n"}},
         "2024"},
        {"inherited, no workspace entry",
         {{"a/b/Cargo.toml", "[package]\nedition.workspace = true\n"}},
         "2015"},
        {"package without edition", {{"a/Cargo.toml", "[package]\nname = \"x\"\n"}}, "2015"},
        {"a workspace-only manifest is skipped",
         {{"a/b/Cargo.toml", "[workspace]\n"}, {"a/Cargo.toml", "[package]\nedition = \"2018\"\n"}},
         "2018"},
        {"rustfmt files, dotted first",
         {{"a/rustfmt.toml", "edition = \"2018\"\n"}, {"a/.rustfmt.toml", "edition = \"2021\"\n"}},
         "2021"},
        {"nothing at all", {}, std::nullopt},
    };
    for (const Case& c : cases) {
        TempFolder project;
        for (const auto& [name, content] : c.files)
            project.write(name, content);
        // Gives the document a real folder in the rows that write no files; main.rs itself is
        // never created.
        project.mkdir("a/b/src");
        EXPECT_EQ(document_rust_edition(project / "a/b/src/main.rs"), c.edition) << c.name;
    }
}

TEST(FormatterChoice, UpwardWalksStopAtThePrivateFolder) {
    struct Case {
        std::string start;
        std::optional<std::string> stop;
        std::vector<std::string> folders;
    };
    // The stop folder is itself the last one visited, and a trailing slash on it makes no
    // difference. It is matched by whole path components: /r/pq/x is not inside /r/p, so that walk
    // goes on to the root.
    const Case cases[] = {
        {"/a/b", std::nullopt, {"/a/b", "/a", "/"}},
        {"/r/p/x", std::string("/r/p"), {"/r/p/x", "/r/p"}},
        {"/r/p", std::string("/r/p/"), {"/r/p"}},
        {"/r/pq/x", std::string("/r/p"), {"/r/pq/x", "/r/pq", "/r", "/"}},
        {"", std::nullopt, {"/"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> got;
        for (const auto& folder : upward_folders(c.start, c.stop))
            got.push_back(folder.string());
        EXPECT_EQ(got, c.folders) << c.start;
    }
    // The first absolute path wins. Relative, empty and absent values are passed over, and /tmp
    // remains when neither argument can be used.
    EXPECT_EQ(private_temp_base("/run/user/1", "/var/tmp"), "/run/user/1");
    EXPECT_EQ(private_temp_base("relative", "/var/tmp"), "/var/tmp");
    EXPECT_EQ(private_temp_base(std::nullopt, "tmp"), "/tmp");
    EXPECT_EQ(private_temp_base("", std::nullopt), "/tmp");
}

TEST(FormatterChoice, UntitledDocumentInThePrivateFolderSeesNothingAbove) {
    EnglishMessages english;
    TempFolder runtime;
    // Planted by someone else above the private folder.
    runtime.write("ruff.toml", "");
    runtime.write(".venv/bin/ruff", "#!/bin/sh\n", 0755);
    // Each planted file would show up in a different check below: ruff.toml in the choice of a
    // fixer, .venv/bin/ruff in the resolved program, and this edition in document_rust_edition.
    runtime.write("Cargo.toml", "[package]\nedition = \"2018\"\n");

    const char* saved = std::getenv("XDG_RUNTIME_DIR");
    // Copied because setenv may invalidate the pointer from getenv. An absent value is kept apart
    // from an empty one, so that the variable can be unset again.
    std::optional<std::string> saved_value = saved ? std::optional<std::string>(saved) : std::nullopt;
    ::setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
    // The variable is restored right after this call and before the ASSERT, which would otherwise
    // return with the changed value still in place.
    auto folder = private_temp_folder();
    if (saved_value)
        ::setenv("XDG_RUNTIME_DIR", saved_value->c_str(), 1);
    else
        ::unsetenv("XDG_RUNTIME_DIR");
    ASSERT_TRUE(folder) << folder.error().describe();
    EXPECT_EQ(folder->parent_path(), runtime.path());
    // The variable already has its old value here, so equality shows that the first call in the
    // process fixes the location.
    EXPECT_EQ(*private_temp_folder(), *folder) << "created once per process";
    struct stat st {};
    ASSERT_EQ(::stat(folder->c_str(), &st), 0);
    // The mask drops the file type bits; 0700 leaves access to the owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    std::string untitled = (*folder / "untitled.py").string();
    auto fix = choose_formatter(FormatTask::Fix, PYTHON, untitled, std::nullopt, std::nullopt, {});
    ASSERT_FALSE(fix) << "the planted ruff.toml was looked at";
    EXPECT_EQ(fix.error().kind, FormatErrorKind::NotConfigured);
    // The bare name must come back, not the path of the planted executable.
    auto command = resolve_command("ruff format -", {}, untitled, std::nullopt);
    ASSERT_TRUE(command);
    EXPECT_EQ(command->program, ToolSpec::name("ruff"));
    EXPECT_EQ(document_rust_edition((*folder / "untitled.rs").string()), std::nullopt);
}
