// The context menu's layout and painting, read back from the levels it
// writes and the canvas's operation log. Chars advance 5 px at the UI size
// 10 (4.5 at the small size 9).

#include "zand-app/app/app.h"
#include "zand-app/editor/state/find_state.h"
#include "zand-app/input/state/menu_kind.h"
#include "zand-app/kit/theme_slot.h"
#include "zand-app/layout/state/layout.h"
#include "zand-app/settings/state/layout.h"
#include "zand-app/tests/logged_canvas.h"
#include "zand-render/canvas.h"
#include "zand-render/theme.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace zand;
using namespace zand::app;
using render::CanvasOp;
using render::Rect;

namespace {

constexpr float UI_SIZE = 10;
constexpr float CHAR = 5;

// A window whose popup is laid out by painting it. Set the levels with open, then call paint, and
// only then read positions or painted text; a change to the scroll or highlight likewise shows
// after the next paint.
struct Menu : test::LoggedCanvasWindow {
    explicit Menu(uint32_t w = 800, uint32_t h = 600) : LoggedCanvasWindow(w, h, UI_SIZE) {
        // Set by hand, since no relayout runs here and the popup's size and place are limited by
        // this rectangle.
        app.layout.window = {0, 0, float(w), float(h)};
    }
    // Replaces whatever menu was open. The anchor is where the root level wants its top left
    // corner, before any move to keep it inside the window.
    void open(std::vector<PopupLevel> levels, float x = 100, float y = 100) {
        Popup popup;
        popup.levels = std::move(levels);
        popup.anchor_x = x;
        popup.anchor_y = y;
        app.context_menu = OpenMenu{};
        app.context_menu->popup = std::move(popup);
    }
    void paint() {
        // Dropping the old operations keeps text() from finding something painted by an earlier
        // call. It also ends the life of the pointers text() returned before.
        ops.clear();
        app.draw_popup_layer(*canvas);
    }
    const PopupLevel& level(size_t i) const { return app.context_menu->popup.levels.at(i); }
    // Gives the first painted text that begins with the argument, or null. As it matches a prefix,
    // "e2" also stands for "e20" to "e29", so a null answer rules those out too.
    const CanvasOp* text(std::string_view starting) const {
        for (const CanvasOp& op : ops)
            if (op.kind == CanvasOp::Kind::Text && op.text.starts_with(starting)) return &op;
        return nullptr;
    }
    const render::Color& slot(ThemeSlot n) const { return app.theme->color(n); }
};

MenuItem action(std::string label) {
    MenuItem::Action a;
    a.label = std::move(label);
    return {std::move(a)};
}

// The parent is the index, in the level before, of the entry this submenu belongs to; the root has
// none.
PopupLevel level_of(std::vector<MenuItem> entries, std::optional<uint64_t> parent = std::nullopt) {
    PopupLevel level;
    level.parent = parent;
    level.items = std::move(entries);
    return level;
}

std::vector<MenuItem> actions(size_t n) {
    std::vector<MenuItem> out;
    for (size_t i = 0; i < n; ++i)
        out.push_back(action("e" + std::to_string(i)));
    return out;
}

} // namespace

// Where each level goes and how large it is, for menus of several shapes
// and windows of several sizes.
TEST(PopupLayer, LevelsAreSizedAndPlacedInsideTheWindow) {
    struct Case {
        const char* what;
        uint32_t w, h;
        std::function<void(Menu&)> open;
        // The index of the level whose box is compared: 0 for the root, 1 for a submenu.
        size_t level;
        Rect box;
    };
    auto checked = [](std::string label) {
        MenuItem e = action(std::move(label));
        std::get<MenuItem::Action>(e.kind).checked = true;
        return e;
    };
    // A level is 10 high plus 24 for each entry: 34 for one, 106 for four. Its width is 24 before
    // the label, the label, and 12 after it, kept between 160 and 420. "Cut" needs 24 + 15 + 12 =
    // 51 and gets 160; 200 letters need 1036 and get 420.
    const Case cases[] = {
        {"one short entry",
         800,
         600,
         [](Menu& m) { m.open({level_of({action("Cut")})}); },
         0,
         {100, 100, 160, 34}},
        {"a very long label",
         800,
         600,
         [](Menu& m) { m.open({level_of({action(std::string(200, 'x'))})}); },
         0,
         {100, 100, 420, 34}},
        {"a shortcut widens by its width and 28",
         800,
         600,
         [](Menu& m) {
             // Thirty letters take 150 and the six small characters of the shortcut 27, so the
             // width is 150 + 27 + 28 + 24 + 12 = 241, between the two limits.
             MenuItem e = action(std::string(30, 'x'));
             std::get<MenuItem::Action>(e.kind).shortcut = "Ctrl+K"; // 27 wide
             m.open({level_of({e})});
         },
         0,
         {100, 100, 30 * CHAR + 27 + 28 + 24 + 12, 34}},
        {"opening leftward ends at the anchor",
         800,
         600,
         [](Menu& m) {
             // The anchor becomes the right edge: 400 - 160 = 240.
             m.open({level_of({action("Cut")})}, 400, 100);
             m.app.context_menu->popup.open_leftward = true;
         },
         0,
         {240, 100, 160, 34}},
        {"a submenu opens right, its first entry beside its parent",
         800,
         600,
         [](Menu& m) {
             // The submenu overlaps its parent by 2: 100 + 160 - 2 = 258. Entry 1 of the root
             // starts at 100 + 5 + 24 = 129, and the submenu starts 5 higher, at 124, so that its
             // own first entry lines up.
             m.open({level_of(actions(3)), level_of(actions(2), 1)});
         },
         1,
         {258, 124, 160, 58}},
        {"a submenu that does not fit opens left",
         800,
         600,
         [](Menu& m) {
             // Opening right would run from 658 to 818, past the window's 800, so it opens left
             // with the same overlap of 2: 500 - 160 + 2 = 342.
             m.open({level_of(actions(3)), level_of(actions(2), 1)}, 500, 100);
         },
         1,
         {342, 124, 160, 58}},
        {"align-checked centres the checked entry on the anchor",
         800,
         600,
         [&](Menu& m) {
             // The checked entry has index 2, so its centre is 5 + 48 + 12 = 65 below the level's
             // top. The top goes to 300 - 65 = 235.
             m.open({level_of({action("a"), action("b"), checked("c"), action("d")})}, 100, 300);
             m.app.context_menu->popup.align_checked = true;
         },
         0,
         {100, 300 - 5 - 48 - 12, 160, 106}},
        {"align-checked without a current entry opens at the anchor",
         800,
         600,
         [](Menu& m) {
             m.open({level_of(actions(4))}, 100, 300);
             m.app.context_menu->popup.align_checked = true;
         },
         0,
         {100, 300, 160, 106}},
        {"near the bottom right it moves inside the margin",
         800,
         600,
         [](Menu& m) { m.open({level_of(actions(4))}, 790, 590); },
         0,
         {800 - 8 - 160, 600 - 8 - 106, 160, 106}},
        {"a menu taller than the window is cut to its height less 16",
         800,
         300,
         [](Menu& m) { m.open({level_of(actions(50))}); },
         0,
         {100, 8, 160, 284}},
        {"a tiny window keeps it at the left and top margins",
         100,
         10,
         [](Menu& m) { m.open({level_of(actions(3))}, 50, 5); },
         0,
         {8, 8, 160, 0}},
    };
    for (const Case& c : cases) {
        Menu m(c.w, c.h);
        c.open(m);
        // Painting fills in the level's box and its item rectangles, so this must come before they
        // are read.
        m.paint();
        const PopupLevel& l = m.level(c.level);
        EXPECT_EQ((Rect{l.x, l.y, l.width, l.height}), c.box) << c.what;
        ASSERT_EQ(l.item_rects.size(), l.items.size()) << c.what;
        if (!l.item_rects.empty()) {
            // Rows start 5 below the level's top and keep their height of 24 even in the tiny
            // window, where the level itself has height 0.
            EXPECT_EQ(l.item_rects[0], (Rect{l.x, l.y + 5, l.width, 24})) << c.what;
        }
    }
}

TEST(PopupLayer, ALongMenuScrollsAndPaintsOnlyTheVisibleEntries) {
    Menu m(800, 300);
    m.open({level_of(actions(50))});
    // Far too large on purpose: painting has to bring it back to 1210 - 284 = 926 and store that
    // in the level.
    m.app.context_menu->popup.levels[0].scroll = 1e6f;
    m.paint();
    const PopupLevel& l = m.level(0);
    EXPECT_EQ(l.content_height, 10 + 50 * 24);
    EXPECT_EQ(l.scroll, l.content_height - 284);
    // At the largest scroll the last row ends 5 above the level's bottom, the same padding as at
    // the top.
    EXPECT_EQ(l.item_rects[49].y + 24 + 5, l.y + l.height);

    // Entries 0 to 2 scrolled out above, 3 cut at the card's top, 16 on below.
    m.app.context_menu->popup.levels[0].scroll = 100;
    m.paint();
    // Row 3 runs from -15 to 9 and the card starts at 8, so a single unit of it shows and it is
    // still painted. Row 2 ends at -15 and is skipped.
    EXPECT_EQ(m.level(0).item_rects[3].y, 8 + 5 - 100 + 3 * 24);
    EXPECT_EQ(m.text("e2"), nullptr);
    ASSERT_NE(m.text("e3"), nullptr);
    // The clip is the card's box, which keeps a row cut at the edge from painting outside it.
    EXPECT_EQ(m.text("e3")->clip, (Rect{100, 8, 160, 284}));
    EXPECT_NE(m.text("e15"), nullptr);
    // The card ends at 8 + 284 = 292. Row 15 starts at 273 and is partly visible, while row 16
    // starts at 297.
    EXPECT_EQ(m.text("e16"), nullptr);
}

TEST(PopupLayer, EntriesPaintLabelsIconsAndHighlight) {
    Menu m;
    MenuItem disabled = action("Paste");
    std::get<MenuItem::Action>(disabled.kind).enabled = false;
    // At 600 wide the label cannot fit in a level of at most 420. The different halves show which
    // part was cut out: both an "a" start and a "b" end must survive.
    MenuItem shortcut = action(std::string(60, 'a') + std::string(60, 'b'));
    std::get<MenuItem::Action>(shortcut.kind).shortcut = "Ctrl+K";
    MenuItem icon = action("Open");
    std::get<MenuItem::Action>(icon.kind).icon = MenuIcon::FolderIcon;

    // Without icons labels start 24 px in; the disabled entry is highlighted.
    m.open({level_of({action("Cut"), disabled})});
    m.app.context_menu->popup.levels[0].highlight = 1;
    m.paint();
    const Rect row = m.level(0).item_rects[1];
    ASSERT_NE(m.text("Cut"), nullptr);
    EXPECT_EQ(m.text("Cut")->rect.x, 100 + 24);
    EXPECT_EQ(m.text("Cut")->color, m.slot(ThemeSlot::Text));
    // The highlight decides the colour of the label even though the entry is disabled.
    EXPECT_EQ(m.text("Paste")->color, m.slot(ThemeSlot::TextOnAccent));
    bool highlighted = false;
    // The highlight is a fill inset by 4 at the sides and 1 at the top and bottom of the row. It
    // is searched for among all operations, so its place in the painting order is not checked.
    for (const CanvasOp& op : m.ops)
        highlighted |= op.kind == CanvasOp::Kind::Fill && op.color == m.slot(ThemeSlot::AccentStrong) &&
                       op.rect == Rect{row.x + 4, row.y + 1, row.width - 8, row.height - 2};
    EXPECT_TRUE(highlighted);

    // One icon moves every label to 46 px; a long label is elided in the
    // middle before the shortcut, which ends 12 px inside the right edge.
    m.open({level_of({action("Cut"), icon, shortcut})});
    m.paint();
    EXPECT_EQ(m.text("Cut")->rect.x, 100 + 46);
    EXPECT_EQ(m.text("Cut")->color, m.slot(ThemeSlot::Text));
    const CanvasOp* keys = m.text("Ctrl+K");
    ASSERT_NE(keys, nullptr);
    // The long label makes the level 420 wide, so its right edge is at 520 and the shortcut ends
    // at 508.
    EXPECT_EQ(keys->rect.x + keys->rect.width, 100 + 420 - 12);
    EXPECT_EQ(keys->color, m.slot(ThemeSlot::TextDim));
    const CanvasOp* label = m.text("aaa");
    ASSERT_NE(label, nullptr);
    EXPECT_NE(label->text.find("\u2026"), std::string::npos);
    EXPECT_TRUE(label->text.ends_with("bbb"));
    // The shortcut is 27 wide and starts at 481, so the label, which starts at 146, has to end by
    // 467 to leave the gap of 14.
    EXPECT_LE(label->rect.x + label->rect.width, keys->rect.x - 14);
}

// A listed file or folder shows its name, not the path it stands for.
TEST(PopupLayer, ListedFilesShowTheirNames) {
    Menu m;
    m.open({level_of({{MenuItem::FolderEntry{"/srv/project/src", true, false}},
                      {MenuItem::FolderEntry{"/srv/project/main.c", false, true}}})});
    m.paint();
    ASSERT_NE(m.text("src"), nullptr);
    ASSERT_NE(m.text("main.c"), nullptr);
    // Compared in full, because text() would also accept a longer string that merely begins with
    // the name.
    EXPECT_EQ(m.text("main.c")->text, "main.c");
    EXPECT_EQ(m.text("/srv"), nullptr);
}
