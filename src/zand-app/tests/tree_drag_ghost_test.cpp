// The label following a file-tree drag, painted through the logging canvas
// with fixed advances (5 px a char at the UI size 10).

#include "zand-app/app/app.h"
#include "zand-app/app/state/window_state.h"
#include "zand-app/editor/state/find_state.h"
#include "zand-app/input/state/input_state.h"
#include "zand-app/kit/theme_slot.h"
#include "zand-app/settings/state/layout.h"
#include "zand-app/sidebar/state/tree_view_state.h"
#include "zand-app/tests/logged_canvas.h"
#include "zand-i18n/ui_language.h"
#include "zand-render/canvas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

using namespace zand;
using namespace zand::app;
using render::CanvasOp;
using render::Rect;

namespace {

constexpr uint32_t W = 400, H = 200;
constexpr float CHAR = 5;

// The checks run through three steps: drag sets the state, paint draws the label into the recorded
// operations, and box, text and folder_icon search those operations for the part they want.
struct Ghost : test::LoggedCanvasWindow {
    // Read before the constructor's body switches to English, so the destructor can put back the
    // language found. English is needed because the labels are compared as text.
    i18n::UiLanguage saved_language = i18n::current_ui_language();

    Ghost() : LoggedCanvasWindow(W, H, 10) {
        i18n::set_current_ui_language(i18n::UiLanguage::EnUS);
        app.layout.window = {0, 0, W, H};
    }
    ~Ghost() { i18n::set_current_ui_language(saved_language); }

    // Writes the drag state directly, with no pointer events. The old drag is replaced whole, so
    // fields not set here have their defaults.
    void drag(size_t count, std::string first, bool first_is_file, bool started = true) {
        TreeDrag d;
        d.started = started;
        d.count = count;
        d.first_name = std::move(first);
        d.first_is_file = first_is_file;
        app.tree_view.drag = std::move(d);
    }
    void paint(float x, float y = 50) {
        app.frame.pointer_x = x;
        app.frame.pointer_y = y;
        // Without this a second paint would still find strokes of the first, and the folder icon
        // would seem to stay.
        ops.clear();
        app.draw_tree_drag_ghost(*canvas);
    }
    // The box is known by its colour: the first fill in the popup background, or nullopt when
    // there is none.
    std::optional<Rect> box() const {
        for (const CanvasOp& op : ops)
            if (op.kind == CanvasOp::Kind::Fill && op.color == app.theme->color(ThemeSlot::PopupBackground))
                return op.rect;
        return std::nullopt;
    }
    // The pointer leads into ops, so it holds only until the next paint clears them.
    const CanvasOp* text() const {
        for (const CanvasOp& op : ops)
            if (op.kind == CanvasOp::Kind::Text) return &op;
        return nullptr;
    }
    bool folder_icon() const {
        for (const CanvasOp& op : ops)
            if (op.kind == CanvasOp::Kind::Stroke && op.color == app.theme->color(ThemeSlot::FolderIcon))
                return true;
        return false;
    }
};

} // namespace

TEST(TreeDragGhost, LabelAndPlace) {
    struct Case {
        const char* name;
        size_t count;
        bool alt;
        float pointer_x;
        std::string label;
        // The box's left edge is 14 px right of the pointer: 100 + 14 = 114. From 380 it would be
        // 394, so the box is held at 400 - 75 - 4 = 321.
        float x;
    };
    const Case cases[] = {
        {"one entry by name", 1, false, 100, "notes.py", 114},
        {"several by number", 3, false, 100, "3 items", 114},
        {"copying with Alt", 3, true, 100, "Copy 3 items", 114},
        {"copying one entry", 1, true, 100, "Copy notes.py", 114},
        // 7 chars: a box 75 wide stops 4 px inside the right edge.
        {"near the right edge", 3, false, 380, "3 items", W - 75 - 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ghost g;
        g.drag(c.count, "notes.py", true);
        g.app.input_state.modifiers.alt = c.alt;
        g.paint(c.pointer_x);
        const CanvasOp* text = g.text();
        ASSERT_TRUE(text);
        EXPECT_EQ(text->text, c.label);
        EXPECT_EQ(text->color, g.app.theme->color(ThemeSlot::Text));
        // The top is paint's default y of 50 plus 10. "3 items" is 7 * 5 = 35 px wide, which makes
        // a box of 75.
        EXPECT_EQ(g.box(), (Rect{c.x, 60, float(c.label.size()) * CHAR + 40, 24}));
        // Of the 40 px beside the text, 30 lie before it, where the icon goes, and 10 after it.
        EXPECT_EQ(text->rect.x, c.x + 30);
    }
}

TEST(TreeDragGhost, ALongNameIsElidedTo240Px) {
    Ghost g;
    // 104 characters would take 520 px, far over the limit.
    g.drag(1, std::string(100, 'a') + ".txt", true);
    g.paint(10);
    const CanvasOp* text = g.text();
    ASSERT_TRUE(text);
    EXPECT_NE(text->text.find("…"), std::string::npos);
    EXPECT_TRUE(text->text.ends_with(".txt"));
    EXPECT_LE(text->rect.width, 240);
    // The lower bound keeps the cut from taking too much: over 230 of the 240 px must be used.
    EXPECT_GT(text->rect.width, 240 - 2 * CHAR);
    EXPECT_EQ(g.box()->width, text->rect.width + 40);
}

TEST(TreeDragGhost, IconOfTheFirstEntry) {
    Ghost g;
    g.drag(3, "src", false);
    g.paint(100);
    EXPECT_TRUE(g.folder_icon());
    g.drag(3, "notes.py", true);
    g.paint(100);
    EXPECT_FALSE(g.folder_icon());
    // The file still gets an icon, only not in the folder colour.
    EXPECT_TRUE(
        std::ranges::any_of(g.ops, [](const CanvasOp& op) { return op.kind == CanvasOp::Kind::Stroke; }));
}

TEST(TreeDragGhost, NothingBeforeTheDragStarts) {
    Ghost g;
    g.drag(3, "notes.py", true, false);
    g.paint(100);
    // The drag is set but not started, so not even the box may be drawn.
    EXPECT_TRUE(g.ops.empty());
}
