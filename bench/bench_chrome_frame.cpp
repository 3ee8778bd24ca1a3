// A window at 2560 × 1640 device pixels (1280 × 820 at scale 2) with ten
// tabs open, or with the start page, painted with the machine's fonts on the
// in-memory shell: the chrome's painters alone (tab strip, top-bar buttons,
// window controls, status bar, start page), and whole frames. Goal: a warm
// chrome frame allocates nothing. Whole frames also count what the first
// editor painter (a copy of each visible line) and the in-memory shell's
// call log allocate.

#include "zand-app/app/app.h"
#include "zand-app/app/state/bench_mode.h"
#include "zand-config/app_state.h"
#include "zand-config/settings.h"
#include "zand-editor/document_list.h"
#include "zand-render/canvas.h"
#include "zand-render/font_discovery.h"
#include "zand-shell/fake_shell.h"

#include "bench_report.h"
#include "count_allocations.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

using namespace zand;
using namespace zand::app;

namespace {

// The shell is declared before the app and so destroyed after it, because the app holds a window
// that the shell created.
struct Window {
    shell::FakeShell shell;
    App app = App::create(std::nullopt, BenchRun{}, config::Settings{});

    // Sets up an app without running its event loop. With no tabs the document list stays empty,
    // which is the start page's case.
    explicit Window(size_t tabs) {
        shell::WindowAttributes attributes;
        attributes.inner_size = {1280, 820};
        shell.scale = 2;
        auto window = *shell.create_window(attributes);
        app.native_window = window;
        auto fonts = render::discover_fonts(std::nullopt, std::nullopt);
        // If no fonts are found on the machine, a plain font set takes their place and the
        // benchmark still runs, though its times then belong to other glyphs.
        app.renderer.emplace(*render::WindowRenderer::create(
            window, render::Color{}, fonts ? std::move(*fonts) : render::FontSet::create()));
        // Has to match the shell's scale above: 1280 by 820 at 2 gives the 2560 by 1640 pixels
        // that chrome_bench paints.
        app.scale_factor = 2;
        app.apply_font_metrics(14, 13);
        std::string text;
        for (int i = 0; i < 2'000; ++i)
            text += "    let value_" + std::to_string(i) + " = compute(" + std::to_string(i) + ");\n";
        for (size_t t = 0; t < tabs; ++t) {
            // The counter is raised first, so each document gets an id of its own.
            auto doc = editor::Document::new_document(++app.documents.last_id, platform::Rope(text));
            // Two tabs of each name, so that the folder suffixes are measured too.
            std::string name = "module_" + std::to_string(t / 2) + ".rs";
            // Tabs 0 and 1 become src/module_0.rs and lib/module_0.rs, so ten tabs share five
            // names.
            doc.path = "/home/user/project/" + std::string(t % 2 ? "lib/" : "src/") + name;
            doc.detect_language(name);
            app.documents.documents.push_back(std::move(doc));
        }
        // The last tab is active. The check matters because tabs is unsigned, and 0 - 1 would wrap
        // round to a huge index.
        if (tabs > 0) app.documents.active = tabs - 1;
        // Comes last, when the scale, the font metrics and the documents it lays out are in place.
        app.relayout();
    }
};

// Measures App::redraw as a whole. Fifty frames run first, so that caches and buffers reach their
// lasting size before the allocations are counted.
void frame_bench(benchmark::State& state, size_t tabs) {
    Window w(tabs);
    for (int i = 0; i < 50; ++i) {
        w.app.needs_redraw = true;
        w.app.redraw();
    }
    uint64_t allocations = zand::bench::g_allocations.load();
    for (auto _ : state) {
        // Set before each call, so that no iteration depends on what the last frame left in the
        // flag.
        w.app.needs_redraw = true;
        w.app.redraw();
    }
    state.counters["allocations_per_frame"] =
        double(zand::bench::g_allocations.load() - allocations) / double(state.iterations());
}

// Calls the chrome's painters directly on a pixel buffer of its own, past App::redraw. The one
// canvas serves all iterations, so making it is not part of the figures.
void chrome_bench(benchmark::State& state, size_t tabs) {
    Window w(tabs);
    // One whole frame first, so that whatever a full redraw prepares is there before the painters
    // are called alone.
    w.app.needs_redraw = true;
    w.app.redraw();
    std::vector<uint32_t> pixels(size_t(2560) * 1640);
    render::Canvas canvas(pixels, 2560, 1640, 2560, *w.app.renderer);
    auto paint = [&] {
        w.app.draw_tab_strip(canvas);
        w.app.draw_top_bar_buttons(canvas);
        w.app.draw_window_controls(canvas);
        // The start page shows only when no document is open, so it is left out of the run with
        // tabs.
        if (tabs == 0) w.app.draw_start_page(canvas);
        w.app.draw_status_bar(canvas);
    };
    for (int i = 0; i < 50; ++i)
        paint();
    uint64_t allocations = zand::bench::g_allocations.load();
    for (auto _ : state)
        paint();
    state.counters["allocations_per_frame"] =
        double(zand::bench::g_allocations.load() - allocations) / double(state.iterations());
}

// main looks the results up by these function names as strings, so a renamed benchmark must be
// renamed there too.
void BM_ChromeTenTabs(benchmark::State& state) {
    chrome_bench(state, 10);
}
BENCHMARK(BM_ChromeTenTabs)->Unit(benchmark::kMillisecond);

void BM_ChromeStartPage(benchmark::State& state) {
    chrome_bench(state, 0);
}
BENCHMARK(BM_ChromeStartPage)->Unit(benchmark::kMillisecond);

void BM_WholeFrameTenTabs(benchmark::State& state) {
    frame_bench(state, 10);
}
BENCHMARK(BM_WholeFrameTenTabs)->Unit(benchmark::kMillisecond);

void BM_WholeFrameStartPage(benchmark::State& state) {
    frame_bench(state, 0);
}
BENCHMARK(BM_WholeFrameStartPage)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Keeps the results so that they can be read by name after the run; the summary lines below
    // are made from them.
    zand::bench::RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    for (const char* name : {"BM_ChromeTenTabs", "BM_ChromeStartPage"}) {
        // Exactly 0 is needed to meet the goal: a single allocation in 1000 frames prints as 0.00
        // and still reads not met.
        double allocations = reporter.counter(name, "allocations_per_frame");
        std::printf(
            "%s: %.3f ms the chrome of a warm frame at 2560 x 1640, %.2f allocations a frame (goal 0: %s)\n",
            name, reporter.ns(name) / 1e6, allocations, allocations == 0 ? "met" : "not met");
    }
    for (const char* name : {"BM_WholeFrameTenTabs", "BM_WholeFrameStartPage"})
        std::printf("%s: %.3f ms a warm whole frame at 2560 x 1640, %.2f allocations a frame\n", name,
                    reporter.ns(name) / 1e6, reporter.counter(name, "allocations_per_frame"));
    // The exit status is 0 even if the goal is not met, so a caller has to read the printed lines.
    return 0;
}
