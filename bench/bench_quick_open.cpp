// One quick-open keystroke over a folder index of 200,000 files, in a window
// at 2560 × 1640 device pixels painted with the machine's fonts on the
// in-memory shell: the query re-filtered (every entry scored, since the new
// query does not extend the previous one) and the next frame painted; and a
// warm frame of the same list, whose goal is no allocation for the rows it
// shows.

#include "zand-app/app/app.h"
#include "zand-app/app/state/bench_mode.h"
#include "zand-app/app/state/result_channels.h"
#include "zand-app/app/state/window_state.h"
#include "zand-config/app_state.h"
#include "zand-config/settings.h"
#include "zand-render/font_discovery.h"
#include "zand-render/window_renderer.h"
#include "zand-shell/fake_shell.h"

#include "bench_report.h"
#include "count_allocations.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

using namespace zand;
using namespace zand::app;

namespace {

constexpr size_t ENTRIES = 200'000;

struct Window {
    shell::FakeShell shell;
    App app = App::create(std::nullopt, BenchRun{}, config::Settings{});

    Window() {
        shell::WindowAttributes attributes;
        attributes.inner_size = {1280, 820};
        shell.scale = 2;
        auto window = *shell.create_window(attributes);
        app.native_window = window;
        auto fonts = render::discover_fonts(std::nullopt, std::nullopt);
        app.renderer.emplace(*render::WindowRenderer::create(
            window, render::Color{}, fonts ? std::move(*fonts) : render::FontSet::create()));
        app.scale_factor = 2;
        app.apply_font_metrics(14, 13);
        app.folder = "/home/user/project";
        std::vector<std::string> files;
        std::vector<std::string> dirs;
        files.reserve(ENTRIES);
        for (size_t i = 0; i < ENTRIES; ++i) {
            const std::string dir =
                "src/module_" + std::to_string(i / 400) + "/part_" + std::to_string(i / 40 % 10);
            if (i % 40 == 0) dirs.push_back(dir);
            static constexpr const char* NAMES[] = {"main",   "handler", "config",
                                                    "render", "parser",  "widget"};
            files.push_back(dir + "/" + NAMES[i % 6] + "_" + std::to_string(i) + (i % 3 ? ".rs" : ".c"));
        }
        workspace::FileIndexState& state = app.quick_open.index_state;
        // The index of the window's folder, as its scan would have left it.
        state.root = app.folder->native();
        state.index = std::make_shared<const workspace::FileIndex>(
            workspace::build_file_index(std::move(files), std::move(dirs), false, 3));
        app.relayout();
        app.open_quick_open();
    }

    void type(std::string_view query) {
        (void)app.quick_open.query.set_text(query);
        app.update_quick_open_results();
    }
    void frame() {
        app.needs_redraw = true;
        app.redraw();
    }
};

// Two queries of which neither extends the other, so each keystroke scores
// the whole index rather than the previous matches; both match.
void BM_QuickOpenKeystroke200k(benchmark::State& state) {
    Window w;
    const char* queries[] = {"modhandlerrs", "modmainc"};
    size_t turn = 0;
    for (int i = 0; i < 4; ++i) {
        w.type(queries[turn++ % 2]);
        w.frame();
    }
    for (auto _ : state) {
        w.type(queries[turn++ % 2]);
        w.frame();
    }
    state.counters["rows"] = double(w.app.quick_open.results.size());
    state.counters["matched"] = double(w.app.quick_open.matched_files.value_or(0));
}
BENCHMARK(BM_QuickOpenKeystroke200k)->Unit(benchmark::kMillisecond)->UseRealTime();

// Frames of the same query's list (200 rows, about 30 of them shown), and
// the same frames with the overlay closed: what the list adds.
void warm_frames(benchmark::State& state, bool shown) {
    Window w;
    w.type("main");
    if (!shown) w.app.close_quick_open();
    for (int i = 0; i < 20; ++i)
        w.frame();
    const uint64_t before = zand::bench::g_allocations.load();
    for (auto _ : state)
        w.frame();
    state.counters["allocations_per_frame"] =
        double(zand::bench::g_allocations.load() - before) / double(state.iterations());
}
void BM_WarmFrameQuickOpen200k(benchmark::State& state) {
    warm_frames(state, true);
}
BENCHMARK(BM_WarmFrameQuickOpen200k)->Unit(benchmark::kMillisecond);
void BM_WarmFrameWithoutQuickOpen(benchmark::State& state) {
    warm_frames(state, false);
}
BENCHMARK(BM_WarmFrameWithoutQuickOpen)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    zand::bench::RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const double keystroke = reporter.ns("BM_QuickOpenKeystroke200k/real_time") / 1e6;
    std::printf("BM_QuickOpenKeystroke200k: %.3f ms a keystroke (re-filter of 200,000 entries and the next "
                "frame) (goal under 16: %s)\n",
                keystroke, keystroke > 0 && keystroke < 16 ? "met" : "not met");
    const double base = reporter.counter("BM_WarmFrameWithoutQuickOpen", "allocations_per_frame");
    const double rows = reporter.counter("BM_WarmFrameQuickOpen200k", "allocations_per_frame") - base;
    std::printf("BM_WarmFrameQuickOpen200k: %.3f allocations a frame for the rows shown beyond the %.3f of "
                "the frame without them (goal 0: %s)\n",
                rows, base, rows < 0.5 ? "met" : "not met");
    return 0;
}
