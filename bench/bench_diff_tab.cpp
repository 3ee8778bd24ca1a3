// A diff tab painted into a 1920 × 1080 canvas with the machine's fonts:
// two C++ files of 100,000 lines that differ every 50 lines (a changed line,
// and every fourth time an added or a deleted one), unfolded, scrolled to
// the middle. Warm frames: the lexer states of the visible lines are in
// place, as they are while a user reads the changes.

#include "zand-app/app/app.h"
#include "zand-app/app/state/bench_mode.h"
#include "zand-app/editor/paint/editor_area_kind.h"
#include "zand-config/app_state.h"
#include "zand-config/settings.h"
#include "zand-editor/document_list.h"
#include "zand-render/font_discovery.h"
#include "zand-shell/fake_shell.h"
#include "zand-syntax/language.h"

#include "bench_report.h"
#include "count_allocations.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

using namespace zand;
using namespace zand::app;

namespace {

constexpr float WIDTH = 1920, HEIGHT = 1080;
constexpr int LINES = 100'000;

std::string side_text(bool changed) {
    std::string text;
    for (int i = 0; i < LINES; ++i) {
        const bool edited = changed && i % 50 == 25;
        if (edited && i % 200 == 75) continue; // a deleted line
        text += "    if (value > " + std::to_string(i) + ") { return compute(value, \"" +
                (edited ? "other" : "text") + "\"); } // note\n";
        if (edited && i % 200 == 125) text += "    added_line(" + std::to_string(i) + ");\n";
    }
    return text;
}

struct Window {
    shell::FakeShell shell;
    App app = App::create(std::nullopt, BenchRun{}, config::Settings{});
    size_t tab = 0;

    Window() {
        shell::WindowAttributes attributes;
        attributes.inner_size = {uint32_t(WIDTH), uint32_t(HEIGHT)};
        auto window = *shell.create_window(attributes);
        app.native_window = window;
        auto fonts = render::discover_fonts(std::nullopt, std::nullopt);
        app.renderer.emplace(*render::WindowRenderer::create(
            window, render::Color{}, fonts ? std::move(*fonts) : render::FontSet::create()));
        app.apply_font_metrics(14, 13);
        const syntax::Language& cpp = syntax::language_for_file_name("module.cpp");
        editor::DiffView view = editor::DiffView::new_view(
            editor::TextSnapshot::new_snapshot("HEAD · 1234567", side_text(false), std::nullopt, cpp),
            editor::TextSnapshot::new_snapshot("module.cpp", side_text(true), std::nullopt, cpp));
        view.fold_unchanged = false;
        view.layout_rows();
        tab = app.documents.put_named_document("module.cpp · Changes", {std::move(view)});
        app.window_focused = true;
        app.relayout();
        app.documents.documents[tab].scroll_y = float(LINES / 2);
    }
};

void BM_DiffTabMiddle(benchmark::State& state) {
    Window w;
    std::vector<uint32_t> pixels(size_t(WIDTH) * size_t(HEIGHT));
    render::Canvas canvas(pixels, uint32_t(WIDTH), uint32_t(HEIGHT), uint32_t(WIDTH), *w.app.renderer);
    // Each frame lexes at most 20,000 lines per row; a few frames bring the
    // states to the middle.
    for (int i = 0; i < 20; ++i)
        draw_diff_tab(w.app, canvas, w.tab);
    uint64_t allocations = zand::bench::g_allocations.load();
    for (auto _ : state)
        draw_diff_tab(w.app, canvas, w.tab);
    state.counters["allocations_per_frame"] =
        double(zand::bench::g_allocations.load() - allocations) / double(state.iterations());
}
BENCHMARK(BM_DiffTabMiddle)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    zand::bench::RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const char* name = "BM_DiffTabMiddle";
    const double ms = reporter.ns(name) / 1e6;
    const double allocations = reporter.counter(name, "allocations_per_frame");
    std::printf("%s: %.3f ms a diff tab of two 100,000-line files at 1920 x 1080, %.1f allocations a frame "
                "(goal: under 4 ms and none: %s)\n",
                name, ms, allocations, ms < 4 && allocations == 0 ? "met" : "not met");
    return 0;
}
