// The shared controls painted into a small buffer with the machine's fonts:
// buttons, check boxes, search toggles, scrollbars and cards, probed at a
// few pixels.

#include "zand-app/app/app.h"
#include "zand-app/app/state/bench_mode.h"
#include "zand-app/app/state/window_state.h"
#include "zand-app/frame/state/notices.h"
#include "zand-app/kit/controls.h"
#include "zand-app/kit/theme_slot.h"
#include "zand-app/settings/state/layout.h"
#include "zand-config/app_state.h"
#include "zand-editor/backup_store.h"
#include "zand-editor/find/search_matcher.h"
#include "zand-render/canvas.h"
#include "zand-render/font_discovery.h"
#include "zand-shell/fake_shell.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace zand;
using namespace zand::app;
using render::Color;
using render::Rect;

namespace {

constexpr uint32_t W = 200, H = 100;
// Held without opacity bits, because at() strips the top byte before any comparison.
constexpr uint32_t BACKGROUND = 0x000000;
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();

// The fonts are looked up on the first call and then shared by every Paint, so the many small
// buffers below don't repeat the search.
render::FontSetRef machine_fonts() {
    static render::FontSetRef fonts = *render::discover_fonts(std::nullopt, std::nullopt);
    return fonts;
}

// A black 200 × 100 buffer painted through the renderer of a window.
struct Paint {
    shell::FakeShell shell;
    App app = App::create(std::nullopt, BenchRun{}, config::Settings{});
    std::vector<uint32_t> pixels = std::vector<uint32_t>(W * H, render::PIXEL_OPAQUE | BACKGROUND);
    // Optional because it can only be built once the renderer exists. It is declared last, so it
    // is destroyed before the pixels and the renderer it was built over.
    std::optional<render::Canvas> canvas;

    Paint() {
        shell::WindowAttributes attributes;
        attributes.inner_size = {W, H};
        auto window = *shell.create_window(attributes);
        // The steps depend on each other: the renderer needs the window, and the canvas needs the
        // renderer. The font metrics are applied before anything is drawn.
        app.native_window = window;
        app.renderer.emplace(*render::WindowRenderer::create(window, Color{}, machine_fonts()));
        app.apply_font_metrics(12, 13);
        canvas.emplace(pixels, W, H, W, *app.renderer);
    }
    // Rows are W pixels apart. There is no range check, so x must be within 0 to 199 and y within
    // 0 to 99.
    uint32_t at(int x, int y) const { return pixels[size_t(y) * W + size_t(x)] & 0xffffff; }
    const Color& slot(ThemeSlot n) const { return app.theme->color(n); }
    // Whether every pixel outside `r` is still the background.
    bool untouched_outside(const Rect& r) const {
        for (uint32_t y = 0; y < H; ++y)
            for (uint32_t x = 0; x < W; ++x) {
                // The far edges are exclusive: {113, 6, 6, 24} covers x 113 to 118 and y 6 to 29.
                // A pixel is judged by its top left corner.
                bool inside = float(x) >= r.x && float(x) < r.x + r.width && float(y) >= r.y &&
                              float(y) < r.y + r.height;
                if (!inside && at(int(x), int(y)) != BACKGROUND) return false;
            }
        return true;
    }
    // A rectangle of zero size contains no pixel, so the whole buffer is checked.
    bool untouched() const { return untouched_outside({}); }
};

// Returns a signed int so that callers can subtract two channels and get a negative difference.
int channel(uint32_t p, int shift) {
    return int((p >> shift) & 0xff);
}

// `color` blended over `under` at coverage `a`.
uint32_t over(const Color& color, uint32_t under, float a = 1) {
    auto mix = [&](float c, int shift) {
        float k = color.a * a;
        return uint32_t(std::lround(float(channel(under, shift)) * (1 - k) + c * 255 * k));
    };
    return mix(color.r, 16) << 16 | mix(color.g, 8) << 8 | mix(color.b, 0);
}

// Each channel is compared on its own and the tolerance is inclusive, which leaves room for
// rounding in the renderer's blending.
bool near(uint32_t p, uint32_t q, int tolerance = 2) {
    for (int shift : {0, 8, 16})
        if (std::abs(channel(p, shift) - channel(q, shift)) > tolerance) return false;
    return true;
}

// Whether the strongest ink inside `r` (the pixel farthest from `under`)
// lies on the way from `under` to `color`, as text of that colour would.
bool ink_is(const Paint& p, const Rect& r, uint32_t under, const Color& color) {
    uint32_t best = under;
    int best_distance = 0;
    for (int y = int(r.y); y < int(r.y + r.height); ++y)
        for (int x = int(r.x); x < int(r.x + r.width); ++x) {
            uint32_t q = p.at(x, y);
            int d = 0;
            for (int shift : {0, 8, 16})
                d += std::abs(channel(q, shift) - channel(under, shift));
            if (d > best_distance) best = q, best_distance = d;
        }
    // Nothing in the rectangle differs from the ground, so no ink was painted there.
    if (best_distance == 0) return false;
    uint32_t full = over(color, under);
    // The coverage, from the channel that moves most.
    int shift = 0, span = 0;
    for (int s : {0, 8, 16})
        if (std::abs(channel(full, s) - channel(under, s)) > span)
            shift = s, span = std::abs(channel(full, s) - channel(under, s));
    // The expected colour equals the ground in every channel. No coverage can be derived, and the
    // division below would be by zero.
    if (span == 0) return false;
    float a = float(channel(best, shift) - channel(under, shift)) /
              float(channel(full, shift) - channel(under, shift));
    // Coverage of 0.3 or less is rejected, since a trace that faint says too little about its
    // colour. The tolerance is wider here because the coverage itself comes from a rounded
    // channel.
    return a > 0.3f && near(best, over(color, under, a), 6);
}

} // namespace

TEST(Controls, TotalClampAndThumbGeometry) {
    EXPECT_EQ(total_clamp(5, 10, 2), 10); // crossed bounds: the lower wins
    // NaN fails every ordered comparison, so the result for it is pinned to the lower bound.
    EXPECT_EQ(total_clamp(NaN, 1, 3), 1);
    EXPECT_EQ(total_clamp(2, 1, 3), 2);

    struct Case {
        const char* what;
        Rect track;
        float offset, content;
        std::optional<Rect> thumb;
    };
    // The expected thumbs are 6 px wide, start 7 px left of the track's right edge and keep 6 px
    // free at both ends. Their height is the free length times track over content, at least 24 px
    // but no more than the free length. A track of 100 leaves 88, so content of 200 gives 44.
    // Offset 50 is half of the scrollable 100, so the thumb moves half of the remaining 44, which
    // is 22.
    const Case cases[] = {
        {"a 20 px track gives an 8 px thumb", {0, 0, 10, 20}, 0, 100, Rect{3, 6, 6, 8}},
        {"content as tall as the track", {0, 0, 10, 20}, 0, 20, std::nullopt},
        {"at least 24 px", {10, 0, 10, 100}, 0, 10000, Rect{13, 6, 6, 24}},
        {"half way", {0, 0, 10, 100}, 50, 200, Rect{3, 6 + 22, 6, 44}},
        {"an offset past the end stops at the end", {0, 10, 10, 100}, 1000, 200, Rect{3, 10 + 6 + 44, 6, 44}},
        {"a negative offset stops at the start", {0, 0, 10, 100}, -50, 200, Rect{3, 6, 6, 44}},
        {"a NaN offset counts as the start", {0, 0, 10, 100}, NaN, 200, Rect{3, 6, 6, 44}},
        {"a track shorter than its insets", {0, 0, 10, 10}, 0, 100, Rect{3, 6, 6, 0}},
        {"an empty track", {0, 0, 10, 0}, 0, 100, std::nullopt},
        {"a negative track", {0, 0, 10, -20}, 0, 100, std::nullopt},
        {"a NaN track", {0, 0, 10, NaN}, 0, 100, std::nullopt},
        {"a NaN content height", {0, 0, 10, 20}, 0, NaN, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(scrollbar_thumb(c.track, c.offset, c.content), c.thumb) << c.what;
}

TEST(Controls, ScrollbarColourFollowsHoverAndFadeState) {
    struct Case {
        float hover;
        ThemeSlot slot;
    };
    for (Case c : {Case{0, ThemeSlot::ScrollbarThumb}, Case{1, ThemeSlot::ScrollbarThumbHover}}) {
        Paint p;
        // Shown since a scroll just now; hovered in the second case.
        ScrollbarFadeState& fade = p.app.scrollbars[3];
        fade.in_use = true;
        fade.owner = 7;
        fade.last_scroll = shell::monotonic_now();
        // Both fades have equal values and no time set, so they are at rest. The thumb then has
        // exactly one slot's colour rather than a mix of two.
        fade.opacity = FadeValue{1, 1, std::nullopt};
        fade.emphasis = FadeValue{c.hover, c.hover, std::nullopt};
        if (c.hover > 0) p.app.frame.hover_target = PointerTarget{PointerTargetKind::Scrollbar, 3};
        // Content of 400 would give a thumb of 88 × 100 / 400 = 22 px, which is raised to the
        // minimum of 24. Its left edge is at 120 - 7 = 113.
        float opacity = draw_scrollbar(p.app, *p.canvas, 3, 7, {100, 0, 20, 100}, 0, 400);
        EXPECT_EQ(opacity, 1);
        // Thumb: x 113..119, y 6..30.
        EXPECT_TRUE(near(p.at(116, 18), over(p.slot(c.slot), BACKGROUND))) << c.hover;
        EXPECT_TRUE(p.untouched_outside({113, 6, 6, 24}));
    }
    // The content fits: the bar fades out and nothing is painted.
    Paint p;
    // Content of 100 equals the track's height, so there is nothing to scroll. The returned
    // opacity is 0 even though this bar has no earlier fade state.
    EXPECT_EQ(draw_scrollbar(p.app, *p.canvas, 3, 7, {100, 0, 20, 100}, 0, 100), 0);
    EXPECT_TRUE(p.untouched());
}

TEST(Controls, ButtonsByKindStateAndHover) {
    const Rect rect{20, 20, 120, 28};
    struct Case {
        ButtonKind kind;
        bool enabled, hovered;
        ThemeSlot background, label;
        // Only the hovered primary button sets this: it keeps its slot and is painted fainter,
        // while the other kinds change to another slot.
        float background_alpha = 1;
    };
    // A disabled button ignores the pointer, so its hovered rows expect the resting fill. Only the
    // primary kind also changes its label colour when disabled.
    const Case cases[] = {
        {ButtonKind::Primary, true, false, ThemeSlot::AccentStrong, ThemeSlot::TextOnAccent},
        {ButtonKind::Primary, true, true, ThemeSlot::AccentStrong, ThemeSlot::TextOnAccent, 0.85f},
        {ButtonKind::Normal, true, false, ThemeSlot::HoverFill, ThemeSlot::Text},
        {ButtonKind::Normal, true, true, ThemeSlot::PressedFill, ThemeSlot::Text},
        {ButtonKind::Danger, true, false, ThemeSlot::HoverFill, ThemeSlot::Error},
        {ButtonKind::Danger, true, true, ThemeSlot::PressedFill, ThemeSlot::Error},
        {ButtonKind::Primary, false, true, ThemeSlot::HoverFill, ThemeSlot::TextDim},
        {ButtonKind::Normal, false, true, ThemeSlot::HoverFill, ThemeSlot::Text},
        {ButtonKind::Danger, false, false, ThemeSlot::HoverFill, ThemeSlot::Error},
    };
    for (const Case& c : cases) {
        Paint p;
        float end = draw_button(p.app, *p.canvas, rect, "Save All", c.kind, c.enabled, c.hovered);
        // The colour as blended on black is needed twice: for the fill probe, and as the ground
        // against which the label's ink is measured.
        uint32_t fill = over(p.slot(c.background), BACKGROUND, c.background_alpha);
        const auto why = ::testing::Message() << int(c.kind) << c.enabled << c.hovered;
        // 4 px in from the left edge and half way down, which is clear of both the rounded corners
        // and the centred label.
        EXPECT_TRUE(near(p.at(24, 34), fill)) << why;
        EXPECT_TRUE(ink_is(p, {50, 20, 60, 28}, fill, p.slot(c.label))) << why;
        EXPECT_TRUE(p.untouched_outside(rect)) << why;
        // The label is centred.
        float width = p.canvas->fonts.text_width(render::SLOT_INTERFACE, "Save All", 13);
        // The function returns the label's right end. The button spans 20 to 140, so its centre is
        // 80 and half the text width is added. One pixel is allowed for rounding.
        EXPECT_NEAR(end, 80 + width / 2, 1) << why;
    }
}

TEST(Controls, CheckBoxes) {
    const Rect rect{10, 10, 100, 20}; // box at (10, 14)
    Paint checked;
    draw_labeled_checkbox(checked.app, *checked.canvas, rect, "Wrap", true);
    // Two pixels in from the box's corner, where the fill shows and the tick does not reach.
    EXPECT_TRUE(near(checked.at(12, 16), over(checked.slot(ThemeSlot::Accent), BACKGROUND)));
    EXPECT_TRUE(ink_is(checked, {30, 10, 60, 20}, BACKGROUND, checked.slot(ThemeSlot::Text)));
    // The tick crosses the box in theme colour 15.
    EXPECT_TRUE(ink_is(checked, {13, 17, 3, 3}, over(checked.slot(ThemeSlot::Accent), BACKGROUND),
                       checked.slot(ThemeSlot::TextOnAccent)));

    Paint unchecked;
    draw_labeled_checkbox(unchecked.app, *unchecked.canvas, rect, "Wrap", false);
    // An unchecked box is only an outline, so the ground must show through it exactly.
    EXPECT_EQ(unchecked.at(16, 20), BACKGROUND);                                      // inside the outline
    EXPECT_TRUE(
        near(unchecked.at(16, 14), over(unchecked.slot(ThemeSlot::TextDim), BACKGROUND), 3)); // its top edge
    EXPECT_TRUE(unchecked.untouched_outside(rect));

    // A label far too long for the rectangle is cut at its edge.
    Paint cut;
    // 500 wide letters would run far past x 50, so any missing clip would leave ink outside the
    // rectangle.
    draw_labeled_checkbox(cut.app, *cut.canvas, {10, 10, 40, 20}, std::string(500, 'W'), true);
    EXPECT_TRUE(cut.untouched_outside({10, 10, 40, 20}));
}

TEST(Controls, SearchToggles) {
    const Rect clip{0, 0, 200, 100};
    auto toggle = [](float x, ToggleState on, bool hovered) {
        return SearchToggle{{x, 10, 24, 24}, on, hovered};
    };
    // A list that begins with no toggle paints nothing, whatever follows.
    Paint none;
    // The first entry is absent and ends the list, so the two that are on behind it must not show
    // either.
    draw_search_toggles(none.app, *none.canvas,
                        {toggle(10, ToggleState::Absent, true), toggle(40, ToggleState::On, true),
                         toggle(70, ToggleState::On, false)},
                        clip);
    EXPECT_TRUE(none.untouched());

    Paint p;
    draw_search_toggles(p.app, *p.canvas,
                        {toggle(10, ToggleState::On, true), toggle(40, ToggleState::Off, false),
                         toggle(70, ToggleState::Absent, false)},
                        clip);
    // On and hovered: the hover fill over the on fill; the glyph in colour 16.
    uint32_t hovered_fill =
        over(p.slot(ThemeSlot::HoverFill), over(p.slot(ThemeSlot::SelectionFocused), BACKGROUND));
    // Three pixels in from the toggle's left edge at mid height, beside the glyph, so only the
    // fills are measured.
    EXPECT_TRUE(near(p.at(13, 22), hovered_fill));
    EXPECT_TRUE(ink_is(p, {10, 10, 24, 24}, hovered_fill, p.slot(ThemeSlot::Accent)));
    // Off: no fill, the glyph and its bracket in colour 13.
    EXPECT_EQ(p.at(43, 22), BACKGROUND);
    EXPECT_TRUE(ink_is(p, {40, 10, 24, 24}, BACKGROUND, p.slot(ThemeSlot::TextSecondary)));
    // The list ended at the second.
    EXPECT_TRUE(p.untouched_outside({10, 10, 54, 24}));

    // Clipped to the clip rectangle.
    Paint clipped;
    draw_search_toggles(clipped.app, *clipped.canvas,
                        {toggle(10, ToggleState::On, true), toggle(40, ToggleState::On, true),
                         toggle(70, ToggleState::On, true)},
                        {0, 0, 52, 100});
    // The clip ends at x 52, inside the second toggle, which spans 40 to 64. The third, from 70,
    // lies wholly beyond it.
    EXPECT_TRUE(clipped.untouched_outside({0, 0, 52, 100}));
    // The second toggle must be cut, not dropped, so its part left of the clip edge still has its
    // fill.
    EXPECT_NE(clipped.at(45, 12), BACKGROUND);
}

TEST(Controls, Cards) {
    Paint p;
    const Color fill{0.2f, 0.4f, 0.6f, 1};
    draw_card(*p.canvas, *p.app.theme, {40, 20, 100, 50}, fill);
    // The fill is opaque, so the comparison can be exact: 51, 102, 153. The next probe is the
    // first column of the straight left edge, which has to be fully covered as well.
    EXPECT_EQ(p.at(90, 45), over(fill, BACKGROUND));
    EXPECT_EQ(p.at(40, 45), over(fill, BACKGROUND));
    EXPECT_NE(p.at(40, 20), over(fill, BACKGROUND)); // the rounded corner
    // The ring just outside the card's straight edge.
    EXPECT_TRUE(near(p.at(39, 45), over(p.slot(ThemeSlot::BoxRing), BACKGROUND), 3));
    // The shadow reaches no further than its blur below the dropped box.
    EXPECT_TRUE(p.untouched_outside({40 - 17, 20 - 17, 100 + 34, 50 + 38}));
}

TEST(Controls, BadRectanglesPaintNothing) {
    const float inf = std::numeric_limits<float>::infinity();
    const Rect bad[] = {{NaN, 10, 50, 20}, {10, 10, NaN, 20}, {10, 10, -50, 20},
                        {10, 10, 50, -20}, {10, 10, 0, 20},   {10, 10, inf, 20}};
    // All controls share one buffer per rectangle, so a single stray pixel from any of them fails
    // the check.
    for (const Rect& r : bad) {
        Paint p;
        draw_button(p.app, *p.canvas, r, "OK", ButtonKind::Primary, true, false);
        draw_labeled_checkbox(p.app, *p.canvas, r, "Wrap", true);
        draw_card(*p.canvas, *p.app.theme, r, p.slot(ThemeSlot::PopupBackground));
        draw_scrollbar(p.app, *p.canvas, 0, 1, r, 0, 1000);
        draw_search_toggles(p.app, *p.canvas, {SearchToggle{r, ToggleState::On, true}}, {0, 0, 200, 100});
        // Here the toggle is sound and the clip is bad. Such a clip must let nothing through
        // rather than count as no clip at all.
        draw_search_toggles(p.app, *p.canvas, {SearchToggle{{10, 10, 24, 24}, ToggleState::On, true}}, r);
        EXPECT_TRUE(p.untouched()) << r.x << " " << r.width << " " << r.height;
    }
}

TEST(Controls, ClosingOverlayFadesAndStopsWhenTheCaptureNoLongerFits) {
    using namespace std::chrono_literals;
    const Rect card{50, 20, 60, 40};
    const uint32_t red = 0xff0000;
    // Fills slot 1 with a capture that meets every condition for painting and returns a pointer
    // into the app, so a case can spoil one field. The pointer is good only as long as that Paint
    // lives.
    auto closing = [&](Paint& p) {
        ClosingSnapshot& s = p.app.closing_snapshots[1];
        s.image = std::vector<uint32_t>(60 * 40, render::PIXEL_OPAQUE | red);
        s.started = shell::monotonic_now();
        s.duration = 150ms;
        s.rect = card;
        // Given as edges, not as a size: 50 + 60 = 110 and 20 + 40 = 60, which matches the 60 × 40
        // pixels of the image.
        s.device_rect = {50, 20, 110, 60};
        s.capture_scale = p.canvas->scale;
        return &s;
    };
    struct Case {
        const char* what;
        // The lambdas below capture nothing, so they convert to plain function pointers.
        void (*change)(ClosingSnapshot&);
        bool painted;
    };
    // Each case after the first breaks exactly one condition, so a failure points to the check
    // that was lost.
    const Case cases[] = {
        {"a closed overlay's capture", [](ClosingSnapshot&) {}, true},
        {"the scale changed", [](ClosingSnapshot& s) { s.capture_scale *= 2; }, false},
        {"the card moved", [](ClosingSnapshot& s) { s.rect.x += 1; }, false},
        {"still shown", [](ClosingSnapshot& s) { s.shown = true; }, false},
        {"opening", [](ClosingSnapshot& s) { s.opening = true; }, false},
        {"no animation", [](ClosingSnapshot& s) { s.duration.reset(); }, false},
        {"no capture", [](ClosingSnapshot& s) { s.image.reset(); }, false},
    };
    for (const Case& c : cases) {
        Paint p;
        c.change(*closing(p));
        draw_overlay_closing(p.app, *p.canvas, 1);
        // The centre of the card. No time is advanced between the start and the drawing, so a
        // painted capture is still exactly red.
        EXPECT_EQ(p.at(80, 40) == red, c.painted) << c.what;
        if (!c.painted) {
            EXPECT_TRUE(p.untouched()) << c.what;
        }
    }

    // Half way it is fainter; at the end nothing shows; the
    // capture is kept for the frames still to come.
    Paint p;
    ClosingSnapshot* s = closing(p);
    // Half of the 150 ms. Only the bounds are checked, so the shape of the fade may change without
    // breaking the test.
    p.shell.clock->advance(75ms);
    draw_overlay_closing(p.app, *p.canvas, 1);
    int half = channel(p.at(80, 40), 16);
    EXPECT_GT(half, 0);
    EXPECT_LT(half, 0xff);
    // Drawing must not consume the capture, since the next frame of the fade needs all 2400 pixels
    // again.
    ASSERT_TRUE(s->image);
    EXPECT_EQ(s->image->size(), 60u * 40u);
    Paint end;
    closing(end);
    // The full duration has passed, so no red may be left even though the slot still holds its
    // image.
    end.shell.clock->advance(150ms);
    draw_overlay_closing(end.app, *end.canvas, 1);
    EXPECT_EQ(channel(end.at(80, 40), 16), 0);
    draw_overlay_closing(end.app, *end.canvas, 4); // no such slot
}
