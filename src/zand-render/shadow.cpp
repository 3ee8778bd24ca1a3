// Soft shadows under raised boxes: full strength from `blur` inside the
// rounded outline, half on it, none from `blur` outside, along a smoothstep.

#include "zand-render/blend.h"
#include "zand-render/canvas.h"
#include "zand-render/hole.h"
#include "zand-render/rounded_distance.h"

#include <algorithm>
#include <cmath>

namespace zand::render {

namespace {

struct ShadowFalloff {
    float r;
    float blur;
    uint32_t alpha;

    uint8_t weight(float qx, float qy) const {
        float d = rounded_distance(qx, qy, r);
        float t = clamp_unit((d / blur + 1.0f) * 0.5f);
        return uint8_t((1.0f - (3.0f - 2.0f * t) * t * t) * float(alpha));
    }
};

// The area is drawn in strips of at most this many columns, whose distances
// are remembered across rows.
constexpr int32_t STRIP = 2048;

} // namespace

void Canvas::draw_shadow(const Rect& rect, const Color& color, const std::optional<DeviceRoundedRect>& hole,
                         float radius, float blur, float y_offset) {
    // An empty box casts no shadow.
    if (!(rect.width > 0 && rect.height > 0)) return;
    auto packed = pack_shape_color(color, opacity);
    if (!packed) return;
    if (op_log) op_log->push_back({CanvasOp::Kind::Shadow, rect, color, opacity, clip, radius, blur, {}, {}});
    DeviceRect box = device_shape_rect({rect.x, rect.y + y_offset, rect.width, rect.height}, scale);
    float w = float(box.width_dev()), h = float(box.height_dev());
    float half_w = w * 0.5f, half_h = h * 0.5f;
    float cx = float(box.x0) + half_w, cy = float(box.y0) + half_h;
    float b = blur * scale;
    int64_t spread = saturate_i32(std::ceil(b));
    auto edge = [](int64_t v) { return saturate_i32(double(v)); };
    DeviceRect reach{edge(box.x0 - spread), edge(box.y0 - spread), edge(box.x1 + spread),
                     edge(box.y1 + spread)};
    DeviceRect area = drawn_area(reach, device_canvas_clip());
    if (area.empty()) return;
    flush();
    ShadowFalloff falloff{std::fmax(0.0f, std::fmin(radius * scale, std::fmin(w, h) * 0.5f)), b,
                          *packed >> 24};
    float inset_x = half_w - falloff.r, inset_y = half_h - falloff.r;

    // Two shortcuts give exactly the per-pixel values: above and below the
    // inner rectangle (qy > 0) every column with qx <= 0 has the distance
    // qy − r, and beside it (qy <= 0) a column with qx > 0 has qx − r in
    // every row. qx depends on the column alone and falls, then rises, so the
    // columns with qx <= 0 are one run.
    float column_q[STRIP];
    uint8_t column_weight[STRIP];
    for (int32_t sx0 = area.x0; sx0 < area.x1; sx0 += std::min(STRIP, area.x1 - sx0)) {
        const int32_t sx1 = sx0 + std::min(STRIP, area.x1 - sx0);
        int32_t inner_x0 = sx1, inner_x1 = sx1;
        for (int32_t x = sx0; x < sx1; ++x) {
            float qx = std::fabs(float(x) + 0.5f - cx) - inset_x;
            column_q[x - sx0] = qx;
            if (qx > 0) {
                column_weight[x - sx0] = falloff.weight(qx, 0.0f);
            } else {
                if (inner_x0 == sx1) inner_x0 = x;
                inner_x1 = x + 1;
            }
        }
        paint_rows({sx0, area.y0, sx1, area.y1}, [&](int32_t y0, int32_t y1, uint32_t) {
            uint8_t weights[STRIP];
            const DeviceRect strip{sx0, y0, sx1, y1};
            for (int32_t y = y0; y < y1; ++y) {
                prefetch_row_ahead(y, strip, hole);
                const float qy = std::fabs(float(y) + 0.5f - cy) - inset_y;
                const bool beyond = qy > 0;
                const uint8_t beyond_weight = beyond ? falloff.weight(0.0f, qy) : 0;
                // Columns beside the inner rectangle, and those over it.
                auto side = [&](int32_t from, int32_t to) {
                    for (int32_t x = from; x < to; ++x)
                        weights[x - sx0] =
                            beyond ? falloff.weight(column_q[x - sx0], qy) : column_weight[x - sx0];
                };
                auto middle = [&](int32_t from, int32_t to) {
                    if (beyond) {
                        std::fill(weights + (from - sx0), weights + (to - sx0), beyond_weight);
                        return;
                    }
                    for (int32_t x = from; x < to; ++x)
                        weights[x - sx0] = falloff.weight(column_q[x - sx0], qy);
                };
                DeviceRowPieces pieces = hole_row_pieces(sx0, sx1, y, hole);
                for (int i = 0; i < pieces.count; ++i) {
                    const int32_t p0 = pieces.x0[i], p1 = pieces.x1[i];
                    const int32_t m0 = std::clamp(inner_x0, p0, p1), m1 = std::clamp(inner_x1, m0, p1);
                    side(p0, m0);
                    middle(m0, m1);
                    side(m1, p1);
                    mix_span_weights(row(y) + p0, weights + (p0 - sx0), size_t(p1 - p0), *packed);
                }
            }
        });
    }
}

} // namespace zand::render
