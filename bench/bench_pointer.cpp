// Pointer moves on a window of 1280 × 820 with one file open on the
// in-memory shell, while the views have recorded 2,000 rectangles in each of
// the lists the hit test searches (status items, diff controls, history-log
// items, fold placeholders): a sweep of 100,000 moves over the text, where
// every list is searched to its end without a hit, and one over the whole
// window, which lands on every kind of element. Goal: under 5 µs a move,
// allocating nothing.

#include "zand-app/app/app.h"
#include "zand-app/app/state/bench_mode.h"
#include "zand-app/diff/diff_tabs.h"
#include "zand-app/frame/paint/status_bar.h"
#include "zand-app/git/state/git_log_tab.h"
#include "zand-app/input/state/pointer_state.h"
#include "zand-app/layout/state/layout.h"
#include "zand-app/settings/state/layout.h"
#include "zand-config/app_state.h"
#include "zand-editor/document_list.h"
#include "zand-render/window_renderer.h"
#include "zand-shell/fake_shell.h"

#include "bench_report.h"
#include "count_allocations.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

using namespace zand;
using namespace zand::app;

namespace {

constexpr size_t RECORDS = 2'000;
constexpr size_t MOVES = 100'000;

struct Window {
    shell::FakeShell shell;
    App app = App::create(std::nullopt, BenchRun{}, config::Settings{});

    Window() {
        shell::WindowAttributes attributes;
        attributes.inner_size = {1280, 820};
        auto window = *shell.create_window(attributes);
        app.native_window = window;
        // Fixed-advance glyphs: the benchmark measures the pointer, not fonts.
        render::FontSetRef fonts = render::FontSet::create();
        fonts->fixed_advance_em = 0.6f;
        app.renderer.emplace(*render::WindowRenderer::create(window, render::Color{}, fonts));
        app.apply_font_metrics(14, 13);
        std::string text;
        for (int i = 0; i < 2'000; ++i)
            text += "    let value_" + std::to_string(i) + " = compute(" + std::to_string(i) + ");\n";
        auto doc = editor::Document::new_document(++app.documents.last_id, platform::Rope(text));
        doc.path = "/home/user/project/src/main.rs";
        doc.detect_language("main.rs");
        app.documents.documents.push_back(std::move(doc));
        app.documents.active = 0;
        app.folder = "/home/user/project";
        app.relayout();
        record_rectangles();
    }

    // Status items along the status bar; the other lists tile the sidebar's
    // column, 40 across and 50 down, so that a point over the text misses
    // every one of them.
    void record_rectangles() {
        const float bar_y = app.layout.status_bar.y;
        const float cell_w = 7, cell_h = 15, top = 46;
        for (size_t i = 0; i < RECORDS; ++i) {
            app.status_hits.push_back({{float(i) * 0.6f, bar_y, 0.6f, 26}, uint8_t(i % 250)});
            render::Rect cell{float(i % 40) * cell_w, top + float(i / 40) * cell_h, cell_w, cell_h};
            app.diff_targets.push_back({cell, {DiffTabActionKind(i % 6), i}});
            app.git_log.git_log_targets.push_back({cell, GitLogTarget{uint32_t(i % 10), 0, i}});
            app.hits.fold_placeholders.push_back({cell, i});
        }
    }
};

// Points zigzagging through `area` row by row, 4 px apart.
std::vector<std::pair<float, float>> sweep(const render::Rect& area) {
    std::vector<std::pair<float, float>> points;
    points.reserve(MOVES);
    const size_t across = std::max<size_t>(size_t(area.width / 4), 1);
    for (size_t i = 0; i < MOVES; ++i) {
        size_t row = i / across, col = i % across;
        if (row % 2) col = across - 1 - col;
        float y = area.y + float(row * 4 % size_t(std::max(area.height, 1.0f)));
        points.emplace_back(area.x + float(col) * 4 + 0.5f, y + 0.5f);
    }
    return points;
}

void moves(benchmark::State& state, bool whole_window) {
    Window w;
    const render::Rect area = whole_window ? w.app.layout.window : w.app.layout.text_area;
    std::vector<std::pair<float, float>> points = sweep(area);
    // A first sweep settles the hover target and the cursor shape.
    for (auto [x, y] : points)
        w.app.handle_pointer_move(x, y);
    uint64_t allocations = zand::bench::g_allocations.load();
    for (auto _ : state)
        for (auto [x, y] : points)
            w.app.handle_pointer_move(x, y);
    double total = double(state.iterations()) * double(MOVES);
    state.counters["allocations_per_move"] = double(zand::bench::g_allocations.load() - allocations) / total;
}

void BM_PointerMovesOverText(benchmark::State& state) {
    moves(state, false);
}
BENCHMARK(BM_PointerMovesOverText)->Unit(benchmark::kMillisecond);

void BM_PointerMovesOverWindow(benchmark::State& state) {
    moves(state, true);
}
BENCHMARK(BM_PointerMovesOverWindow)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    zand::bench::RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    for (const char* name : {"BM_PointerMovesOverText", "BM_PointerMovesOverWindow"}) {
        double us = reporter.ns(name) / 1e3 / double(MOVES);
        double allocations = reporter.counter(name, "allocations_per_move");
        std::printf("%s: %.3f µs a move with %zu rectangles in each recorded list, %.3f allocations a move "
                    "(goal under 5 µs and 0: %s)\n",
                    name, us, RECORDS, allocations, us < 5 && allocations < 0.001 ? "met" : "not met");
    }
    return 0;
}
