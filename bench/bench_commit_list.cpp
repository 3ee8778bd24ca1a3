// The commit panel's change list built from a status of 10,000 changed
// entries (the most a status keeps), as a tree and as a flat list: paths
// three to six folders deep over a few hundred folders, with numbered names
// so that the natural order compares digit runs. Each iteration builds the
// model afresh (a new status generation, as after every refresh). Goal:
// under 8 ms a build.

#include "zand-app/app/app.h"
#include "zand-app/app/state/bench_mode.h"
#include "zand-app/git/commit_panel.h"
#include "zand-app/git/state/git_state.h"
#include "zand-config/app_state.h"
#include "zand-config/settings.h"

#include "bench_report.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

using namespace zand;
using namespace zand::app;

namespace {

constexpr size_t ENTRIES = 10'000;

git::GitStatus make_status() {
    git::GitStatus status;
    status.head = {git::GitHead::Kind::Branch, "main"};
    status.entries.reserve(ENTRIES);
    for (size_t i = 0; i < ENTRIES; ++i) {
        std::string path = "/home/user/project/src";
        const size_t depth = 2 + i % 4;
        for (size_t d = 0; d < depth; ++d)
            path += "/module" + std::to_string((i / (d + 3)) % (7 + d * 5));
        path += "/file" + std::to_string(i) + (i % 3 ? ".rs" : ".toml");
        git::GitStatusEntry entry;
        entry.path = std::move(path);
        entry.worktree = i % 11 ? git::GitFileStatus::Modified : git::GitFileStatus::Untracked;
        if (i % 97 == 0) entry.index = entry.worktree = git::GitFileStatus::Conflicted;
        status.entries.push_back(std::move(entry));
    }
    return status;
}

void build(benchmark::State& state, bool flat) {
    App app = App::create(std::nullopt, BenchRun{}, config::Settings{});
    app.git.repository_root = "/home/user/project";
    app.git.status = make_status();
    app.commit_panel.flat = flat;
    size_t rows = 0;
    for (auto _ : state) {
        ++app.git.status_generation;
        rows = app.commit_list_build()->rows.size();
        benchmark::DoNotOptimize(rows);
    }
    state.counters["rows"] = double(rows);
}

void BM_CommitListTree(benchmark::State& state) {
    build(state, false);
}
BENCHMARK(BM_CommitListTree)->Unit(benchmark::kMillisecond);

void BM_CommitListFlat(benchmark::State& state) {
    build(state, true);
}
BENCHMARK(BM_CommitListFlat)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    zand::bench::RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    for (const char* name : {"BM_CommitListTree", "BM_CommitListFlat"}) {
        const double ms = reporter.ns(name) / 1e6;
        std::printf("%s: %.2f ms to build the change list of %zu entries (goal under 8 ms: %s)\n", name, ms,
                    ENTRIES, ms > 0 && ms < 8 ? "met" : "not met");
    }
    return 0;
}
