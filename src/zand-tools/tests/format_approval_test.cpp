/*
 * Checks when a formatter needs the user's consent before it runs, and what a recorded answer then
 * allows. on_save_approval covers project settings, command_approval programs and commands, and
 * executable_config_approval configuration that loads code; they give an ApprovalCheck, or nothing
 * if there is nothing to ask. approval_verdict weighs that check against a RecordedAnswer. The
 * request's key says what the answer belongs to, and the fingerprint, where there is one, ties it
 * to what was approved, so that a changed command, program path or file content is asked about
 * again.
 */
#include "zand-i18n/testing/english_messages.h"
#include "zand-platform/testing/temp_folder.h"

#include "zand-tools/format_approval.h"

#include <gtest/gtest.h>

using namespace zand::tools;
using namespace zand::test_support;
using zand::platform::EnvVar;
namespace fs = std::filesystem;

namespace {

// Builds the choice that the checks take. A relative program path is resolved against `base`, or
// against the document's folder if none is given; `file` itself need not exist.
FormatterChoice choice_for(const std::string& command, const std::string& file, CommandSource source = {},
                           const std::optional<std::string>& base = std::nullopt) {
    auto resolved = resolve_command(command, std::move(source), file, base);
    // The ASSERT macros return without a value and so cannot stand in a function that returns one.
    // The commands passed here must resolve, since the result is dereferenced below.
    EXPECT_TRUE(resolved);
    FormatterChoice choice;
    choice.command = *resolved;
    return choice;
}

} // namespace

// A question needs three things together: `save_step` is true, the project turns the setting on,
// and the user has not turned it on too. The user's explicit false still asks, just like no
// setting.
TEST(FormatApproval, ProjectOnSaveSetting) {
    EnglishMessages english;
    struct Case {
        bool save_step;
        std::optional<bool> project, user;
        bool asks;
    };
    const Case cases[] = {
        {true, true, std::nullopt, true},   {true, true, false, true},
        {true, true, true, false},          {false, true, false, false},
        {true, false, std::nullopt, false}, {true, std::nullopt, false, false},
    };
    for (const Case& c : cases) {
        auto check = on_save_approval(FormatTask::Format, c.save_step, c.project, c.user, "/p");
        EXPECT_EQ(check.has_value(), c.asks) << c.save_step << c.project.value_or(2) << c.user.value_or(2);
    }
    auto fix = on_save_approval(FormatTask::Fix, true, true, std::nullopt, "/p");
    ASSERT_TRUE(fix);
    // The key is the project folder, `.zand` and the setting's name, so formatting and fixing on
    // save are answered apart. The last two values are offer_installed and allow_question.
    EXPECT_EQ(fix->request, (ApprovalRequest{"/p/.zand/fixOnSave", "this project to fix files on save",
                                             "The project’s .zand file turns on fixing on save, which runs a "
                                             "program each time you save.",
                                             false, true}));
    EXPECT_EQ(fix->fingerprint, std::nullopt);
    EXPECT_EQ(on_save_approval(FormatTask::Format, true, true, {}, "/p")->request.key,
              "/p/.zand/formatOnSave");

    // A setting is approved whatever command it leads to; deny skips quietly.
    struct Answer {
        std::optional<RecordedAnswer> recorded;
        ApprovalOutcome outcome;
    };
    // The check has no fingerprint, so the 7 in the third row is not compared and the answer still
    // counts.
    const Answer answers[] = {{std::nullopt, ApprovalOutcome::Ask},
                              {RecordedAnswer{true, std::nullopt}, ApprovalOutcome::Run},
                              {RecordedAnswer{true, 7}, ApprovalOutcome::Run},
                              {RecordedAnswer{false, std::nullopt}, ApprovalOutcome::Skip}};
    for (const Answer& a : answers) {
        ApprovalVerdict verdict = approval_verdict(*fix, a.recorded);
        EXPECT_EQ(verdict.outcome, a.outcome);
        EXPECT_FALSE(verdict.error);
    }
}

// command_approval answers in two layers: an error if the program is not found, and within a
// success either a check or nothing. Hence paired tests such as `in_project && *in_project`.
TEST(FormatApproval, ToolsInsideAFolderAndProjectCommands) {
    EnglishMessages english;
    TempFolder project;
    std::string tool = project.write("node_modules/.bin/prettier", "#!/bin/sh\n", 0755);
    project.write("bin/prettier", "#!/bin/sh\n", 0755);
    project.write("scripts/fmt", "#!/bin/sh\n", 0755);
    // PATH holds just this one folder, so programs on the machine that runs the test do not change
    // the result; `bin/prettier` plays the installed copy.
    auto tools = ToolEnvironment::create(std::vector<EnvVar>{{"PATH", project / "bin"}});
    std::string doc = project / "src/a.js";

    // A bare name found in the project's node_modules: its folder is the key,
    // and the installed namesake may be offered.
    std::string preset = "prettier --stdin-filepath {file}";
    // The last argument holds the command text, whether it is the project's own command, and the
    // project folder.
    auto in_project = command_approval(*tools, choice_for(preset, doc), {preset, false, project.path()});
    ASSERT_TRUE(in_project && *in_project);
    const ApprovalCheck& check = **in_project;
    EXPECT_EQ(
        check.request,
        (ApprovalRequest{project.path(), "“prettier” from this project",
                         "The program node_modules/.bin/prettier comes with the project folder. Run it only "
                         "if you trust the project.",
                         true, false}));
    EXPECT_EQ(check.fingerprint, approval_fingerprint(preset, tool));

    // A relative program path: no installed version to offer.
    auto relative = command_approval(*tools, choice_for("scripts/fmt -", doc, {}, project.path()),
                                     {"scripts/fmt -", false, project.path()});
    ASSERT_TRUE(relative && *relative);
    EXPECT_FALSE((*relative)->request.offer_installed);
    EXPECT_EQ((*relative)->request.key, project.path());

    // A missing program is an error and not a question, and the message names it by the last part
    // of its path.
    auto missing = command_approval(*tools, choice_for("scripts/none -", doc, {}, project.path()),
                                    {"scripts/none -", false, project.path()});
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().kind, FormatErrorKind::ToolNotFound);
    EXPECT_EQ(missing.error().message, "“none” not found");
    EXPECT_FALSE(missing.error().install_help);

    // A project command is asked about once, as a command, even when its
    // program is a project tool; on PATH its fingerprint has the found path.
    auto command = command_approval(*tools, choice_for("prettier --write", doc),
                                    {"prettier   --write", true, project.path()});
    ASSERT_TRUE(command && *command);
    // The key is the `.zand` path instead of the folder, which keeps this answer apart from one
    // about the project's tools. The text stays as written, with its three spaces, in the message
    // and in the fingerprint.
    EXPECT_EQ((*command)->request,
              (ApprovalRequest{project / ".zand", "the format command of this project",
                               "The project’s .zand file runs: prettier   --write", false, false}));
    EXPECT_EQ((*command)->fingerprint, approval_fingerprint("prettier   --write", tool));
    // With the copy in node_modules gone, the next choice_for yields the bare name and the lookup
    // moves on to `bin/prettier`. The plain-name check at the end needs this too, or it would find
    // the project's tool and ask.
    fs::remove(tool);
    auto on_path = command_approval(*tools, choice_for("prettier --write", doc),
                                    {"prettier --write", true, project.path()});
    ASSERT_TRUE(on_path && *on_path);
    EXPECT_EQ((*on_path)->fingerprint, approval_fingerprint("prettier --write", project / "bin/prettier"));

    // A plain name on PATH that the user configured needs nothing.
    auto plain = command_approval(*tools, choice_for("prettier --write", doc),
                                  {"prettier --write", false, project.path()});
    ASSERT_TRUE(plain);
    EXPECT_FALSE(*plain);
}

TEST(FormatApproval, RecordedAnswersCountOnlyForTheSameCommand) {
    EnglishMessages english;
    // offer_installed is true here and false in `command`, and that decides what a matching
    // refusal means: the installed tool runs instead, or the run ends with an error.
    ApprovalCheck tool{{"/p", "“prettier” from this project", "d", true, false},
                       approval_fingerprint("a", "/p/x")};
    ApprovalCheck command{{"/p/.zand", "the format command of this project", "d", false, false},
                          approval_fingerprint("jq .", "/usr/bin/jq")};
    EXPECT_NE(approval_fingerprint("jq .", "/usr/bin/jq"), approval_fingerprint("jq  .", "/usr/bin/jq"));
    // Both pairs join to `abc`, so the border between command and path has to enter the
    // fingerprint.
    EXPECT_NE(approval_fingerprint("ab", "c"), approval_fingerprint("a", "bc"));
    struct Case {
        const ApprovalCheck* check;
        std::optional<RecordedAnswer> recorded;
        ApprovalOutcome outcome;
    };
    // An answer counts if its fingerprint equals the check's. A consent with another fingerprint,
    // or an answer of either sort without one, leads back to the question.
    const Case cases[] = {
        {&command, std::nullopt, ApprovalOutcome::Ask},
        {&command, RecordedAnswer{true, command.fingerprint}, ApprovalOutcome::Run},
        {&command, RecordedAnswer{true, *command.fingerprint + 1}, ApprovalOutcome::Ask},
        {&command, RecordedAnswer{true, std::nullopt}, ApprovalOutcome::Ask},
        {&command, RecordedAnswer{false, command.fingerprint}, ApprovalOutcome::Declined},
        {&command, RecordedAnswer{false, std::nullopt}, ApprovalOutcome::Ask},
        {&tool, RecordedAnswer{false, tool.fingerprint}, ApprovalOutcome::RunInstalled},
        {&tool, RecordedAnswer{true, tool.fingerprint}, ApprovalOutcome::Run},
    };
    for (const Case& c : cases) {
        ApprovalVerdict verdict = approval_verdict(*c.check, c.recorded);
        EXPECT_EQ(verdict.outcome, c.outcome) << c.check->request.what;
        EXPECT_EQ(verdict.error.has_value(), c.outcome == ApprovalOutcome::Declined);
    }
    ApprovalVerdict declined = approval_verdict(command, RecordedAnswer{false, command.fingerprint});
    ASSERT_TRUE(declined.error);
    EXPECT_EQ(declined.error->kind, FormatErrorKind::Failed);
    EXPECT_EQ(declined.error->message, "Not allowed: the format command of this project");
}

TEST(FormatApproval, ExecutableProjectConfiguration) {
    EnglishMessages english;
    TempFolder project;
    // The source is a preset, with its name and the file that made it apply. The configuration
    // check depends on this: with the default source, as at the end of the test, it asks nothing.
    CommandSource eslint{CommandSource::Kind::Preset, "ESLint", std::string("eslint.config.js")};
    CommandSource prettier{CommandSource::Kind::Preset, "Prettier", std::string(".prettierrc.json")};
    std::string doc = project / "src/a.js";
    std::string config = project.write("eslint.config.js", "export default [];\n");
    project.write(".prettierrc.json", "{}");
    std::string eslint_command = "eslint --stdin --stdin-filename {file} --fix-dry-run --format json";

    auto first = executable_config_approval(choice_for(eslint_command, doc, eslint), project.path());
    ASSERT_TRUE(first);
    EXPECT_EQ(first->request.key, config);
    EXPECT_EQ(first->request.what, "“eslint.config.js” from this project");
    EXPECT_EQ(
        first->request.detail,
        "The program eslint.config.js comes with the project folder. Run it only if you trust the project.");
    EXPECT_FALSE(first->request.offer_installed);
    EXPECT_FALSE(first->request.allow_question);
    RecordedAnswer allowed{true, first->fingerprint};
    EXPECT_EQ(approval_verdict(*first, allowed).outcome, ApprovalOutcome::Run);

    // Path and key stay the same; the new content alone changes the fingerprint, so the earlier
    // consent no longer fits.
    project.write("eslint.config.js", "import('child_process');\n");
    auto changed = executable_config_approval(choice_for(eslint_command, doc, eslint), project.path());
    ASSERT_TRUE(changed);
    EXPECT_EQ(approval_verdict(*changed, allowed).outcome, ApprovalOutcome::Ask);

    // Data-only configuration runs as it is; a nearer executable one is found first.
    EXPECT_FALSE(executable_config_approval(choice_for("prettier --stdin-filepath {file}", doc, prettier),
                                            project.path()));
    std::string near = project.write("src/prettier.config.mjs", "export default {};\n");
    // The source still names `.prettierrc.json`, yet the file in `src` is the one asked about,
    // because the search begins at the document's folder.
    auto prettier_js = executable_config_approval(
        choice_for("prettier --stdin-filepath {file}", doc, prettier), project.path());
    ASSERT_TRUE(prettier_js);
    EXPECT_EQ(prettier_js->request.key, near);
    EXPECT_FALSE(executable_config_approval(choice_for("eslint --fix-dry-run", doc), project.path()))
        << "a custom command is the user's own";
}

// Options that only name code (a plugin, a parser, a shared configuration)
// load it as surely as a program does: asked about the same way, and the
// answer covers every such file the tool would read.
TEST(FormatApproval, SettingsThatLoadCodeAreAskedAboutLikePrograms) {
    EnglishMessages english;
    TempFolder project;
    CommandSource prettier{CommandSource::Kind::Preset, "Prettier", std::string(".prettierrc.json")};
    std::string command = "prettier --stdin-filepath {file}";
    std::string doc = project / "src/a.ts";
    std::string root = project.write(".prettierrc.json", R"({"plugins": ["./plugin.js"]})");
    project.write("src/.prettierrc.yaml", "semi: false\n");
    // Looks at the folder afresh at each call, so files must be written before it is called.
    auto ask = [&] { return executable_config_approval(choice_for(command, doc, prettier), project.path()); };

    auto first = ask();
    ASSERT_TRUE(first) << "a data-only file nearer does not hide it";
    EXPECT_EQ(first->request,
              (ApprovalRequest{root, "“.prettierrc.json” from this project",
                               "The settings in .prettierrc.json load code that comes with the project folder. "
                               "Run it only if you trust the project.",
                               false, false}));
    RecordedAnswer allowed{true, first->fingerprint};
    EXPECT_EQ(approval_verdict(*first, allowed).outcome, ApprovalOutcome::Run);

    // A nearer one is the question; a change to either asks again.
    std::string near = project.write("src/package.json", R"({"prettier": "@acme/prettier-config"})");
    auto both = ask();
    ASSERT_TRUE(both);
    EXPECT_EQ(both->request.key, near);
    // This fingerprint takes in both files: the next line rewrites the one in the root, the file
    // named in the question stays as it was, and the answer still stops counting.
    RecordedAnswer both_allowed{true, both->fingerprint};
    project.write(".prettierrc.json", R"({"plugins": ["./other.js"]})");
    EXPECT_EQ(approval_verdict(*ask(), both_allowed).outcome, ApprovalOutcome::Ask);

    // Both files have to turn harmless before the question goes away; as the start of the test
    // shows, one that loads code is enough to ask.
    project.write("src/package.json", R"({"prettier": {"semi": false}})");
    project.write(".prettierrc.json", R"({"plugins": []})");
    EXPECT_FALSE(ask()) << "options that are data only";

    // The toolchain file of the Rust formatter's proxy.
    CommandSource rustfmt{CommandSource::Kind::Preset, "rustfmt", std::nullopt};
    std::string rust_doc = project / "crate/src/main.rs";
    std::string rust_command = "rustfmt --edition {rust-edition}";
    project.write("crate/rust-toolchain.toml", "[toolchain]\nchannel = \"stable\"\n");
    // A named channel takes nothing from the project, while the `path` written next points to a
    // toolchain folder inside it.
    EXPECT_FALSE(executable_config_approval(choice_for(rust_command, rust_doc, rustfmt), project.path()));
    std::string toolchain = project.write("crate/rust-toolchain.toml", "[toolchain]\npath = \"tools/rust\"\n");
    auto rust = executable_config_approval(choice_for(rust_command, rust_doc, rustfmt), project.path());
    ASSERT_TRUE(rust);
    EXPECT_EQ(rust->request.key, toolchain);
}
