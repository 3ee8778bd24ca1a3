#pragma once
// Logical units and device pixels never share a type. `Rect` holds logical
// units as floats; `DeviceRect` holds device pixels as 32-bit integers. A
// value changes unit only through the conversions below, which take the scale
// (device pixels per logical unit).

#include <cstdint>

namespace zand::render {

// A rectangle in logical units.
struct Rect {
    float x = 0;
    float y = 0;
    float width = 0;
    float height = 0;
    bool operator==(const Rect&) const = default;
};

// A rectangle in device pixels; x1 and y1 are exclusive. Empty when x1 <= x0
// or y1 <= y0.
struct DeviceRect {
    int32_t x0 = 0;
    int32_t y0 = 0;
    int32_t x1 = 0;
    int32_t y1 = 0;

    bool empty() const { return x1 <= x0 || y1 <= y0; }
    // Sizes in 64 bits: saturated edges may lie the whole 32-bit range apart.
    int64_t width_dev() const { return int64_t(x1) - x0; }
    int64_t height_dev() const { return int64_t(y1) - y0; }
    DeviceRect intersect(const DeviceRect& other) const;
    bool operator==(const DeviceRect&) const = default;
};

// A device rectangle with a corner radius in device pixels: the hole of
// fills, shadows and clears (see `hole_row_pieces`), made by
// `snap_rounded_rect`.
struct DeviceRoundedRect {
    DeviceRect rect;
    int32_t r = 0;
    bool operator==(const DeviceRoundedRect&) const = default;
};

// Converts to a 32-bit signed integer by truncation: values above the range
// give the largest value, below it the smallest, NaN gives 0.
int32_t saturate_i32(double v);
// Rounds to the nearest integer, halves away from zero, then saturates.
int32_t round_saturate(float v);

// The edges of a shape (a rectangle to fill, an image, a shadow): each edge
// rounded on its own, so rectangles that share an edge in logical units share
// it in device pixels.
DeviceRect device_shape_rect(const Rect& rect, float scale);
// The edges of a clip, widened to whole pixels (floor and ceil).
DeviceRect device_clip_rect(const Rect& clip, float scale);
// The intersection of the canvas clip with a given clip, in logical units. A
// NaN edge of the canvas clip yields the given edge; the size is at least 0.
Rect intersect_clip(const Rect& canvas_clip, const Rect& clip);

} // namespace zand::render
