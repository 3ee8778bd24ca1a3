/*
 * Checks how settings and hooks that can start programs are found in a repository, and how
 * operations are held back because of them. A configuration listing and the hooks folder become a
 * report with readable entries and a fingerprint. The context keeps the last report and the
 * fingerprint trusted for a root; with findings present, operations are refused until the two
 * match, while status still runs.
 */
#include "zand-git/testing/test_support.h"

#include "zand-config/state_file.h"
#include "zand-git/status.h"
#include "zand-git/trust.h"

using namespace zand::git;
using namespace zand::git::test;

namespace {

// Writes scope, NUL, entry, NUL for each record. An entry is the key, a newline and the value;
// without the newline the key has no value at all, which differs from an empty one.
std::string listing(std::initializer_list<std::pair<std::string_view, std::string_view>> records) {
    std::string out;
    for (auto [scope, entry] : records) {
        out += scope;
        out += '\0';
        out += entry;
        out += '\0';
    }
    return out;
}

// Leading zeros are kept, so the text has sixteen digits; the 17th byte is for the closing NUL.
std::string hex(uint64_t v) {
    char buffer[17];
    std::snprintf(buffer, sizeof buffer, "%016llx", static_cast<unsigned long long>(v));
    return buffer;
}

} // namespace

TEST(GitTrust, RiskyKeyPatterns) {
    struct Case {
        std::string_view key;
        std::optional<std::string_view> pattern;
    };
    // The * covers everything between the first and the last dot, so a.b and even an empty name
    // match, but filter.clean has no such part. The rest must match in full: one extra letter, as
    // in core.fsmonitorx, rules a key out.
    const Case cases[] = {
        {"core.fsmonitor", "core.fsmonitor"},
        {"filter.lfs.clean", "filter.*.clean"},
        {"filter.a.b.smudge", "filter.*.smudge"},
        {"filter..process", "filter.*.process"},
        {"filter.clean", std::nullopt},
        {"credential.https://example.com.helper", "credential.*.helper"},
        {"protocol.allow", "protocol.allow"},
        {"protocol.ext.allow", "protocol.*.allow"},
        {"core.fsmonitorx", std::nullopt},
        {"user.name", std::nullopt},
        {"diff.x.textconvx", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(risky_key_pattern(c.key), c.pattern) << c.key;
}

TEST(GitTrust, ReportsOfListings) {
    zand::test_support::TempFolder folder;
    std::string hooks = folder.mkdir("repo/.git/hooks");
    folder.write("repo/.git/hooks/pre-commit", "#!/bin/sh\n", 0755);
    folder.write("repo/.git/hooks/pre-push.sample", "#!/bin/sh\n", 0755);
    folder.write("repo/.git/hooks/post-merge", "#!/bin/sh\n", 0644); // no execute bit
    folder.write("elsewhere/run", "#!/bin/sh\n", 0755);
    std::filesystem::create_symlink(folder / "elsewhere/run", folder / "repo/.git/hooks/applypatch-msg");
    folder.write("repo/myhooks/commit-msg", "#!/bin/sh\n", 0755);
    std::string repo = folder / "repo";
    using Entries = std::vector<std::string>;
    struct Case {
        std::string name;
        std::string listing;
        Entries entries;
        std::vector<std::string> filters;
    };
    // The sample and the file without an execute bit do not count; the link does, since its target
    // can be run. The order is by name, not by creation.
    const Entries default_hooks = {"hooks/applypatch-msg", "hooks/pre-commit"};
    auto with_hooks = [&](Entries e) {
        e.insert(e.end(), default_hooks.begin(), default_hooks.end());
        return e;
    };
    // An fsmonitor that is TRUE, empty or without a value names no program, but a leading blank
    // makes it one. A global credential helper is not reported, a local one is. A global hooks
    // path that is absolute or starts with ~ yields no hooks, while a relative one leads into the
    // repository and its hooks are listed. The last hooks path decides, and an empty one means the
    // default folder. The length 27 cuts the truncated listing after a scope without an entry,
    // which is dropped.
    const Case cases[] = {
        {"fsmonitor true in capitals", listing({{"local", "core.fsmonitor\nTRUE"}}), default_hooks, {}},
        {"fsmonitor empty", listing({{"local", "core.fsmonitor\n"}}), default_hooks, {}},
        {"fsmonitor without value", listing({{"local", "core.fsmonitor"}}), default_hooks, {}},
        {"fsmonitor program", listing({{"local", "core.fsmonitor\n/bin/watch"}}),
         with_hooks({"core.fsmonitor = /bin/watch"}), {}},
        {"fsmonitor leading blank", listing({{"local", "core.fsmonitor\n true"}}),
         with_hooks({"core.fsmonitor =  true"}), {}},
        {"filters", listing({{"local", "filter.lfs.clean\ngit-lfs clean"}, {"local", "filter.a.b.smudge\nx"},
                             {"local", "filter.lfs.process\ny"}, {"local", "filter.clean\nz"}}),
         with_hooks({"filter.lfs.clean = git-lfs clean", "filter.a.b.smudge = x", "filter.lfs.process = y"}),
         {"lfs", "a.b"}},
        {"credential helper by scope", listing({{"global", "credential.helper\nstore"}, {"local", "credential.helper\ncache"}}),
         with_hooks({"credential.helper = cache"}), {}},
        {"two scopes", listing({{"local", "core.pager\nless"}, {"worktree", "core.pager\nless"}}),
         with_hooks({"core.pager = less", "core.pager = less"}), {}},
        {"hooks path global absolute", listing({{"global", "core.hookspath\n" + hooks}}), {}, {}},
        {"hooks path global home", listing({{"global", "core.hookspath\n~/hooks"}}), {}, {}},
        {"hooks path local relative", listing({{"local", "core.hookspath\nmyhooks/"}}),
         {"core.hookspath = myhooks/", "myhooks/commit-msg"}, {}},
        {"hooks path global relative", listing({{"global", "core.hookspath\nmyhooks"}}), {"myhooks/commit-msg"}, {}},
        {"hooks path last one counts", listing({{"local", "core.hookspath\nmyhooks"}, {"command", "core.hookspath\n"}}),
         with_hooks({"core.hookspath = myhooks"}), {}},
        {"truncated listing", std::string("local\0core.pager\nless\0local", 27), with_hooks({"core.pager = less"}), {}},
        {"empty", "", default_hooks, {}},
    };
    for (const Case& c : cases) {
        GitTrustReport report = git_trust_report_from_listing(c.listing, repo, hooks, folder / "home");
        EXPECT_EQ(report.entries, c.entries) << c.name;
        EXPECT_EQ(report.filter_names, c.filters) << c.name;
    }
    // The fingerprint covers the findings and the hooks' names and contents.
    auto print = [&](const std::string& l) {
        return git_trust_report_from_listing(l, repo, hooks, std::nullopt).fingerprint;
    };
    std::string pager = listing({{"local", "core.pager\nless"}});
    uint64_t before = print(pager);
    EXPECT_EQ(print(pager), before);
    // Name and mode of the hook stay the same, so only its content can make the fingerprint
    // differ.
    folder.write("repo/.git/hooks/pre-commit", "#!/bin/sh\necho changed\n", 0755);
    EXPECT_NE(print(pager), before);
    EXPECT_NE(print(listing({{"local", "core.pager\nmore"}})), print(pager));
}

TEST(GitTrust, FingerprintAndRefusal) {
    EnglishMessages english;
    GitFixture repo;
    repo.write("a.txt", "a\n");
    repo.commit_all();
    repo.git({"config", "core.fsmonitor", "/usr/bin/watch-me"});
    GitContext context = repo.context();
    auto report = inspect_repository_config(context, repo.root());
    ASSERT_TRUE(report) << report.error().message;
    EXPECT_EQ((*report)->entries, std::vector<std::string>{"core.fsmonitor = /usr/bin/watch-me"});
    // The state file stores trust as a fingerprint. A fixed value here catches a change in how it
    // is computed, which would make stored trust stop matching.
    EXPECT_EQ(hex((*report)->fingerprint), "7d6a8aa5923a6983");

    repo.clear_calls();
    std::vector<std::string> args = {"branch", "x"};
    auto refused = git_run_op(context, repo.root(), args);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message,
              "This repository is set up to run programs automatically during Git operations (core.fsmonitor = "
              "/usr/bin/watch-me). Trust the repository to perform this action");
    // The report from the inspection above is reused, so the refusal comes before git is started.
    EXPECT_TRUE(repo.calls().empty());

    // Two findings are joined by the list separator.
    repo.git({"config", "core.pager", "less"});
    // The setting was changed without the context knowing, so it takes a new inspection for
    // git_require_trust to see both findings.
    ASSERT_TRUE(inspect_repository_config(context, repo.root()));
    auto both = git_require_trust(context, repo.root());
    ASSERT_FALSE(both);
    EXPECT_NE(both.error().message.find("(core.fsmonitor = /usr/bin/watch-me, core.pager = less)"),
              std::string::npos);

    // Reads still run.
    GitStatusRequest request;
    request.root = repo.root();
    request.slot = repo.slot();
    request.environment = repo.tools();
    EXPECT_TRUE(git_status_run(request).outcome);

    // Trusted: the operation runs; a changed hook makes it untrusted again.
    context.trust->set_trusted(repo.root(), git_untrusted_settings(context, repo.root())->fingerprint);
    EXPECT_TRUE(git_run_op(context, repo.root(), args));
    repo.write(".git/hooks/post-checkout", "#!/bin/sh\n", 0755);
    ASSERT_TRUE(inspect_repository_config(context, repo.root()));
    // Git itself would refuse to create x a second time; with y only the missing trust can stop
    // the command.
    args = {"branch", "y"};
    EXPECT_FALSE(git_run_op(context, repo.root(), args));
}

TEST(GitTrust, UnreadableConfiguration) {
    EnglishMessages english;
    GitFixture repo;
    repo.write(".git/config", "[core\nbroken");
    GitContext context = repo.context();
    EXPECT_FALSE(inspect_repository_config(context, repo.root()));
    auto report = git_untrusted_settings(context, repo.root());
    // A failed inspection must not pass for one without findings, so a report still comes back,
    // with the error as its one entry and 0 as its fingerprint.
    ASSERT_TRUE(report);
    EXPECT_EQ(report->entries, std::vector<std::string>{"Couldn’t read the repository’s configuration"});
    EXPECT_EQ(report->fingerprint, 0u);
    // Not cached: the next call inspects again.
    repo.clear_calls();
    (void)git_untrusted_settings(context, repo.root());
    EXPECT_EQ(repo.subcommands(), std::vector<std::string>{"config"});
}

TEST(GitTrust, WhomToAsk) {
    EnglishMessages english;
    GitFixture repo;
    repo.git({"config", "core.pager", "less"});
    GitContext context = repo.context();
    auto report = git_untrusted_settings(context, repo.root());
    ASSERT_TRUE(report);
    uint64_t fingerprint = report->fingerprint;

    // Another fingerprint in the state file: asked; an asked one not again.
    std::string state_path = repo.folder() / "state/state.json";
    zand::config::AppState state;
    zand::config::update_state_file(state_path, state, [&](zand::config::AppState& s) {
        // Trust given to a different fingerprint belongs to other settings and does not count.
        s.trust_repository(repo.root(), fingerprint + 1);
    });
    state = zand::config::AppState::read(state_path);
    // This compares pointers, so the same report has to come back; nullptr means there is nothing
    // to ask.
    EXPECT_EQ(git_trust_to_ask(context, repo.root(), state, {}), report);
    std::vector<uint64_t> asked = {fingerprint};
    EXPECT_EQ(git_trust_to_ask(context, repo.root(), state, asked), nullptr);

    // The state file trusts the root with this fingerprint: trusted, no question.
    zand::config::update_state_file(state_path, state, [&](zand::config::AppState& s) {
        // The stored root has to match despite the slash at its end.
        s.trust_repository(repo.root() + "/", fingerprint);
    });
    state = zand::config::AppState::read(state_path);
    EXPECT_EQ(git_trust_to_ask(context, repo.root(), state, {}), nullptr);
    // git_trust_to_ask has also taken the stored trust over into the context, which is why the
    // next call finds nothing untrusted.
    EXPECT_EQ(context.trust->trusted(repo.root()), fingerprint);
    EXPECT_EQ(git_untrusted_settings(context, repo.root()), nullptr);
}
