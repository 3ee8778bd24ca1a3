// The terminal's find over 100,000 fetched history lines of 200 columns:
// the whole scan, slice after slice as the frames run it, with the longest
// slice (goal: none over 8 ms, the scan's own bound, plus one row).
//
// With --write-text=PATH the program writes the same lines to PATH (one per
// line) and exits: bench/compare-terminal-find runs rg over that file.

#include "zand-app/app/app.h"
#include "zand-app/app/state/bench_mode.h"
#include "zand-app/editor/state/find_state.h"
#include "zand-app/terminal/state/terminal_ops.h"
#include "zand-app/terminal/state/terminal_panel.h"
#include "zand-config/app_state.h"
#include "zand-config/settings.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace zand;

constexpr uint64_t LINES = 100'000;
constexpr size_t COLUMNS = 200;

// A log line padded to 200 columns; every 1,000th one reports an ERROR.
std::string history_line(uint64_t n) {
    std::string line = "2026-12-17 10:" + std::to_string(10 + n / 6000 % 50) + ":" + std::to_string(10 + n % 50) +
                       (n % 1000 == 7 ? " ERROR " : " INFO  ") + "[worker-" + std::to_string(n % 8) + "] request " +
                       std::to_string(n) + " handled in " + std::to_string(n % 97) + " ms path=/api/items/" +
                       std::to_string(n * 7919 % 100'000) + " user=u" + std::to_string(n % 313) + " status=200 ";
    while (line.size() < COLUMNS) line += "0123456789abcdef"[line.size() % 16];
    line.resize(COLUMNS);
    return line;
}

// A window whose one tab has the history fetched for its find, as the
// helper's Rows leave it: ten chunks of 10,000 row texts.
struct FindWindow {
    app::App app = app::App::create(std::nullopt, app::BenchRun{}, config::Settings{});
    FindWindow() {
        app::TerminalTab tab;
        tab.id = 1;
        tab.rows.resize(60);
        tab.size = {COLUMNS, 60, 0, 0};
        tab.screen_top = LINES;
        app.terminal.tabs.push_back(std::move(tab));
        app.terminal.visible = true;
        app.start_terminal_find();
        app::TerminalFind& find = *app.terminal.find;
        for (uint64_t first = 0; first < LINES; first += app::ROW_REQUEST_LINES) {
            std::vector<std::string> texts;
            texts.reserve(app::ROW_REQUEST_LINES);
            for (uint64_t line = first; line < first + app::ROW_REQUEST_LINES; ++line)
                texts.push_back(history_line(line));
            find.fetched.emplace_back(first, std::move(texts));
        }
        find.history_complete = true;
    }
};

double thread_cpu_ms() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

void run_find(benchmark::State& state, std::string_view query) {
    static FindWindow window;
    app::App& app = window.app;
    double worst_ms = 0, worst_cpu_ms = 0;
    size_t slices = 0, matches = 0;
    // One slice timed, on the wall clock and in CPU time (a loaded machine
    // preempts the thread; the scan's own bound is on the wall clock).
    auto timed = [&](auto&& slice) {
        const double cpu = thread_cpu_ms();
        const auto start = std::chrono::steady_clock::now();
        slice();
        const auto end = std::chrono::steady_clock::now();
        worst_cpu_ms = std::max(worst_cpu_ms, thread_cpu_ms() - cpu);
        worst_ms = std::max(worst_ms, std::chrono::duration<double, std::milli>(end - start).count());
        ++slices;
    };
    for (auto _ : state) {
        app.terminal.find->query.set_text(query);
        // The edit's restart runs the first slice.
        timed([&] { app.restart_terminal_find(); });
        while (app.terminal.find->scanning)
            timed([&] { app.update_terminal_find(); });
        matches = app.terminal.find->matches.size();
    }
    state.counters["longest_slice_ms"] = worst_ms;
    state.counters["longest_slice_cpu_ms"] = worst_cpu_ms;
    state.counters["slices"] = double(slices) / double(state.iterations());
    state.counters["matches"] = double(matches);
    state.SetBytesProcessed(int64_t(state.iterations() * LINES * COLUMNS));
}

// Smart case: all lower case searches without regard to case.
void BM_TerminalFindCaseless(benchmark::State& state) { run_find(state, "error"); }
BENCHMARK(BM_TerminalFindCaseless)->Unit(benchmark::kMillisecond);

void BM_TerminalFindExact(benchmark::State& state) { run_find(state, "ERROR"); }
BENCHMARK(BM_TerminalFindExact)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    constexpr std::string_view WRITE = "--write-text=";
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (!arg.starts_with(WRITE)) continue;
        std::ofstream out(std::string(arg.substr(WRITE.size())), std::ios::binary);
        for (uint64_t line = 0; line < LINES; ++line) out << history_line(line) << '\n';
        out.close();
        if (!out) {
            std::fprintf(stderr, "zand_bench_terminal_find: cannot write %s\n", argv[i] + WRITE.size());
            return 1;
        }
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
