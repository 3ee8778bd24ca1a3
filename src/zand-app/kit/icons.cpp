// The icon drawers. Each builds its shapes in a fixed-size list on the stack
// (they run for every visible file row in every frame, so nothing here
// allocates) and hands every list of one stroke width to the canvas at once,
// so that overlapping strokes join instead of blending twice.

#include "zand-app/kit/icons.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <initializer_list>
#include <numbers>

namespace zand::app {

namespace {

using render::Shape;

constexpr float PI = std::numbers::pi_v<float>;
// Angles are in radians with y growing downwards: 0 points right, HALF_PI down, PI left and
// -HALF_PI up.
constexpr float HALF_PI = PI / 2;

// The width of every icon stroke that names no other.
constexpr float ICON_STROKE = 1.25f;

// The most segments a badge text draws; later ones are dropped.
constexpr size_t BADGE_MAX_SEGMENTS = 24;
// The gap between badge letters, in glyph units.
constexpr float BADGE_LETTER_GAP = 1.5f;
// The badge text's width in pixels; short texts stop growing at the top scale.
constexpr float BADGE_WIDTH = 11;
constexpr float BADGE_MAX_SCALE = 1.3f;
// The glyph cell's height in glyph units.
constexpr float BADGE_CELL_HEIGHT = 6;

struct Point {
    float x, y;
};

// A gear: 8 teeth, each 4 points about its direction (two at the root
// radius, two at the tip), as one closed polyline.
constexpr size_t GEAR_POINTS = 32;
// A tooth's points run root, tip, tip, root, so remainders 1 and 2 are the tips.
constexpr bool gear_tip(size_t i) {
    return i % 4 == 1 || i % 4 == 2;
}
// The directions of the gear's points, computed once.
const std::array<Point, GEAR_POINTS>& gear_directions() {
    // Initialised on the first call, and only once even if threads race to it; later calls just
    // return the reference.
    static const std::array<Point, GEAR_POINTS> directions = [] {
        // Angles of a tooth's four points from its middle. They ascend, so the outline goes round
        // without crossing itself.
        constexpr std::array<float, 4> OFFSET = {-0.2356f, -0.1335f, 0.1335f, 0.2356f};
        std::array<Point, GEAR_POINTS> d{};
        for (size_t i = 0; i < GEAR_POINTS; ++i) {
            // The integer division picks the tooth, 45 degrees from the next, and the remainder
            // picks the point. Point 5 is the first tip of tooth 1, at PI / 4 - 0.1335.
            float angle = PI / 4 * float(i / 4) + OFFSET[i % 4];
            d[i] = {std::cos(angle), std::sin(angle)};
        }
        return d;
    }();
    return directions;
}

// Shapes in coordinates relative to an origin and multiplied by a scale,
// gathered in place. A list that would overflow drops the excess; the
// capacities below are sized for the largest drawing of each caller.
template <size_t N> class Strokes {
  public:
    // The origin is in canvas pixels and is not scaled. The scale applies to coordinates and radii
    // but not to the stroke width, which draw takes in pixels.
    Strokes(float origin_x, float origin_y, float scale = 1)
        : m_ox(origin_x), m_oy(origin_y), m_scale(scale) {}

    void line(float x0, float y0, float x1, float y1) {
        add(render::line_shape(px(x0), py(y0), px(x1), py(y1)));
    }
    // A zero-length line: a disc of the stroke's width.
    void dot(float x, float y) { line(x, y, x, y); }
    void circle(float cx, float cy, float r) { add(render::circle_shape(px(cx), py(cy), r * m_scale)); }
    // The angles pass through unchanged, since the scale is the same in both directions.
    void arc(float cx, float cy, float r, float start, float end) {
        add(render::arc_shape(px(cx), py(cy), r * m_scale, start, end));
    }
    // Adds a segment for each pair of neighbours, so n points use n - 1 places in the list; a
    // single point adds nothing.
    void polyline(std::initializer_list<Point> points) {
        const Point* previous = nullptr;
        for (const Point& p : points) {
            if (previous) line(previous->x, previous->y, p.x, p.y);
            previous = &p;
        }
    }
    // The polyline and the segment back from its last point to its first.
    void closed(std::initializer_list<Point> points) {
        polyline(points);
        // With two points the closing segment would retrace the one just added, and with none
        // there is no first point to read.
        if (points.size() > 2) {
            const Point& first = *points.begin();
            const Point& last = *(points.end() - 1);
            line(last.x, last.y, first.x, first.y);
        }
    }
    // A rounded rectangle's outline from (x0, y0) to (x1, y1): four lines and
    // four quarter arcs of radius r, clockwise from the top edge.
    void frame(float x0, float y0, float x1, float y1, float r) {
        // The whole frame uses eight places in the list. r must be at most half the shorter side,
        // or the edges would run backwards.
        line(x0 + r, y0, x1 - r, y0);
        arc(x1 - r, y0 + r, r, -HALF_PI, 0);
        line(x1, y0 + r, x1, y1 - r);
        arc(x1 - r, y1 - r, r, 0, HALF_PI);
        line(x1 - r, y1, x0 + r, y1);
        arc(x0 + r, y1 - r, r, HALF_PI, PI);
        line(x0, y1 - r, x0, y0 + r);
        // Written as -PI to -HALF_PI, not PI to 3 HALF_PI; like the other corners, it has its
        // start below its end.
        arc(x0 + r, y0 + r, r, -PI, -HALF_PI);
    }
    // A gear about (cx, cy): 8 teeth between an inner and outer radius, then
    // its hub circle.
    void gear(float cx, float cy, float inner, float outer, float hub) {
        // Adds 33 shapes, 32 segments and the hub, so the list needs N of at least 33.
        const std::array<Point, GEAR_POINTS>& unit = gear_directions();
        for (size_t i = 0; i < GEAR_POINTS; ++i) {
            // Wraps from point 31 to point 0, which closes the outline.
            size_t next = (i + 1) % GEAR_POINTS;
            // Each end takes its own radius: root to tip gives a flank of a tooth, tip to tip its
            // top, and root to root the valley between two teeth.
            float r0 = gear_tip(i) ? outer : inner;
            float r1 = gear_tip(next) ? outer : inner;
            line(cx + r0 * unit[i].x, cy + r0 * unit[i].y, cx + r1 * unit[next].x, cy + r1 * unit[next].y);
        }
        circle(cx, cy, hub);
    }

    // One call covers the whole list, so all its shapes share a colour and a width. A drawing that
    // needs a second width gathers those shapes in another list, as the bullets of the List icon
    // do.
    void draw(render::Canvas& canvas, const render::Color& color, const render::Rect& clip,
              float width = ICON_STROKE) const {
        if (m_count > 0)
            canvas.stroke_shapes(std::span<const Shape>(m_shapes.data(), m_count), color, clip, width);
    }
    size_t size() const { return m_count; }

  private:
    float px(float x) const { return m_ox + x * m_scale; }
    float py(float y) const { return m_oy + y * m_scale; }
    void add(const Shape& shape) {
        // The excess is dropped without any sign, so a drawing that gains shapes needs a larger N
        // or its last ones go missing.
        if (m_count < N) m_shapes[m_count++] = shape;
    }

    float m_ox, m_oy, m_scale;
    // Only the first m_count entries are in use, and draw passes on no more than those.
    std::array<Shape, N> m_shapes;
    size_t m_count = 0;
};

// A filled rounded rectangle, relative to (ox, oy).
void fill_box(render::Canvas& canvas, const render::Color& color, const render::Rect& clip, float ox,
              float oy, float x, float y, float w, float h, float radius) {
    // Offsets are plain pixels here; no scale is applied as in Strokes.
    canvas.fill_rect_in_clip({ox + x, oy + y, w, h}, color, {radius, radius, radius, radius}, clip);
}

// The page outline with a folded top-right corner over (x, y, w, h), in
// the list's coordinates: 11 shapes.
template <size_t N> void add_page(Strokes<N>& s, float x, float y, float w, float h) {
    constexpr float R = 3;
    // The fold takes 30 percent of the width, 2.85 for the file icons' 9.5 px page, while the
    // corner radius stays fixed.
    float f = 0.3f * w;
    s.arc(x + R, y + R, R, -PI, -HALF_PI);
    // The top edge stops at the fold, the next segment cuts the corner, and the last runs down to
    // where the bottom right arc begins.
    s.polyline({{x + R, y}, {x + w - f, y}, {x + w, y + f}, {x + w, y + h - R}});
    s.arc(x + w - R, y + h - R, R, 0, HALF_PI);
    s.line(x + w - R, y + h, x + R, y + h);
    s.arc(x + R, y + h - R, R, HALF_PI, PI);
    s.line(x, y + h - R, x, y + R);
    // The crease of the fold.
    s.line(x + w - f, y, x + w - f, y + f - R);
    s.arc(x + w - f + R, y + f - R, R, HALF_PI, PI);
    s.line(x + w - f + R, y + f, x + w, y + f);
}

// The file icons' page: its place in the 12 × 15 box.
constexpr float PAGE_X = 1.25f, PAGE_Y = 1.5f, PAGE_W = 9.5f, PAGE_H = 12;

// The lidded box of the unstage and plus-box glyphs, with its minus sign.
template <size_t N> void add_lidded_box(Strokes<N>& s) {
    // Coordinates are relative to the glyph's centre. The frame's eight shapes and the two lines
    // make ten, which callers must allow for in N.
    s.frame(-5.5f, -3, 5.5f, 6, 2);
    s.line(-3.5f, -6, 3.5f, -6);
    s.line(-2.5f, 1.5f, 2.5f, 1.5f);
}

// The badge stroke font.
using P = BadgePoint;
using Stroke = std::span<const BadgePoint>;

// Points are in glyph units, x to the right and y down, in a cell 6 high. Each array is one
// unbroken stroke, and the pen lifts between arrays. They have static storage, so the spans built
// over them stay valid.
constexpr P HASH_1[] = {{1, 1.25f}, {0.6f, 5.25f}};
constexpr P HASH_2[] = {{2.4f, 1.25f}, {2, 5.25f}};
constexpr P HASH_3[] = {{0, 2.5f}, {3, 2.5f}};
constexpr P HASH_4[] = {{0, 4}, {3, 4}};
constexpr Stroke HASH[] = {HASH_1, HASH_2, HASH_3, HASH_4};

// Both strokes cross at (1.25, 3), half way down the cell, so the sign sits level with the middle
// of the capitals.
constexpr P PLUS_1[] = {{0, 3}, {2.5f, 3}};
constexpr P PLUS_2[] = {{1.25f, 1.75f}, {1.25f, 4.25f}};
constexpr Stroke PLUS[] = {PLUS_1, PLUS_2};

constexpr P B_1[] = {{0, 3}, {0, 0}, {2.8f, 0}, {3.7f, 0.9f}, {3.7f, 2.1f}, {2.8f, 3}, {0, 3}};
constexpr P B_2[] = {{0, 3}, {0, 6}, {3.1f, 6}, {4, 5.1f}, {4, 3.9f}, {3.1f, 3}};
constexpr Stroke B[] = {B_1, B_2};

constexpr P C_1[] = {{4, 1}, {3, 0}, {1, 0}, {0, 1}, {0, 5}, {1, 6}, {3, 6}, {4, 5}};
constexpr Stroke C[] = {C_1};

constexpr P G_1[] = {{4, 1}, {3, 0}, {1, 0}, {0, 1}, {0, 5}, {1, 6}, {3, 6}, {4, 5}, {4, 3}, {2.25f, 3}};
constexpr Stroke G[] = {G_1};

constexpr P J_1[] = {{4, 0}, {4, 4.8f}, {2.8f, 6}, {1.2f, 6}, {0, 4.8f}};
constexpr Stroke J[] = {J_1};

constexpr P K_1[] = {{0, 0}, {0, 6}};
constexpr P K_2[] = {{4, 0}, {0, 4}};
constexpr P K_3[] = {{1.5f, 2.5f}, {4, 6}};
constexpr Stroke K[] = {K_1, K_2, K_3};

// Ends on its first point, because a stroke is not closed by itself.
constexpr P O_1[] = {{1, 0}, {3, 0}, {4, 1}, {4, 5}, {3, 6}, {1, 6}, {0, 5}, {0, 1}, {1, 0}};
constexpr Stroke O[] = {O_1};

constexpr P P_1[] = {{0, 6}, {0, 0}, {3, 0}, {4, 1}, {4, 2}, {3, 3}, {0, 3}};
// Not named P like the other letters, as P is the alias of the point type here.
constexpr Stroke P_GLYPH[] = {P_1};

constexpr P R_1[] = {{0, 6}, {0, 0}, {3, 0}, {4, 1}, {4, 2}, {3, 3}, {0, 3}};
constexpr P R_2[] = {{2, 3}, {4, 6}};
constexpr Stroke R[] = {R_1, R_2};

constexpr P S_1[] = {{4, 0.9f}, {3.1f, 0}, {0.9f, 0}, {0, 0.9f}, {0, 2.1f}, {0.9f, 3},
                     {3.1f, 3}, {4, 3.9f}, {4, 5.1f}, {3.1f, 6}, {0.9f, 6}, {0, 5.1f}};
constexpr Stroke S[] = {S_1};

constexpr P T_1[] = {{0, 0}, {4, 0}};
constexpr P T_2[] = {{2, 0}, {2, 6}};
constexpr Stroke T[] = {T_1, T_2};

constexpr P W_1[] = {{0, 0}, {1, 6}, {2, 2.5f}, {3, 6}, {4, 0}};
constexpr Stroke W[] = {W_1};

constexpr P Y_1[] = {{0, 0}, {2, 3}, {4, 0}};
constexpr P Y_2[] = {{2, 3}, {2, 6}};
constexpr Stroke Y[] = {Y_1, Y_2};

// Measures the text, picks a scale to fit, then gathers the strokes of all letters in one list.
// (x, y) is the top-left corner of the 12 × 15 icon box.
void draw_badge(render::Canvas& canvas, std::string_view text, const render::Color& color,
                const render::Rect& clip, float x, float y) {
    // Badge texts come from a fixed table of ASCII letters: one byte, one char.
    if (text.empty()) return;
    float advances = 0;
    // The cast keeps a byte of 0x80 or more from being sign-extended into a huge code point.
    for (char c : text)
        advances += icon_letter_strokes(char32_t(static_cast<unsigned char>(c))).advance;
    // One gap fewer than there are letters; the check for empty text above keeps size() - 1 from
    // wrapping.
    float width = advances + BADGE_LETTER_GAP * float(text.size() - 1);
    // Guards the division below against a zero width.
    if (!(width > 0)) return;
    // C++ is 4 + 2.5 + 2.5 and two gaps of 1.5, 12 units in all, so the scale is 11 / 12 and the
    // text fills the 11 px. A lone C, 4 units wide, would get 2.75 and is held at 1.3, about 5 px.
    float s = std::min(BADGE_WIDTH / width, BADGE_MAX_SCALE);
    // The text is centred on (6, 7.5), the middle of the icon box.
    float x0 = x + 6 - width * s / 2;
    float y0 = y + 7.5f - BADGE_CELL_HEIGHT / 2 * s;

    // The largest badge texts of the extension table, RB and RS, take 18 segments: 7 for R and 11
    // for B or S. A longer text has to be counted against the limit.
    Strokes<BADGE_MAX_SEGMENTS> strokes(x0, y0, s);
    // In glyph units, like the stroke points it is added to; the list applies the scale.
    float pen = 0;
    for (char c : text) {
        BadgeGlyph glyph = icon_letter_strokes(char32_t(static_cast<unsigned char>(c)));
        for (const Stroke& stroke : glyph.strokes)
            for (size_t i = 1; i < stroke.size(); ++i)
                strokes.line(stroke[i - 1].x + pen, stroke[i - 1].y, stroke[i].x + pen, stroke[i].y);
        pen += glyph.advance + BADGE_LETTER_GAP;
    }
    strokes.draw(canvas, color, clip);
}

} // namespace

// Pairs each glyph with its advance, which equals the glyph's width without the letter gap. The
// cases cover the characters the extension table's badges use. A badge with another letter needs a
// case here, and lower case letters have none, so both would end in the empty default.
BadgeGlyph icon_letter_strokes(char32_t c) {
    switch (c) {
    case U'#':
        return {HASH, 3};
    case U'+':
        return {PLUS, 2.5f};
    case U'B':
        return {B, 4};
    case U'C':
        return {C, 4};
    case U'G':
        return {G, 4};
    case U'J':
        return {J, 4};
    case U'K':
        return {K, 4};
    case U'O':
        return {O, 4};
    case U'P':
        return {P_GLYPH, 4};
    case U'R':
        return {R, 4};
    case U'S':
        return {S, 4};
    case U'T':
        return {T, 4};
    case U'W':
        return {W, 4};
    case U'Y':
        return {Y, 4};
    default:
        return {};
    }
}

// (x, y) is the icon's centre. The scale multiplies the geometry, while stroke_width is used as
// given.
void draw_branch_icon(render::Canvas& canvas, const render::Color& color,
                      const std::optional<render::Color>& ring_background, const render::Rect& clip, float x,
                      float y, float scale, float stroke_width) {
    float c = scale;
    // Filled before the strokes so that the rings are painted over the discs' edges. At scale 1
    // and stroke 1.25 a ring of radius 3 covers 2.375 to 3.625, and m is 2.375.
    if (ring_background) {
        // Discs that fill the rings' insides exactly up to the stroke.
        float m = 3 * c - stroke_width / 2;
        render::CornerRadii round{m, m, m, m};
        canvas.fill_rect_in_clip({x + 6 * c - m, y - 6 * c - m, 2 * m, 2 * m}, *ring_background, round, clip);
        canvas.fill_rect_in_clip({x - 6 * c - m, y + 6 * c - m, 2 * m, 2 * m}, *ring_background, round, clip);
    }
    Strokes<4> s(x, y, c);
    // The trunk ends at y = 3, the top of the lower ring, and so does not run into it.
    s.line(-6, -9, -6, 3);
    s.circle(6, -6, 3);
    s.circle(-6, 6, 3);
    // Joins the rings: it starts at (6, -3), the bottom of the upper ring, and ends at (-3, 6),
    // the right side of the lower one.
    s.arc(-3, -3, 9, 0, HALF_PI);
    s.draw(canvas, color, clip, stroke_width);
}

void draw_unstage_icon(render::Canvas& canvas, const render::Color& color, const render::Rect& clip, float x,
                       float y) {
    Strokes<10> s(x, y);
    add_lidded_box(s);
    s.draw(canvas, color, clip);
}

void draw_copy_icon(render::Canvas& canvas, const render::Color& color, const render::Rect& clip, float x,
                    float y, float scale) {
    // Coordinates from the icon's top-left corner, in units of the scale.
    Strokes<13> s(x - 6.25f * scale, y - 6.75f * scale, scale);
    // The front page. Its eight shapes, the two text lines and the three shapes of the back page
    // fill the 13 places exactly.
    s.frame(4, 3.5f, 12.5f, 13.5f, 2);
    s.line(6.75f, 7.25f, 9.75f, 7.25f);
    s.line(6.75f, 10, 8.5f, 10);
    // The back page's visible corner.
    s.arc(2, 2, 2, -PI, -HALF_PI);
    // Outlines hide nothing behind them, so the back page is drawn only where the front one leaves
    // it visible.
    s.line(2, 0, 9, 0);
    s.line(0, 2, 0, 10);
    s.draw(canvas, color, clip);
}

// (x, y) is roughly the centre. At x = 100.3 the left edge is round(92.3) + 0.75 = 92.75, and it
// stays there until rounding moves it a whole pixel.
void draw_sidebar_toggle_icon(render::Canvas& canvas, bool shown, const render::Color& color,
                              const render::Rect& clip, float x, float y) {
    // On whole pixels plus a fixed offset, so the strokes look the same
    // wherever the button sits.
    float bx = std::round(x - 8) + 0.75f;
    float by = std::round(y - 7) + 1;
    // Eight shapes for the frame and one for whichever line the state picks.
    Strokes<9> s(bx, by);
    s.frame(0, 0, 14.5f, 12, 3);
    // The full-height divider marks a shown sidebar; a hidden one leaves a short bar that touches
    // neither edge.
    if (shown)
        s.line(5, 0, 5, 12);
    else
        s.line(4, 3.5f, 4, 8.5f);
    s.draw(canvas, color, clip);
}

void draw_new_file_icon(render::Canvas& canvas, const render::Color& color, const render::Rect& clip, float x,
                        float y) {
    // (x, y) is the icon's centre. The outline runs clockwise with its top right corner cut off;
    // with the plus sign it uses all ten places.
    Strokes<10> s(x, y);
    s.line(-3.5f, -6, 1.5f, -6);
    s.line(1.5f, -6, 5, -2.5f);
    s.line(5, -2.5f, 5, 4.5f);
    s.arc(3.5f, 4.5f, 1.5f, 0, HALF_PI);
    s.line(3.5f, 6, -3.5f, 6);
    s.arc(-3.5f, 4.5f, 1.5f, HALF_PI, PI);
    s.line(-5, 4.5f, -5, -4.5f);
    s.arc(-3.5f, -4.5f, 1.5f, -PI, -HALF_PI);
    // The two strokes of the plus cross at (0, 1), a little below the centre.
    s.line(-2.25f, 1, 2.25f, 1);
    s.line(0, -1.25f, 0, 3.25f);
    s.draw(canvas, color, clip);
}

// (x, y) is the top-left corner of the 12 × 15 box. The cases add to s, which is stroked once
// after the switch; parts that need a fill or another width go to the canvas within their case.
// The colour used is the argument, not the colours stored in icon, so the caller has to pick one,
// as file_icon_color does.
void draw_file_icon(render::Canvas& canvas, const FileIcon& icon, const render::Color& color,
                    const render::Rect& clip, float x, float y) {
    // The largest list: the Config gear's 32 teeth segments and its hub.
    Strokes<33> s(x, y);
    // Takes 11 of the 33 places, which leaves room for what a case adds to it.
    auto page = [&] { add_page(s, PAGE_X, PAGE_Y, PAGE_W, PAGE_H); };
    switch (icon.kind) {
    case FileIconKind::Code:
        s.polyline({{4.0625f, 3.625f}, {0.575f, 7.5f}, {4.0625f, 11.375f}});
        s.polyline({{7.9375f, 3.625f}, {11.425f, 7.5f}, {7.9375f, 11.375f}});
        break;
    case FileIconKind::Document:
        page();
        s.line(3.5f, 6, 8.5f, 6);
        s.line(3.5f, 8.5f, 8.5f, 8.5f);
        s.line(3.5f, 11, 6.75f, 11);
        break;
    case FileIconKind::List: {
        // The bullets are 2.4 px discs, wider than the text lines, and a list has one width, so
        // they get their own.
        Strokes<2> dots(x, y);
        dots.dot(1.7375f, 5.175f);
        dots.dot(1.7375f, 10.2125f);
        dots.draw(canvas, color, clip, 2.4f);
        s.line(5.225f, 5.175f, 10.65f, 5.175f);
        s.line(5.225f, 10.2125f, 9.1f, 10.2125f);
        break;
    }
    case FileIconKind::Shell:
        s.polyline({{0.9625f, 4.0125f}, {4.45f, 7.5f}, {0.9625f, 10.9875f}});
        s.line(6.775f, 10.9875f, 11.0375f, 10.9875f);
        break;
    case FileIconKind::Image: {
        s.frame(0.575f, 2.4625f, 11.425f, 12.5375f, 1.5f);
        s.polyline(
            {{0.575f, 11.375f}, {4.45f, 7.1125f}, {7.55f, 10.2125f}, {9.1f, 8.6625f}, {11.425f, 10.9875f}});
        // The sun is a 2 px disc, again a width of its own.
        Strokes<1> sun(x, y);
        sun.dot(8.325f, 5.175f);
        sun.draw(canvas, color, clip, 2);
        break;
    }
    case FileIconKind::Archive:
        s.frame(0.575f, 2.075f, 11.425f, 12.925f, 1.5f);
        s.line(5.07f, 2.075f, 6, 2.075f);
        s.line(5.07f, 4.0125f, 6.93f, 4.0125f);
        s.line(5.07f, 5.95f, 6.93f, 5.95f);
        // The zip's pull, filled and centred under the teeth: 4.45 plus half of 3.1 is 6.
        fill_box(canvas, color, clip, x, y, 4.45f, 8.275f, 3.1f, 3.4875f, 0.75f);
        break;
    case FileIconKind::Audio: {
        s.polyline({{7.1625f, 10.6f}, {7.1625f, 2.4625f}, {10.65f, 4.0125f}});
        Strokes<1> note(x, y);
        note.dot(4.605f, 10.9875f);
        note.draw(canvas, color, clip, 3.4f);
        break;
    }
    case FileIconKind::Video:
        s.frame(0.575f, 2.85f, 11.425f, 12.15f, 1.5f);
        s.closed({{4.45f, 5.175f}, {4.45f, 9.825f}, {8.7125f, 7.5f}});
        break;
    case FileIconKind::Font:
        s.polyline({{0.9625f, 12.15f}, {6, 2.4625f}, {11.0375f, 12.15f}});
        s.line(3.2875f, 8.6625f, 8.7125f, 8.6625f);
        break;
    case FileIconKind::Data: {
        page();
        // Two rows of three dots fill the six places.
        Strokes<6> dots(x, y);
        for (float dy : {7.25f, 10.0f})
            for (float dx : {3.75f, 6.0f, 8.25f})
                dots.dot(dx, dy);
        dots.draw(canvas, color, clip, 1.75f);
        break;
    }
    case FileIconKind::Lock:
        // The upper half circle ends at x = 6 ± 2.7125, where the two legs begin; the legs reach
        // down to the top edge of the body.
        s.arc(6, 5.5625f, 2.7125f, -PI, 0);
        s.line(3.2875f, 5.5625f, 3.2875f, 7.5f);
        s.line(8.7125f, 5.5625f, 8.7125f, 7.5f);
        s.frame(1.35f, 7.5f, 10.65f, 13.3125f, 1);
        break;
    case FileIconKind::Json:
        s.polyline({{4.45f, 2.075f},
                    {2.9f, 2.85f},
                    {2.9f, 6.3375f},
                    {1.35f, 7.5f},
                    {2.9f, 8.6625f},
                    {2.9f, 12.15f},
                    {4.45f, 12.925f}});
        // The closing brace: the same mirrored about x = 6.
        s.polyline({{12 - 4.45f, 2.075f},
                    {12 - 2.9f, 2.85f},
                    {12 - 2.9f, 6.3375f},
                    {12 - 1.35f, 7.5f},
                    {12 - 2.9f, 8.6625f},
                    {12 - 2.9f, 12.15f},
                    {12 - 4.45f, 12.925f}});
        break;
    case FileIconKind::Config:
        // Centred in the icon box. The gear fills s completely, so anything added after it would
        // be dropped.
        s.gear(6, 7.5f, 4.1f, 5.7f, 1.6f);
        break;
    case FileIconKind::Markdown:
        s.line(4.8375f, 2.4625f, 3.675f, 12.5375f);
        s.line(8.7125f, 2.4625f, 7.55f, 12.5375f);
        s.line(1.35f, 5.5625f, 11.0375f, 5.5625f);
        s.line(0.9625f, 9.4375f, 10.65f, 9.4375f);
        break;
    case FileIconKind::Container:
        // Three crates below and two above. The columns are 3.72 apart, which leaves a gap of 0.62
        // between crates 3.1 wide, and the upper ones sit half a step in: 2.59 lies midway between
        // 0.73 and 4.45.
        for (Point p : {Point{0.73f, 6.88f}, Point{4.45f, 6.88f}, Point{8.17f, 6.88f}, Point{2.59f, 3.16f},
                        Point{6.31f, 3.16f}})
            fill_box(canvas, color, clip, x, y, p.x, p.y, 3.1f, 3.1f, 0.4f);
        s.line(0.575f, 12.15f, 11.425f, 12.15f);
        break;
    case FileIconKind::Git:
        s.line(2.5125f, 1.6875f, 2.5125f, 9.2825f);
        s.circle(9.4875f, 4.0125f, 1.705f);
        s.circle(2.5125f, 10.9875f, 1.705f);
        // Built like the branch icon: from (9.4875, 5.7175), the bottom of the upper ring, to
        // (4.2175, 10.9875), the right side of the lower ring.
        s.arc(4.2175f, 5.7175f, 5.27f, 0, HALF_PI);
        break;
    case FileIconKind::License:
        s.circle(6, 5.95f, 3.4875f);
        s.line(4.295f, 9.05f, 3.2875f, 12.925f);
        s.line(7.705f, 9.05f, 8.7125f, 12.925f);
        break;
    case FileIconKind::Readme: {
        Strokes<1> head(x, y);
        head.dot(6, 2.85f);
        head.draw(canvas, color, clip, 2.4f);
        s.polyline({{4.45f, 6.3375f}, {6, 6.3375f}, {6, 12.15f}});
        s.line(4.0625f, 12.15f, 7.9375f, 12.15f);
        break;
    }
    case FileIconKind::Env:
        // A key: the ring, a shaft that leaves it at 45 degrees, and one tooth across the shaft.
        s.circle(3.675f, 5.175f, 2.48f);
        s.line(5.4575f, 6.9575f, 10.65f, 12.15f);
        s.line(8.7125f, 10.2125f, 10.2625f, 8.6625f);
        break;
    case FileIconKind::Package:
        // The hexagon is the outline of a cube, and the lines after it are the three edges that
        // meet in the middle at (6, 7.5).
        s.closed({{6, 2.075f},
                  {10.65f, 4.7875f},
                  {10.65f, 10.2125f},
                  {6, 12.925f},
                  {1.35f, 10.2125f},
                  {1.35f, 4.7875f}});
        s.polyline({{1.35f, 4.7875f}, {6, 7.5f}, {10.65f, 4.7875f}});
        s.line(6, 7.5f, 6, 12.925f);
        break;
    case FileIconKind::Table:
        s.closed({{0.9625f, 2.85f}, {11.0375f, 2.85f}, {11.0375f, 12.15f}, {0.9625f, 12.15f}});
        s.line(0.9625f, 6.3375f, 11.0375f, 6.3375f);
        s.line(0.9625f, 9.4375f, 11.0375f, 9.4375f);
        s.line(5.225f, 2.85f, 5.225f, 12.15f);
        break;
    case FileIconKind::Database:
        // An ellipse as ten segments, since Strokes has only circular arcs. Its points are 36
        // degrees apart about (6, 3.625) with radii 4.65 and 1.86; the second has x = 6 + 4.65 cos
        // 36° = 9.7619.
        s.closed({{10.65f, 3.625f},
                  {9.7619f, 4.7183f},
                  {7.4369f, 5.394f},
                  {4.5631f, 5.394f},
                  {2.2381f, 4.7183f},
                  {1.35f, 3.625f},
                  {2.2381f, 2.5317f},
                  {4.5631f, 1.856f},
                  {7.4369f, 1.856f},
                  {9.7619f, 2.5317f}});
        // Only the front half of the bottom ellipse, from right to left in finer steps of 18
        // degrees; the back half would be hidden by the cylinder.
        s.polyline({{10.65f, 11.375f},
                    {10.4224f, 11.9498f},
                    {9.7619f, 12.4683f},
                    {8.7332f, 12.8798f},
                    {7.4369f, 13.144f},
                    {6, 13.235f},
                    {4.5631f, 13.144f},
                    {3.2668f, 12.8798f},
                    {2.2381f, 12.4683f},
                    {1.5776f, 11.9498f},
                    {1.35f, 11.375f}});
        // The sides join the ends of both ellipses at x = 6 ± 4.65.
        s.line(1.35f, 3.625f, 1.35f, 11.375f);
        s.line(10.65f, 3.625f, 10.65f, 11.375f);
        break;
    case FileIconKind::Badge:
        // Strokes through a list of its own, so s stays empty and the draw call after the switch
        // does nothing.
        draw_badge(canvas, icon.badge, color, clip, x, y);
        break;
    case FileIconKind::Java:
        s.line(0.9625f, 6.725f, 8.7125f, 6.725f);
        s.polyline({{0.9625f, 6.725f}, {2.125f, 12.15f}, {7.55f, 12.15f}, {8.7125f, 6.725f}});
        // The cup's handle is the right half of a circle; the two bent lines after it are the
        // steam.
        s.arc(9.1f, 8.895f, 1.705f, -HALF_PI, HALF_PI);
        s.polyline({{3.52f, 4.4f}, {4.45f, 2.85f}, {3.52f, 1.3f}});
        s.polyline({{6.465f, 4.4f}, {7.395f, 2.85f}, {6.465f, 1.3f}});
        break;
    case FileIconKind::File:
        page();
        break;
    }
    s.draw(canvas, color, clip);
}

void draw_folder_icon(render::Canvas& canvas, bool open, const render::Color& color, const render::Rect& clip,
                      float x, float y) {
    // The open folder uses 12 places and the closed one 10.
    Strokes<14> s(x, y);
    // The back and its tab.
    s.line(0.625f, 9.375f, 0.625f, 2.625f);
    s.arc(2.625f, 2.625f, 2, -PI, -HALF_PI);
    s.polyline({{2.625f, 0.625f}, {5.625f, 0.625f}, {7.125f, 2.625f}, {12.375f, 2.625f}});
    s.arc(12.375f, 4.625f, 2, -HALF_PI, 0);
    // Both states share the back drawn so far. When open, the right side stops at y = 5.625, where
    // the tilted front begins; when closed, it runs on to complete the rounded outline.
    if (open) {
        s.line(14.375f, 4.625f, 14.375f, 5.625f);
        // The front, tilted open.
        s.polyline({{3.375f, 5.625f}, {14.625f, 5.625f}, {12.375f, 11.375f}, {2.625f, 11.375f}});
        s.arc(2.625f, 9.375f, 2, HALF_PI, PI);
        s.line(3.375f, 5.625f, 1.025f, 10.625f);
    } else {
        s.line(14.375f, 4.625f, 14.375f, 9.375f);
        s.arc(12.375f, 9.375f, 2, 0, HALF_PI);
        s.line(12.375f, 11.375f, 2.625f, 11.375f);
        s.arc(2.625f, 9.375f, 2, HALF_PI, PI);
    }
    s.draw(canvas, color, clip);
}

void draw_document_icon(render::Canvas& canvas, const render::Color& color, const render::Rect& clip, float x,
                        float y, float w, float h) {
    // With a zero origin and scale 1 the page's coordinates are canvas pixels. Its corner radius
    // stays 3 whatever the size, so a page less than 6 px wide or high would have edges that run
    // backwards.
    Strokes<11> s(0, 0);
    add_page(s, x, y, w, h);
    s.draw(canvas, color, clip);
}

void draw_plus_box_icon(render::Canvas& canvas, const render::Color& color, const render::Rect& clip,
                        float cx, float cy) {
    Strokes<11> s(cx, cy);
    add_lidded_box(s);
    // Crosses the middle of the box's minus sign at y = 1.5 and so makes it a plus. This is the
    // eleventh shape.
    s.line(0, -1, 0, 4);
    s.draw(canvas, color, clip);
}

void draw_gear_icon(render::Canvas& canvas, const render::Color& color, const render::Rect& clip, float cx,
                    float cy) {
    Strokes<33> s(cx, cy);
    s.gear(0, 0, 4.6f, 6.4f, 1.9f);
    s.draw(canvas, color, clip);
}

void draw_padlock_icon(render::Canvas& canvas, const render::Color& color, const render::Rect& clip, float cx,
                       float cy) {
    Strokes<12> s(cx, cy);
    // The shackle: a half circle whose ends carry on into the two legs, down to the body's top
    // edge at 0.125.
    s.arc(0, -2.5f, 2.25f, -PI, 0);
    s.line(-2.25f, -2.5f, -2.25f, 0.125f);
    s.line(2.25f, -2.5f, 2.25f, 0.125f);
    // The keyhole.
    s.line(0, 1.75f, 0, 3);
    s.frame(-3.875f, 0.125f, 3.875f, 4.875f, 1.5f);
    s.draw(canvas, color, clip);
}

void draw_keyboard_icon(render::Canvas& canvas, const render::Color& color, const render::Rect& clip,
                        float cx, float cy) {
    Strokes<9> s(cx, cy);
    // The case and the space bar fill the nine places; the other keys are filled boxes and need
    // none.
    s.frame(-7.5f, -5.5f, 7.5f, 5.5f, 2.5f);
    s.line(-3, 3, 3, 3);
    s.draw(canvas, color, clip);
    // Two rows of four keys, each 1.5 px square with 1.5 px between columns. The columns span
    // -5.25 to 5.25 and so are centred in the case.
    for (float ky : {-3.25f, -0.75f})
        for (float kx : {-5.25f, -2.25f, 0.75f, 3.75f})
            fill_box(canvas, color, clip, cx, cy, kx, ky, 1.5f, 1.5f, 0.5f);
}

void draw_replace_icon(render::Canvas& canvas, bool all, const render::Color& color, const render::Rect& clip,
                       float cx, float cy) {
    // The top edge of the target box. It moves up by one for the replace-all form to make room for
    // the extra line below; the arrow is placed relative to it and moves along.
    float e = all ? -2.0f : -1.0f;
    Strokes<14> s(cx, cy);
    s.line(5.5f, -6, 2, -6);
    s.arc(2, -4, 2, -PI, -HALF_PI);
    // The tip lies 4 px below the box's top edge, so the arrow points into the box.
    s.line(0, -4, 0, e + 4);
    s.line(-2.25f, e + 1.75f, 0, e + 4);
    s.line(2.25f, e + 1.75f, 0, e + 4);
    // The box is 6 px high for all, from -2 to 4, and 7 px high otherwise, from -1 to 6.
    s.frame(-6, e, 6, all ? e + 6 : e + 7, 2);
    // The edge of a further box beneath, and the fourteenth shape.
    if (all) s.line(-4, 6.5f, 4, 6.5f);
    s.draw(canvas, color, clip);
}

render::Color file_icon_color(const FileIcon& icon, bool dark_theme) {
    uint32_t rgb = dark_theme ? icon.dark_color : icon.light_color;
    // Shifts the wanted byte to the bottom and scales it to 0 to 1: for 0x5AA9E6, channel(16) is
    // 0x5A, or 90 / 255, about 0.353. The top byte is not read, and alpha is set to 1.
    auto channel = [&](int shift) { return float((rgb >> shift) & 0xffu) / 255.0f; };
    return {channel(16), channel(8), channel(0), 1};
}

} // namespace zand::app
