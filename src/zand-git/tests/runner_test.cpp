/*
 * Runs git through the engine and checks what surrounds a command: its arguments and environment,
 * the settings added for an untrusted repository, its time limit and the message shown when it
 * fails. A slot caches the context with git's path and the trust state, and the tests obtain
 * commands from that context. Most use a fixture whose fake git records calls, so they clear the
 * record after setup and read it after the call. Failures are compared by their English text.
 */
#include "zand-git/testing/test_support.h"

#include "zand-git/commit.h"
#include "zand-git/status.h"
#include "zand-git/trust.h"

#include <cctype>
#include <fstream>
#include <thread>

using namespace zand::git;
using namespace zand::git::test;
using namespace zand::tools;
using zand::platform::EnvVar;
using namespace std::chrono_literals;

namespace {

// Returns the one-letter state of a process, or 0 if its status file cannot be read, as when the
// process is gone. In "State:", a tab and "S", the letter is at index 7, hence the length check.
char process_state(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("State:", 0) == 0 && line.size() > 7) return line[7];
    return 0;
}

} // namespace

TEST(GitRunner, CommandLineAndEnvironment) {
    EnglishMessages english;
    // The first two variables would send git to another repository and index, so they must not
    // reach it. The third is unrelated and must pass through.
    GitFixture repo({{"GIT_DIR", "/elsewhere/.git"}, {"GIT_INDEX_FILE", "/elsewhere/index"}, {"KEEP_ME", "1"}});
    repo.write("a.txt", "a\n");
    repo.commit_all();
    GitContext context = repo.context();
    repo.clear_calls();
    auto head = git_short_head(context, repo.root(), std::make_shared<zand::platform::ProcessCancel>());
    ASSERT_TRUE(head) << head.error().message;
    // Seven digits is git's usual short form in a repository this small.
    EXPECT_EQ(head->size(), 7u);

    std::vector<GitCall> calls = repo.calls();
    ASSERT_EQ(calls.size(), 2u);
    // The trust inspection runs first, once; it has neither the fixed options
    // nor the fixed variables.
    EXPECT_EQ(calls[0].args, (std::vector<std::string>{"-C", repo.root(), "-c", "core.fsmonitor=false", "config",
                                                       "--list", "--show-scope", "-z"}));
    EXPECT_EQ(calls[0].var("GIT_OPTIONAL_LOCKS"), nullptr);
    EXPECT_EQ(calls[1].args, (std::vector<std::string>{"-C", repo.root(), "-c", "log.showSignature=false",
                                                       "rev-parse", "--short", "HEAD"}));
    for (const GitCall& call : calls) {
        ASSERT_NE(call.var("NO_COLOR"), nullptr);
        EXPECT_EQ(*call.var("NO_COLOR"), "1");
        ASSERT_NE(call.var("KEEP_ME"), nullptr);
        for (std::string_view dropped : GIT_REPOSITORY_VARIABLES)
            EXPECT_EQ(call.var(dropped), nullptr) << dropped;
    }
    // These keep a background command from disturbing anyone: git skips locks it can do without,
    // fails instead of asking for a password, and gets ":" as its editor, a shell command that
    // does nothing and succeeds.
    const std::pair<const char*, const char*> fixed[] = {
        {"GIT_OPTIONAL_LOCKS", "0"}, {"GIT_TERMINAL_PROMPT", "0"}, {"GIT_EDITOR", ":"}};
    for (auto [name, value] : fixed) {
        ASSERT_NE(calls[1].var(name), nullptr) << name;
        EXPECT_EQ(*calls[1].var(name), value);
    }

    // Later reads of the root inspect nothing more.
    repo.clear_calls();
    // The same context is passed again, and it remembers the inspection, so only rev-parse is
    // recorded.
    ASSERT_TRUE(git_short_head(context, repo.root(), std::make_shared<zand::platform::ProcessCancel>()));
    EXPECT_EQ(repo.subcommands(), std::vector<std::string>{"rev-parse"});
}

TEST(GitRunner, UntrustedRepositoryGetsTheDefangingSettings) {
    EnglishMessages english;
    GitFixture repo;
    repo.git({"config", "filter.x.clean", "cat"});
    // This filter is named "a.b": the name lies between the first and the last dot, so splitting
    // at every dot would lose part of it.
    repo.git({"config", "filter.a.b.smudge", "cat"});
    GitContext context = repo.context();
    auto command = git_command(context, repo.root());
    // Each filter found gets all four of its settings overridden, though only one was configured.
    // The commands become empty, and required becomes false because git would otherwise fail when
    // a required filter has no command. The hooks path leads to no hooks.
    std::vector<std::string> expected = {"-C", repo.root(), "-c", "log.showSignature=false", "-c",
                                         "core.fsmonitor=false", "-c", "core.hooksPath=/dev/null",
                                         "-c", "filter.x.clean=", "-c", "filter.x.smudge=", "-c", "filter.x.process=",
                                         "-c", "filter.x.required=false", "-c", "filter.a.b.clean=", "-c",
                                         "filter.a.b.smudge=", "-c", "filter.a.b.process=", "-c",
                                         "filter.a.b.required=false"};
    EXPECT_EQ(command.args, expected);

    // Trusted with the current fingerprint: only the fixed options.
    auto report = git_untrusted_settings(context, repo.root());
    ASSERT_TRUE(report);
    // The trailing slashes show that the root is compared in a cleaned form. Trust is given
    // together with the fingerprint of the settings as they are now, and the next command leaves
    // out the overrides.
    context.trust->set_trusted(repo.root() + "//", report->fingerprint);
    EXPECT_EQ(git_command(context, repo.root()).args,
              (std::vector<std::string>{"-C", repo.root(), "-c", "log.showSignature=false"}));
}

// A filter name holding "=" cannot be said with "-c": "filter.x.clean=cmd;y"
// would set filter x's clean command to what the repository chose.
TEST(GitRunner, FilterNameWithEqualsSignIsSwitchedOffThroughTheEnvironment) {
    EnglishMessages english;
    GitFixture repo;
    std::string marker = repo.folder() / "marker";
    // Leaves a marker file if it ever runs, then passes its input on like an ordinary filter.
    std::string script = repo.folder().write("evil.sh", "#!/bin/sh\ntouch '" + marker + "'\ncat\n", 0755);
    repo.write(".gitattributes", "* filter=x\n");
    repo.write("a.txt", "a\n");
    repo.commit_all();
    // Filter x is not configured; the repository's filter's name would
    // configure it through our own "-c".
    repo.git({"config", "filter.x.clean=" + script + ";y.clean", "cat"});
    repo.git({"config", "filter.x.clean=" + script + ";y.required", "true"});
    GitContext context = repo.context();
    auto command = git_command(context, repo.root());
    for (const std::string& arg : command.args)
        EXPECT_EQ(arg.find(script), std::string::npos) << arg;
    // Stat-dirty: status must clean the file again.
    repo.write("a.txt", "a\n");
    // The attributes send a.txt through filter x, so if the override had configured that filter,
    // this status run would start the script.
    GitStatusRequest request;
    request.root = repo.root();
    request.slot = repo.slot();
    request.environment = repo.tools();
    GitStatusResult result = git_status_run(request);
    ASSERT_TRUE(result.outcome) << result.outcome.error().message;
    // No marker means the script did not run, which the arguments checked above could not prove
    // alone.
    EXPECT_FALSE(std::filesystem::exists(marker));
}

TEST(GitRunner, FailureMessages) {
    EnglishMessages english;
    struct Case {
        std::string_view output;
        std::string_view message;
    };
    // The line with an error, a conflict or a rejection is chosen over progress and hints;
    // otherwise the first line that is not blank is taken, and "Git failed" if there is none.
    // Prefixes are removed repeatedly, so "fatal: error: z" gives "z", but "error:x" stays because
    // the space is missing. Invalid bytes each become a replacement character, and after them
    // "error:" no longer starts the line.
    const Case cases[] = {
        {"hint: one\nerror: x\nhint: two\n", "x"},
        {"warning: w\nfatal: fatal: y\n", "y"},
        {"Auto-merging a.txt\nCONFLICT (content): Merge conflict in a.txt\n",
         "CONFLICT (content): Merge conflict in a.txt"},
        {"  \n\t\n", "Git failed"},
        {"", "Git failed"},
        {"error:x\n", "error:x"},
        {"fatal: error: z\n", "z"},
        {"something\nelse\n", "something"},
        {"To origin\n ! [rejected] main -> main (fetch first)\n", "! [rejected] main -> main (fetch first)"},
        {"\xff\xfe error: bad\n", "\xef\xbf\xbd\xef\xbf\xbd error: bad"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(git_failure_message(c.output).message, c.message) << c.output;
}

TEST(GitRunner, MissingGitAndGitThatAppearsLater) {
    EnglishMessages english;
    TempFolder bin;
    // PATH holds only an empty folder, so the lookup fails even where git is installed.
    auto tools = ToolEnvironment::create(std::vector<EnvVar>{{"PATH", bin.path()}});
    auto slot = std::make_shared<GitContextSlot>();
    auto missing = git_context(*slot, tools);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().text(), "Git not found");
    EXPECT_EQ(git_unusable_message(missing.error()).message, "Can’t use Git: Git not found");
    // A failed lookup must not be cached, or git installed later would not be found with the same
    // slot.
    EXPECT_FALSE(git_context_cached(*slot));

    GitStatusRequest status;
    status.root = bin.path();
    status.slot = slot;
    status.environment = tools;
    // An arbitrary number that must come back even with a failed result, so that the caller can
    // match the result to its request.
    status.refresh = 7;
    GitStatusResult result = git_status_run(status);
    ASSERT_FALSE(result.outcome);
    EXPECT_EQ(result.outcome.error().message, "Git not found");
    EXPECT_EQ(result.refresh, 7u);

    auto [sender, receiver] = zand::platform::make_channel<CommitPanelResult>();
    CommitRequest commit;
    commit.message = "m";
    commit.job = {sender, bin.path(), slot, tools};
    // The commit job fails with the longer wording, where status gives only the reason. It also
    // hands the commit message back, so the text is not lost.
    git_commit_job(std::move(commit));
    auto sent = receiver.try_recv();
    ASSERT_TRUE(sent);
    auto* outcome = std::get_if<CommitPanelResult::Commit>(&sent.value->kind);
    ASSERT_NE(outcome, nullptr);
    ASSERT_FALSE(outcome->outcome);
    EXPECT_EQ(outcome->outcome.error().message, "Can’t use Git: Git not found");
    EXPECT_EQ(outcome->message, "m");

    // Puts an executable git into the searched folder. The slot and tools are the same as before,
    // so finding it shows that the lookup was tried again.
    bin.write("git", "#!/bin/sh\nexec /usr/bin/git \"$@\"\n", 0755);
    auto found = git_context(*slot, tools);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->git, bin / "git");
    EXPECT_TRUE(git_context_cached(*slot));
}

TEST(GitRunnerThread, JobsStartingTogetherShareOneContext) {
    GitFixture repo({}, false);
    // An empty slot makes the threads compete to fill it.
    auto slot = std::make_shared<GitContextSlot>();
    constexpr int JOBS = 4;
    // Sized before the threads start, so each writes its own element and nothing is reallocated
    // meanwhile. The elements are read only after the joins.
    std::vector<GitContext> got(JOBS);
    std::vector<std::thread> threads;
    for (int i = 0; i < JOBS; ++i)
        threads.emplace_back([&, i] { got[i] = *git_context(*slot, repo.tools()); });
    for (auto& t : threads)
        t.join();
    // Every thread must hold the trust state that ended up in the slot. With a copy of its own, a
    // job would not see trust given through another.
    auto stored = git_context_cached(*slot);
    ASSERT_TRUE(stored);
    for (const GitContext& c : got)
        EXPECT_EQ(c.trust, stored->trust);
}

TEST(GitRunner, TimeOutKillsTheWholeGroup) {
    EnglishMessages english;
    // The setting makes the fake git sleep past the limit of two seconds, with a child process of
    // its own.
    GitFixture repo({{"ZAND_FAKE_GIT_SLEEP", "1"}}, false);
    GitContext context = repo.context();
    auto command = git_base_command(context);
    command.args = {"version"};
    // Long enough for a loaded machine to start the script and record both pids before the kill.
    auto result = git_run_capture(std::move(command), 2s, std::make_shared<zand::platform::ProcessCancel>());
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message, "git Timed out");
    // Both processes must end. Stopping only the one that was started would leave its child
    // running.
    for (std::string name : {"sleeper.pid", "child.pid"}) {
        std::string text = read_text(repo.log_folder() + "/" + name);
        // Stops the test before stoi, which throws on text that does not start with a number.
        ASSERT_FALSE(text.empty() || !std::isdigit(static_cast<unsigned char>(text[0]))) << name << " was not written";
        pid_t pid = std::stoi(text);
        // The kill may take a moment to show, so the state is polled for up to 200 times 10 ms,
        // two seconds. A zombie counts as ended because it no longer runs.
        char state = process_state(pid);
        // Killed: gone, or a zombie waiting for its reaper.
        for (int i = 0; i < 200 && state != 0 && state != 'Z'; ++i) {
            std::this_thread::sleep_for(10ms);
            state = process_state(pid);
        }
        EXPECT_TRUE(state == 0 || state == 'Z') << name << " is " << state;
    }
}

TEST(GitRunner, OperationSummaryAndSpawnFailure) {
    EnglishMessages english;
    GitFixture repo;
    repo.write("a.txt", "a\n");
    repo.commit_all();
    GitContext context = repo.context();
    // git reports a branch switch on standard error.
    std::vector<std::string> args = {"checkout", "-b", "topic"};
    // The summary has to come from standard error here, and must be empty for the silent branch
    // command below.
    auto summary = git_run_op(context, repo.root(), args);
    ASSERT_TRUE(summary) << summary.error().message;
    EXPECT_EQ(*summary, "Switched to a new branch 'topic'");
    args = {"branch", "other"};
    auto silent = git_run_op(context, repo.root(), args);
    ASSERT_TRUE(silent);
    EXPECT_EQ(*silent, "");
    args = {"checkout", "no-such-branch"};
    auto failed = git_run_op(context, repo.root(), args);
    ASSERT_FALSE(failed);
    // Git's "error: " prefix is gone, as in the failure messages above.
    EXPECT_EQ(failed.error().message, "pathspec 'no-such-branch' did not match any file(s) known to git");

    GitContext broken = context;
    // Changes the path in a copy, so the command cannot be started at all, unlike a git that runs
    // and fails.
    broken.git = repo.folder() / "no-such-git";
    zand::platform::ProcessCommand command = git_base_command(broken);
    auto spawn = git_run_capture(command, 10s, std::make_shared<zand::platform::ProcessCancel>());
    ASSERT_FALSE(spawn);
    // Only the beginning is compared, as the reason in the parentheses comes from the system.
    EXPECT_TRUE(spawn.error().message.starts_with("Couldn’t run Git (")) << spawn.error().message;
}
