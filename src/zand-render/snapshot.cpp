// Snapshots of the frame: captured while an overlay is painted, drawn back
// unchanged, tinted, or scaled about their centre. These use 256-step
// weights instead of the blending rule.

#include "zand-render/snapshot.h"

#include "zand-render/blend.h"
#include "zand-render/canvas.h"
#include "zand-render/paint_bands.h"
#include "zand-render/resample.h"
#include "zand-render/rounded_distance.h"
#include "zand-render/theme.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace zand::render {

DeviceRect Canvas::capture_pixels(const DeviceRect& rect, std::vector<uint32_t>& out) const {
    flush();
    out.clear();
    DeviceRect clamped = rect.intersect(frame_rect());
    if (clamped.empty()) return clamped;
    out.reserve(size_t(clamped.width_dev()) * size_t(clamped.height_dev()));
    for (int32_t y = clamped.y0; y < clamped.y1; ++y)
        out.insert(out.end(), row(y) + clamped.x0, row(y) + clamped.x1);
    return clamped;
}

namespace {

// Whether a snapshot's pixels fill its rectangle, row by row.
bool pixels_match(const PixelSnapshot& snapshot) {
    const DeviceRect& r = snapshot.rect;
    if (r.empty()) return false;
    return uint64_t(snapshot.pixels.size()) == uint64_t(r.width_dev()) * uint64_t(r.height_dev());
}

} // namespace

void Canvas::draw_snapshot(const PixelSnapshot& snapshot, const Color& tint) {
    if (snapshot.scale != scale) return;
    uint32_t tint_alpha = channel_byte(tint.a * opacity);
    uint32_t color = tint_alpha << 24 | channel_byte(tint.r) << 16 | channel_byte(tint.g) << 8 | channel_byte(tint.b);
    if (!pixels_match(snapshot)) return;
    const DeviceRect& r = snapshot.rect;
    DeviceRect area = r.intersect(frame_rect());
    if (area.empty()) return;
    flush();
    uint64_t w = uint64_t(r.width_dev());
    // A = 255 gives the whole tint (weight 256).
    uint32_t weight = tint_alpha * 256 / 255;
    paint_rows(area, [&](int32_t y0, int32_t y1, uint32_t) {
        for (int32_t y = y0; y < y1; ++y) {
            const uint32_t* src =
                snapshot.pixels.data() + uint64_t(int64_t(y) - r.y0) * w + (int64_t(area.x0) - r.x0);
            size_t n = size_t(area.x1 - area.x0);
            if (tint_alpha == 0)
                std::memcpy(row(y) + area.x0, src, n * sizeof(uint32_t));
            else
                tint_span(row(y) + area.x0, src, n, color, weight);
        }
    });
}

void scale_sample_table(uint64_t count, float centre, float factor, uint64_t start, uint64_t end,
                        std::vector<SampleTap>& out) {
    out.clear();
    if (end <= start) return;
    out.reserve(size_t(end - start));
    const uint64_t last = count > 0 ? count - 1 : 0;
    for (uint64_t i = start; i < end; ++i) {
        float src = (float(i) + 0.5f - centre) / factor + centre - 0.5f;
        src = std::fmin(std::fmax(src, 0.0f), float(last)); // NaN gives 0
        float whole = std::floor(src);
        uint64_t i0 = std::min<uint64_t>(uint64_t(whole), last);
        out.push_back({i0, std::min(i0 + 1, last), uint32_t((src - whole) * 256.0f)});
    }
}

namespace {

// Multiplies the canvas opacity for a scope and restores it.
class OpacityScope {
  public:
    OpacityScope(Canvas& canvas, float factor) : m_canvas(canvas), m_saved(canvas.opacity) {
        canvas.opacity *= factor;
    }
    ~OpacityScope() { m_canvas.opacity = m_saved; }
    OpacityScope(const OpacityScope&) = delete;
    OpacityScope& operator=(const OpacityScope&) = delete;

  private:
    Canvas& m_canvas;
    float m_saved;
};

// Columns per stack buffer of weights and resampled pixels.
constexpr uint32_t CHUNK = 256;

} // namespace

void Canvas::draw_snapshot_scaled(const Theme& theme, const Rect& rect, const PixelSnapshot& snapshot, float radius,
                                  float overlay_opacity, float factor) {
    const float k = factor;
    const Rect scaled{rect.x + (1.0f - k) * rect.width * 0.5f, rect.y + (1.0f - k) * rect.height * 0.5f,
                      k * rect.width, k * rect.height};
    // A negative radius counts as 0, for the frame as for the outline.
    const float rho = std::fmax(0.0f, radius);
    const float scaled_radius = rho * k;
    const float fade = clamp_unit(overlay_opacity);
    {
        OpacityScope faded(*this, fade);
        DeviceRoundedRect hole = snap_rounded_rect(scaled, scale, scaled_radius);
        draw_shadow(scaled, theme.colors[THEME_BOX_SHADOW], hole, scaled_radius, 16, 4);
        fill_rounded_rect({scaled.x - 1, scaled.y - 1, std::fmax(0.0f, scaled.width + 2),
                           std::fmax(0.0f, scaled.height + 2)},
                          theme.colors[THEME_BOX_RING], hole, scaled_radius + 1);
    }

    const DeviceRect& r = snapshot.rect;
    if (snapshot.scale != scale || !pixels_match(snapshot)) return;
    if (r.x0 < 0 || r.y0 < 0 || r.x1 > int32_t(width) || r.y1 > int32_t(height)) return;
    flush();
    const uint32_t W = uint32_t(r.width_dev()), H = uint32_t(r.height_dev());
    const float k1 = std::fmax(k, 0.01f);
    SnapshotScratch& scratch = renderer.snapshot_scratch;
    scale_sample_table(W, float(W) * 0.5f, k1, 0, W, scratch.column_taps);
    scale_sample_table(H, float(H) * 0.5f, k1, 0, H, scratch.row_taps);
    const bool resample = std::fabs(k1 - 1.0f) >= 0.0001f;
    // Per painting thread: one row of sums and one of weights.
    const size_t slots =
        std::max<uint32_t>(1, std::min(renderer.paint_bands.threads, PAINT_BANDS_MAX_THREADS));
    if (resample && scratch.row_sums.size() < size_t(W) * 4 * slots)
        scratch.row_sums.resize(size_t(W) * 4 * slots);
    if (scratch.row_weights.size() < size_t(W) * slots) scratch.row_weights.resize(size_t(W) * slots);

    const uint32_t e_full = uint32_t(std::round(256.0f * fade));
    const float hw = k1 * float(W) * 0.5f, hh = k1 * float(H) * 0.5f;
    const float cr = rho * scale * k1;
    // The weight of column i in a row at distance dy from the middle: full
    // well inside the scaled outline, from the corner distance near it, 0
    // beyond it.
    auto weight = [&](uint32_t i, float dy) -> uint16_t {
        float dx = std::fabs(float(i) + 0.5f - float(W) * 0.5f);
        if (dx > hw + 1.0f) return 0;
        if (dy < hh - 1.0f && dx < hw - 1.0f && (dx < hw - cr - 1.0f || dy < hh - cr - 1.0f)) return uint16_t(e_full);
        float qx = dx + (cr - hw), qy = dy + (cr - hh);
        float d = std::min(std::max(qx, qy), 0.0f) + std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f));
        return uint16_t(std::round(clamp_unit(cr - d + 0.5f) * fade * 256.0f));
    };

    // Coverage falls as a column moves away from the middle, so a row's
    // weights are found from both ends inwards: once a column has the full
    // weight, so has every column nearer the middle.
    const uint32_t* src = snapshot.pixels.data();
    paint_rows({r.x0, r.y0, r.x1, r.y1}, [&](int32_t y0, int32_t y1, uint32_t slot) {
        uint16_t* weights = scratch.row_weights.data() + size_t(slot) * W;
        uint16_t* row_sums = resample ? scratch.row_sums.data() + size_t(slot) * W * 4 : nullptr;
        uint32_t resampled[CHUNK];
        for (uint32_t j = uint32_t(y0 - r.y0); j < uint32_t(y1 - r.y0); ++j) {
            float dy = std::fabs(float(j) + 0.5f - float(H) * 0.5f);
            if (dy > hh + 1.0f) continue;
            uint32_t left = 0, right = W;
            while (left < right && (weights[left] = weight(left, dy)) != e_full)
                ++left;
            while (right > left && (weights[right - 1] = weight(right - 1, dy)) != e_full)
                --right;
            std::fill(weights + left, weights + right, uint16_t(e_full));
            uint32_t first = 0, last = W;
            while (first < last && weights[first] == 0)
                ++first;
            while (last > first && weights[last - 1] == 0)
                --last;
            if (first >= last) continue;

            uint32_t* line = row(r.y0 + int32_t(j)) + r.x0;
            // The columns [a, b) share the full weight, mixed with one weight;
            // the edges have their own.
            const uint32_t a = std::clamp(left, first, last), b = std::clamp(right, a, last);
            if (!resample) {
                const uint32_t* from = src + uint64_t(j) * W;
                mix256_span_weights(line + first, from + first, weights + first, a - first);
                mix256_span(line + a, from + a, b - a, e_full);
                mix256_span_weights(line + b, from + b, weights + b, last - b);
                continue;
            }
            const SampleTap& ty = scratch.row_taps[j];
            resample_down(src + ty.i0 * W, src + ty.i1 * W, W, ty.w, row_sums);
            // The edges go through the stack buffer; the middle is mixed as it
            // is resampled.
            auto edge = [&](uint32_t from, uint32_t to) {
                for (uint32_t start = from; start < to; start += CHUNK) {
                    uint32_t n = std::min(CHUNK, to - start);
                    resample_across(row_sums, scratch.column_taps.data() + start, n, resampled);
                    mix256_span_weights(line + start, resampled, weights + start, n);
                }
            };
            edge(first, a);
            resample_across_mix256(row_sums, scratch.column_taps.data() + a, b - a, line + a, e_full);
            edge(b, last);
        }
    });
}

} // namespace zand::render
