// One Markdown preview frame painted from its stored layout at 3840 × 2160
// (goal under 4 ms): the 10,000-block document of the preview benchmarks,
// shown alone in a window of that size, scrolled to its middle, with the
// machine's fonts. The first frame lays the document out; the timed frames
// only find and paint the visible blocks, the caret and the scrollbar.
// Before timing, the program checks that a repaint lays nothing out again
// and that the frame painted text, and fails loudly otherwise.

#include "zand-app/app/app.h"
#include "zand-app/app/state/bench_mode.h"
#include "zand-app/app/state/window_state.h"
#include "zand-app/editor/state/editor_pane.h"
#include "zand-app/editor/paint/editor_area_kind.h"
#include "zand-app/preview/state/preview_panes.h"
#include "zand-app/settings/state/layout.h"
#include "zand-config/app_state.h"
#include "zand-editor/document_list.h"
#include "zand-preview/markdown/markdown_document.h"
#include "zand-render/canvas.h"
#include "zand-render/font_discovery.h"
#include "zand-render/window_renderer.h"
#include "zand-shell/fake_shell.h"

#include "bench_report.h"
#include "markdown_inputs.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace zand;
using namespace zand::app;

namespace {

constexpr uint32_t WIDTH = 3840, HEIGHT = 2160;

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "bench_preview_frame: WRONG RESULT: %s\n", what);
    std::exit(1);
}

render::FontSetRef machine_fonts() {
    auto found = render::discover_fonts(std::nullopt, std::nullopt);
    if (found) return std::move(*found);
    std::fprintf(stderr, "bench_preview_frame: no fonts (%s); fixed advances used\n", found.error().c_str());
    render::FontSetRef none = render::FontSet::create();
    none->fixed_advance_em = 0.55f;
    return none;
}

struct Frame {
    shell::FakeShell shell;
    App app = App::create(std::nullopt, BenchRun{}, config::Settings{});
    std::vector<uint32_t> pixels = std::vector<uint32_t>(size_t(WIDTH) * HEIGHT, render::PIXEL_OPAQUE);
    std::optional<render::Canvas> canvas;
    render::Rect pane{0, 0, float(WIDTH), float(HEIGHT)};

    Frame() {
        shell::WindowAttributes attributes;
        attributes.inner_size = {double(WIDTH), double(HEIGHT)};
        auto window = *shell.create_window(attributes);
        app.native_window = window;
        app.renderer.emplace(*render::WindowRenderer::create(window, render::Color{}, machine_fonts()));
        canvas.emplace(pixels, WIDTH, HEIGHT, WIDTH, *app.renderer);
        const std::string text = bench::generate_document();
        editor::Document doc = editor::Document::new_document(1, platform::Rope(text));
        doc.path = std::filesystem::path("/tmp/bench/doc.md");
        doc.read_only = true; // read, not edited: no caret block shows its source
        doc.set_preview_mode(editor::PreviewMode::Preview);
        app.documents.documents.push_back(std::move(doc));
        app.documents.active = 0;
        MarkdownPreviewState& md = app.previews->markdown_preview;
        md.reset(uint64_t(1));
        md.document =
            std::make_shared<const preview::MarkdownDocument>(preview::build_markdown_document(text));
        md.parsed_version = app.active_document()->version();
        paint();
        md.set_scroll(md.content_height / 2);
        paint();
    }
    void paint() { paint_markdown_preview(app, *canvas, pane); }
};

Frame& frame() {
    static Frame f;
    return f;
}

void BM_PreviewFrame(benchmark::State& state) {
    Frame& f = frame();
    for (auto _ : state) {
        f.paint();
        benchmark::DoNotOptimize(f.pixels.data());
    }
}
BENCHMARK(BM_PreviewFrame)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    Frame& f = frame();
    const PreviewLayout* before = &*f.app.previews->markdown_preview.layout;
    const auto first_block = before->blocks.front().second;
    f.paint();
    if (f.app.previews->markdown_preview.layout->blocks.front().second != first_block)
        fail("a repaint laid the document out again");
    std::vector<render::CanvasOp> ops;
    f.canvas->op_log = &ops;
    f.paint();
    f.canvas->op_log = nullptr;
    size_t texts = 0;
    for (const render::CanvasOp& op : ops)
        texts += op.kind == render::CanvasOp::Kind::Text;
    if (texts == 0) fail("the frame drew no text");

    benchmark::Initialize(&argc, argv);
    bench::RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const double ms = reporter.ns("BM_PreviewFrame") / 1e6;
    if (ms > 0)
        std::printf("preview frame from a stored layout at %u × %u (%zu blocks, %zu texts drawn): %.2f ms "
                    "(goal under 4 ms: %s)\n",
                    WIDTH, HEIGHT, f.app.previews->markdown_preview.layout->blocks.size(), texts, ms,
                    ms < 4 ? "met" : "NOT met");
    return 0;
}
