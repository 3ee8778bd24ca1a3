// The vector icons, read back from the canvas's operation log: their
// geometry against the boxes they promise to stay in, the badge letters'
// placement and scale, and a few pixel probes for clipping and snapping.

#include "zand-app/kit/icons.h"
#include "zand-render/font_set.h"
#include "zand-shell/fake_shell.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

using namespace zand;
using namespace zand::app;
using render::CanvasOp;
using render::Color;
using render::Rect;
using render::Shape;
using render::ShapeKind;

namespace {

constexpr uint32_t W = 64, H = 64;
constexpr uint32_t BACKGROUND = 0x000000;
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr float INF = std::numeric_limits<float>::infinity();
constexpr float PI = std::numbers::pi_v<float>;
// Painted pixels are recognised by differing from black, so tests draw in white or another visible
// colour; black ink would go uncounted.
const Color WHITE{1, 1, 1, 1};
const Rect EVERYWHERE{0, 0, float(W), float(H)};

// A black 64 × 64 buffer at scale 1 whose canvas logs its operations.
struct IconCanvas {
    // The order of the members matters: the renderer is built from a window of this shell, and the
    // canvas from the renderer and the pixels, so each is declared after what it needs.
    shell::FakeShell shell;
    std::optional<render::WindowRenderer> renderer;
    // Parentheses are needed here: they ask for 4096 copies of one value, where braces would make
    // a list of two elements.
    std::vector<uint32_t> pixels = std::vector<uint32_t>(W * H, render::PIXEL_OPAQUE | BACKGROUND);
    std::optional<render::Canvas> canvas;
    std::vector<CanvasOp> ops;

    IconCanvas() {
        shell::WindowAttributes attributes;
        attributes.inner_size = {W, H};
        auto window = *shell.create_window(attributes);
        render::FontSetRef fonts = render::FontSet::create();
        fonts->fixed_advance_em = 0.5f;
        renderer.emplace(*render::WindowRenderer::create(window, Color{}, fonts));
        canvas.emplace(pixels, W, H, W, *renderer);
        // The log pointer is the address of this object's own member, so an IconCanvas has to stay
        // where it was constructed while it is drawn on.
        canvas->op_log = &ops;
    }
    render::Canvas& c() { return *canvas; }
    // Drops the top byte, which the buffer starts out with set to PIXEL_OPAQUE, so the result
    // compares directly with BACKGROUND. There is no bounds check: x and y must both be below 64.
    uint32_t at(uint32_t x, uint32_t y) const { return pixels[size_t(y) * W + x] & 0xffffff; }
    // Pixels painted inside and outside `r`.
    int painted(const Rect& r, bool inside) const {
        int n = 0;
        for (uint32_t y = 0; y < H; ++y)
            for (uint32_t x = 0; x < W; ++x) {
                // Half-open on both axes: {20, 20, 12, 15} covers columns 20 to 31 and rows 20 to
                // 34, 180 pixels in all. Adjoining rectangles therefore never count a pixel twice.
                bool in = float(x) >= r.x && float(x) < r.x + r.width && float(y) >= r.y &&
                          float(y) < r.y + r.height;
                if (in == inside && at(x, y) != BACKGROUND) ++n;
            }
        return n;
    }
    std::vector<CanvasOp> strokes() const {
        std::vector<CanvasOp> out;
        for (const CanvasOp& op : ops)
            if (op.kind == CanvasOp::Kind::Stroke) out.push_back(op);
        return out;
    }
};

// The bounding box of the geometry (stroke centre lines, fill rectangles).
struct Extent {
    // Starts inside out, so the first point added sets all four edges. An Extent that was given no
    // point stays that way and passes any finite within() check, which is why callers first assert
    // that something was drawn.
    float x0 = INF, y0 = INF, x1 = -INF, y1 = -INF;
    void add(float x, float y) {
        // The running value goes first on purpose: std::min and std::max return their first
        // argument when the comparison fails, so a NaN coordinate leaves the box unchanged.
        x0 = std::min(x0, x);
        y0 = std::min(y0, y);
        x1 = std::max(x1, x);
        y1 = std::max(y1, y);
    }
    void add(const Shape& s) {
        switch (s.kind) {
        case ShapeKind::line:
            add(s.line.x0, s.line.y0);
            add(s.line.x1, s.line.y1);
            break;
        case ShapeKind::circle:
            // Two opposite corners of the circle's bounding square are enough, since the other two
            // add no new minimum or maximum.
            add(s.circle.cx - s.circle.r, s.circle.cy - s.circle.r);
            add(s.circle.cx + s.circle.r, s.circle.cy + s.circle.r);
            break;
        // An arc's box is set by its two ends and by any point where it crosses an axis direction
        // between them. From -PI/4 to PI/4 both ends have x = cx + 0.707 r, but the crossing at
        // angle 0 pushes the right edge out to cx + r.
        case ShapeKind::arc: {
            const auto& a = s.arc;
            add(a.cx + a.r * std::cos(a.start), a.cy + a.r * std::sin(a.start));
            add(a.cx + a.r * std::cos(a.end), a.cy + a.r * std::sin(a.end));
            // Tries each quarter turn from -2 PI to 2 PI, so arcs may be given with negative
            // angles or angles past PI. The test is strict because a crossing that falls exactly
            // on an end has already been added.
            for (int k = -4; k <= 4; ++k) {
                float angle = float(k) * PI / 2;
                if (angle > a.start && angle < a.end)
                    add(a.cx + a.r * std::cos(angle), a.cy + a.r * std::sin(angle));
            }
            break;
        }
        }
    }
    bool within(float left, float top, float right, float bottom, float slack = 1e-3f) const {
        // The slack widens all four sides, so that float rounding in the drawing code does not
        // fail a shape lying exactly on the edge.
        return x0 >= left - slack && y0 >= top - slack && x1 <= right + slack && y1 <= bottom + slack;
    }
};

// Stroke width is left out, so the ink of a 1.25 px stroke can reach 0.625 px beyond this box.
// Operations other than strokes and fills are ignored.
Extent extent_of(const std::vector<CanvasOp>& ops) {
    Extent e;
    for (const CanvasOp& op : ops) {
        if (op.kind == CanvasOp::Kind::Stroke)
            for (const Shape& s : op.shapes)
                e.add(s);
        if (op.kind == CanvasOp::Kind::Fill) {
            e.add(op.rect.x, op.rect.y);
            e.add(op.rect.x + op.rect.width, op.rect.y + op.rect.height);
        }
    }
    return e;
}

// A comparable record of a drawing: kind and geometry of every shape, and
// every fill's rectangle.
std::vector<float> signature(const std::vector<CanvasOp>& ops) {
    std::vector<float> out;
    for (const CanvasOp& op : ops) {
        // The kind tags keep drawings apart whose numbers happen to agree. Colour and clip are not
        // recorded, so two icons differing only in those would count as the same. Positions are
        // absolute, so only drawings made at the same spot can be compared.
        out.push_back(float(op.kind));
        out.push_back(op.size);
        if (op.kind == CanvasOp::Kind::Fill)
            out.insert(out.end(), {op.rect.x, op.rect.y, op.rect.width, op.rect.height});
        for (const Shape& s : op.shapes) {
            out.push_back(float(s.kind));
            if (s.kind == ShapeKind::line)
                out.insert(out.end(), {s.line.x0, s.line.y0, s.line.x1, s.line.y1});
            if (s.kind == ShapeKind::circle) out.insert(out.end(), {s.circle.cx, s.circle.cy, s.circle.r});
            if (s.kind == ShapeKind::arc)
                out.insert(out.end(), {s.arc.cx, s.arc.cy, s.arc.r, s.arc.start, s.arc.end});
        }
    }
    return out;
}

FileIcon icon_of(FileIconKind kind, std::string_view badge = {}) {
    return FileIcon{kind, badge, 0xFFFFFF, 0xFFFFFF};
}

} // namespace

TEST(IconLetters, TableStaysInItsCellAndUnknownCharsHaveNoStrokes) {
    // Characters are listed by hand, so a letter added to the table is checked here only once it
    // joins this string.
    for (char32_t c : std::u32string_view(U"#+BCGJKOPRSTWY")) {
        BadgeGlyph glyph = icon_letter_strokes(c);
        SCOPED_TRACE(char(c));
        EXPECT_FALSE(glyph.strokes.empty());
        for (auto stroke : glyph.strokes) {
            // A stroke is a polyline, and a single point would yield no segment to draw.
            EXPECT_GE(stroke.size(), 2u);
            for (BadgePoint p : stroke) {
                // The cell is 4 wide and 6 tall, with points allowed on its edges.
                EXPECT_TRUE(p.x >= 0 && p.x <= 4 && p.y >= 0 && p.y <= 6) << p.x << "," << p.y;
            }
        }
    }
    EXPECT_EQ(icon_letter_strokes(U'#').advance, 3);
    EXPECT_EQ(icon_letter_strokes(U'+').advance, 2.5f);
    EXPECT_EQ(icon_letter_strokes(U'W').advance, 4);
    // Lower case is not folded to upper case, and the last value is one past the highest Unicode
    // code point. Unknown characters have no strokes but still report the full cell advance of 4.
    for (char32_t c : {U'c', U'A', U'0', U' ', U'\0', char32_t(0x110000)}) {
        BadgeGlyph glyph = icon_letter_strokes(c);
        EXPECT_TRUE(glyph.strokes.empty());
        EXPECT_EQ(glyph.advance, 4);
    }
}

TEST(Icons, BadgeLettersAreCentredAndScaledToFit) {
    // The expected edges follow from the advances plus a gap of 1.5 between letters, centred on
    // (6, 7.5). RS is 4 + 1.5 + 4 = 9.5 units wide, so its scale is 11 / 9.5 = 1.158 and its
    // height 6 × 1.158 = 6.95. C++ is 4 + 2.5 + 2.5 + 3 = 12 units, giving 11 / 12 and a height of
    // 5.5. The # has an advance of 3, so at the 1.3 limit it is 3.9 wide.
    struct Case {
        std::string_view text;
        float x0, x1, y0, y1;
        size_t segments;
    };
    // RS and C++ fill 11 px; a single C stops at scale 1.3 (4 × 1.3 wide).
    const Case cases[] = {
        {"RS", 0.5f, 11.5f, 4.026f, 10.974f, 6 + 1 + 11},
        {"C", 3.4f, 8.6f, 3.6f, 11.4f, 7},
        {"C++", 0.5f, 11.5f, 4.75f, 10.25f, 7 + 2 + 2},
        {"#", 4.05f, 7.95f, 5.225f, 10.425f, 4},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.text));
        IconCanvas p;
        // Drawn at the origin, so the logged coordinates are already relative to the icon's box.
        draw_file_icon(p.c(), icon_of(FileIconKind::Badge, k.text), WHITE, EVERYWHERE, 0, 0);
        ASSERT_EQ(p.ops.size(), 1u);
        // The stroke width stays at 1.25 although the letters are scaled by anything from 0.917 to
        // 1.3.
        EXPECT_EQ(p.ops[0].size, 1.25f);
        EXPECT_EQ(p.ops[0].shapes.size(), k.segments);
        Extent e = extent_of(p.ops);
        EXPECT_NEAR(e.x0, k.x0, 1e-3);
        EXPECT_NEAR(e.x1, k.x1, 1e-3);
        EXPECT_NEAR(e.y0, k.y0, 1e-3);
        EXPECT_NEAR(e.y1, k.y1, 1e-3);
    }
}

TEST(Icons, BadgeWithoutGlyphsDrawsNothingAndLongBadgesStopAt24Segments) {
    // Two of these consist only of lower-case letters, which have no strokes, and one has no
    // letters at all. The log must stay empty, so not even a stroke without shapes is issued.
    for (std::string_view text : {"c", "", "rs"}) {
        IconCanvas p;
        draw_file_icon(p.c(), icon_of(FileIconKind::Badge, text), WHITE, EVERYWHERE, 0, 0);
        EXPECT_TRUE(p.ops.empty()) << text;
        EXPECT_EQ(p.painted(EVERYWHERE, true), 0);
    }
    // Three B's make 33 segments: the first 24 are drawn, leftmost first.
    IconCanvas p;
    draw_file_icon(p.c(), icon_of(FileIconKind::Badge, "BBB"), WHITE, EVERYWHERE, 0, 0);
    ASSERT_EQ(p.ops.size(), 1u);
    // Each B has 11 segments, so the cut falls after two whole letters and two segments of the
    // third.
    ASSERT_EQ(p.ops[0].shapes.size(), 24u);
    // The layout is still measured over all three letters: 15 units at 11 / 15 fill the 11 px
    // span, which starts at 0.5.
    EXPECT_NEAR(p.ops[0].shapes[0].line.x0, 0.5f, 1e-3);
}

TEST(Icons, EveryFileKindDrawsInsideItsBoxAndNothingOutsideTheClip) {
    // Placed away from the buffer's edges, so that ink straying past any side of the box would
    // land on real pixels and be counted.
    constexpr float X = 20, Y = 20;
    std::vector<std::vector<float>> seen;
    // Relies on the kinds being numbered from 0 without gaps and on File being the last; a kind
    // added after File would not be visited.
    for (int k = 0; k <= int(FileIconKind::File); ++k) {
        auto kind = FileIconKind(k);
        // Only the badge kind needs text, and with an empty one it would draw nothing and fail the
        // assertion below.
        std::string_view badge = kind == FileIconKind::Badge ? "RS" : "";
        SCOPED_TRACE(k);
        {
            IconCanvas p;
            draw_file_icon(p.c(), icon_of(kind, badge), WHITE, EVERYWHERE, X, Y);
            ASSERT_FALSE(p.ops.empty());
            Extent e = extent_of(p.ops);
            EXPECT_TRUE(e.within(X, Y, X + 12, Y + 15)) << e.x0 << " " << e.y0 << " " << e.x1 << " " << e.y1;
            for (const CanvasOp& op : p.ops) {
                EXPECT_EQ(op.color, WHITE);
                EXPECT_EQ(op.clip, EVERYWHERE);
            }
            // The log shows only what was requested; this makes sure that ink really reached the
            // buffer.
            EXPECT_GT(p.painted({X, Y, 12, 15}, true), 10);
            // Every kind looks different from the others.
            auto sig = signature(p.ops);
            EXPECT_EQ(std::count(seen.begin(), seen.end(), sig), 0);
            seen.push_back(sig);
        }
        {
            // Clipped to the left half of the box: nothing lands beside it.
            IconCanvas p;
            const Rect clip{X, Y, 6, 15};
            draw_file_icon(p.c(), icon_of(kind, badge), WHITE, clip, X, Y);
            EXPECT_EQ(p.painted(clip, false), 0);
        }
    }
}

TEST(Icons, ControlGlyphsStayInTheirExtents) {
    constexpr float CX = 32, CY = 32;
    struct Case {
        const char* name;
        std::function<void(render::Canvas&)> draw;
        Extent expected;
        size_t fills;
    };
    // Turns offsets from the anchor point into absolute coordinates. For most icons the anchor is
    // the centre, but the folders' offsets are all positive because their anchor is the top left
    // corner. The page is given as a position and size, so its extent is written out directly.
    auto ext = [](float x0, float y0, float x1, float y1) {
        return Extent{CX + x0, CY + y0, CX + x1, CY + y1};
    };
    // The gear's outermost points are the tooth corners nearest the axes.
    const float tooth = 6.4f * std::cos(0.1335f);
    const Case cases[] = {
        {"plus box", [](render::Canvas& c) { draw_plus_box_icon(c, WHITE, EVERYWHERE, CX, CY); },
         ext(-5.5f, -6, 5.5f, 6), 0},
        {"unstage", [](render::Canvas& c) { draw_unstage_icon(c, WHITE, EVERYWHERE, CX, CY); },
         ext(-5.5f, -6, 5.5f, 6), 0},
        {"new file", [](render::Canvas& c) { draw_new_file_icon(c, WHITE, EVERYWHERE, CX, CY); },
         ext(-5, -6, 5, 6), 0},
        {"copy", [](render::Canvas& c) { draw_copy_icon(c, WHITE, EVERYWHERE, CX, CY, 1); },
         ext(-6.25f, -6.75f, 6.25f, 6.75f), 0},
        {"gear", [](render::Canvas& c) { draw_gear_icon(c, WHITE, EVERYWHERE, CX, CY); },
         ext(-tooth, -tooth, tooth, tooth), 0},
        {"padlock", [](render::Canvas& c) { draw_padlock_icon(c, WHITE, EVERYWHERE, CX, CY); },
         ext(-3.875f, -4.75f, 3.875f, 4.875f), 0},
        {"keyboard", [](render::Canvas& c) { draw_keyboard_icon(c, WHITE, EVERYWHERE, CX, CY); },
         ext(-7.5f, -5.5f, 7.5f, 5.5f), 8},
        {"replace", [](render::Canvas& c) { draw_replace_icon(c, false, WHITE, EVERYWHERE, CX, CY); },
         ext(-6, -6, 6, 6), 0},
        {"replace all", [](render::Canvas& c) { draw_replace_icon(c, true, WHITE, EVERYWHERE, CX, CY); },
         ext(-6, -6, 6, 6.5f), 0},
        {"folder", [](render::Canvas& c) { draw_folder_icon(c, false, WHITE, EVERYWHERE, CX, CY); },
         ext(0.625f, 0.625f, 14.375f, 11.375f), 0},
        {"open folder", [](render::Canvas& c) { draw_folder_icon(c, true, WHITE, EVERYWHERE, CX, CY); },
         ext(0.625f, 0.625f, 14.625f, 11.375f), 0},
        {"page", [](render::Canvas& c) { draw_document_icon(c, WHITE, EVERYWHERE, 10, 12, 30, 40); },
         Extent{10, 12, 40, 52}, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        IconCanvas p;
        k.draw(p.c());
        auto strokes = p.strokes();
        ASSERT_EQ(strokes.size(), 1u);
        EXPECT_EQ(strokes[0].size, 1.25f);
        // Whatever is not a stroke counts as a fill here: eight for the keyboard, none for the
        // others.
        EXPECT_EQ(p.ops.size() - strokes.size(), k.fills);
        Extent e = extent_of(p.ops);
        // Each edge must match in both directions, so an icon that shrinks fails just as one that
        // grows does.
        EXPECT_NEAR(e.x0, k.expected.x0, 1e-3);
        EXPECT_NEAR(e.y0, k.expected.y0, 1e-3);
        EXPECT_NEAR(e.x1, k.expected.x1, 1e-3);
        EXPECT_NEAR(e.y1, k.expected.y1, 1e-3);
    }
}

TEST(Icons, SidebarToggleFrameSnapsToWholePixelsPlusItsOffset) {
    struct Case {
        float x, y;
        bool shown;
    };
    const Case cases[] = {
        {20, 20, true}, {20.4f, 19.6f, false}, {40.3f, 20.2f, true}, {27.5f, 31.49f, false}};
    // Holds the pixels of the first shown case, which later shown cases must reproduce exactly;
    // hidden ones are checked by geometry alone.
    std::optional<std::vector<uint32_t>> reference;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.x);
        IconCanvas p;
        draw_sidebar_toggle_icon(p.c(), k.shown, WHITE, EVERYWHERE, k.x, k.y);
        // For (20.4, 19.6) the corner is round(12.4) + 0.75 = 12.75 and round(12.6) + 1 = 14, the
        // same as for (20, 20). At x = 27.5 the tie in round(19.5) goes away from zero, giving
        // 20.75.
        float bx = std::round(k.x - 8) + 0.75f, by = std::round(k.y - 7) + 1;
        ASSERT_EQ(p.ops.size(), 1u);
        const auto& shapes = p.ops[0].shapes;
        ASSERT_EQ(shapes.size(), 9u);
        EXPECT_EQ(p.ops[0].size, 1.25f);
        Extent e = extent_of(p.ops);
        EXPECT_FLOAT_EQ(e.x0, bx);
        EXPECT_FLOAT_EQ(e.y0, by);
        EXPECT_FLOAT_EQ(e.x1, bx + 14.5f);
        EXPECT_FLOAT_EQ(e.y1, by + 12);
        // The divider: full height when the sidebar shows, short when not.
        const Shape& divider = shapes.back();
        // The divider must be the last shape for back() to find it. The short one runs from 3.5 to
        // 8.5, which centres its 5 px in the 12 px frame.
        EXPECT_FLOAT_EQ(divider.line.x0, bx + (k.shown ? 5 : 4));
        EXPECT_FLOAT_EQ(divider.line.y0, by + (k.shown ? 0 : 3.5f));
        EXPECT_FLOAT_EQ(divider.line.y1, by + (k.shown ? 12 : 8.5f));
        // Shown toggles at different sub-pixel spots paint the same pixels.
        if (k.shown) {
            std::vector<uint32_t> cut;
            // The window is 17 by 16 pixels, starting one pixel above and left of the frame's
            // whole-pixel corner. With bx = 12.75 it spans columns 11 to 27, and the right edge's
            // stroke ends at 27.25 + 0.625 = 27.875, still inside.
            for (int dy = -1; dy < 15; ++dy)
                for (int dx = -1; dx < 16; ++dx)
                    cut.push_back(p.at(uint32_t(int(bx) + dx), uint32_t(int(by) + dy)));
            if (reference)
                EXPECT_EQ(cut, *reference);
            else
                reference = cut;
        }
    }
}

TEST(Icons, BranchRingDiscsOnlyWithABackground) {
    constexpr float X = 30, Y = 30, C = 0.7f, WIDTH = 1.25f;
    const Color back{0.2f, 0.3f, 0.4f, 1};
    {
        IconCanvas p;
        draw_branch_icon(p.c(), WHITE, std::nullopt, EVERYWHERE, X, Y, C, WIDTH);
        ASSERT_EQ(p.ops.size(), 1u);
        EXPECT_EQ(p.ops[0].kind, CanvasOp::Kind::Stroke);
        EXPECT_EQ(p.ops[0].shapes.size(), 4u);
    }
    IconCanvas p;
    draw_branch_icon(p.c(), WHITE, back, EVERYWHERE, X, Y, C, WIDTH);
    ASSERT_EQ(p.ops.size(), 3u);
    // Discs first, so the rings stroke over them, filling up to the stroke.
    float m = 3 * C - WIDTH / 2;
    const Rect upper{X + 6 * C - m, Y - 6 * C - m, 2 * m, 2 * m};
    const Rect lower{X - 6 * C - m, Y + 6 * C - m, 2 * m, 2 * m};
    // The upper right disc is expected first, then the lower left one.
    for (int i = 0; i < 2; ++i) {
        const CanvasOp& disc = p.ops[size_t(i)];
        EXPECT_EQ(disc.kind, CanvasOp::Kind::Fill);
        EXPECT_EQ(disc.color, back);
        EXPECT_FLOAT_EQ(disc.rect.x, (i == 0 ? upper : lower).x);
        EXPECT_FLOAT_EQ(disc.rect.y, (i == 0 ? upper : lower).y);
        EXPECT_FLOAT_EQ(disc.rect.width, 2 * m);
    }
    EXPECT_EQ(p.ops[2].kind, CanvasOp::Kind::Stroke);
}

TEST(Icons, ScaleChangesGeometryNotWidth) {
    constexpr float X = 32, Y = 32;
    using Draw = std::function<void(render::Canvas&, float)>;
    const Draw drawers[] = {
        [](render::Canvas& c, float s) {
            draw_branch_icon(c, WHITE, std::nullopt, EVERYWHERE, X, Y, s, 1.25f);
        },
        [](render::Canvas& c, float s) { draw_copy_icon(c, WHITE, EVERYWHERE, X, Y, s); },
    };
    for (const Draw& draw : drawers) {
        // Separate canvases keep each log to a single drawing.
        IconCanvas one, two;
        draw(one.c(), 1);
        draw(two.c(), 2);
        ASSERT_EQ(one.ops.size(), 1u);
        ASSERT_EQ(two.ops.size(), 1u);
        EXPECT_EQ(one.ops[0].size, 1.25f);
        EXPECT_EQ(two.ops[0].size, 1.25f);
        Extent a = extent_of(one.ops), b = extent_of(two.ops);
        // The anchor is subtracted first because only offsets from it scale. The copy icon's left
        // edge goes from 32 - 6.25 = 25.75 to 32 - 12.5 = 19.5.
        EXPECT_FLOAT_EQ(b.x0 - X, 2 * (a.x0 - X));
        EXPECT_FLOAT_EQ(b.y0 - Y, 2 * (a.y0 - Y));
        EXPECT_FLOAT_EQ(b.x1 - X, 2 * (a.x1 - X));
        EXPECT_FLOAT_EQ(b.y1 - Y, 2 * (a.y1 - Y));
    }
}

TEST(Icons, BadPositionsDrawNothingOutsideTheClip) {
    // Smaller than the buffer on every side, so a leak in any direction has pixels to show up in.
    const Rect clip{16, 16, 20, 20};
    // NaN fails every ordered comparison, and 1e30 is finite but far beyond the range of an int,
    // so a check for infinity alone would let it through.
    for (float x : {NaN, INF, -INF, 1e30f, -1e30f}) {
        IconCanvas p;
        draw_file_icon(p.c(), icon_of(FileIconKind::Archive), WHITE, clip, x, 20);
        draw_file_icon(p.c(), icon_of(FileIconKind::Badge, "RS"), WHITE, clip, 20, x);
        draw_folder_icon(p.c(), true, WHITE, clip, x, x);
        // Here the bad value is the page's width, while its position stays valid.
        draw_document_icon(p.c(), WHITE, clip, 20, 20, x, 10);
        draw_branch_icon(p.c(), WHITE, Color{0, 0, 1, 1}, clip, x, 20, 1, 1.25f);
        draw_keyboard_icon(p.c(), WHITE, clip, x, 20);
        draw_sidebar_toggle_icon(p.c(), true, WHITE, clip, x, x);
        draw_gear_icon(p.c(), WHITE, clip, 20, x);
        // One canvas collects all eight drawings, so a failure names the bad value but not the
        // icon. What lands inside the clip is left open.
        EXPECT_EQ(p.painted(clip, false), 0) << x;
    }
}

TEST(Icons, FileIconColourIsTheThemesOpaqueColour) {
    FileIcon shell = file_icon_for_name("Makefile");
    // Asserted first because the two greens below belong to this kind.
    ASSERT_EQ(shell.kind, FileIconKind::Shell);
    // Passing true selects the lighter green and false the darker one. Each 8-bit channel is
    // divided by 255.
    EXPECT_EQ(file_icon_color(shell, true), (Color{0x8C / 255.f, 0xCB / 255.f, 0x84 / 255.f, 1}));
    EXPECT_EQ(file_icon_color(shell, false), (Color{0x3D / 255.f, 0x7F / 255.f, 0x35 / 255.f, 1}));
    // A stored colour of 0 is plain black, not a sign that no colour was set, and the alpha is 1
    // even so.
    EXPECT_EQ(file_icon_color(FileIcon{FileIconKind::File, {}, 0, 0}, true), (Color{0, 0, 0, 1}));
}
