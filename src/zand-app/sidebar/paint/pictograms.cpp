// The shared header-tool pictograms. Each gathers its few shapes on the
// stack and hands them to the canvas in one call, so overlapping strokes
// join instead of blending twice.

#include "zand-app/sidebar/paint/pictograms.h"

#include "zand-render/shape.h"

#include <array>
#include <numbers>
#include <span>

namespace zand::app {

namespace {

constexpr float PICTOGRAM_STROKE = 1.25f;
constexpr float PI = std::numbers::pi_v<float>;

// The chevrons' half width and the height of one chevron.
constexpr float CHEVRON_HALF_WIDTH = 4;
constexpr float CHEVRON_HEIGHT = 3;

template <size_t N>
void stroke(render::Canvas& canvas, const std::array<render::Shape, N>& shapes, const render::Color& color,
            const render::Rect& clip) {
    canvas.stroke_shapes(std::span<const render::Shape>(shapes), color, clip, PICTOGRAM_STROKE);
}

// A chevron whose apex is at (cx, apex_y) and whose arms end at arm_y.
void add_chevron(render::Shape* out, float cx, float apex_y, float arm_y) {
    out[0] = render::line_shape(cx - CHEVRON_HALF_WIDTH, arm_y, cx, apex_y);
    out[1] = render::line_shape(cx, apex_y, cx + CHEVRON_HALF_WIDTH, arm_y);
}

} // namespace

void draw_refresh_pictogram(render::Canvas& canvas, const render::Color& color, const render::Rect& clip,
                            float cx, float cy) {
    constexpr float RADIUS = 5.5f;
    // The arc runs clockwise on the screen from 0 to 315 degrees and ends at
    // (3.889, -3.889); the head's corner sits right below it on the circle's
    // right edge line.
    constexpr float END_X = 3.889f, END_Y = -3.889f;
    constexpr float HEAD_X = 5.5f, HEAD_Y = -2.475f;
    constexpr float HEAD_ARM = 3;
    std::array<render::Shape, 4> shapes = {
        render::arc_shape(cx, cy, RADIUS, 0, PI * 7 / 4),
        render::line_shape(cx + END_X, cy + END_Y, cx + HEAD_X, cy + HEAD_Y),
        render::line_shape(cx + HEAD_X, cy + HEAD_Y, cx + HEAD_X, cy + HEAD_Y - HEAD_ARM),
        render::line_shape(cx + HEAD_X, cy + HEAD_Y, cx + HEAD_X - HEAD_ARM, cy + HEAD_Y),
    };
    stroke(canvas, shapes, color, clip);
}

void draw_collapse_all_pictogram(render::Canvas& canvas, const render::Color& color, const render::Rect& clip,
                                 float cx, float cy) {
    // Apexes 1.5 px either side of the centre line, arms 3 px further out.
    std::array<render::Shape, 4> shapes;
    add_chevron(&shapes[0], cx, cy - 1.5f, cy - 1.5f - CHEVRON_HEIGHT);
    add_chevron(&shapes[2], cx, cy + 1.5f, cy + 1.5f + CHEVRON_HEIGHT);
    stroke(canvas, shapes, color, clip);
}

void draw_expand_all_pictogram(render::Canvas& canvas, const render::Color& color, const render::Rect& clip,
                               float cx, float cy) {
    // The mirror image: apexes 5.5 px out, arms 3 px towards the centre.
    std::array<render::Shape, 4> shapes;
    add_chevron(&shapes[0], cx, cy - 5.5f, cy - 5.5f + CHEVRON_HEIGHT);
    add_chevron(&shapes[2], cx, cy + 5.5f, cy + 5.5f - CHEVRON_HEIGHT);
    stroke(canvas, shapes, color, clip);
}

} // namespace zand::app
