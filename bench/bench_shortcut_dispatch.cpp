// A window's key presses through the key bindings: App::handle_shortcut_key
// for unbound chords and for bound ones whose commands decline (the find
// options with the find bar closed), which walk the whole path (lookup, the
// executor's checks, the command's action) without leaving a trace. Goal:
// under 1 µs a key and no allocation.

#include "zand-app/app/app.h"
#include "zand-app/app/state/bench_mode.h"
#include "zand-app/input/state/key_bindings.h"
#include "zand-config/app_state.h"
#include "zand-config/settings.h"
#include "zand-pty/wire_types.h"

#include "bench_report.h"
#include "count_allocations.h"

#include <benchmark/benchmark.h>

#include <cstdio>

using namespace zand::app;

namespace {

constexpr uint8_t C = CHORD_CTRL, S = CHORD_SHIFT, A = CHORD_ALT;

const KeyChord KEYS[] = {
    KeyChord::of_char(U'c', A),                  // bound: match case declines
    KeyChord::of_char(U'1', C | S),              // bound: replace this match declines
    KeyChord::of_char(U'q', C | A),              // unbound
    KeyChord::of_key(ChordKey::Enter, 0),        // unbound in the editor
    KeyChord::of_char(U'w', A),                  // bound: whole word declines
    KeyChord::of_f(9, 0),                        // unbound
    KeyChord::of_key(ChordKey::PageDown, C | A), // unbound
    KeyChord::of_key(ChordKey::Enter, C | A),    // bound: replace all declines
};

void BM_HandleShortcutKey(benchmark::State& state) {
    App app = App::create(std::nullopt, BenchRun{}, zand::config::Settings{});
    app.focus = Focus::Editor;
    (void)key_bindings();
    uint64_t allocations = zand::bench::g_allocations.load();
    size_t i = 0;
    for (auto _ : state) {
        bool taken = app.handle_shortcut_key(KEYS[i]);
        benchmark::DoNotOptimize(taken);
        if (taken) state.SkipWithError("a key was taken");
        i = (i + 1) % std::size(KEYS);
    }
    state.counters["allocations_per_key"] =
        double(zand::bench::g_allocations.load() - allocations) / double(state.iterations());
}
BENCHMARK(BM_HandleShortcutKey);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    zand::bench::RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    double ns = reporter.ns("BM_HandleShortcutKey");
    double allocations = reporter.counter("BM_HandleShortcutKey", "allocations_per_key");
    std::printf("handle_shortcut_key: %.0f ns a key (goal under 1000 ns), %.2f allocations a key (goal 0)\n",
                ns, allocations);
    return 0;
}
