// Text: the miss path of glyph rasterisation (every glyph of DejaVu Sans
// Mono rasterised into an emptied cache, as FreeType's own ftbench renders
// them: load, no hinting, 8-bit render), a warm screen of 200 × 60 chars of
// code drawn through Canvas::draw_text at 1920 × 1080 scale 1 and 3840 ×
// 2160 scale 2, and font discovery with a warm system font cache. Counters
// report the heap allocations of a warm screen and the bytes the font set
// holds after it.

#include "zand-render/canvas.h"
#include "zand-render/font_discovery.h"
#include "zand-render/font_set.h"
#include "zand-render/glyph_cache.h"
#include "zand-render/presenter.h"
#include "zand-render/window_renderer.h"

#include "bench_report.h"
#include "count_allocations.h"
#include "paint_threads.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace {

using namespace zand::render;

const char* const MONO = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";

FontSetRef mono_font_set() {
    std::vector<FontSlot> slots;
    for (int i = 0; i < 2; ++i) {
        auto font = FontFile::open({MONO}, true);
        if (!font) std::abort();
        slots.push_back(std::move(*font));
    }
    return FontSet::create(std::move(slots));
}

// Every glyph of the font into an emptied cache, at phase 0 and no style.
void BM_RasterizeMiss(benchmark::State& state) {
    float size = float(state.range(0));
    FontSetRef fonts = mono_font_set();
    uint32_t count = fonts->face(0)->glyph_count();
    for (auto _ : state) {
        fonts->glyph_cache().clear();
        for (uint32_t g = 0; g < count; ++g) {
            GlyphKey key{0, uint16_t(g), quarter_units(size), 0, false, false};
            benchmark::DoNotOptimize(rasterize_glyph(*fonts, key, size));
        }
    }
    // Time per iteration / glyphs = time per glyph.
    state.counters["glyphs"] = double(count);
}
BENCHMARK(BM_RasterizeMiss)->Arg(13)->Arg(26)->Unit(benchmark::kMillisecond);

// 60 lines of 200 chars cut from a C++-like text; comment lines in slot 2.
std::vector<std::string> code_screen() {
    static const char* const SOURCE[] = {
        "#include \"zand-render/canvas.h\"",
        "// The drawing target of one frame of one window: every view paints through it.",
        "namespace zand::render {",
        "float Canvas::draw_text(uint8_t slot, bool bold, bool italic, std::string_view text, float size) {",
        "    if (text.empty()) return x; // nothing to measure",
        "    for (size_t i = 0; i < text.size();) {",
        "        auto step = platform::utf8_decode(text, i); i += step.len;",
        "        GlyphHandle handle = fonts.glyph_advance(slot, bold, step.cp, size);",
        "        if (x <= right) draw_char(slot, bold, italic, step.cp, handle, size, x, baseline_y, color);",
        "        x += handle.advance; // measured whether drawn or not",
        "    }",
        "    return x;",
        "}",
        "",
        "static constexpr std::array<uint32_t, 8> TABLE = {0x1234abcd, 0x5678ef01, 42, 7, 99, 1000, 65535, "
        "3};",
    };
    std::vector<std::string> lines;
    size_t n = std::size(SOURCE);
    for (size_t row = 0; row < 60; ++row) {
        std::string line;
        for (size_t k = row; line.size() < 200; ++k) {
            line += SOURCE[k % n];
            line += "  ";
        }
        line.resize(200);
        lines.push_back(std::move(line));
    }
    return lines;
}

struct Screen {
    explicit Screen(float scale)
        : window(std::make_shared<MemoryWindow>(uint32_t(1920 * scale), uint32_t(1080 * scale), scale)),
          fonts(mono_font_set()),
          renderer(std::move(WindowRenderer::create(window, Color{0.1f, 0.1f, 0.12f, 1}, fonts).value())),
          pixels(size_t(window->width_dev) * window->height_dev), lines(code_screen()) {
        zand::bench::apply_paint_threads(renderer);
    }

    // The text alone: the frame's clear is the canvas benchmark's (blending
    // over the last frame's text costs the same as over a cleared one).
    void draw() {
        fonts->glyph_cache().trim();
        Canvas canvas(pixels, window->width_dev, window->height_dev, window->width_dev, renderer);
        Color text{0.86f, 0.87f, 0.89f, 1}, comment{0.5f, 0.55f, 0.6f, 1};
        for (size_t row = 0; row < lines.size(); ++row) {
            bool is_comment = lines[row].starts_with("//");
            canvas.draw_text(is_comment ? SLOT_ITALIC : SLOT_MONOSPACE, false, false, lines[row], 13, 8,
                             14 + 18 * float(row), is_comment ? comment : text, canvas.bounds);
        }
    }

    // The mask and image pixels one frame blends (after a draw).
    uint64_t glyph_pixels() {
        uint64_t total = 0;
        float scale = renderer.scale;
        for (const std::string& line : lines) {
            uint8_t slot = line.starts_with("//") ? SLOT_ITALIC : SLOT_MONOSPACE;
            float x = 8;
            for (char ch : line) {
                GlyphHandle h = fonts->glyph_advance(slot, false, char32_t(ch), 13);
                PenPosition pen = quantize_pen_x(x, scale);
                GlyphKey key{h.font,
                             h.glyph,
                             quarter_units(13 * scale),
                             pen.phase,
                             h.font != SLOT_ITALIC && slot == SLOT_ITALIC,
                             false,
                             coverage_curve_tag(renderer.coverage_curve)};
                if (ch != ' ')
                    if (const GlyphImage* image = fonts->glyph_cache().find(key))
                        total += uint64_t(image->width) * image->height;
                x += h.advance;
            }
        }
        return total;
    }

    std::shared_ptr<MemoryWindow> window;
    FontSetRef fonts;
    WindowRenderer renderer;
    std::vector<uint32_t> pixels;
    std::vector<std::string> lines;
};

void BM_CodeScreen(benchmark::State& state) {
    Screen screen(float(state.range(0)));
    std::fill(screen.pixels.begin(), screen.pixels.end(), screen.renderer.background);
    screen.draw(); // warm: every glyph rasterised once
    screen.draw();
    // Each frame's wall time, for the median and spread beside the goal;
    // reserved before the allocations are counted.
    std::vector<double> frame_ms;
    frame_ms.reserve(1 << 16);
    uint64_t allocations_before = zand::bench::g_allocations.load();
    uint64_t frames = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        screen.draw();
        benchmark::DoNotOptimize(screen.pixels.data());
        if (frame_ms.size() < frame_ms.capacity())
            frame_ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
        ++frames;
    }
    state.counters["allocs_per_frame"] =
        double(zand::bench::g_allocations.load() - allocations_before) / double(frames);
    std::sort(frame_ms.begin(), frame_ms.end());
    if (!frame_ms.empty()) {
        state.counters["median_ms"] = frame_ms[frame_ms.size() / 2];
        state.counters["min_ms"] = frame_ms.front();
        state.counters["max_ms"] = frame_ms.back();
    }
    state.counters["glyph_pixels"] = double(screen.glyph_pixels());
    FontSetMemory memory = screen.fonts->memory();
    state.counters["glyph_image_bytes"] = double(memory.glyph_images);
    state.counters["glyph_map_entries"] = double(memory.glyph_map_entries);
    state.counters["advance_entries"] = double(memory.advance_entries);
    state.counters["font_bytes_owned"] = double(memory.font_bytes_owned);
    state.counters["font_bytes_mapped"] = double(memory.font_bytes_mapped);
}
BENCHMARK(BM_CodeScreen)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// The whole of a window's font discovery on this machine: both fc-match
// runs (the system's font cache warm after the first), the fixed paths and
// the openings.
void BM_DiscoverFonts(benchmark::State& state) {
    (void)discover_fonts(std::nullopt, std::nullopt); // warms the system's cache
    for (auto _ : state) {
        auto fonts = discover_fonts(std::nullopt, std::nullopt);
        if (!fonts) state.SkipWithError(fonts.error().c_str());
        benchmark::DoNotOptimize(fonts);
    }
}
BENCHMARK(BM_DiscoverFonts)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    zand::bench::RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const std::string load = zand::bench::load_average();
    struct Goal {
        const char* name;
        const char* frame;
        double goal_ms;
    };
    for (const Goal& g : {Goal{"BM_CodeScreen/1", "1920 x 1080 at scale 1", 2}, Goal{"BM_CodeScreen/2", "3840 x 2160 at scale 2", 5}}) {
        double median = reporter.counter(g.name, "median_ms");
        if (median == 0) continue;
        std::printf("%s: a warm 200 x 60 code screen of text, %s: %.2f ms median (%.2f-%.2f ms), no anchor; "
                    "goal under %.0f ms: %s; load %s\n",
                    g.name, g.frame, median, reporter.counter(g.name, "min_ms"), reporter.counter(g.name, "max_ms"),
                    g.goal_ms, median < g.goal_ms ? "met" : "NOT met", load.c_str());
    }
    return 0;
}
