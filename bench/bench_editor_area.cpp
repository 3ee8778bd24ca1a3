// The editor area alone (rows, colours, gutter, selections, carets, sticky
// rows, ruler) painted into a 1920 × 1080 canvas with the machine's fonts: a
// C++ file with one caret, and with 100 cursors each selecting a word on
// lines 0 to 99 (half of them visible). Warm frames: the lexer's states and
// the caches are in place, as they are while a user scrolls or types.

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

constexpr float WIDTH = 1920, HEIGHT = 1080;

struct Window {
    shell::FakeShell shell;
    App app = App::create(std::nullopt, BenchRun{}, config::Settings{});

    explicit Window(size_t cursors) {
        shell::WindowAttributes attributes;
        attributes.inner_size = {uint32_t(WIDTH), uint32_t(HEIGHT)};
        auto window = *shell.create_window(attributes);
        app.native_window = window;
        auto fonts = render::discover_fonts(std::nullopt, std::nullopt);
        app.renderer.emplace(*render::WindowRenderer::create(
            window, render::Color{}, fonts ? std::move(*fonts) : render::FontSet::create()));
        app.apply_font_metrics(14, 13);
        std::string text;
        for (int i = 0; i < 4'000; ++i) {
            if (i % 40 == 0) text += "int function_" + std::to_string(i) + "(int value) {\n";
            text +=
                "    if (value > " + std::to_string(i) + ") { return compute(value, \"text\"); } // note\n";
            if (i % 40 == 39) text += "}\n";
        }
        auto doc = editor::Document::new_document(++app.documents.last_id, platform::Rope(text));
        doc.path = "/home/user/project/src/module.cpp";
        doc.detect_language("module.cpp");
        // Each cursor selects "value" on its line.
        std::vector<core::Selection> selections;
        const editor::DocumentText& t = doc.text();
        for (uint64_t line = 0; line < cursors; ++line) {
            uint64_t start = t.line_to_char(line) + 8;
            selections.push_back({start, start + 5});
        }
        if (!selections.empty()) doc.set_selections(selections, 0);
        app.documents.documents.push_back(std::move(doc));
        app.documents.active = 0;
        app.window_focused = true;
        app.relayout();
    }
};

void area_bench(benchmark::State& state, size_t cursors) {
    Window w(cursors);
    std::vector<uint32_t> pixels(size_t(WIDTH) * size_t(HEIGHT));
    render::Canvas canvas(pixels, uint32_t(WIDTH), uint32_t(HEIGHT), uint32_t(WIDTH), *w.app.renderer);
    for (int i = 0; i < 20; ++i)
        w.app.draw_editor_area(canvas, 0);
    uint64_t allocations = zand::bench::g_allocations.load();
    for (auto _ : state)
        w.app.draw_editor_area(canvas, 0);
    state.counters["allocations_per_frame"] =
        double(zand::bench::g_allocations.load() - allocations) / double(state.iterations());
}

void BM_EditorAreaOneCaret(benchmark::State& state) {
    area_bench(state, 0);
}
BENCHMARK(BM_EditorAreaOneCaret)->Unit(benchmark::kMillisecond);

void BM_EditorAreaHundredCursors(benchmark::State& state) {
    area_bench(state, 100);
}
BENCHMARK(BM_EditorAreaHundredCursors)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    zand::bench::RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    // The editor area is most of a frame; a frame has 8 ms at 120 Hz.
    for (const char* name : {"BM_EditorAreaOneCaret", "BM_EditorAreaHundredCursors"}) {
        double ms = reporter.ns(name) / 1e6;
        std::printf(
            "%s: %.3f ms the editor area at 1920 x 1080, %.1f allocations a frame (goal: under 8 ms: %s)\n",
            name, ms, reporter.counter(name, "allocations_per_frame"), ms < 8 ? "met" : "not met");
    }
    return 0;
}
