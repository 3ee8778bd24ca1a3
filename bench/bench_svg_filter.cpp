// SVG filter passes: a blur of deviation 20 on 2,048 × 2,048 with one and
// eight threads (goal: at least 4× faster with eight on an 8-core machine),
// and morphology whose time does not grow with its radius.

#include "bench_report.h"

#include "zand-platform/thread.h"
#include "zand-preview/svg/filter/primitives/filter_primitives.h"

#include <cstdio>

namespace {

using namespace zand::preview;

// A checkerboard of 64-pixel squares: x = 0, y = 0 keeps the constructor's pixel, while x = 64, y
// = 0 gives 1 + 0, odd, and takes the colour.
FilterImage test_image(uint32_t side) {
    FilterImage image(side, side, FilterColorSpace::SRGB);
    for (uint32_t y = 0; y < side; ++y)
        for (uint32_t x = 0; x < side; ++x)
            if ((x / 64 + y / 64) % 2) image.pixels[size_t(y) * side + x] = {0.5f, 0.25f, 0.75f, 1};
    return image;
}

// The argument forces the filters' thread count; the override is dropped at the end so that later
// benchmarks don't inherit it.
void BM_Blur2048(benchmark::State& state) {
    set_filter_thread_count_for_testing(std::optional<size_t>(size_t(state.range(0))));
    FilterImage image = test_image(2048);
    for (auto _ : state) {
        FilterImage out = blur_filter_image(image, 20, 20);
        benchmark::DoNotOptimize(out.pixels.data());
    }
    set_filter_thread_count_for_testing(std::nullopt);
}
// Wall time, because the calling thread's CPU time would miss work done on other threads. It also
// adds /real_time to the names main looks up.
BENCHMARK(BM_Blur2048)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Morphology1024(benchmark::State& state) {
    FilterImage image = test_image(1024);
    uint32_t radius = uint32_t(state.range(0));
    for (auto _ : state) {
        // morphology_pixels works in place, so without a fresh copy a pass would dilate the last
        // one's output. The copy is timed too, alike for both radii.
        FilterImage out = image;
        morphology_pixels(out, true, radius, radius);
        benchmark::DoNotOptimize(out.pixels.data());
    }
}
BENCHMARK(BM_Morphology1024)->Arg(5)->Arg(50)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    zand::bench::RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    double one = reporter.ns("BM_Blur2048/1/real_time"), eight = reporter.ns("BM_Blur2048/8/real_time");
    // Skipped unless both runs have a time, which also keeps zero out of the division. For
    // example, 400 ms against 100 ms prints 4.00x.
    if (one > 0 && eight > 0)
        std::printf("blur deviation 20 on 2048 x 2048: 1 thread %.1f ms, 8 threads %.1f ms, %.2fx (goal at least "
                    "4x on 8 cores; this machine has %zu)\n",
                    one / 1e6, eight / 1e6, one / eight, zand::platform::available_parallelism().value_or(0));
    double r5 = reporter.ns("BM_Morphology1024/5"), r50 = reporter.ns("BM_Morphology1024/50");
    if (r5 > 0 && r50 > 0)
        std::printf("dilate on 1024 x 1024: radius 5 %.1f ms, radius 50 %.1f ms, ratio %.2f (goal: about 1, time "
                    "independent of the radius)\n",
                    r5 / 1e6, r50 / 1e6, r50 / r5);
    return 0;
}
