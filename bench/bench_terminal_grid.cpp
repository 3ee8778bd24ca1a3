// The terminal grid painted row by row with the machine's fonts: a full
// 200 × 60 screen in which every cell has its own true-colour foreground and
// background (about half of the pairs fail the default minimum contrast of
// 3 and take the contrast search), ASCII text, with bold, italic, single and
// curly underlines and strike-through sprinkled in; and the same screen of
// plain shell output in the default colours. Warm frames: glyphs and stroke
// masks are cached, as they are while a program redraws.

#include "zand-app/app/app.h"
#include "zand-app/app/state/bench_mode.h"
#include "zand-app/layout/state/layout.h"
#include "zand-app/settings/state/layout.h"
#include "zand-app/terminal/paint/grid_view.h"
#include "zand-app/terminal/state/terminal_tab.h"
#include "zand-config/app_state.h"
#include "zand-render/canvas.h"
#include "zand-render/font_discovery.h"
#include "zand-render/theme.h"
#include "zand-shell/fake_shell.h"

#include "bench_report.h"
#include "count_allocations.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

using namespace zand;
using namespace zand::app;

namespace {

constexpr uint16_t COLUMNS = 200, ROWS = 60;

struct Window {
    shell::FakeShell shell;
    App app = App::create(std::nullopt, BenchRun{}, config::Settings{});
    std::vector<uint32_t> pixels;
    uint32_t width = 0, height = 0;

    Window() {
        auto fonts = render::discover_fonts(std::nullopt, std::nullopt);
        // The canvas is sized from the cell, which needs the fonts first.
        render::FontSetRef set = fonts ? std::move(*fonts) : render::FontSet::create();
        const float size = 14;
        const render::FontMetrics m = set->metrics(render::SLOT_MONOSPACE, size);
        width = uint32_t(std::ceil(m.zero_width * COLUMNS)) + 40;
        height = uint32_t(std::ceil(font_sizes_for(size, 13).editor_line_height * ROWS)) + 40;
        shell::WindowAttributes attributes;
        attributes.inner_size = {double(width), double(height)};
        auto window = *shell.create_window(attributes);
        app.native_window = window;
        app.renderer.emplace(*render::WindowRenderer::create(window, render::Color{}, std::move(set)));
        app.apply_font_metrics(size, 13);
        pixels.assign(size_t(width) * height, render::PIXEL_OPAQUE);
    }
};

// A small generator so that every run gets its own colours, the same on
// every run of the program.
struct Lcg {
    uint64_t state = 0x9E3779B97F4A7C15ull;
    uint8_t byte() {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return uint8_t(state >> 56);
    }
};

std::vector<TerminalRow> colourful_screen() {
    static const char* const words = "the quick brown fox jumps over the lazy dog 0123456789 ";
    std::vector<TerminalRow> rows(ROWS);
    Lcg lcg;
    size_t at = 0;
    for (TerminalRow& row : rows) {
        for (uint16_t c = 0; c < COLUMNS; ++c) {
            row.text += words[at++ % 55];
            pty::StyleRun run;
            run.start_column = c;
            run.foreground = pty::WireColor::rgb(lcg.byte(), lcg.byte(), lcg.byte());
            run.background = pty::WireColor::rgb(lcg.byte(), lcg.byte(), lcg.byte());
            if (c % 7 == 0) run.flags |= pty::attr::BOLD;
            if (c % 11 == 0) run.flags |= pty::attr::ITALIC;
            if (c % 13 == 0) run.flags |= uint16_t(1 << pty::attr::UNDERLINE_SHIFT);
            if (c % 17 == 0) run.flags |= uint16_t(3 << pty::attr::UNDERLINE_SHIFT);
            if (c % 19 == 0) run.flags |= pty::attr::STRIKE;
            row.runs.push_back(run);
        }
    }
    return rows;
}

std::vector<TerminalRow> plain_screen() {
    std::vector<TerminalRow> rows(ROWS);
    for (size_t i = 0; i < rows.size(); ++i) {
        std::string line =
            "-rw-r--r--  1 user user  18342 Dec 17 08:00 source_file_" + std::to_string(i) + ".cpp";
        line.resize(COLUMNS, ' ');
        rows[i].text = std::move(line);
    }
    return rows;
}

void paint_screen(Window& w, render::Canvas& canvas, const GridStyle& style,
                  const std::vector<TerminalRow>& rows) {
    const float cell = w.app.editor_char_width, line = w.app.fonts.editor_line_height;
    const render::FontMetrics& m = w.app.editor_font_metrics;
    const render::Rect grid{20, 20, cell * COLUMNS, line * ROWS};
    for (size_t r = 0; r < rows.size(); ++r) {
        const float y = grid.y + float(r) * line;
        const float baseline = std::round(y + (line - (m.ascent + m.descent)) / 2 + m.ascent);
        terminal_grid_view(w.app, canvas, style, rows[r], {grid.x, y, grid.width, line}, {}, baseline, grid);
    }
}

void grid_bench(benchmark::State& state, const std::vector<TerminalRow>& rows) {
    Window w;
    render::Canvas canvas(w.pixels, w.width, w.height, w.width, *w.app.renderer);
    const GridStyle style{w.app.theme, 3.0f, false, false};
    for (int i = 0; i < 5; ++i)
        paint_screen(w, canvas, style, rows);
    uint64_t allocations = zand::bench::g_allocations.load();
    for (auto _ : state) {
        paint_screen(w, canvas, style, rows);
        benchmark::DoNotOptimize(w.pixels.data());
    }
    state.counters["allocations_per_frame"] =
        double(zand::bench::g_allocations.load() - allocations) / double(state.iterations());
}

void BM_TerminalGridTrueColour(benchmark::State& state) {
    static const std::vector<TerminalRow> rows = colourful_screen();
    grid_bench(state, rows);
}
BENCHMARK(BM_TerminalGridTrueColour)->Unit(benchmark::kMillisecond);

void BM_TerminalGridPlainOutput(benchmark::State& state) {
    static const std::vector<TerminalRow> rows = plain_screen();
    grid_bench(state, rows);
}
BENCHMARK(BM_TerminalGridPlainOutput)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    zand::bench::RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    for (const char* name : {"BM_TerminalGridTrueColour", "BM_TerminalGridPlainOutput"}) {
        double ms = reporter.ns(name) / 1e6;
        std::printf("%s: %.3f ms a 200 x 60 grid, %.1f allocations a frame (goal: under 4 ms: %s)\n", name,
                    ms, reporter.counter(name, "allocations_per_frame"), ms < 4 ? "met" : "not met");
    }
    return 0;
}
