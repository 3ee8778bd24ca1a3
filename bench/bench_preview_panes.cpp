// The table and image panes in a headless window with the machine's fonts:
// one table-pane frame of a 100,000 × 20 workbook scrolled to its middle
// at 3840 × 2160 (goal under 4 ms), and the image pane's resample of a
// 6000 × 4000 picture to 1200 × 800 (the main-thread path of a raster
// image). It prints the pixels the image pane holds against its budget:
// the source and one rendition at the pane's device size.

#include "zand-app/app/app.h"
#include "zand-app/app/state/bench_mode.h"
#include "zand-app/editor/state/editor_pane.h"
#include "zand-app/layout/state/layout.h"
#include "zand-app/preview/paint/image_pane.h"
#include "zand-app/preview/paint/table_pane.h"
#include "zand-app/preview/state/preview_panes.h"
#include "zand-app/settings/state/layout.h"
#include "zand-config/app_state.h"
#include "zand-editor/document_list.h"
#include "zand-preview/image/rgba_image.h"
#include "zand-preview/table/table_sheet.h"
#include "zand-render/canvas.h"
#include "zand-render/font_discovery.h"
#include "zand-shell/fake_shell.h"

#include "bench_report.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

using namespace zand;
using namespace zand::app;

namespace {

// Each benchmark builds its own Window, prepares its input outside the timed loop and calls a
// pane's paint function directly on that window's canvas. The table benchmark keeps its document
// and view between frames, so it times repeated paints of one state, while the image benchmark
// drops the stored rendition before each paint to force the resample again. Times and counters
// reach main through the reporter, so main has to run the benchmarks before it reads them, and by
// their registered names.
constexpr uint32_t W = 3840, H = 2160;
constexpr uint64_t ROWS = 100000, COLUMNS = 20;

render::FontSetRef fonts() {
    auto found = render::discover_fonts(std::nullopt, std::nullopt);
    if (found) return std::move(*found);
    std::fprintf(stderr, "bench_preview_panes: no fonts (%s); fixed advances used\n", found.error().c_str());
    // Without discovered fonts the run goes on with an empty set and one advance for the text, so
    // its timings are not comparable with those of a run that found fonts.
    render::FontSetRef none = render::FontSet::create();
    none->fixed_advance_em = 0.55f;
    return none;
}

// The members depend on each other in order: the canvas is built over pixels and the renderer, so
// both must exist before it, and declaring it last destroys it first.
struct Window {
    shell::FakeShell shell;
    App app = App::create(std::nullopt, BenchRun{}, config::Settings{});
    std::vector<uint32_t> pixels = std::vector<uint32_t>(size_t(W) * H, render::PIXEL_OPAQUE);
    std::optional<render::Canvas> canvas;

    Window() {
        shell::WindowAttributes attributes;
        attributes.inner_size = {double(W), double(H)};
        auto window = *shell.create_window(attributes);
        app.native_window = window;
        app.renderer.emplace(*render::WindowRenderer::create(window, render::Color{}, fonts()));
        app.apply_font_metrics(12, 13);
        canvas.emplace(pixels, W, H, W, *app.renderer);
    }
};

// Columns 0, 3, 6 and so on to 18 hold numbers and the other 13 hold text, so both kinds of cell
// are drawn. Row 2, for example, has 2 * 31 + 3 = 65 in column 3 and "cell 2,1" in column 1.
preview::TableWorkbook big_workbook() {
    std::vector<std::vector<std::string>> rows(ROWS);
    for (uint64_t r = 0; r < ROWS; ++r)
        for (uint64_t c = 0; c < COLUMNS; ++c)
            rows[r].push_back(c % 3 == 0 ? std::to_string(r * 31 + c)
                                         : "cell " + std::to_string(r) + "," + std::to_string(c));
    return std::vector{preview::TableSheet::from_rows("", std::move(rows), false)};
}

void BM_TablePaneFrame(benchmark::State& state) {
    Window w;
    editor::Document doc = editor::Document::new_document(1, platform::Rope("x\n"));
    doc.path = std::filesystem::path("/tmp/bench/big.csv");
    doc.set_preview_mode(editor::PreviewMode::Preview);
    doc.table_preview->source =
        editor::TableLoaded{std::make_shared<const preview::TableWorkbook>(big_workbook())};
    // 50,000 * 26 = 1,300,000, which a float still holds exactly. The anchor and cursor share row
    // 50,003, just past the middle row.
    doc.table_preview->view.scroll_y = float(ROWS / 2) * 26;
    doc.table_preview->view.anchor_row = doc.table_preview->view.cursor_row = ROWS / 2 + 3;
    w.app.documents.documents.push_back(std::move(doc));
    w.app.documents.active = 0;
    const render::Rect pane{0, 0, float(W), float(H)};
    paint_table_preview(w.app, *w.canvas, 0, pane); // the column widths, measured once
    for (auto _ : state) {
        paint_table_preview(w.app, *w.canvas, 0, pane);
        benchmark::DoNotOptimize(w.pixels.data());
    }
}
BENCHMARK(BM_TablePaneFrame)->Unit(benchmark::kMillisecond);

void BM_ImagePaneResample(benchmark::State& state) {
    Window w;
    preview::RasterPreview picture;
    picture.width = 6000;
    picture.height = 4000;
    picture.image.width = 6000;
    picture.image.height = 4000;
    picture.image.pixels.resize(size_t(6000) * 4000 * 4);
    // The product is 64 bits wide and the cast keeps its bits 24 to 31, which gives varied bytes
    // without a random generator: i = 1 gives 158 and i = 2 gives 60.
    for (size_t i = 0; i < picture.image.pixels.size(); ++i)
        picture.image.pixels[i] = uint8_t(i * 2654435761u >> 24);
    // Read before the move below, which hands the pixel buffer over to the shared image.
    const uint64_t source_bytes = picture.image.pixels.size();
    auto image = std::make_shared<const preview::PreviewImage>(std::move(picture));
    // 1200 × 800 inside the margin.
    const render::Rect pane{0, 0, 1248, 848};
    for (auto _ : state) {
        // Without this reset, later iterations could reuse the rendition of the first. The last
        // paint's rendition survives the loop and is measured below.
        w.app.previews->rendered_preview.reset();
        paint_image_preview(w.app, *w.canvas, 1, image, pane);
    }
    const std::optional<RenderedPreview>& cache = w.app.previews->rendered_preview;
    // A paint that left no rendition counts as 0 bytes, which main reports as NOT met.
    const uint64_t held = cache && cache->pixels ? cache->pixels->pixels.size() : 0;
    state.counters["width"] = cache ? cache->width : 0;
    state.counters["rendition_bytes"] = double(held);
    state.counters["source_bytes"] = double(source_bytes);
}
BENCHMARK(BM_ImagePaneResample)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    bench::RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    // Neither benchmark sets options that add a suffix to its name, so the plain function name is
    // the key here.
    const double table_ms = reporter.ns("BM_TablePaneFrame") / 1e6;
    std::printf("table_pane_frame %llu x %llu at %u x %u: %.3f ms a frame (goal under 4 ms: %s)\n",
                (unsigned long long)ROWS, (unsigned long long)COLUMNS, W, H, table_ms,
                table_ms > 0 && table_ms < 4 ? "met" : "NOT met");
    const double resample_ms = reporter.ns("BM_ImagePaneResample") / 1e6;
    const double rendition = reporter.counter("BM_ImagePaneResample", "rendition_bytes");
    // Four bytes a pixel give 3,840,000 bytes, against 96,000,000 for the source. A rendition of
    // exactly this size still meets the goal.
    const double budget = 1200.0 * 800 * 4;
    std::printf("image_pane_resample 6000 x 4000 to %.0f wide: %.3f ms\n",
                reporter.counter("BM_ImagePaneResample", "width"), resample_ms);
    std::printf(
        "image_pane_memory: source %.0f bytes + one rendition %.0f bytes (goal: the rendition at most "
        "the pane's device size, %.0f bytes: %s)\n",
        reporter.counter("BM_ImagePaneResample", "source_bytes"), rendition, budget,
        rendition > 0 && rendition <= budget ? "met" : "NOT met");
    return 0;
}
