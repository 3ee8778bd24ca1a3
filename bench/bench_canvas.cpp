// One busy frame of the canvas: the clear, 200 rounded rectangles (rows,
// buttons, badges; a quarter of them translucent hover fills), 5 raised boxes
// each with shadow, ring and face, 300 icon strokes from the mask cache and
// one overlay snapshot scaled for its closing animation. At 1920 × 1080,
// scale 1, and at 3840 × 2160, scale 2 (the same logical frame).
//
// Beside it, Cairo fills the same clear and rounded rectangles on an ARGB32
// image surface of the same size; zand's own clear and rectangles are timed
// alone too, so that like is compared with like. Counters report the heap
// allocations per warm frame and the mask cache's bytes.

#include "zand-render/canvas.h"
#include "zand-render/presenter.h"
#include "zand-render/theme.h"
#include "zand-render/window_renderer.h"

#include "count_allocations.h"
#include "paint_threads.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>
#include <numbers>
#include <random>
#include <vector>

#if defined(ZAND_BENCH_CAIRO)
#include <cairo.h>
#endif

namespace {

using namespace zand::render;

constexpr float LOGICAL_WIDTH = 1920, LOGICAL_HEIGHT = 1080;
constexpr float PI = std::numbers::pi_v<float>;

// Takes the channels from the top byte down as red, green, blue, alpha: 0x00000080 is black with
// an alpha of 128/255, about 0.5.
Color rgba8(uint32_t v) {
    return {float(v >> 24) / 255, float((v >> 16) & 0xFF) / 255, float((v >> 8) & 0xFF) / 255, float(v & 0xFF) / 255};
}

// The scene in logical units, the same for both scales and both renderers.
struct RoundedBox {
    Rect rect;
    float radius;
    Color color;
};

// Filled once by scene() and only read afterwards. The icons are drawn around their own origin,
// and busy_frame moves a copy of each to its place in icon_positions.
struct Scene {
    Theme theme;
    std::vector<RoundedBox> rects;
    std::vector<Rect> raised;
    std::vector<std::vector<Shape>> icons;
    std::vector<std::pair<float, float>> icon_positions;
    Rect overlay{640, 200, 640, 400};
};

// Builds the scene on the first call and returns the same object from then on, so the zand and
// Cairo runs paint identical boxes.
const Scene& scene() {
    static const Scene built = [] {
        Scene s;
        s.theme.colors[THEME_BACKGROUND] = rgba8(0x15171cff);
        s.theme.colors[THEME_BOX_RING] = rgba8(0xffffff17);
        s.theme.colors[THEME_BOX_SHADOW] = rgba8(0x00000080);
        // Entry 3 fills the faces of the raised boxes and the overlay; entry 13 below is the
        // colour of the icon strokes.
        s.theme.colors[3] = rgba8(0x23272eff);
        s.theme.colors[13] = rgba8(0x959ca8ff);
        s.theme.dark = 1;
        // A fixed seed with plain remainders gives the same scene on each run and platform: the
        // standard fixes the output of mt19937, but not that of its distributions. Changing the
        // order or number of the draws changes all the boxes after them.
        std::mt19937 rng(2026);
        const Color opaque[] = {rgba8(0x1b1e24ff), rgba8(0x263857ff), rgba8(0x36393eff), rgba8(0x2f4f84ff)};
        const Color hover[] = {rgba8(0xffffff0d), rgba8(0x78aef224), rgba8(0xffffff29)};
        for (int i = 0; i < 200; ++i) {
            float w = 40 + float(rng() % 320), h = 20 + float(rng() % 25);
            // The range shrinks by the box's own size, so no box leaves the frame. A box 359 wide
            // gets an x of at most 1560 and ends at 1919.
            float x = float(rng() % uint32_t(LOGICAL_WIDTH - w)), y = float(rng() % uint32_t(LOGICAL_HEIGHT - h));
            // Every fourth box is translucent, 50 of the 200, and needs blending with what lies
            // below it.
            Color c = i % 4 == 3 ? hover[rng() % 3] : opaque[rng() % 4];
            // The radius is 4 to 8, less than half the smallest height of 20, so the corners of a
            // box never meet.
            s.rects.push_back({{x, y, w, h}, 4 + float(rng() % 5), c});
        }
        for (int i = 0; i < 5; ++i)
            s.raised.push_back({80 + 360 * float(i), 120 + 150 * float(i % 3), 320, 200});
        // Icons of 16 logical units: chevron, close cross, circle, check mark,
        // a folder outline with rounded corners.
        s.icons.push_back({line_shape(5, 3, 10, 8), line_shape(10, 8, 5, 13)});
        s.icons.push_back({line_shape(4, 4, 12, 12), line_shape(12, 4, 4, 12)});
        s.icons.push_back({circle_shape(8, 8, 5.5f)});
        s.icons.push_back({line_shape(3, 8, 7, 12), line_shape(7, 12, 13, 4)});
        // Four edges and four quarter circles of radius 2, each arc joining the ends of two edges:
        // the first runs from (12, 2) to (14, 4). With eight shapes this is the largest icon,
        // which sets the size of the array in busy_frame.
        s.icons.push_back({line_shape(4, 2, 12, 2), line_shape(14, 4, 14, 12), line_shape(12, 14, 4, 14),
                           line_shape(2, 12, 2, 4), arc_shape(12, 4, 2, -PI / 2, 0), arc_shape(12, 12, 2, 0, PI / 2),
                           arc_shape(4, 12, 2, PI / 2, PI), arc_shape(4, 4, 2, -PI, -PI / 2)});
        // Thirty columns and ten rows; the last icon, i = 299, lands at (1760, 940).
        for (int i = 0; i < 300; ++i)
            s.icon_positions.push_back({float(20 + (i % 30) * 60), float(40 + (i / 30) * 100)});
        return s;
    }();
    return built;
}

// The members are initialized in the order of their declaration, and each step needs the one
// before: the renderer is created for the window, and the buffer comes from the renderer's
// surface.
struct Window {
    std::shared_ptr<MemoryWindow> window;
    WindowRenderer renderer;
    FrameBuffer buffer;
    PixelSnapshot overlay;

    explicit Window(float scale)
        : window(std::make_shared<MemoryWindow>(uint32_t(LOGICAL_WIDTH * scale), uint32_t(LOGICAL_HEIGHT * scale),
                                                scale)),
          renderer(std::move(
              WindowRenderer::create(window, scene().theme.colors[THEME_BACKGROUND], FontSet::create()).value())),
          buffer(renderer.surface->buffer().value()) {
        // Applied before the first canvas is made, so that the overlay is painted under the same
        // setting as the measured frames.
        zand::bench::apply_paint_threads(renderer);
        // The overlay's pixels, captured once as the window frame does while
        // painting it.
        Canvas canvas = canvas_for_frame();
        canvas.fill_rect_in_clip(scene().overlay, scene().theme.colors[3], {8, 8, 8, 8}, canvas.bounds);
        // The capture works on device pixels, so the logical rectangle is snapped at the canvas's
        // scale first. The radius is 0 because only the rectangle of the result is used.
        overlay.rect = canvas.capture_pixels(snap_rounded_rect(scene().overlay, canvas.scale, 0).rect, overlay.pixels);
        overlay.scale = canvas.scale;
    }

    // Wraps the same buffer and renderer in a new canvas for each frame. What the renderer caches,
    // such as the icon masks, therefore outlives the canvas and keeps later frames warm.
    Canvas canvas_for_frame() {
        Canvas canvas(buffer.pixels, buffer.width_dev, buffer.height_dev, buffer.width_dev, renderer);
        canvas.defer_fills = zand::bench::defer_fills();
        return canvas;
    }
};

// The part that BM_CairoClearAndRects repeats with Cairo; a change here needs the same change
// there, or the two times no longer compare.
void clear_and_rects(Canvas& canvas) {
    canvas.clear(canvas.renderer.background, std::nullopt);
    for (const RoundedBox& box : scene().rects) {
        float r = box.radius;
        canvas.fill_rect_in_clip(box.rect, box.color, {r, r, r, r}, canvas.bounds);
    }
}

// Paints from back to front, as later steps cover earlier ones: flat boxes, raised boxes, icons,
// then the overlay's snapshot.
void busy_frame(Canvas& canvas, const PixelSnapshot& overlay) {
    const Scene& s = scene();
    clear_and_rects(canvas);
    const float R = 8;
    for (const Rect& b : s.raised) {
        // The outline of the face in device pixels, handed to both the shadow and the ring so that
        // they agree on the same edge.
        DeviceRoundedRect hole = snap_rounded_rect(b, canvas.scale, R);
        canvas.draw_shadow(b, s.theme.colors[THEME_BOX_SHADOW], hole, R, 16, 4);
        // The ring reaches one unit beyond the box on each side, so a box of 320 by 200 gets one
        // of 322 by 202. Its radius grows by the same unit, which keeps both corners on one
        // centre.
        canvas.fill_rounded_rect({b.x - 1, b.y - 1, b.width + 2, b.height + 2}, s.theme.colors[THEME_BOX_RING], hole,
                                 R + 1);
        canvas.fill_rect_in_clip(b, s.theme.colors[3], {R, R, R, R}, canvas.bounds);
    }
    for (size_t i = 0; i < s.icon_positions.size(); ++i) {
        // The five icons take turns, so each is drawn 60 times in a frame.
        const std::vector<Shape>& icon = s.icons[i % s.icons.size()];
        auto [x, y] = s.icon_positions[i];
        // Holds the moved copy of one icon on the stack, so that moving it allocates nothing. It
        // has to grow if the scene gets an icon of more than eight shapes.
        Shape moved[8];
        for (size_t k = 0; k < icon.size(); ++k) {
            moved[k] = icon[k];
            moved[k].line.x0 += x; // lines and circles/arcs share the first two fields
            moved[k].line.y0 += y;
            // Only a line has a second end point to move. A circle or an arc moves with its
            // centre, and its remaining values, such as the radius, must stay as they are.
            if (icon[k].kind == ShapeKind::line) {
                moved[k].line.x1 += x;
                moved[k].line.y1 += y;
            }
        }
        canvas.stroke_shapes(std::span(moved, icon.size()), s.theme.colors[13], canvas.bounds, 1.5f);
    }
    canvas.draw_snapshot_scaled(s.theme, s.overlay, overlay, 8, 0.9f, 0.99f);
}

void BM_BusyFrame(benchmark::State& state) {
    Window window(float(state.range(0)));
    {
        // One unmeasured frame fills the caches, and the block ends its canvas before the
        // allocation counter is read.
        Canvas warm = window.canvas_for_frame();
        busy_frame(warm, window.overlay);
    }
    uint64_t before = zand::bench::g_allocations.load();
    for (auto _ : state) {
        // The canvas is made and destroyed inside the loop, so both count towards the time and the
        // allocations of a frame.
        Canvas canvas = window.canvas_for_frame();
        busy_frame(canvas, window.overlay);
        // These two calls keep the compiler from dropping pixel writes that nothing reads.
        benchmark::DoNotOptimize(window.buffer.pixels.data());
        benchmark::ClobberMemory();
    }
    state.counters["allocs_per_frame"] =
        double(zand::bench::g_allocations.load() - before) / double(state.iterations());
    // A total after the last frame, not a figure per frame like the allocations above.
    state.counters["mask_cache_bytes"] = double(window.renderer.mask_cache.bytes);
    state.counters["masks_rasterized"] = double(window.renderer.mask_cache.rasterized);
    state.counters["paint_threads"] = double(window.renderer.paint_bands.threads);
}

// Has no warm-up frame of its own, so the first iteration's extra cost is averaged into the time.
void BM_ClearAndRects(benchmark::State& state) {
    Window window(float(state.range(0)));
    for (auto _ : state) {
        Canvas canvas = window.canvas_for_frame();
        clear_and_rects(canvas);
        benchmark::DoNotOptimize(window.buffer.pixels.data());
        benchmark::ClobberMemory();
    }
}

#if defined(ZAND_BENCH_CAIRO)
void cairo_rounded_rect(cairo_t* cr, const Rect& r, float radius) {
    // Starts a path without a current point; otherwise Cairo would draw a line from the old point
    // to the first arc. The straight edges need no calls, as each arc is joined to the end of the
    // one before.
    cairo_new_sub_path(cr);
    cairo_arc(cr, r.x + r.width - radius, r.y + radius, radius, -PI / 2, 0);
    cairo_arc(cr, r.x + r.width - radius, r.y + r.height - radius, radius, 0, PI / 2);
    cairo_arc(cr, r.x + radius, r.y + r.height - radius, radius, PI / 2, PI);
    cairo_arc(cr, r.x + radius, r.y + radius, radius, PI, 3 * PI / 2);
    cairo_close_path(cr);
}

void BM_CairoClearAndRects(benchmark::State& state) {
    const double scale = double(state.range(0));
    cairo_surface_t* surface = cairo_image_surface_create(
        CAIRO_FORMAT_ARGB32, int(LOGICAL_WIDTH * scale), int(LOGICAL_HEIGHT * scale));
    cairo_t* cr = cairo_create(surface);
    // Lets the boxes be passed in logical units, as for zand's canvas.
    cairo_scale(cr, scale, scale);
    const Color bg = scene().theme.colors[THEME_BACKGROUND];
    for (auto _ : state) {
        // The operator stays set between frames, so both are chosen anew each time: SOURCE
        // replaces the old pixels, and OVER then blends the translucent boxes.
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_set_source_rgba(cr, bg.r, bg.g, bg.b, 1);
        cairo_paint(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
        for (const RoundedBox& box : scene().rects) {
            cairo_set_source_rgba(cr, box.color.r, box.color.g, box.color.b, box.color.a);
            cairo_rounded_rect(cr, box.rect, box.radius);
            // Filling also clears the path, so the next box starts with an empty one.
            cairo_fill(cr);
        }
        // Cairo requires a flush before the image data is accessed directly.
        cairo_surface_flush(surface);
        benchmark::DoNotOptimize(cairo_image_surface_get_data(surface));
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}
BENCHMARK(BM_CairoClearAndRects)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
#endif

} // namespace

// The argument is the scale, which each benchmark reads through state.range(0).
BENCHMARK(BM_BusyFrame)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClearAndRects)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
