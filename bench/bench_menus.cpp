// The branch menu of a repository made with git, with 2,000 branches and 50
// stashes, read by the status and stash listings: building its entries
// alone, and opening it as the status bar does (entries, items and popup).
// Goal: opening under 5 ms.

#include "zand-app/app/app.h"
#include "zand-app/app/state/bench_mode.h"
#include "zand-app/git/state/git_state.h"
#include "zand-app/input/context_menu/menu_builders.h"
#include "zand-app/input/state/menu_kind.h"
#include "zand-config/app_state.h"
#include "zand-config/settings.h"
#include "zand-git/stash.h"
#include "zand-git/status.h"

#include "bench_report.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fmt/format.h>
#include <fstream>
#include <string>
#include <unistd.h>

using namespace zand;
using namespace zand::app;

namespace {

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "bench_menus: %s\n", what);
    std::abort();
}

// BRANCHES counts local and remote branches together, without main: 1,600 under refs/heads plus
// 400 under refs/remotes. The Window constructor checks for one more than this, so a change to the
// split below must keep the sum.
constexpr int BRANCHES = 2000, STASHES = 50;

// A repository in a temporary folder, its git run with a home of its own.
struct Repository {
    std::filesystem::path folder;
    std::string root;
    std::vector<platform::EnvVar> env;

    // The steps depend on each other: HOME must point into the new folder before the first git
    // run, the identity must be set before the commit, and the commit must exist before rev-parse,
    // the packed refs and the stashes, which all build on it.
    Repository() {
        // mkdtemp writes the chosen name over the X's in place, so the pattern has to be a
        // writable string and holds the real path afterwards.
        std::string pattern = (std::filesystem::temp_directory_path() / "zand-bench-menus-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) fail("no temporary folder");
        folder = pattern;
        root = (folder / "repo").string();
        std::filesystem::create_directories(folder / "home");
        // This list goes to the app's own git runs through ToolEnvironment. The setenv calls below
        // give the same home to the git commands started here through the shell, so neither side
        // reads the user's configuration.
        env = {{"PATH", "/usr/bin:/bin"},
               {"HOME", (folder / "home").string()},
               {"GIT_CONFIG_NOSYSTEM", "1"},
               {"LANG", "C"}};
        ::setenv("HOME", (folder / "home").c_str(), 1);
        ::setenv("GIT_CONFIG_NOSYSTEM", "1", 1);
        // Naming the branch with -b keeps it main whatever default git was built with.
        git("init -q -b main " + root);
        // The new home holds no git configuration, so commit and stash would have no author
        // without these two settings.
        git("-C " + root + " config user.name Bench");
        git("-C " + root + " config user.email bench@example.invalid");
        write("a.txt", "a\n");
        git("-C " + root + " add a.txt");
        git("-C " + root + " commit -q -m first");
        // Branches as packed refs: one write instead of 2,000 git runs; a
        // fifth of them also on a remote.
        std::string head = output("-C " + root + " rev-parse HEAD").substr(0, 40);
        // Each line is a commit hash, a space and a full ref name. The hash was cut to 40
        // characters to drop the newline that ends git's output. The four-digit numbers keep the
        // names in sorted order.
        std::string packed;
        for (int i = 0; i < BRANCHES * 4 / 5; ++i)
            packed += fmt::format("{} refs/heads/feature/topic-{:04}\n", head, i);
        // Topics 0000 to 0399 exist on both sides, the other 1,200 only locally.
        for (int i = 0; i < BRANCHES / 5; ++i)
            packed += fmt::format("{} refs/remotes/origin/feature/topic-{:04}\n", head, i);
        // main survives this write because the commit above stored it as a loose ref, outside
        // packed-refs.
        write(".git/packed-refs", packed);
        // Stash commits made and stored without touching the work tree
        // (git keeps one reflog entry per distinct commit).
        for (int i = 0; i < STASHES; ++i) {
            // The new text matters twice: stash create prints no hash when nothing differs from
            // HEAD, and equal content could give equal commits. The file stays changed after the
            // loop, so the status listing sees a modified a.txt.
            write("a.txt", fmt::format("change {}\n", i));
            std::string stash = output("-C " + root + " stash create").substr(0, 40);
            // The message is in single quotes because the command line passes through a shell,
            // which would split it at the spaces.
            git(fmt::format("-C {} stash store -m 'On main: work in progress number {}' {}", root, i, stash));
        }
    }
    // The error_code overload reports a failed removal without throwing, which a destructor must
    // not do.
    ~Repository() {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    // Replaces the whole file; the path is relative to the repository and its folder must already
    // exist.
    void write(const std::string& relative, const std::string& text) const {
        std::ofstream(root + "/" + relative, std::ios::binary | std::ios::trunc) << text;
    }
    // Hides git's standard output but leaves its error messages visible, and ends the program on
    // any exit status but zero.
    static void git(const std::string& args) {
        if (std::system(("git " + args + " >/dev/null").c_str()) != 0) fail(args.c_str());
    }
    // Returns git's standard output as it comes, with the final newline, so callers that want a
    // hash cut it to 40 characters.
    static std::string output(const std::string& args) {
        std::string text;
        FILE* pipe = ::popen(("git " + args).c_str(), "r");
        if (!pipe) fail(args.c_str());
        char buffer[256];
        // fread returns 0 at the end of the output, which ends the loop; a short read still
        // appends just the n bytes received.
        while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
            text.append(buffer, n);
        ::pclose(pipe);
        return text;
    }
};

struct Window {
    // Must stay declared before app: members are built in this order, so HOME already points at
    // the temporary home when App::create runs, and the folder is removed only after the app is
    // destroyed.
    Repository repo;
    App app = App::create(std::nullopt, BenchRun{}, config::Settings{});

    Window() {
        // The slot is shared between the status request and git_context below, which takes the
        // context for the stash listing from it, so the status run has to come first.
        auto slot = std::make_shared<git::GitContextSlot>();
        auto tools = tools::ToolEnvironment::create(repo.env);
        git::GitStatusRequest request;
        request.root = repo.root;
        request.full_listing = true;
        request.slot = slot;
        request.environment = tools;
        git::GitStatusResult result = git::git_status_run(request);
        auto context = git::git_context(*slot, tools);
        // All three are dereferenced below, so a missing one stops the benchmark here.
        if (!result.outcome || !result.refs || !context) fail("the status listing failed");
        auto stashes = git::git_stash_list(*context, repo.root, nullptr);
        if (!stashes) fail("the stash listing failed");
        GitState& git = app.git;
        git.repository_root = repo.root;
        git.status = *result.outcome;
        git.branches = result.refs->branches;
        git.worktrees = result.refs->worktrees.value_or(std::vector<git::GitWorktree>{});
        git.stashes = *stashes;
        // The expected count is 1,600 local topics, 400 remote ones and main, 2,001 in all. A
        // listing that lost some would make the menu look faster than it is.
        if (git.branches.size() != size_t(BRANCHES + 1) || git.stashes.size() != size_t(STASHES)) {
            std::fprintf(stderr, "%zu branches, %zu stashes\n", git.branches.size(), git.stashes.size());
            fail("the repository lacks branches or stashes");
        }
    }
};

Window& window() {
    // Built on the first call and kept for the whole run, since the library may call a benchmark
    // function several times and both benchmarks need the same costly repository. The benchmarks
    // call this before their timed loops, so the setup is not measured.
    static Window w;
    return w;
}

void BM_BranchMenuEntries(benchmark::State& state) {
    App& app = window().app;
    for (auto _ : state)
        benchmark::DoNotOptimize(git_menu_entries(app, MenuKind::of(MenuKindTag::GitBranchesMenu)));
}
BENCHMARK(BM_BranchMenuEntries)->Unit(benchmark::kMicrosecond);

void BM_OpenBranchMenu(benchmark::State& state) {
    App& app = window().app;
    for (auto _ : state) {
        // Nothing here closes the menu between iterations; the result is read from
        // app.context_menu because the call leaves it there.
        app.build_context_menu(MenuKind::of(MenuKindTag::GitBranchesMenu), 400, 300);
        benchmark::DoNotOptimize(app.context_menu);
    }
}
BENCHMARK(BM_OpenBranchMenu)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    zand::bench::RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    // The reporter gives nanoseconds, so 4,200,000 becomes 4.2 ms, whatever unit the benchmark was
    // registered with.
    double entries = reporter.ns("BM_BranchMenuEntries") / 1e6, open = reporter.ns("BM_OpenBranchMenu") / 1e6;
    std::printf(
        "BM_BranchMenuEntries: %.3f ms building the branch menu's entries (2,000 branches, 50 stashes)\n",
        entries);
    std::printf("BM_OpenBranchMenu: %.3f ms opening the branch menu (goal under 5 ms: %s)\n", open,
                open < 5 ? "met" : "not met");
    return 0;
}
