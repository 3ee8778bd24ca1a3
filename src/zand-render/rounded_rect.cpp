// Rectangles with square or rounded corners: only the corners are
// anti-aliased; straight edges lie on whole device pixels.

#include "zand-render/blend.h"
#include "zand-render/canvas.h"
#include "zand-render/hole.h"
#include "zand-render/rounded_distance.h"

#include "zand-render/simd.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace zand::render {

namespace {

// Pixels per stack buffer of computed coverage.
constexpr int32_t CHUNK = 256;

// Spans of a row are computed into a stack buffer in chunks and blended as
// coverage; `fill(from, to, out)` writes the coverage of pixels [from, to).
template <class Fill>
void blend_computed_span(uint32_t* row, int32_t x0, int32_t x1, uint32_t color, const Fill& fill) {
    // The buffer bounds each step: a span from 10 to 600 is blended as 256, 256 and 78 pixels. The
    // step is cut to what is left, so `start` ends exactly on x1, and an empty span calls nothing.
    uint8_t coverage[CHUNK];
    for (int32_t start = x0; start < x1; start += std::min(CHUNK, x1 - start)) {
        int32_t n = std::min(CHUNK, x1 - start);
        fill(start, start + n, coverage);
        blend_span_coverage(row + start, coverage, size_t(n), color, nullptr);
    }
}

// 0..1 to a coverage byte, truncated.
inline uint8_t coverage_byte(float v) {
    // The clamp keeps the product within 0..255, which the conversion to a byte needs. A value of
    // 0.5 gives 127.5 and so 127.
    return uint8_t(clamp_unit(v) * 255.0f);
}

// The corner band of one row of a rounded rectangle: the coverage of pixels
// [from, to), clamp(0.5 − d, 0, 1)·255 truncated, with the radius of the left
// corner for pixel centres left of cx and of the right one otherwise.
struct CornerRow {
    float py, cx, cy, half_w, half_h, r_left, r_right;

    // A pixel centre on the outline has d = 0 and gets 127; half a pixel inside it is full, half a
    // pixel outside it is 0. A radius of 0 works too: the centre of the outermost pixel is then at
    // d = -0.5, so a square corner beside a round one stays fully covered.
    uint8_t at(int32_t x) const {
        float px = float(x) + 0.5f;
        float r = px < cx ? r_left : r_right;
        float d = rounded_distance(rounded_offset(px, cx, half_w, r), rounded_offset(py, cy, half_h, r), r);
        return coverage_byte(0.5f - d);
    }

    // The same four pixels at a time, operation for operation (no NaN can
    // arise here, so the vector minimum and maximum agree with the scalar
    // ones).
    void fill(int32_t from, int32_t to, uint8_t* out) const {
        int32_t x = from;
#if defined(__SSE2__)
        const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f), half = _mm_set1_ps(0.5f);
        // Only the sign bit is set, so and-not with it gives the absolute value, as fabs does in
        // the scalar code.
        const __m128 sign = _mm_set1_ps(-0.0f);
        const __m128 vcx = _mm_set1_ps(cx), vhw = _mm_set1_ps(half_w), vhh = _mm_set1_ps(half_h);
        const __m128 rl = _mm_set1_ps(r_left), rr = _mm_set1_ps(r_right);
        // The row has one py, so the vertical distance is shared by all its pixels; only the
        // radius subtracted later differs between left and right.
        const __m128 ay = _mm_andnot_ps(sign, _mm_sub_ps(_mm_set1_ps(py), _mm_set1_ps(cy)));
        for (; x + 4 <= to; x += 4) {
            __m128 px = _mm_add_ps(_mm_cvtepi32_ps(_mm_setr_epi32(x, x + 1, x + 2, x + 3)), half);
            __m128 left = _mm_cmplt_ps(px, vcx);
            __m128 r = _mm_or_ps(_mm_and_ps(left, rl), _mm_andnot_ps(left, rr));
            __m128 qx = _mm_sub_ps(_mm_andnot_ps(sign, _mm_sub_ps(px, vcx)), _mm_sub_ps(vhw, r));
            __m128 qy = _mm_sub_ps(ay, _mm_sub_ps(vhh, r));
            __m128 ox = _mm_max_ps(qx, zero), oy = _mm_max_ps(qy, zero);
            __m128 d = _mm_add_ps(_mm_min_ps(_mm_max_ps(qx, qy), zero),
                                  _mm_sqrt_ps(_mm_add_ps(_mm_mul_ps(ox, ox), _mm_mul_ps(oy, oy))));
            d = _mm_sub_ps(d, r);
            __m128 v = _mm_min_ps(_mm_max_ps(_mm_sub_ps(half, d), zero), one);
            // Truncates like the scalar conversion. Rounding here would make a pixel's coverage
            // depend on whether it fell into a group of four or into the remainder.
            __m128i c = _mm_cvttps_epi32(_mm_mul_ps(v, _mm_set1_ps(255.0f)));
            c = _mm_packs_epi32(c, c);
            int32_t bytes = _mm_cvtsi128_si32(_mm_packus_epi16(c, c));
            std::memcpy(out + (x - from), &bytes, 4);
        }
#endif
        for (; x < to; ++x)
            out[x - from] = at(x);
    }
};

} // namespace

// Takes the clip from the caller instead of the canvas's own, and sends shapes without any
// positive radius down the cheaper square path.
void Canvas::fill_rect_in_clip(const Rect& rect, const Color& color, const CornerRadii& radii,
                               const Rect& clip_rect) {
    // Written as a negation so that a NaN size is rejected along with zero and negative ones.
    if (!(rect.width > 0 && rect.height > 0)) return;
    auto packed = pack_shape_color(color, opacity);
    if (!packed) return;
    // Logged in logical units, after the checks for an empty shape or colour but before clipping,
    // so a fill that is clipped away still appears. The entry holds one radius, hence the largest
    // of the four.
    if (op_log)
        op_log->push_back(
            {CanvasOp::Kind::Fill, rect, color, opacity, clip_rect,
             std::max({radii.top_left, radii.top_right, radii.bottom_right, radii.bottom_left}), 0, {}, {}});
    DeviceRect device = device_shape_rect(rect, scale);
    DeviceRect clip_dev = device_clip(clip_rect);
    if (radii.top_left > 0 || radii.top_right > 0 || radii.bottom_right > 0 || radii.bottom_left > 0) {
        DeviceCornerRadii device_radii{radii.top_left * scale, radii.top_right * scale,
                                       radii.bottom_right * scale, radii.bottom_left * scale};
        fill_device_rounded_rect(device, device_radii, *packed, clip_dev, std::nullopt);
    } else {
        fill_device_rect(device, *packed, clip_dev, std::nullopt);
    }
}

// One radius for all corners, the canvas's own clip, and a hole whose pixels are left out when the
// rows are painted.
void Canvas::fill_rounded_rect(const Rect& rect, const Color& color, const DeviceRoundedRect& hole,
                               float radius) {
    if (!(rect.width > 0 && rect.height > 0)) return;
    auto packed = pack_shape_color(color, opacity);
    if (!packed) return;
    if (op_log) op_log->push_back({CanvasOp::Kind::Fill, rect, color, opacity, clip, radius, 0, {}, {}});
    float r = radius * scale;
    fill_device_rounded_rect(device_shape_rect(rect, scale), {r, r, r, r}, *packed, device_canvas_clip(),
                             hole);
}

// Nothing is painted here: the fill is recorded and submitted, and paint_fill_rows draws it. A
// colour with zero alpha in its top byte is dropped at once.
void Canvas::fill_device_rect(const DeviceRect& rect, uint32_t color, const DeviceRect& clip_dev,
                              const std::optional<DeviceRoundedRect>& hole) {
    if ((color >> 24) == 0) return;
    DeferredFill fill;
    fill.kind = DeferredFill::Kind::Rect;
    fill.rect = rect;
    fill.area = drawn_area(rect, clip_dev);
    fill.color = color;
    fill.hole = hole;
    submit_fill(fill);
}

void Canvas::fill_device_rounded_rect(const DeviceRect& rect, const DeviceCornerRadii& radii, uint32_t color,
                                      const DeviceRect& clip_dev,
                                      const std::optional<DeviceRoundedRect>& hole) {
    if ((color >> 24) == 0) return;
    float w = float(rect.width_dev()), h = float(rect.height_dev());
    // Half the shorter side is the most a radius may be, so that corners never reach past the
    // centre: a 40 by 20 box asked for 15 gets 10. fmax and fmin also turn a NaN radius into 0.
    float limit = std::fmax(0.0f, std::fmin(w, h) * 0.5f);
    auto clamp_radius = [&](float radius) { return std::fmin(limit, std::fmax(0.0f, radius)); };
    // Corner order: top-left, top-right, bottom-right, bottom-left.
    const float r[4] = {clamp_radius(radii.top_left), clamp_radius(radii.top_right),
                        clamp_radius(radii.bottom_right), clamp_radius(radii.bottom_left)};
    float largest = std::max({r[0], r[1], r[2], r[3]});
    // At a radius of 0.5 or less even the corner pixel's centre has d = -0.5 and is fully covered,
    // so the square path gives the same pixels without computing coverage.
    if (largest <= 0.5f) return fill_device_rect(rect, color, clip_dev, hole);
    DeferredFill fill;
    fill.kind = DeferredFill::Kind::RoundedRect;
    // The unclipped shape is kept beside the clipped area because the corners are measured from
    // the shape's centre; using the area instead would move the curve to the clip's edge.
    fill.rect = rect;
    fill.area = drawn_area(rect, clip_dev);
    fill.color = color;
    std::copy(std::begin(r), std::end(r), fill.radii);
    fill.hole = hole;
    submit_fill(fill);
}

// Paints only rows [y0, y1) and changes neither the fill nor the canvas's fields, so bands can be
// painted separately. Rows are not clipped here: the range must already lie within the fill's
// area.
void Canvas::paint_fill_rows(const DeferredFill& fill, int32_t y0, int32_t y1) const {
    const DeviceRect& area = fill.area;
    const DeviceRect& rect = fill.rect;
    const std::optional<DeviceRoundedRect>& hole = fill.hole;
    const uint32_t color = fill.color;
    const DeviceRect rows{area.x0, y0, area.x1, y1};
    switch (fill.kind) {
    case DeferredFill::Kind::Clear:
        if (!hole) {
            // Whole rows, padding at their ends included.
            const uint64_t end = std::min<uint64_t>(pixel_count, uint64_t(height) * stride);
            const uint64_t from = uint64_t(y0) * stride, to = std::min<uint64_t>(end, uint64_t(y1) * stride);
            // With 1000 pixels and a stride of 100, row 12 starts at 1200 while `to` is capped at
            // 1000; without the test the unsigned difference would wrap to a huge length.
            if (to > from) fill_span(pixels + from, size_t(to - from), color);
            return;
        }
        for (int32_t y = y0; y < y1; ++y) {
            DeviceRowPieces pieces = hole_row_pieces(area.x0, area.x1, y, hole);
            for (int i = 0; i < pieces.count; ++i)
                fill_span(row(y) + pieces.x0[i], size_t(pieces.x1[i] - pieces.x0[i]), color);
        }
        return;
    case DeferredFill::Kind::Rect:
        for (int32_t y = y0; y < y1; ++y) {
            prefetch_row_ahead(y, rows, hole);
            DeviceRowPieces pieces = hole_row_pieces(area.x0, area.x1, y, hole);
            for (int i = 0; i < pieces.count; ++i)
                blend_span_solid(row(y) + pieces.x0[i], size_t(pieces.x1[i] - pieces.x0[i]), color);
        }
        return;
    case DeferredFill::Kind::RoundedRect:
        break;
    }
    const float* r = fill.radii;
    const float largest = std::max({r[0], r[1], r[2], r[3]});
    const float w = float(rect.width_dev()), h = float(rect.height_dev());
    // The largest radius sets one band for all four corners; a smaller corner just has some full
    // pixels computed. Kept in 64 bits so that adding it to a coordinate near the int32_t limits
    // cannot overflow.
    int64_t band = saturate_i32(std::ceil(largest));
    // Summed in double, which holds the sum of two int32_t values and its half exactly.
    float cx = float((double(rect.x0) + rect.x1) * 0.5), cy = float((double(rect.y0) + rect.y1) * 0.5);
    float half_w = w * 0.5f, half_h = h * 0.5f;
    // Columns between these are fully covered in every row.
    int64_t inner_x0 = rect.x0 + band, inner_x1 = rect.x1 - band;
    for (int32_t y = y0; y < y1; ++y) {
        prefetch_row_ahead(y, rows, hole);
        DeviceRowPieces pieces = hole_row_pieces(area.x0, area.x1, y, hole);
        uint32_t* line = row(y);
        // Rows clear of both corner bands need no coverage: with y from 10 to 50 and a radius of
        // 7.3 the band is 8, and rows 18 to 41 are solid.
        if (y >= rect.y0 + band && y < rect.y1 - band) {
            for (int i = 0; i < pieces.count; ++i)
                blend_span_solid(line + pieces.x0[i], size_t(pieces.x1[i] - pieces.x0[i]), color);
            continue;
        }
        float py = float(y) + 0.5f;
        // The radii run clockwise from the top left, so the lower pair is r[3] on the left and
        // r[2] on the right.
        const CornerRow corners = py < cy ? CornerRow{py, cx, cy, half_w, half_h, r[0], r[1]}
                                          : CornerRow{py, cx, cy, half_w, half_h, r[3], r[2]};
        auto fill_corners = [&](int32_t from, int32_t to, uint8_t* out) { corners.fill(from, to, out); };
        for (int i = 0; i < pieces.count; ++i) {
            int32_t p0 = pieces.x0[i], p1 = pieces.x1[i];
            // The left and right bands meet or overlap, so no solid middle exists and the whole
            // piece is computed.
            if (inner_x0 >= inner_x1) {
                blend_computed_span(line, p0, p1, color, fill_corners);
                continue;
            }
            // A piece may start or end anywhere, so both limits are clamped to it. With bands
            // ending at 8 and 92, a piece from 20 to 60 is all solid and one from 0 to 5 is all
            // computed. Using left_end as the lower bound of the second clamp keeps the three
            // spans in order and free of overlap.
            int32_t left_end = int32_t(std::clamp<int64_t>(inner_x0, p0, p1));
            int32_t right_start = int32_t(std::clamp<int64_t>(inner_x1, left_end, p1));
            blend_computed_span(line, p0, left_end, color, fill_corners);
            blend_span_solid(line + left_end, size_t(right_start - left_end), color);
            blend_computed_span(line, right_start, p1, color, fill_corners);
        }
    }
}

// Gives whole-pixel geometry: the radius is scaled, limited to half the shorter side and only then
// rounded up. A radius of 6 at scale 1.25 is 7.5 and becomes 8.
DeviceRoundedRect snap_rounded_rect(const Rect& rect, float scale, float radius) {
    DeviceRect device = device_shape_rect(rect, scale);
    float shorter = float(std::min(device.width_dev(), device.height_dev()));
    float r = std::fmin(std::fmax(0.0f, shorter * 0.5f), std::fmax(0.0f, radius * scale));
    return {device, saturate_i32(std::ceil(r))};
}

// Blends the colour over what lies outside the rounded outline in the four corner squares, leaving
// the inside as it was. Unlike the fills it draws at once rather than submitting a DeferredFill.
void Canvas::round_corners(const Rect& rect, const Color& color) {
    constexpr float CORNER_RADIUS = 10;
    if (!(rect.width > 0 && rect.height > 0)) return;
    auto packed = pack_shape_color(color, opacity);
    if (!packed) return;
    DeviceRect device = device_shape_rect(rect, scale);
    // Rows are written directly below, so the frame's bounds must limit them as well as the clip.
    DeviceRect limit = device_canvas_clip().intersect(frame_rect());
    float w = float(device.width_dev()), h = float(device.height_dev());
    float r = std::fmin(std::fmax(0.0f, std::fmin(w, h) * 0.5f), std::fmax(0.0f, CORNER_RADIUS * scale));
    if (!(r > 0.5f)) return;
    // Fills still waiting must reach the pixels first, or they would later be painted over these
    // corners. It comes after the early returns, so a call that draws nothing does not force them
    // out.
    flush();
    int64_t side = saturate_i32(std::ceil(r));
    float cx = float((double(device.x0) + device.x1) * 0.5),
          cy = float((double(device.y0) + device.y1) * 0.5);
    float half_w = w * 0.5f, half_h = h * 0.5f;
    auto edge = [](int64_t v) { return saturate_i32(double(v)); };
    // For an odd width such as 15 with radius 7.5 the side is 8 and neighbouring squares share the
    // middle column. Its coverage is 0 from both, so blending it twice adds nothing.
    const DeviceRect squares[4] = {
        {device.x0, device.y0, edge(device.x0 + side), edge(device.y0 + side)},
        {edge(device.x1 - side), device.y0, device.x1, edge(device.y0 + side)},
        {edge(device.x1 - side), edge(device.y1 - side), device.x1, device.y1},
        {device.x0, edge(device.y1 - side), edge(device.x0 + side), device.y1},
    };
    for (const DeviceRect& square : squares) {
        DeviceRect area = square.intersect(limit);
        if (area.empty()) continue;
        for (int32_t y = area.y0; y < area.y1; ++y) {
            float qy = rounded_offset(float(y) + 0.5f, cy, half_h, r);
            blend_computed_span(
                row(y), area.x0, area.x1, *packed, [&](int32_t from, int32_t to, uint8_t* out) {
                    for (int32_t x = from; x < to; ++x) {
                        float d = rounded_distance(rounded_offset(float(x) + 0.5f, cx, half_w, r), qy, r);
                        // The sign of d is opposite to that in CornerRow, giving the complement.
                        // For radius 10, the pixel 2 across and 3 down from the corner has d of
                        // about -0.075: 108 here, 146 in a fill.
                        out[x - from] = coverage_byte(d + 0.5f);
                    }
                });
        }
    }
}

} // namespace zand::render
