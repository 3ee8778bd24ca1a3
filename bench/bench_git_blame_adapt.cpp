// Blame carried over to a keystroke: a document of 100,000 lines from 2,000
// commits, blamed, then one char typed on its middle line. Measured: the
// pure carry-over (shared lines counted from both ends, the new line table)
// and the window's whole step as the painter runs it (App::start_git_blame
// with the entry edited meanwhile). Goal: under 16 ms a keystroke; the
// cache one record per commit and 4 bytes per line.

#include "zand-app/app/app.h"
#include "zand-app/app/state/bench_mode.h"
#include "zand-app/app/state/result_channels.h"
#include "zand-app/git/blame.h"
#include "zand-app/git/state/blame_state.h"
#include "zand-app/git/state/git_state.h"
#include "zand-app/tests/window_fixture.h"
#include "zand-config/app_state.h"
#include "zand-config/settings.h"
#include "zand-editor/document_list.h"

#include "bench_report.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

using namespace zand;
using namespace zand::app;

namespace {

constexpr size_t LINES = 100'000;
constexpr size_t COMMITS = 2'000;

struct Fixture {
    platform::Rope old_text;
    platform::Rope new_text;
    std::shared_ptr<const git::BlameResult> result;

    Fixture() {
        std::string text;
        text.reserve(LINES * 40);
        for (size_t i = 0; i < LINES; ++i)
            text += "    let value_" + std::to_string(i) + " = compute(" + std::to_string(i * 7) + ");\n";
        old_text = platform::Rope(text);
        new_text = old_text;
        const size_t middle = new_text.line_to_char(LINES / 2) + 4;
        new_text.insert(middle, "x");
        git::BlameResult blamed;
        for (size_t c = 0; c < COMMITS; ++c) {
            git::BlameCommit commit;
            commit.oid = std::string(40, "0123456789abcdef"[c % 16]) + std::to_string(c);
            commit.author = "Author " + std::to_string(c % 37);
            commit.summary = "Change number " + std::to_string(c);
            commit.author_time = int64_t(1'600'000'000 + c * 3600);
            blamed.commits.push_back(std::move(commit));
        }
        blamed.lines.resize(LINES);
        for (size_t i = 0; i < LINES; ++i)
            blamed.lines[i] = uint32_t((i / 50) % COMMITS);
        result = std::make_shared<const git::BlameResult>(std::move(blamed));
    }
};

const Fixture& fixture() {
    static const Fixture f;
    return f;
}

void BM_BlameAdaptPure(benchmark::State& state) {
    const Fixture& f = fixture();
    size_t lines = 0;
    for (auto _ : state) {
        git::BlameResult adapted = adapt_blame_result(*f.result, f.old_text, f.new_text);
        lines = adapted.lines.size();
        benchmark::DoNotOptimize(adapted);
    }
    state.counters["lines"] = double(lines);
}
BENCHMARK(BM_BlameAdaptPure)->Unit(benchmark::kMillisecond);

// The painter's call after a keystroke: the entry describes the text before
// it, so the step carries it over and moves the rerun.
void BM_BlameKeystrokeInTheWindow(benchmark::State& state) {
    const Fixture& f = fixture();
    shell::FakeShell shell;
    App app = App::create(std::nullopt, BenchRun{}, config::Settings{});
    test::give_window(shell, app);
    const uint64_t id = test::open_document(app, f.new_text.to_string(), "/r/a.rs").id;
    const uint64_t version = app.documents.documents[0].version();
    app.blame.shown.insert(id);
    for (auto _ : state) {
        app.blame.results[id] = BlameEntry{f.result, f.old_text, version + 1};
        app.start_git_blame(id);
        benchmark::DoNotOptimize(app.blame.results[id].result->lines.data());
    }
}
BENCHMARK(BM_BlameKeystrokeInTheWindow)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    zand::bench::RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    for (const char* name : {"BM_BlameAdaptPure", "BM_BlameKeystrokeInTheWindow"}) {
        const double ms = reporter.ns(name) / 1e6;
        std::printf("%s: %.2f ms a keystroke on %zu lines (goal under 16 ms: %s)\n", name, ms, LINES,
                    ms > 0 && ms < 16 ? "met" : "not met");
    }
    const git::BlameResult adapted =
        adapt_blame_result(*fixture().result, fixture().old_text, fixture().new_text);
    std::printf("cache: %zu records for %zu commits (one added for the typed line); line table %zu bytes for "
                "%zu lines (%zu bytes a line)\n",
                adapted.commits.size(), COMMITS, adapted.lines.size() * sizeof(adapted.lines[0]),
                adapted.lines.size(), sizeof(adapted.lines[0]));
    return 0;
}
