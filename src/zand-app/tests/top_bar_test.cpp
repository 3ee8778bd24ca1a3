// The top bar's buttons read back from the canvas's operation log: the
// view-mode switch with its recorded mode and its fade, and the window
// controls with their hover colours.

#include "zand-app/app/app.h"
#include "zand-app/layout/layout.h"
#include "zand-app/tests/logged_canvas.h"
#include "zand-shell/fake_shell.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

using namespace zand;
using namespace zand::app;
using render::CanvasOp;
using render::Rect;
using namespace std::chrono_literals;

namespace {

constexpr uint32_t W = 1280, H = 820;

// A window with its own decorations, fonts of fixed advances, and a canvas
// that logs what it paints.
struct TopBar : test::LoggedCanvasWindow {
    TopBar() : LoggedCanvasWindow(W, H, 13) { app.client_decorations = true; }
    editor::Document& open(std::string path) {
        auto doc = editor::Document::new_document(++app.documents.last_id, platform::Rope("x\n"));
        doc.path = std::filesystem::path(path);
        app.documents.documents.push_back(std::move(doc));
        app.documents.active = app.documents.documents.size() - 1;
        return app.documents.documents.back();
    }
    // The frame's upkeep and layout, then the buttons.
    void paint_buttons() {
        ops.clear();
        app.update_panel_flags();
        app.relayout();
        app.draw_top_bar_buttons(*canvas);
    }
    const render::Color& slot(size_t n) const { return app.theme->colors[n]; }
    std::vector<CanvasOp> fills(size_t colour) const {
        std::vector<CanvasOp> out;
        for (const CanvasOp& op : ops)
            if (op.kind == CanvasOp::Kind::Fill && op.color == slot(colour)) out.push_back(op);
        return out;
    }
    std::vector<CanvasOp> strokes() const {
        std::vector<CanvasOp> out;
        for (const CanvasOp& op : ops)
            if (op.kind == CanvasOp::Kind::Stroke) out.push_back(op);
        return out;
    }
};

} // namespace

TEST(TopBar, MarkdownSplitFillsTheMiddleSegmentAndKeepsItWhileFading) {
    TopBar t;
    t.open("/tmp/notes.md").set_preview_mode(editor::PreviewMode::Split);
    t.open("/tmp/plain.txt");
    t.app.documents.active = 0;
    t.app.frame.hover_target = {PointerTargetKind::PreviewModeSegment, 0, 0};
    t.paint_buttons();
    const Rect sw = t.app.layout.view_mode_switch;
    ASSERT_EQ(sw.width, 92);
    EXPECT_EQ(t.app.top_bar.recorded_view_mode, uint8_t(1));
    EXPECT_TRUE(t.app.top_bar.switch_interactive);
    auto current = t.fills(23);
    ASSERT_EQ(current.size(), 1u);
    EXPECT_EQ(current[0].rect, (Rect{sw.x + 32, sw.y, 28, sw.height}));
    EXPECT_EQ(current[0].radius, 6);
    auto hovered = t.fills(21);
    ASSERT_EQ(hovered.size(), 1u);
    EXPECT_EQ(hovered[0].rect.x, sw.x);
    // Icons: the hovered and the current one bright, the third at rest;
    // the sidebar toggle's comes after them.
    auto icons = t.strokes();
    ASSERT_EQ(icons.size(), 4u);
    EXPECT_EQ(icons[0].color, t.slot(12));
    EXPECT_EQ(icons[1].color, t.slot(12));
    EXPECT_EQ(icons[2].color, t.slot(13));

    // A plain text tab: the switch fades out, still on split, deaf to hover.
    t.app.documents.active = 1;
    t.ops.clear();
    t.app.update_panel_flags();
    t.shell.clock->advance(35ms);
    t.app.relayout();
    t.app.draw_top_bar_buttons(*t.canvas);
    EXPECT_GT(t.app.layout.view_mode_switch.width, 0);
    EXPECT_EQ(t.app.top_bar.recorded_view_mode, uint8_t(1));
    EXPECT_FALSE(t.app.top_bar.switch_interactive);
    current = t.fills(23);
    ASSERT_EQ(current.size(), 1u);
    EXPECT_EQ(current[0].rect.x,
              t.app.layout.view_mode_switch.x + 32 * t.app.layout.view_mode_switch.width / 92);
    EXPECT_GT(current[0].opacity, 0);
    EXPECT_LT(current[0].opacity, 1);
    EXPECT_TRUE(t.fills(21).empty());
    // The switch's three icons fade with it; the sidebar toggle's does not.
    auto strokes = t.strokes();
    ASSERT_EQ(strokes.size(), 4u);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(strokes[i].opacity, current[0].opacity);
    EXPECT_EQ(strokes[3].opacity, 1);
}

TEST(TopBar, RecordedModeByTabKind) {
    struct Case {
        const char* path;
        editor::PreviewMode set;
        uint8_t shown;
    };
    const Case cases[] = {
        {"/tmp/a.svg", editor::PreviewMode::Preview, 2}, // the picture
        {"/tmp/a.md", editor::PreviewMode::Preview, 2},  {"/tmp/a.md", editor::PreviewMode::Source, 0},
        {"/tmp/a.csv", editor::PreviewMode::Split, 1},   {"/tmp/a.csv", editor::PreviewMode::Preview, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path + std::string(" ") + std::to_string(int(c.set)));
        TopBar t;
        t.open(c.path).set_preview_mode(c.set);
        t.paint_buttons();
        EXPECT_EQ(t.app.top_bar.recorded_view_mode, c.shown);
        auto current = t.fills(23);
        ASSERT_EQ(current.size(), 1u);
        EXPECT_EQ(current[0].rect.x, t.app.layout.view_mode_switch.x + 32 * c.shown);
    }
    // A diff tab of a Markdown file has no switch and records nothing.
    TopBar diff;
    diff.open("/tmp/a.md").diff_tab = std::make_unique<editor::DiffTabState>();
    diff.paint_buttons();
    EXPECT_FALSE(diff.app.top_bar.recorded_view_mode);
    EXPECT_TRUE(diff.fills(23).empty());
}

TEST(TopBar, SegmentsShrinkWithTheSwitch) {
    TopBar t;
    t.open("/tmp/a.svg").set_preview_mode(editor::PreviewMode::Preview);
    t.paint_buttons();
    t.app.layout.view_mode_switch.width = 46;
    t.app.frame.hover_target = {PointerTargetKind::PreviewModeSegment, 1, 0};
    t.ops.clear();
    t.app.draw_top_bar_buttons(*t.canvas);
    const Rect sw = t.app.layout.view_mode_switch;
    auto current = t.fills(23), hovered = t.fills(21);
    ASSERT_EQ(current.size(), 1u);
    ASSERT_EQ(hovered.size(), 1u);
    EXPECT_EQ(current[0].rect, (Rect{sw.x + 32, sw.y, 14, sw.height}));
    EXPECT_EQ(hovered[0].rect, (Rect{sw.x + 16, sw.y, 14, sw.height}));
}

TEST(TopBar, WindowControls) {
    struct Case {
        bool maximized;
        uint8_t hovered;
    };
    for (Case c : {Case{false, 2}, Case{true, 0}, Case{false, 1}}) {
        SCOPED_TRACE(std::to_string(c.maximized) + " " + std::to_string(c.hovered));
        TopBar t;
        t.app.native_window->set_maximized(c.maximized);
        t.app.relayout();
        t.app.frame.hover_target = {PointerTargetKind::WindowButton, c.hovered, 0};
        t.app.draw_window_controls(*t.canvas);
        const Rect g = t.app.layout.window_controls;
        ASSERT_GT(g.width, 0);
        bool close = c.hovered == 2;
        std::vector<CanvasOp> fills;
        for (const CanvasOp& op : t.ops)
            if (op.kind == CanvasOp::Kind::Fill) fills.push_back(op);
        ASSERT_EQ(fills.size(), 1u);
        EXPECT_EQ(fills[0].color, t.slot(close ? 18 : 21));
        EXPECT_EQ(fills[0].rect, (Rect{g.x + 30 * c.hovered, g.y, 28, 28}));
        auto icons = t.strokes();
        ASSERT_EQ(icons.size(), 3u);
        for (uint8_t id = 0; id < 3; ++id)
            EXPECT_EQ(icons[id].color, t.slot(id != c.hovered ? 13 : close ? 15 : 12));
        // The middle control: one 10 × 10 square, or the restore icon's two.
        float cx = g.x + 30 + 14, cy = g.y + 14;
        const render::Shape& first = icons[1].shapes.at(0);
        EXPECT_EQ(icons[1].shapes.size(), c.maximized ? 8u : 4u);
        EXPECT_EQ(first.line.x0, cx - 5);
        EXPECT_EQ(first.line.y0, c.maximized ? cy - 3 : cy - 5);
        EXPECT_EQ(first.line.x1, c.maximized ? cx + 3 : cx + 5);
    }
    // With the system's decorations there is no group and nothing is painted.
    TopBar system;
    system.app.client_decorations = false;
    system.app.relayout();
    EXPECT_EQ(system.app.layout.window_controls.width, 0);
    system.app.draw_window_controls(*system.canvas);
    EXPECT_TRUE(system.ops.empty());
}
