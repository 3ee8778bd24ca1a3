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

// Columns whose weights are remembered for the rows beside the box.
constexpr int32_t MEMO_COLUMNS = 8192;
constexpr int32_t CHUNK = 256;

} // namespace

void Canvas::draw_shadow(const Rect& rect, const Color& color, const std::optional<DeviceRoundedRect>& hole,
                         float radius, float blur, float y_offset) {
    // An empty box casts no shadow.
    if (!(rect.width > 0 && rect.height > 0)) return;
    auto packed = pack_shape_color(color, opacity);
    if (!packed) return;
    DeviceRect box = device_shape_rect({rect.x, rect.y + y_offset, rect.width, rect.height}, scale);
    float w = float(box.width_dev()), h = float(box.height_dev());
    float half_w = w * 0.5f, half_h = h * 0.5f;
    float cx = float(box.x0) + half_w, cy = float(box.y0) + half_h;
    float b = blur * scale;
    int64_t spread = saturate_i32(std::ceil(b));
    auto edge = [](int64_t v) { return saturate_i32(double(v)); };
    DeviceRect reach{edge(box.x0 - spread), edge(box.y0 - spread), edge(box.x1 + spread), edge(box.y1 + spread)};
    DeviceRect area = drawn_area(reach, device_canvas_clip());
    if (area.empty()) return;
    ShadowFalloff falloff{std::fmax(0.0f, std::fmin(radius * scale, std::fmin(w, h) * 0.5f)), b, *packed >> 24};
    float inset_x = half_w - falloff.r, inset_y = half_h - falloff.r;

    // Two shortcuts give exactly the per-pixel values: above and below the
    // inner rectangle (qy > 0) every column with qx <= 0 has the distance
    // qy − r, and beside it (qy <= 0) a column with qx > 0 has qx − r in
    // every row.
    uint8_t column_weight[MEMO_COLUMNS];
    bool columns_ready = false;
    bool memo = area.x1 - area.x0 <= MEMO_COLUMNS;
    uint8_t weights[CHUNK];
    for (int32_t y = area.y0; y < area.y1; ++y) {
        float qy = std::fabs(float(y) + 0.5f - cy) - inset_y;
        uint8_t above_weight = 0;
        if (qy > 0) {
            above_weight = falloff.weight(0.0f, qy);
        } else if (memo && !columns_ready) {
            for (int32_t x = area.x0; x < area.x1; ++x) {
                float qx = std::fabs(float(x) + 0.5f - cx) - inset_x;
                if (qx > 0) column_weight[x - area.x0] = falloff.weight(qx, 0.0f);
            }
            columns_ready = true;
        }
        RowPieces pieces = hole_row_pieces(area.x0, area.x1, y, hole);
        for (int i = 0; i < pieces.count; ++i) {
            for (int32_t start = pieces.x0[i]; start < pieces.x1[i]; start += CHUNK) {
                int32_t n = std::min(CHUNK, pieces.x1[i] - start);
                for (int32_t k = 0; k < n; ++k) {
                    int32_t x = start + k;
                    float qx = std::fabs(float(x) + 0.5f - cx) - inset_x;
                    if (qy > 0)
                        weights[k] = qx <= 0 ? above_weight : falloff.weight(qx, qy);
                    else if (qx > 0 && memo)
                        weights[k] = column_weight[x - area.x0];
                    else
                        weights[k] = falloff.weight(qx, qy);
                }
                mix_span_weights(row(y) + start, weights, size_t(n), *packed);
            }
        }
    }
}

} // namespace zand::render
