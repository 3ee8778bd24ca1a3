#include "zand-app/sidebar/paint/sidebar_pictograms.h"

#include "zand-render/shape.h"

#include <array>
#include <numbers>

namespace zand::app {

namespace {

constexpr float PI = std::numbers::pi_v<float>;
constexpr float HALF_PI = PI / 2;
constexpr float STROKE = 1.25f;

constexpr float LENS_RADIUS = 4.4175f;
// The lens centre's offset up and left of the centre, and the handle's ends
// down and right of the lens centre and of the centre.
constexpr float LENS_OFFSET = 0.93f;
constexpr float HANDLE_START = 3.623644f;
constexpr float HANDLE_END = 5.3475f;

// Shapes about an origin at a scale, gathered on the stack.
class Outline {
  public:
    Outline(float ox, float oy, float scale) : m_ox(ox), m_oy(oy), m_scale(scale) {}
    void line(float x0, float y0, float x1, float y1) {
        add(render::line_shape(px(x0), py(y0), px(x1), py(y1)));
    }
    // A rounded rectangle's outline, clockwise from the top edge.
    void frame(float x0, float y0, float x1, float y1, float r) {
        line(x0 + r, y0, x1 - r, y0);
        arc(x1 - r, y0 + r, r, -HALF_PI, 0);
        line(x1, y0 + r, x1, y1 - r);
        arc(x1 - r, y1 - r, r, 0, HALF_PI);
        line(x1 - r, y1, x0 + r, y1);
        arc(x0 + r, y1 - r, r, HALF_PI, PI);
        line(x0, y1 - r, x0, y0 + r);
        arc(x0 + r, y0 + r, r, -PI, -HALF_PI);
    }
    void draw(render::Canvas& canvas, const render::Color& color, const render::Rect& clip) const {
        canvas.stroke_shapes(std::span<const render::Shape>(m_shapes.data(), m_count), color, clip, STROKE);
    }

  private:
    static constexpr size_t CAPACITY = 32;
    void arc(float cx, float cy, float r, float start, float end) {
        add(render::arc_shape(px(cx), py(cy), r * m_scale, start, end));
    }
    float px(float x) const { return m_ox + x * m_scale; }
    float py(float y) const { return m_oy + y * m_scale; }
    void add(const render::Shape& shape) {
        if (m_count < CAPACITY) m_shapes[m_count++] = shape;
    }
    float m_ox, m_oy, m_scale;
    std::array<render::Shape, CAPACITY> m_shapes{};
    size_t m_count = 0;
};

} // namespace

void draw_files_pictogram(render::Canvas& canvas, const render::Color& color, const render::Rect& clip,
                          float cx, float cy, float scale) {
    Outline o(cx, cy, scale);
    o.frame(-7, -7, 0, -3, 1.5f);
    // The trunk from the parent down to the second child.
    o.line(-4.5f, -3, -4.5f, 5);
    o.line(-4.5f, 0, -1, 0);
    o.frame(-1, -1.75f, 7, 1.75f, 1.5f);
    o.line(-4.5f, 5, -1, 5);
    o.frame(-1, 3.25f, 7, 6.75f, 1.5f);
    o.draw(canvas, color, clip);
}

void draw_magnifier_pictogram(render::Canvas& canvas, const render::Color& color, const render::Rect& clip,
                              float cx, float cy) {
    const float lx = cx - LENS_OFFSET, ly = cy - LENS_OFFSET;
    const std::array<render::Shape, 2> shapes = {
        render::circle_shape(lx, ly, LENS_RADIUS),
        render::line_shape(lx + HANDLE_START, ly + HANDLE_START, cx + HANDLE_END, cy + HANDLE_END),
    };
    canvas.stroke_shapes(shapes, color, clip, STROKE);
}

} // namespace zand::app
