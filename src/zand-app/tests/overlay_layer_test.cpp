// The overlays' open and close animations on a fake clock: the open path
// probed at a few pixels, the slots' life through whole frames, the prompt's
// rectangle and the fading places list.

#include "zand-app/app/app.h"
#include "zand-app/app/state/bench_mode.h"
#include "zand-app/app/state/window_state.h"
#include "zand-app/editor/definition/places_popup.h"
#include "zand-app/editor/state/navigation_state.h"
#include "zand-app/frame/state/notices.h"
#include "zand-app/frame/state/overlay_layer.h"
#include "zand-app/settings/state/layout.h"
#include "zand-app/tests/logged_canvas.h"
#include "zand-render/canvas.h"
#include "zand-shell/fake_shell.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

using namespace zand;
using namespace zand::app;
using namespace std::chrono_literals;
using render::Color;
using render::Rect;

namespace {

constexpr uint32_t W = 600, H = 300;
constexpr Rect CARD{100, 50, 400, 200};
constexpr Color RED{1, 0, 0, 1};
constexpr Color GREEN{0, 1, 0, 1};

struct Overlay : test::LoggedCanvasWindow {
    Overlay() : LoggedCanvasWindow(W, H, 10) {}
    uint32_t at(float x, float y) const { return pixels[size_t(y) * W + size_t(x)] & 0xffffff; }
    static int red(uint32_t p) { return int(p >> 16 & 0xff); }
    static int green(uint32_t p) { return int(p >> 8 & 0xff); }
};

// A whole window drawing its frames into the fake shell's surface.
struct Frames {
    shell::FakeShell shell;
    App app = App::create(std::nullopt, BenchRun{}, config::Settings{});
    Frames() {
        shell::WindowAttributes attributes;
        attributes.inner_size = {800, 500};
        auto window = *shell.create_window(attributes);
        app.native_window = window;
        app.renderer.emplace(*render::WindowRenderer::create(window, Color{}, render::FontSet::create()));
        app.client_decorations = false;
    }
    ClosingSnapshot& prompt() { return app.closing_snapshots[OVERLAY_SLOT_PROMPT]; }
};

} // namespace

// The overlay is painted, its picture taken, what it painted around itself
// erased, and the picture drawn from 95 % of its size, fading in.
TEST(OverlayLayer, OpeningGrowsFromNinetyFivePercentAndFadesIn) {
    struct Case {
        const char* what;
        std::chrono::milliseconds elapsed;
        int centre_min, centre_max;
        bool edge_shown;
    };
    const Case cases[] = {
        {"at the start: invisible", 0ms, 0, 0, false},
        {"early: faint and smaller", 22ms, 40, 120, false},
        {"at 220 ms: whole and opaque", 220ms, 255, 255, true},
    };
    for (const Case& c : cases) {
        Overlay o;
        o.app.track_overlay_transition(OVERLAY_SLOT_QUICK_OPEN, true);
        o.shell.clock->advance(c.elapsed);
        o.app.paint_with_open_animation(
            *o.canvas, OVERLAY_SLOT_QUICK_OPEN, CARD, 10, [](render::Canvas& canvas) {
                canvas.fill_rect_in_clip(CARD, RED, {}, canvas.clip);
                canvas.fill_rect_in_clip({CARD.x - 12, CARD.y + 20, 4, 4}, GREEN, {}, canvas.clip);
            });
        const int centre = Overlay::red(o.at(300, 150));
        EXPECT_GE(centre, c.centre_min) << c.what;
        EXPECT_LE(centre, c.centre_max) << c.what;
        EXPECT_EQ(Overlay::red(o.at(CARD.x + 2, 150)) == 255, c.edge_shown) << c.what;
        EXPECT_LT(Overlay::green(o.at(CARD.x - 10, CARD.y + 22)), 0x40)
            << c.what << ": painted around, then erased";
        const ClosingSnapshot& s = o.app.closing_snapshots[OVERLAY_SLOT_QUICK_OPEN];
        ASSERT_TRUE(s.image) << c.what;
        EXPECT_EQ(s.image->size(), size_t(CARD.width * CARD.height)) << c.what;
        EXPECT_EQ((*s.image)[size_t(CARD.width) * 100 + 200] & 0xffffff, 0xff0000u)
            << c.what << ": the clean picture";
        EXPECT_EQ(s.rect, CARD) << c.what;
    }
}

// Open, shown, close, reopen while closing, close: the slot through frames.
TEST(OverlayLayer, SlotOpensKeepsItsPictureClosesAndRestartsOnReopen) {
    Frames f;
    f.app.prompt_field.emplace();
    f.app.redraw();
    EXPECT_TRUE(f.prompt().opening);
    EXPECT_TRUE(f.prompt().shown);
    EXPECT_EQ(f.prompt().duration, std::chrono::nanoseconds(220ms));
    EXPECT_EQ(f.prompt().rect, top_bar_prompt_rect(f.app.layout.editor_area));
    EXPECT_TRUE(f.app.animating(shell::monotonic_now()));
    // The field was painted inside the card.
    EXPECT_FALSE(f.app.prompt_field->painted.stops.empty());

    // Shown after its animation: the picture survives every frame, so that
    // a close has something to shrink.
    f.shell.clock->advance(220ms);
    f.app.redraw();
    f.shell.clock->advance(16ms);
    f.app.redraw();
    EXPECT_FALSE(f.prompt().duration);
    ASSERT_TRUE(f.prompt().image);
    EXPECT_FALSE(f.prompt().image->empty());

    f.app.prompt_field.reset();
    f.app.redraw();
    EXPECT_FALSE(f.prompt().opening);
    EXPECT_FALSE(f.prompt().shown);
    EXPECT_EQ(f.prompt().duration, std::chrono::nanoseconds(150ms));
    ASSERT_TRUE(f.prompt().image);
    EXPECT_FALSE(f.prompt().image->empty());

    // Reopened while closing: a new opening from now.
    f.shell.clock->advance(50ms);
    f.app.prompt_field.emplace();
    f.app.redraw();
    EXPECT_TRUE(f.prompt().opening);
    EXPECT_EQ(f.prompt().started, shell::monotonic_now());
    EXPECT_EQ(f.prompt().duration, std::chrono::nanoseconds(220ms));

    // Closed for good: after 150 ms the slot lets go of its pictures.
    f.shell.clock->advance(220ms);
    f.app.redraw();
    f.app.prompt_field.reset();
    f.app.redraw();
    f.shell.clock->advance(150ms);
    f.app.redraw();
    EXPECT_FALSE(f.prompt().duration);
    EXPECT_FALSE(f.prompt().image);
    EXPECT_FALSE(f.prompt().background);
}

TEST(OverlayLayer, PromptIsCentredAtMost320WideAndEmptyInANarrowArea) {
    struct Case {
        Rect area;
        Rect prompt;
    };
    const Case cases[] = {
        {{200, 40, 1000, 600}, {540, 48, 320, 36}},
        {{0, 40, 301, 600}, {20, 48, 261, 36}},
        {{100, 40, 30, 600}, {115, 48, 0, 36}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(top_bar_prompt_rect(c.area), c.prompt) << c.area.width;

    // The empty prompt is still painted, its ring alone, and captured.
    Overlay o;
    o.app.layout.editor_area = {100, 40, 30, 200};
    o.app.prompt_field.emplace();
    o.app.draw_overlay_layer(*o.canvas);
    EXPECT_TRUE(std::ranges::any_of(o.ops, [&](const render::CanvasOp& op) {
        return op.kind == render::CanvasOp::Kind::Fill && op.rect == Rect{114, 47, 2, 38};
    }));
    const ClosingSnapshot& s = o.app.closing_snapshots[OVERLAY_SLOT_PROMPT];
    EXPECT_EQ(s.rect.width, 0);
    ASSERT_TRUE(s.image);
    EXPECT_TRUE(s.image->empty());
}

TEST(OverlayLayer, ClosedPlacesListFadesInPlaceUntilThePickerReopens) {
    Overlay o;
    const Rect picker{100, 50, 300, 200};
    // A picker without places shrinks away through its slot; no list fades.
    o.app.layout.quick_open = picker;
    o.app.quick_open.visible = true;
    o.app.close_quick_open();
    EXPECT_FALSE(o.app.quick_open.fading_places);

    o.app.layout.quick_open = picker;
    o.app.quick_open.visible = true;
    o.app.quick_open.places_anchor = 4;
    o.app.places_popup = std::make_shared<PlacesPopup>();
    o.app.places_popup->kind = navigation::PlaceKind::Usages;
    o.app.places_popup->items.push_back({0, "/p/a.c", "a.c", "area(w);", {{0, 4}}, 1});
    o.app.close_quick_open();
    ASSERT_TRUE(o.app.quick_open.fading_places);
    EXPECT_EQ(o.app.quick_open.fading_places->rect, picker);
    EXPECT_EQ(o.app.quick_open.fading_places->animation.duration, std::chrono::nanoseconds(110ms));
    o.shell.clock->advance(55ms);
    const auto fading_count = [&] {
        return std::find_if(o.ops.begin(), o.ops.end(), [](const render::CanvasOp& op) {
            return op.kind == render::CanvasOp::Kind::Text && op.text == "1 usage";
        });
    };
    o.ops.clear();
    o.app.draw_overlay_layer(*o.canvas);
    const auto label = fading_count();
    ASSERT_NE(label, o.ops.end());
    EXPECT_NEAR(label->opacity, 0.75f, 1e-3) << "halfway through the fade";
    EXPECT_EQ(o.canvas->opacity, 1) << "the fade ends with the list";

    // Quick open opens only over a folder.
    o.app.folder = "/p";
    o.app.open_quick_open();
    EXPECT_FALSE(o.app.quick_open.fading_places);
    o.ops.clear();
    o.app.draw_overlay_layer(*o.canvas);
    EXPECT_EQ(fading_count(), o.ops.end());
}
