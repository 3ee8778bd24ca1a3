// The top bar read back from the canvas's operation log: the view-mode
// switch with its recorded mode and its fade, the window controls with their
// hover colours, one tab by its state, and the prompt's card, texts and field.

#include "zand-app/app/app.h"
#include "zand-app/app/state/window_state.h"
#include "zand-app/frame/state/overlay_layer.h"
#include "zand-app/frame/paint/overlay_layer.h"
#include "zand-app/frame/state/tab_strip.h"
#include "zand-app/frame/paint/tab_strip.h"
#include "zand-app/frame/state/top_bar.h"
#include "zand-app/frame/state/tab_strip_state.h"
#include "zand-app/git/state/git_log_tab.h"
#include "zand-app/kit/theme_slot.h"
#include "zand-app/kit/themes.h"
#include "zand-app/layout/state/layout.h"
#include "zand-app/settings/state/layout.h"
#include "zand-app/tests/logged_canvas.h"
#include "zand-app/workspace/state/prompt.h"
#include "zand-app/workspace/paint/top_bar.h"
#include "zand-config/app_state.h"
#include "zand-editor/backup_store.h"
#include "zand-editor/document_list.h"
#include "zand-editor/find/search_matcher.h"
#include "zand-render/canvas.h"
#include "zand-shell/fake_shell.h"
#include "zand-workspace/file_tree.h"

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
    // Nothing is read from disk: the path is only a label on a document holding "x\n". The new
    // document becomes the active one, so a test that wants an earlier one sets the index back. No
    // test keeps the reference across a second open, since adding to the list may move its
    // elements.
    editor::Document& open(std::string path) {
        auto doc = editor::Document::new_document(++app.documents.last_id, platform::Rope("x\n"));
        doc.path = std::filesystem::path(path);
        app.documents.documents.push_back(std::move(doc));
        app.documents.active = app.documents.documents.size() - 1;
        return app.documents.documents.back();
    }
    // The frame's upkeep and layout, then the buttons.
    void paint_buttons() {
        // Operations of an earlier painting would otherwise be counted again. The flags come
        // before the layout and the layout before the drawing, because each step reads what the
        // one before it left.
        ops.clear();
        app.update_panel_flags();
        app.relayout();
        app.draw_top_bar_buttons(*canvas);
    }
    const render::Color& slot(ThemeSlot n) const { return app.theme->color(n); }
    // Gives the matches in painting order, comparing the whole colour with its alpha. A fill
    // painted at a changed alpha is therefore not found here.
    std::vector<CanvasOp> fills(ThemeSlot colour) const {
        std::vector<CanvasOp> out;
        for (const CanvasOp& op : ops)
            if (op.kind == CanvasOp::Kind::Fill && op.color == slot(colour)) out.push_back(op);
        return out;
    }
    // Takes every colour, so the result's indexes follow the painting order of all icons, which
    // the tests rely on to tell one icon from the next.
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
    // The second open made the plain text tab active; the Markdown tab has to be in front for the
    // switch to appear.
    t.app.documents.active = 0;
    // The pointer is on segment 0 while the tab shows split, segment 1, so the hover fill and the
    // current fill can be told apart.
    t.app.frame.hover_target = {PointerTargetKind::PreviewModeSegment, 0, 0};
    t.paint_buttons();
    const Rect sw = t.app.layout.view_mode_switch;
    // Three segments of 28 px with two gaps of 4 px: 3 × 28 + 2 × 4 = 92. Segments thus start 32
    // px apart, at 0, 32 and 64.
    ASSERT_EQ(sw.width, 92);
    EXPECT_EQ(t.app.top_bar.recorded_view_mode, uint8_t(1));
    EXPECT_TRUE(t.app.top_bar.switch_interactive);
    auto current = t.fills(ThemeSlot::PressedFill);
    ASSERT_EQ(current.size(), 1u);
    EXPECT_EQ(current[0].rect, (Rect{sw.x + 32, sw.y, 28, sw.height}));
    EXPECT_EQ(current[0].radius, 6);
    auto hovered = t.fills(ThemeSlot::HoverFill);
    ASSERT_EQ(hovered.size(), 1u);
    EXPECT_EQ(hovered[0].rect.x, sw.x);
    // Icons: the hovered and the current one bright, the third at rest;
    // the sidebar toggle's comes after them.
    auto icons = t.strokes();
    ASSERT_EQ(icons.size(), 4u);
    EXPECT_EQ(icons[0].color, t.slot(ThemeSlot::Text));
    EXPECT_EQ(icons[1].color, t.slot(ThemeSlot::Text));
    EXPECT_EQ(icons[2].color, t.slot(ThemeSlot::TextSecondary));

    // A plain text tab: the switch fades out, still on split, deaf to hover.
    t.app.documents.active = 1;
    // These are the steps of paint_buttons written out, because the clock has to move between the
    // flags, which notice that the tab has no switch, and the layout, which then sees the fade
    // part way.
    t.ops.clear();
    t.app.update_panel_flags();
    t.shell.clock->advance(35ms);
    t.app.relayout();
    t.app.draw_top_bar_buttons(*t.canvas);
    EXPECT_GT(t.app.layout.view_mode_switch.width, 0);
    // The plain text tab has no mode of its own, so the mode recorded for the Markdown tab has to
    // survive; otherwise the filled segment would jump or vanish during the fade.
    EXPECT_EQ(t.app.top_bar.recorded_view_mode, uint8_t(1));
    EXPECT_FALSE(t.app.top_bar.switch_interactive);
    current = t.fills(ThemeSlot::PressedFill);
    ASSERT_EQ(current.size(), 1u);
    // The segment's offset shrinks in proportion to the switch: 32 px at the full width of 92, 16
    // px at a width of 46.
    EXPECT_EQ(current[0].rect.x,
              t.app.layout.view_mode_switch.x + 32 * t.app.layout.view_mode_switch.width / 92);
    // Strictly between the two ends, which also proves that 35 ms falls inside the fade and not
    // after it.
    EXPECT_GT(current[0].opacity, 0);
    EXPECT_LT(current[0].opacity, 1);
    // The hover target set for the first painting is still on segment 0, so only the switch's lost
    // interactivity keeps the fill away.
    EXPECT_TRUE(t.fills(ThemeSlot::HoverFill).empty());
    // The switch's three icons fade with it; the sidebar toggle's does not.
    auto strokes = t.strokes();
    ASSERT_EQ(strokes.size(), 4u);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(strokes[i].opacity, current[0].opacity);
    EXPECT_EQ(strokes[3].opacity, 1);
}

// The recorded number is also the index of the filled segment: 0 for source, 1 for split and 2 for
// preview.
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
        // A new window for each case, so that no switch is fading from the case before and the
        // recorded mode starts fresh.
        TopBar t;
        t.open(c.path).set_preview_mode(c.set);
        t.paint_buttons();
        EXPECT_EQ(t.app.top_bar.recorded_view_mode, c.shown);
        auto current = t.fills(ThemeSlot::PressedFill);
        ASSERT_EQ(current.size(), 1u);
        // With the switch at its full width the step is 32 px, so preview, number 2, is filled 64
        // px from the left edge.
        EXPECT_EQ(current[0].rect.x, t.app.layout.view_mode_switch.x + 32 * c.shown);
    }
    // A diff tab of a Markdown file has no switch and records nothing.
    TopBar diff;
    diff.open("/tmp/a.md").diff_tab = std::make_unique<editor::DiffTabState>();
    diff.paint_buttons();
    EXPECT_FALSE(diff.app.top_bar.recorded_view_mode);
    EXPECT_TRUE(diff.fills(ThemeSlot::PressedFill).empty());
}

TEST(TopBar, SegmentsShrinkWithTheSwitch) {
    TopBar t;
    t.open("/tmp/a.svg").set_preview_mode(editor::PreviewMode::Preview);
    t.paint_buttons();
    // Half of 92. The width is forced after the layout and drawn without another relayout, which
    // would work it out anew.
    t.app.layout.view_mode_switch.width = 46;
    t.app.frame.hover_target = {PointerTargetKind::PreviewModeSegment, 1, 0};
    // Without this the fill of the full-width painting would still be in the log and the count
    // below would be two.
    t.ops.clear();
    t.app.draw_top_bar_buttons(*t.canvas);
    const Rect sw = t.app.layout.view_mode_switch;
    auto current = t.fills(ThemeSlot::PressedFill), hovered = t.fills(ThemeSlot::HoverFill);
    ASSERT_EQ(current.size(), 1u);
    ASSERT_EQ(hovered.size(), 1u);
    // Both step and width are halved: segment 2 starts at 2 × 16 = 32 and is 14 px wide, and
    // segment 1 starts at 16.
    EXPECT_EQ(current[0].rect, (Rect{sw.x + 32, sw.y, 14, sw.height}));
    EXPECT_EQ(hovered[0].rect, (Rect{sw.x + 16, sw.y, 14, sw.height}));
}

// Checks the hovered control's fill and every control's icon colour, then the shape of the middle
// icon, which depends on whether the window is maximized.
TEST(TopBar, WindowControls) {
    struct Case {
        bool maximized;
        uint8_t hovered;
    };
    for (Case c : {Case{false, 2}, Case{true, 0}, Case{false, 1}}) {
        SCOPED_TRACE(std::to_string(c.maximized) + " " + std::to_string(c.hovered));
        TopBar t;
        // The state is set on the native window before the layout and the drawing, since the
        // middle icon is chosen from it.
        t.app.native_window->set_maximized(c.maximized);
        t.app.relayout();
        t.app.frame.hover_target = {PointerTargetKind::WindowButton, c.hovered, 0};
        t.app.draw_window_controls(*t.canvas);
        const Rect g = t.app.layout.window_controls;
        ASSERT_GT(g.width, 0);
        // Control 2 closes the window. It alone turns to the error colour under the pointer, and
        // its icon then takes the colour meant for text on a strong fill.
        bool close = c.hovered == 2;
        std::vector<CanvasOp> fills;
        for (const CanvasOp& op : t.ops)
            if (op.kind == CanvasOp::Kind::Fill) fills.push_back(op);
        // Exactly one fill: a control without the pointer has no background of its own.
        ASSERT_EQ(fills.size(), 1u);
        EXPECT_EQ(fills[0].color, t.slot(close ? ThemeSlot::Error : ThemeSlot::HoverFill));
        // Controls are 28 px boxes set 30 px apart, so the third starts 60 px into the group.
        EXPECT_EQ(fills[0].rect, (Rect{g.x + 30 * c.hovered, g.y, 28, 28}));
        auto icons = t.strokes();
        ASSERT_EQ(icons.size(), 3u);
        for (uint8_t id = 0; id < 3; ++id)
            EXPECT_EQ(icons[id].color, t.slot(id != c.hovered ? ThemeSlot::TextSecondary
                                              : close         ? ThemeSlot::TextOnAccent
                                                              : ThemeSlot::Text));
        // The middle control: one 10 × 10 square, or the restore icon's two.
        float cx = g.x + 30 + 14, cy = g.y + 14;
        const render::Shape& first = icons[1].shapes.at(0);
        // A square is drawn as four lines, so the restore icon with its two squares has eight.
        EXPECT_EQ(icons[1].shapes.size(), c.maximized ? 8u : 4u);
        // With g.x = 0 the centre is 44 and the first line starts at 39 in both states. It ends at
        // 49 for the plain square and at 47 for the restore icon, whose first square is 8 px wide
        // and begins 2 px lower.
        EXPECT_EQ(first.line.x0, cx - 5);
        EXPECT_EQ(first.line.y0, c.maximized ? cy - 3 : cy - 5);
        EXPECT_EQ(first.line.x1, c.maximized ? cx + 3 : cx + 5);
    }
    // With the system's decorations there is no group and nothing is painted.
    TopBar system;
    system.app.client_decorations = false;
    // The layout has to run again after the change: the painter goes by the group's rectangle, and
    // the empty one is what keeps it from drawing.
    system.app.relayout();
    EXPECT_EQ(system.app.layout.window_controls.width, 0);
    system.app.draw_window_controls(*system.canvas);
    EXPECT_TRUE(system.ops.empty());
}

namespace {

// Handed straight to the tab painter in place of the strip's own layout, so the expected positions
// are fixed numbers.
constexpr Rect TAB{100, 10, 160, 26};

// Paints single tabs without the strip around them. It inherits the log and the filters and adds
// those that tabs need.
struct Tabs : TopBar {
    // Editing works on the active document, so the tab is made active for one insertion and the
    // earlier choice is put back. The document is left modified without its tab looking active.
    void modify(size_t index) {
        std::optional<size_t> was = app.documents.active;
        app.documents.active = index;
        app.apply_edit_action(editor::EditAction::with_text(editor::EditActionKind::InsertText, "y"));
        app.documents.active = was;
    }
    // The default label has no suffix, so it paints exactly one text. The whole canvas is the
    // clip, which leaves no part of the tab cut off.
    TabRecord paint(size_t index, TabLabel label = {"main.c", std::nullopt, TAB.width}) {
        ops.clear();
        return draw_tab(app, *canvas, index, TAB, label, canvas->clip);
    }
    std::vector<CanvasOp> strokes_in(ThemeSlot colour) const {
        std::vector<CanvasOp> out;
        for (const CanvasOp& op : strokes())
            if (op.color == slot(colour)) out.push_back(op);
        return out;
    }
    std::vector<CanvasOp> texts() const {
        std::vector<CanvasOp> out;
        for (const CanvasOp& op : ops)
            if (op.kind == CanvasOp::Kind::Text) out.push_back(op);
        return out;
    }
};

// For this tab the box is at x 238 and y 15. It ends 6 px before the tab's right edge, and its
// middle, y 23, is also the tab's.
constexpr Rect CLOSE_BOX{TAB.x + TAB.width - 22, TAB.y + 5, 16, 16};

} // namespace

// The right end: the dot of a modified tab until the pointer comes, then the
// cross, with a filled box under it when the pointer is on it; an idle clean
// tab shows neither.
TEST(Tab, RightEndByState) {
    enum Hover { NONE, TAB_BODY, CLOSE };
    struct Case {
        const char* what;
        bool active, modified;
        Hover hover;
        bool dot;
        // Empty when no cross may be painted at all. The dim colour is for a cross merely in view,
        // the secondary one for a cross under the pointer.
        std::optional<ThemeSlot> cross; // its colour
        bool close_fill;
    };
    const Case cases[] = {
        {"idle clean", false, false, NONE, false, std::nullopt, false},
        {"idle modified", false, true, NONE, true, std::nullopt, false},
        {"modified hovered", false, true, TAB_BODY, false, ThemeSlot::TextDim, false},
        {"modified on close", false, true, CLOSE, false, ThemeSlot::TextSecondary, true},
        {"active clean", true, false, NONE, false, ThemeSlot::TextDim, false},
        {"active modified", true, true, NONE, true, std::nullopt, false},
        {"active on close", true, false, CLOSE, false, ThemeSlot::TextSecondary, true},
    };
    for (const Case& c : cases) {
        Tabs t;
        t.open("/tmp/a/main.c");
        t.open("/tmp/b/other.c");
        if (c.modified) t.modify(0);
        // One of the two tabs is always active, so for an idle tab 0 the other one takes that
        // place.
        t.app.documents.active = c.active ? 0 : 1;
        // The third value tells the parts of a tab apart: 1 is its close box and 0 the rest of it.
        if (c.hover != NONE)
            t.app.frame.hover_target = {PointerTargetKind::Tab, 0, c.hover == CLOSE ? 1u : 0u};
        TabRecord record = t.paint(0);
        // The record names the close box even for an idle clean tab, where neither dot nor cross
        // is painted.
        EXPECT_EQ(record.close_box, CLOSE_BOX) << c.what;
        EXPECT_EQ(record.rect, TAB) << c.what;
        EXPECT_EQ(record.index, 0u) << c.what;

        auto dots = t.fills(ThemeSlot::ModifiedDot);
        ASSERT_EQ(dots.size(), c.dot ? 1u : 0u) << c.what;
        if (c.dot) {
            // The dot sits in the middle of the close box: 5 px in plus a radius of 3 gives 8,
            // half of the box's 16. It therefore gives way to the cross in the same place.
            EXPECT_EQ(dots[0].rect, (Rect{CLOSE_BOX.x + 5, CLOSE_BOX.y + 5, 6, 6})) << c.what;
            EXPECT_EQ(dots[0].radius, 3) << c.what;
        }
        size_t cross_colours = 0;
        // Both possible colours are searched, so a cross in the wrong colour fails as well as a
        // missing one. The counter ends at one when the cross is there and at zero when it is not.
        for (ThemeSlot colour : {ThemeSlot::TextDim, ThemeSlot::TextSecondary}) {
            auto crosses = t.strokes_in(colour);
            if (crosses.empty()) continue;
            ++cross_colours;
            EXPECT_EQ(c.cross, colour) << c.what;
            ASSERT_EQ(crosses[0].shapes.size(), 2u) << c.what;
            const render::LineGeometry& l = crosses[0].shapes[0].line;
            // The arms reach 3.25 px from the box's middle at (246, 23), so the first line starts
            // at x 242.75 and ends at y 26.25.
            EXPECT_FLOAT_EQ(l.x0, CLOSE_BOX.x + 8 - 3.25f) << c.what;
            EXPECT_FLOAT_EQ(l.y1, CLOSE_BOX.y + 8 + 3.25f) << c.what;
            EXPECT_EQ(crosses[0].size, 1.25f) << c.what;
        }
        EXPECT_EQ(cross_colours, c.cross ? 1u : 0u) << c.what;
        // A hovered tab fills its whole body in the same colour, so only a fill with exactly the
        // close box's rectangle counts. The radius of 8 makes that box a circle.
        bool box_filled = false;
        for (const CanvasOp& op : t.fills(ThemeSlot::HoverFill))
            if (op.rect == CLOSE_BOX) box_filled = op.radius == 8;
        EXPECT_EQ(box_filled, c.close_fill) << c.what;
    }
}

// The tab's own fill and the label's colour: a selected tab is one of two
// or more dragged tabs and fills at half the active tab's alpha.
TEST(Tab, BackgroundAndLabelColourByState) {
    struct Case {
        const char* what;
        bool active, hovered;
        // Tab 0 is the one painted. It counts as selected when the list holds it together with at
        // least one other, whatever their order; {0} alone and {1, 2} leave it idle.
        std::vector<size_t> dragged; // indexes of the dragged tabs
        // The share of the slot's own alpha. Without a value no fill may cover the tab, and the
        // colour in the next field is ignored.
        std::optional<float> fill_alpha_share;
        ThemeSlot fill_colour;
        ThemeSlot label_colour;
    };
    const Case cases[] = {
        {"idle", false, false, {}, std::nullopt, ThemeSlot::Background, ThemeSlot::TextSecondary},
        {"active", true, false, {}, 1.0f, ThemeSlot::ActiveTabFill, ThemeSlot::Text},
        {"active among dragged", true, false, {0, 1}, 1.0f, ThemeSlot::ActiveTabFill, ThemeSlot::Text},
        {"selected", false, false, {1, 0}, 0.5f, ThemeSlot::ActiveTabFill, ThemeSlot::Text},
        {"dragged alone", false, false, {0}, std::nullopt, ThemeSlot::Background, ThemeSlot::TextSecondary},
        {"others dragged",
         false,
         false,
         {1, 2},
         std::nullopt,
         ThemeSlot::Background,
         ThemeSlot::TextSecondary},
        {"hovered", false, true, {}, 1.0f, ThemeSlot::HoverFill, ThemeSlot::TextSecondary},
    };
    for (const Case& c : cases) {
        Tabs t;
        t.open("/tmp/main.c");
        t.open("/tmp/b.c");
        t.open("/tmp/c.c");
        t.app.documents.active = c.active ? 0 : 1;
        // The strip remembers dragged tabs by document id, not by position, so the case's indexes
        // are translated first.
        for (size_t i : c.dragged)
            t.app.tab_strip.selection.push_back(t.app.documents.documents[i].id);
        if (c.hovered) t.app.frame.hover_target = {PointerTargetKind::Tab, 0, 0};
        t.paint(0);
        // Selected by rectangle and not by colour, since a selected tab's halved alpha would hide
        // its fill from the colour filter.
        std::vector<CanvasOp> fills;
        for (const CanvasOp& op : t.ops)
            if (op.kind == CanvasOp::Kind::Fill && op.rect == TAB) fills.push_back(op);
        ASSERT_EQ(fills.size(), c.fill_alpha_share ? 1u : 0u) << c.what;
        if (c.fill_alpha_share) {
            render::Color expected = t.slot(c.fill_colour);
            // Only the alpha is scaled. Red, green and blue must still match the slot exactly.
            expected.a *= *c.fill_alpha_share;
            EXPECT_EQ(fills[0].color, expected) << c.what;
            EXPECT_EQ(fills[0].radius, 8) << c.what;
        }
        auto texts = t.texts();
        ASSERT_EQ(texts.size(), 1u) << c.what;
        EXPECT_EQ(texts[0].color, t.slot(c.label_colour)) << c.what;
    }
}

// Label at 29 px, the suffix 6 px after it, smaller and dim; both on the
// interface baseline rule. A history tab shows the accent branch pictogram
// in place of a file icon.
TEST(Tab, LabelSuffixAndHistoryPictogram) {
    Tabs t;
    t.open("/tmp/a/src/main.c");
    t.app.documents.active = 0;
    t.paint(0, TabLabel{"main.c", "a/src", TAB.width});
    auto texts = t.texts();
    ASSERT_EQ(texts.size(), 2u);
    const float size = t.app.fonts.ui_font_size, small = t.app.fonts.ui_font_size_small;
    EXPECT_EQ(texts[0].text, "main.c");
    EXPECT_EQ(texts[0].rect.x, TAB.x + 29);
    // Both texts are centred on the tab's middle, 13 px below its top, but each baseline is worked
    // out from its own font size.
    EXPECT_EQ(texts[0].rect.y, ui_text_baseline(t.app, TAB.y + 13, size));
    EXPECT_EQ(texts[1].text, "a/src");
    // Measured from the painted width of the label, so the suffix follows a longer or shorter
    // name. The label itself starts at 100 + 29 = 129.
    EXPECT_EQ(texts[1].rect.x, texts[0].rect.x + texts[0].rect.width + 6);
    EXPECT_EQ(texts[1].rect.y, ui_text_baseline(t.app, TAB.y + 13, small));
    EXPECT_EQ(texts[1].size, small);
    EXPECT_EQ(texts[1].color, t.slot(ThemeSlot::TextDim));
    EXPECT_TRUE(t.strokes_in(ThemeSlot::Accent).empty());
    // Broken bytes are painted, not trusted.
    t.paint(0, TabLabel{"\xff\xfe main\xc3", "a/\xe2\x82", TAB.width});
    EXPECT_EQ(t.texts().size(), 2u);

    // The document keeps its path to main.c, so this shows that the history state wins over the
    // file's own icon.
    t.app.documents.documents[0].log_tab = std::make_unique<GitLogTab>();
    t.paint(0, TabLabel{"History", std::nullopt, TAB.width});
    auto branch = t.strokes_in(ThemeSlot::Accent);
    ASSERT_EQ(branch.size(), 1u);
    EXPECT_EQ(branch[0].size, 1.25f);
    // Its circles sit around x + 16, never left of the tab's icon room.
    for (const render::Shape& shape : branch[0].shapes)
        if (shape.kind == render::ShapeKind::circle) { EXPECT_NEAR(shape.circle.cx, TAB.x + 16, 5); }
}

TEST(Tab, IconName) {
    namespace fs = std::filesystem;
    struct Case {
        const char* what;
        // When set, the document has this title and no path; when empty, it keeps the path to
        // main.c.
        std::optional<std::string> name;
        std::optional<fs::path> first, second;
        bool diff;
        std::string icon;
    };
    // A diff tab goes by its second side, then its first, then its title. A title counts up to its
    // first separator, so "x.rs · a · b" gives "x.rs". A trailing slash is skipped to reach "dir",
    // the bare root has no name and falls back to the title, and a byte that is not UTF-8 becomes
    // the replacement character.
    const Case cases[] = {
        {"plain file", std::nullopt, std::nullopt, std::nullopt, false, "main.c"},
        {"titled", "a.txt \u00b7 HEAD", std::nullopt, std::nullopt, false, "a.txt"},
        {"titled, two separators", "x.rs \u00b7 a \u00b7 b", std::nullopt, std::nullopt, false, "x.rs"},
        {"diff: second side", "Compare", fs::path("/r/old.py"), fs::path("/r/new.md"), true, "new.md"},
        {"diff: first side alone", "Compare", fs::path("/r/old.py"), std::nullopt, true, "old.py"},
        {"diff: trailing slash", "Compare", std::nullopt, fs::path("/r/dir/"), true, "dir"},
        {"diff: root only", "a.txt \u00b7 Diff", std::nullopt, fs::path("/"), true, "a.txt"},
        {"diff: no sides", "b.json \u00b7 Diff", std::nullopt, std::nullopt, true, "b.json"},
        {"diff: bad bytes", "Compare", std::nullopt, fs::path("/r/\xff.c"), true, "\xef\xbf\xbd.c"},
    };
    for (const Case& c : cases) {
        Tabs t;
        editor::Document& doc = t.open("/tmp/main.c");
        if (c.name) {
            // The path is dropped along with this, since otherwise the file name could supply the
            // answer instead of the title.
            doc.name = c.name;
            doc.path.reset();
        }
        if (c.diff) {
            doc.diff_tab = std::make_unique<editor::DiffTabState>();
            doc.diff_tab->view.left.path = c.first;
            doc.diff_tab->view.right.path = c.second;
        }
        EXPECT_EQ(tab_icon_name(doc), c.icon) << c.what;
    }
}

namespace {

// Narrow glyphs, so that the longest hint fits half of a full card.
struct Prompt : test::LoggedCanvasWindow {
    // The caret is put in its visible phase, so that a missing caret can only come from the focus
    // and not from blinking.
    Prompt() : LoggedCanvasWindow(W, H, 13, 0.3f) { app.caret_visible = true; }
    void open(std::string path) {
        auto doc = editor::Document::new_document(++app.documents.last_id, platform::Rope("x\n"));
        doc.path = std::filesystem::path(path);
        app.documents.documents.push_back(std::move(doc));
        app.documents.active = app.documents.documents.size() - 1;
    }
    const render::Color& slot(ThemeSlot n) const { return app.theme->color(n); }
    std::vector<CanvasOp> fills(ThemeSlot colour) const {
        std::vector<CanvasOp> out;
        for (const CanvasOp& op : ops)
            if (op.kind == CanvasOp::Kind::Fill && op.color == slot(colour)) out.push_back(op);
        return out;
    }
    // The card for an editor area `width` wide; the prompt opened with `kind`.
    Rect paint(float width, PromptKind kind = {}) {
        // The area is set by hand with no layout run, so the card depends on the given width
        // alone.
        app.layout.editor_area = {200, 40, width, 600};
        // A field that a test has already filled is kept; only a missing one is created, because
        // without a field nothing is painted.
        if (!app.prompt_field) app.prompt_field.emplace();
        app.prompt_kind = std::move(kind);
        ops.clear();
        Rect card = top_bar_prompt_rect(app.layout.editor_area);
        draw_top_bar_prompt(app, *canvas, card);
        return card;
    }
    // Returns the first match. The pointer leads into the log and is good only until the next
    // painting empties it.
    const CanvasOp* text_in(ThemeSlot colour) const {
        for (const CanvasOp& op : ops)
            if (op.kind == CanvasOp::Kind::Text && op.color == slot(colour)) return &op;
        return nullptr;
    }
    // Gives an empty text when no hint was painted, so that a comparison fails with a readable
    // message.
    std::string hint() const {
        const CanvasOp* op = text_in(ThemeSlot::TextDim);
        return op ? op->text : "";
    }
};

} // namespace

TEST(TopBarPrompt, CardTitleHintAndFieldBetweenThem) {
    Prompt p;
    p.open("/tmp/notes.txt"); // "x\n": two lines
    const Rect card = p.paint(1000);
    // The card is centred in the area, 200 + (1000 − 320) / 2 = 540, and starts 8 px below its top
    // at 40.
    ASSERT_EQ(card, (Rect{540, 48, 320, 36}));

    auto shadows = std::ranges::count_if(p.ops, [&](const CanvasOp& op) {
        return op.kind == CanvasOp::Kind::Shadow && op.rect == card && op.radius == 10 && op.size == 16;
    });
    EXPECT_EQ(shadows, 1);
    auto ring = p.fills(ThemeSlot::BoxRing);
    ASSERT_EQ(ring.size(), 1u);
    // The ring is the card grown by 1 px on each side, and its corner radius grows by the same
    // pixel, from 10 to 11.
    EXPECT_EQ(ring[0].rect, (Rect{539, 47, 322, 38}));
    EXPECT_EQ(ring[0].radius, 11);
    auto face = p.fills(ThemeSlot::PopupBackground);
    ASSERT_EQ(face.size(), 1u);
    EXPECT_EQ(face[0].rect, card);
    EXPECT_EQ(face[0].radius, 10);

    const float size = p.app.fonts.ui_font_size, small = p.app.fonts.ui_font_size_small;
    const CanvasOp* title = p.text_in(ThemeSlot::TextSecondary);
    ASSERT_TRUE(title);
    EXPECT_EQ(title->text, "Go to Line");
    EXPECT_EQ(title->rect.x, card.x + 14);
    EXPECT_EQ(title->rect.y, ui_text_baseline(p.app, card.y + 18, size));
    const CanvasOp* hint = p.text_in(ThemeSlot::TextDim);
    ASSERT_TRUE(hint);
    EXPECT_EQ(hint->text, "2 lines");
    EXPECT_EQ(hint->size, small);
    // The hint is aligned to the right: its start depends on its width, but its end stays 14 px
    // inside the card, at 860 − 14 = 846.
    EXPECT_FLOAT_EQ(hint->rect.x + hint->rect.width, card.x + card.width - 14);
    EXPECT_EQ(hint->rect.y, ui_text_baseline(p.app, card.y + 18, small));

    // The empty field shows its placeholder from 10 px after the title to
    // 10 px before the hint.
    const CanvasOp* placeholder = nullptr;
    // Found by its wording, as the colour filter would return the hint or the title.
    for (const CanvasOp& op : p.ops)
        if (op.kind == CanvasOp::Kind::Text && op.text == "line:column") placeholder = &op;
    ASSERT_TRUE(placeholder);
    const float field_x = title->rect.x + title->rect.width + 10;
    // The clip is the room left for the field, so a long entry can run into neither the title nor
    // the hint.
    EXPECT_EQ(placeholder->clip, (Rect{field_x, card.y, hint->rect.x - 10 - field_x, 36}));
}

TEST(TopBarPrompt, HintsByKind) {
    struct Case {
        const char* what;
        bool document;
        PromptKind kind;
        std::string hint;
    };
    // Forty digits, as in a full commit id. The hint shows the first seven, while the five of
    // "abcde" stay whole.
    const std::string long_id = "0123456789abcdef0123456789abcdef01234567";
    const Case cases[] = {
        {"go to line, no document", false, {}, "0 lines"},
        {"go to line", true, {}, "2 lines"},
        {"stash", false, {PromptKind::Tag::StashMessage, "", 0, {}}, "Includes untracked files \u00b7 \u21a9 Stash"},
        {"tag, full id", false, {PromptKind::Tag::NewTag, long_id, 0, {}}, "From 0123456 \u00b7 \u21a9 Create"},
        {"tag, short id", false, {PromptKind::Tag::NewTag, "abcde", 0, {}}, "From abcde \u00b7 \u21a9 Create"},
    };
    for (const Case& c : cases) {
        Prompt p;
        if (c.document) p.open("/tmp/notes.txt");
        // Wide enough: no hint here is cut.
        p.paint(1000, c.kind);
        EXPECT_EQ(p.hint(), c.hint) << c.what;
    }
}

// In a narrow card the hint is cut to half its width, so the field keeps
// the room up to the card's middle.
TEST(TopBarPrompt, LongHintIsCutToHalfTheCard) {
    Prompt p;
    const Rect card = p.paint(200, {PromptKind::Tag::StashMessage, "", 0, {}});
    ASSERT_EQ(card.width, 160);
    const CanvasOp* hint = p.text_in(ThemeSlot::TextDim);
    ASSERT_TRUE(hint);
    EXPECT_TRUE(hint->text.ends_with("\u2026")) << hint->text;
    // Half of the card's 160 px. The ellipsis is part of the measured text, so it has to fit in as
    // well.
    EXPECT_LE(hint->rect.width, 80);
    // The hint ends at 160 − 14 = 146 from the card's left edge, so at most 80 px of text starts
    // no earlier than 66.
    EXPECT_GE(hint->rect.x, card.x + 80 - 14);
}

// Only with the keyboard (focus 4) does the field show its caret and tell
// the input method where it is; the field itself goes back into the window.
TEST(TopBarPrompt, CaretOnlyWithTheKeyboard) {
    for (Focus focus : {Focus::Prompt, Focus::Editor, Focus::FileTree}) {
        Prompt p;
        p.app.focus = focus;
        p.app.prompt_field.emplace();
        p.app.prompt_field->text = "12";
        // Caret and anchor together at the end of "12" mean an empty selection.
        p.app.prompt_field->caret = p.app.prompt_field->anchor = 2;
        p.paint(1000);
        const bool keyboard = focus == Focus::Prompt;
        EXPECT_EQ(p.app.frame.ime_area.has_value(), keyboard) << int(focus);
        EXPECT_EQ(p.fills(ThemeSlot::Cursor).size(), keyboard ? 1u : 0u) << int(focus);
        ASSERT_TRUE(p.app.prompt_field) << int(focus);
        EXPECT_EQ(p.app.prompt_field->text, "12");
        // The caret positions of the text are recorded whatever the focus is, not only while the
        // caret shows.
        EXPECT_FALSE(p.app.prompt_field->painted.stops.empty());
    }
    // Closed: nothing at all.
    Prompt p;
    // The fixture's own paint would create a field and so open the prompt; here the painter is
    // called directly while there is none.
    p.app.layout.editor_area = {200, 40, 1000, 600};
    draw_top_bar_prompt(p.app, *p.canvas, top_bar_prompt_rect(p.app.layout.editor_area));
    EXPECT_TRUE(p.ops.empty());
}
