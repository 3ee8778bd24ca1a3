#pragma once
// The rows of one large drawing operation painted by several threads at
// once. A 4K frame is far larger than the caches, so a fill, a shadow or a
// snapshot over much of it waits on memory, and one core's share of the
// memory bandwidth is what bounds it; rows are independent of each other, so
// bands of them go to helper threads that the process starts once and keeps.
//
// Concurrency: paint_row_bands may be called from any thread; calls from
// several threads at once take turns. The callback runs on the caller and on
// helpers at the same time, each call on its own rows; it must write nothing
// else that another band reads or writes. No call allocates once the helpers
// have started.

#include "zand-platform/function_ref.h"
#include "zand-render/geometry.h"

#include <cstdint>
#include <optional>

namespace zand::render {

// At most this many threads paint one operation (the caller included).
inline constexpr uint32_t PAINT_BANDS_MAX_THREADS = 8;
// Operations over fewer device pixels run on the caller alone: waking the
// helpers costs more than they would save.
inline constexpr int64_t PAINT_BANDS_MIN_PIXELS = 1 << 17;

// The threads a window paints with: the CPUs this process may use, at most
// PAINT_BANDS_DEFAULT_THREADS. More add little once the memory is busy, and
// on a loaded machine a band whose thread waits for a CPU holds up the whole
// operation.
inline constexpr uint32_t PAINT_BANDS_DEFAULT_THREADS = 4;
uint32_t default_paint_threads();

struct PaintBands {
    // 1 paints every operation on the caller alone.
    uint32_t threads = 1;
    // Operations over fewer device pixels than this are not split (tests
    // lower it to split small frames).
    int64_t min_pixels = PAINT_BANDS_MIN_PIXELS;
};

// Calls paint(y0, y1, slot) for consecutive bands of rows that together cover
// [y0_dev, y1_dev) once, and returns when every band is painted; no band
// is taller than `max_band_rows` when that is above 0. `slot` is
// below `bands.threads` and no two calls running at the same time share it
// (an index into per-thread scratch). One call over all rows, on the caller,
// when the operation covers fewer than `bands.min_pixels` pixels of
// `row_pixels` each, or `bands.threads` is 1.
void paint_row_bands(const PaintBands& bands, int32_t y0_dev, int32_t y1_dev, int64_t row_pixels,
                     platform::FunctionRef<void(int32_t, int32_t, uint32_t)> paint,
                     int32_t max_band_rows = 0);

// A fill the canvas keeps until its rows are painted band by band together
// with the fills before and after it: the frame's clear, and rectangles with
// square or rounded corners, in device pixels, clipped, the colour packed
// with the opacity applied.
struct DeferredFill {
    enum class Kind : uint8_t { Clear, Rect, RoundedRect };
    Kind kind = Kind::Rect;
    // Rect and RoundedRect: the shape; all kinds: the pixels drawn.
    DeviceRect rect;
    DeviceRect area;
    uint32_t color = 0;
    // RoundedRect: the radii, clamped.
    float radii[4] = {0, 0, 0, 0};
    std::optional<DeviceRoundedRect> hole;
};

} // namespace zand::render
