// The tree's overflow label over a real folder, with a font of fixed
// advances (1 px a char at the UI size) so a name's length is its width.

#include "zand-app/app/app.h"
#include "zand-app/app/state/window_state.h"
#include "zand-app/input/state/input_state.h"
#include "zand-app/kit/theme_slot.h"
#include "zand-app/settings/state/layout.h"
#include "zand-app/sidebar/state/overflow_label.h"
#include "zand-app/sidebar/state/sidebar_state.h"
#include "zand-app/sidebar/state/tree_view_state.h"
#include "zand-app/tests/logged_canvas.h"
#include "zand-platform/testing/temp_dir.h"
#include "zand-render/canvas.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

using namespace zand;
using namespace zand::app;
using namespace std::chrono_literals;
using render::CanvasOp;
using render::Rect;

namespace {

// The tree's right edge: `layout.file_tree` and `layout.sidebar` both end here, so the label's
// rectangle begins at this x.
constexpr float TREE_RIGHT = 200;
constexpr float ROW_Y = 80;
// Names start 48 px into the row: a name of n chars ends at 48 + n.
constexpr size_t chars_ending_at(float x) {
    // A name that should end at x = 230 gets 182 chars, since each char is 1 px wide.
    return size_t(x - 48);
}

// Each test points at the row, runs `overflow_label_prepass`, then reads `app.tree_overflow_label`
// or calls `paint`. The prepass must come after `point`, because it decides by the pointer whether
// the label shows.
struct Tree : test::LoggedCanvasWindow {
    test_support::TempDir dir;

    // `window_width` narrows only the layout's window rectangle; the canvas stays 400 px wide.
    explicit Tree(size_t name_chars, float window_width = 400) : LoggedCanvasWindow(400, 300, 10, 0.1f) {
        // The temporary stream closes at the end of this statement, so the file exists before
        // `FileTree::create` reads the folder below. The longest name here has 182 chars, within
        // the 255 that common file systems allow.
        std::ofstream(dir.path() / std::string(name_chars, 'n')) << "x";
        app.layout.window = {0, 0, window_width, 300};
        app.layout.sidebar = {0, 6, TREE_RIGHT, 290};
        app.layout.file_tree = {0, ROW_Y, TREE_RIGHT, 200};
        app.file_tree = *workspace::FileTree::create(dir.path().string());
    }
    // The pointer on the first row.
    void point(float x) {
        app.frame.pointer_x = x;
        app.frame.pointer_y = ROW_Y + 12;
        app.set_pointer_target({PointerTargetKind::TreeRow, 0});
    }
    // Clearing the log first makes `ops[0]` the label's own background.
    void paint() {
        ops.clear();
        app.draw_overflow_labels(*canvas);
    }
};

} // namespace

// The label ends 8 px after the name. A name ending at 193 gives a label up to 201, 1 px past the
// edge; one ending at 230 gives 238, so 38 px. In a 220 px window the label stops at 212, leaving
// 12 px.
TEST(OverflowLabel, ShownOnlyForANameReachingPastTheEdge) {
    struct Case {
        const char* name;
        size_t chars;
        float pointer_x = 150;
        float window_width = 400;
        std::optional<Rect> label;
    };
    const Case cases[] = {
        {"ending 12 px before the edge", chars_ending_at(TREE_RIGHT - 12), 150, 400, std::nullopt},
        // Its label would end 3 px before the edge.
        {"ending 11 px before the edge", chars_ending_at(TREE_RIGHT - 11), 150, 400, std::nullopt},
        {"ending 7 px before the edge", chars_ending_at(TREE_RIGHT - 7), 150, 400, Rect{200, 81, 1, 22}},
        {"ending past the edge", chars_ending_at(TREE_RIGHT + 30), 150, 400, Rect{200, 81, 38, 22}},
        {"cut 8 px before the window's edge", chars_ending_at(TREE_RIGHT + 30), 150, 220,
         Rect{200, 81, 12, 22}},
        {"the pointer along the label", chars_ending_at(TREE_RIGHT + 30), 237, 400, Rect{200, 81, 38, 22}},
        {"the pointer past its end", chars_ending_at(TREE_RIGHT + 30), 238, 400, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Tree t(c.chars, c.window_width);
        t.point(c.pointer_x);
        t.app.overflow_label_prepass(*t.app.renderer->fonts);
        const OverflowLabel& label = t.app.tree_overflow_label;
        ASSERT_EQ(label.shown, c.label.has_value());
        if (c.label) {
            EXPECT_EQ(label.rect, *c.label);
        }
        // Off the tree and off a label, the row is no longer hovered.
        const bool off_tree = c.pointer_x >= TREE_RIGHT && !c.label;
        // At x = 237 the pointer is off the tree but still on the label, which ends at 238, so the
        // row stays hovered. At 150 without a label it is over the row itself.
        EXPECT_EQ(t.app.frame.hover_target.kind,
                  off_tree ? PointerTargetKind::None : PointerTargetKind::TreeRow);
    }
}

// The name and pointer are those that give a 38 px label in the test above, so only the state set
// by each case can keep it away.
TEST(OverflowLabel, NoneWhileTheTreeMovesOrThePointerDrags) {
    struct Case {
        const char* name;
        void (*set)(App&);
    };
    const Case cases[] = {
        {"the sidebar sliding",
         [](App& a) {
             a.sidebar_animation = Animation{shell::monotonic_now(), 200ms};
         }},
        {"folders expanding",
         [](App& a) {
             a.tree_view.row_animation = Animation{shell::monotonic_now(), 150ms};
         }},
        {"a press on a row", [](App& a) { a.input_state.tree_press.emplace(); }},
        {"a tree drag",
         [](App& a) {
             a.tree_view.drag = TreeDrag{true, std::nullopt};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Tree t(chars_ending_at(TREE_RIGHT + 30));
        t.point(150);
        // Set after pointing, so the row is already hovered when the state begins.
        c.set(t.app);
        t.app.overflow_label_prepass(*t.app.renderer->fonts);
        EXPECT_FALSE(t.app.tree_overflow_label.shown);
    }
}

// The pointer is on the row in all three cases, so the two selected ones also check that selection
// wins over hover.
TEST(OverflowLabel, PaintsTheRowsStateAndTheNamePastTheEdge) {
    struct Case {
        const char* name;
        std::optional<size_t> cursor;
        Focus focus;
        ThemeSlot fill;
    };
    const Case cases[] = {
        {"hovered", std::nullopt, Focus::FileTree, ThemeSlot::HoverFill},
        {"selected in the focused tree", 0, Focus::FileTree, ThemeSlot::SelectionFocused},
        {"selected, the tree unfocused", 0, Focus::Editor, ThemeSlot::SelectionUnfocused},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t chars = chars_ending_at(TREE_RIGHT + 30);
        Tree t(chars);
        t.app.file_tree->cursor = c.cursor;
        t.app.focus = c.focus;
        t.point(150);
        t.app.overflow_label_prepass(*t.app.renderer->fonts);
        t.paint();

        const Rect label{200, 81, 38, 22};
        // Sideways the clip is the label's own width; downwards it is the whole tree's height.
        const Rect clip{200, ROW_Y, 38, 200};
        ASSERT_GE(t.ops.size(), 3u);
        EXPECT_EQ(t.ops[0].color, t.app.theme->color(ThemeSlot::PanelBackground));
        EXPECT_EQ(t.ops[1].color, t.app.theme->color(c.fill));
        for (size_t i : {0, 1}) {
            EXPECT_EQ(t.ops[i].rect, label);
            EXPECT_EQ(t.ops[i].clip, clip);
        }
        const CanvasOp& name = t.ops.back();
        ASSERT_EQ(name.kind, CanvasOp::Kind::Text);
        // The whole name is drawn from x = 48: its first 152 chars fall left of the clip and the
        // last 30 show.
        EXPECT_EQ(name.text, std::string(chars, 'n'));
        // Where the row draws it, only its end visible.
        EXPECT_EQ(name.rect.x, 48);
        EXPECT_EQ(name.clip, clip);
        EXPECT_EQ(name.color, t.app.theme->color(ThemeSlot::Text));
    }
}

// A frame lends the window's renderer to its canvas: the label is measured
// with the frame's fonts all the same.
TEST(OverflowLabel, MeasuredWithTheFramesFontsWhileTheRendererIsLent) {
    Tree t(chars_ending_at(TREE_RIGHT + 30));
    t.point(150);
    std::optional<render::WindowRenderer> lent = std::move(t.app.renderer);
    // Moving from an optional leaves it engaged, holding a moved-from renderer; the reset is what
    // makes it empty.
    t.app.renderer.reset();
    t.app.overflow_label_prepass(t.canvas->fonts);
    t.app.renderer = std::move(lent);
    EXPECT_TRUE(t.app.tree_overflow_label.shown);
}
