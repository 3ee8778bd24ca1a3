// The open menu's popup: the highlight under keys and the pointer, opening
// and closing levels, presses, the wheel, what lies under a point, and how
// a choice or closing leaves the window.

#include "zand-app/app/app.h"
#include "zand-app/app/state/bench_mode.h"
#include "zand-app/app/state/window_state.h"
#include "zand-app/input/state/popup.h"
#include "zand-app/settings/state/layout.h"
#include "zand-app/sidebar/state/sidebar_state.h"
#include "zand-app/tests/logged_canvas.h"
#include "zand-app/tests/menu_fixture.h"
#include "zand-app/tests/window_fixture.h"
#include "zand-shell/fake_shell.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace zand;
using namespace zand::app;
using namespace zand::app::test;
using render::Rect;
using shell::NamedKey;

namespace {

struct MenuWindow {
    shell::FakeShell shell;
    App app = App::create(std::nullopt, BenchRun{}, config::Settings{});
    MenuWindow() {
        give_window(shell, app);
        app.relayout();
    }
    Popup& popup() { return app.context_menu->popup; }
    std::vector<PopupLevel>& levels() { return popup().levels; }
    PopupLevel& level(size_t i) { return levels().at(i); }
    // A key through the window's key pipeline.
    void press(NamedKey k) { send_input(app, key(k)); }
    void move(float x, float y) { app.handle_window_event(shell::PointerMoved{x, y}); }
    // The middle of item `item` of level `level`.
    std::pair<float, float> on(size_t lv, size_t item) {
        const Rect& r = level(lv).item_rects.at(item);
        return {r.x + r.width / 2, r.y + r.height / 2};
    }
};

PopupLevel level_of(std::vector<MenuItem> items) {
    PopupLevel level;
    level.items = std::move(items);
    return level;
}

std::vector<MenuItem> numbered(size_t n) {
    std::vector<MenuItem> items;
    for (size_t i = 0; i < n; ++i)
        items.push_back(menu_item("item " + std::to_string(i), i + 1));
    return items;
}

// A menu with one of each kind of item: 0 disabled, 1 separator, 2 enabled,
// 3 a submenu (a disabled item, then two enabled), 4 disabled.
std::vector<MenuItem> mixed() {
    return {
        menu_item("off", 1, false), menu_separator(), menu_item("on", 2),
        menu_submenu("more", {menu_item("sub off", 3, false), menu_item("sub a", 4), menu_item("sub b", 5)}),
        menu_item("off too", 6, false)};
}

} // namespace

TEST(PopupHighlight, KeysStepOverWhatCannotBeChosenAndWrap) {
    struct Case {
        std::optional<uint64_t> from;
        bool forward;
        std::optional<uint64_t> to;
    };
    const Case cases[] = {
        {std::nullopt, true, 2},  // the first selectable item
        {std::nullopt, false, 3}, // the last one: a submenu is selectable
        {2, true, 3},
        {3, true, 2}, // past a disabled item, around, past a separator
        {2, false, 3},
        {9, true, 2}, // a highlight past the end counts as none
    };
    for (const Case& c : cases) {
        std::vector<PopupLevel> levels{level_of(mixed())};
        levels[0].highlight = c.from;
        popup_move_highlight(levels, c.forward);
        EXPECT_EQ(levels[0].highlight, c.to) << c.forward << " from " << c.from.value_or(99);
    }
    // Only the deepest level moves; a level with nothing selectable keeps
    // no highlight, and an empty one stays as it is.
    std::vector<PopupLevel> levels{
        level_of(mixed()), level_of({menu_item("a", 7, false), menu_separator(), menu_item("b", 8, false)})};
    levels[0].highlight = 2;
    popup_move_highlight(levels, true);
    EXPECT_EQ(levels[0].highlight, 2u);
    EXPECT_EQ(levels[1].highlight, std::nullopt);
    levels[1].items.clear();
    popup_move_highlight(levels, false);
    EXPECT_EQ(levels[1].highlight, std::nullopt);
}

TEST(PopupHitTest, TheTopmostLevelHoldingThePointDecides) {
    std::vector<PopupLevel> levels{level_of(numbered(4)), level_of(numbered(3))};
    lay_out_level_by_hand(levels[0], 100, 100, 200);
    // Overlaps the root's rows 1 to 3 from x 250.
    lay_out_level_by_hand(levels[1], 250, 120, 200);
    EXPECT_EQ(popup_hit_test(levels, 150, 140), (PopupHit{0, 1}));
    // Inside both: the later level answers, even off its items, over an
    // item of the root.
    EXPECT_EQ(popup_hit_test(levels, 260, 130), (PopupHit{1, 0}));
    EXPECT_EQ(popup_hit_test(levels, 260, 121), (PopupHit{1, std::nullopt}));
    // Left and top edges hold, right and bottom edges do not.
    EXPECT_EQ(popup_hit_test(levels, 100, 100), (PopupHit{0, std::nullopt}));
    EXPECT_EQ(popup_hit_test(levels, 300, 110), std::nullopt);
    EXPECT_EQ(popup_hit_test(levels, 150, 210), std::nullopt);
    EXPECT_EQ(popup_hit_test(levels, std::nanf(""), 150), std::nullopt);
    // A level not painted yet holds nothing.
    levels.push_back(level_of(numbered(2)));
    EXPECT_EQ(popup_hit_test(levels, 150, 140), (PopupHit{0, 1}));
}

TEST(PopupHitTest, AnItemCountsOnlyWhileWhollyInsideItsLevel) {
    struct Case {
        const char* what;
        float item_y;
        bool answers;
    };
    // The level's box is 100..200; the item is 24 high.
    const Case cases[] = {
        {"inside", 150, true},
        {"0.4 below the bottom", 176.4f, true},
        {"0.6 below the bottom", 176.6f, false},
        {"its top above the box", 99, false},
    };
    for (const Case& c : cases) {
        std::vector<PopupLevel> levels{level_of(numbered(1))};
        levels[0].x = 100;
        levels[0].y = 100;
        levels[0].width = 200;
        levels[0].height = 100;
        levels[0].item_rects = {{100, c.item_y, 200, 24}};
        float y = std::max(c.item_y, 100.0f) + 10;
        std::optional<PopupHit> hit = popup_hit_test(levels, 150, std::min(y, 199.0f));
        ASSERT_TRUE(hit) << c.what;
        EXPECT_EQ(hit->item.has_value(), c.answers) << c.what;
    }
}

TEST(PopupPointer, HoverHighlightsOpensSubmenusAndClearsOnWhatCannotBeChosen) {
    MenuWindow w;
    open_test_menu(w.app, mixed());
    auto hover = [&](size_t lv, size_t item) {
        auto [x, y] = w.on(lv, item);
        w.move(x, y);
    };
    hover(0, 2);
    EXPECT_EQ(w.level(0).highlight, 2u);
    hover(0, 0); // disabled
    EXPECT_EQ(w.level(0).highlight, std::nullopt);
    hover(0, 2);
    hover(0, 1); // separator
    EXPECT_EQ(w.level(0).highlight, std::nullopt);

    // A submenu opens at once; into it and back onto its item keeps it.
    hover(0, 3);
    ASSERT_EQ(w.levels().size(), 2u);
    EXPECT_EQ(w.level(1).parent, 3u);
    lay_out_submenu(w.popup());
    hover(1, 2);
    EXPECT_EQ(w.level(1).highlight, 2u);
    hover(0, 3);
    ASSERT_EQ(w.levels().size(), 2u);
    EXPECT_EQ(w.level(1).highlight, 2u);
    // Another item of the root closes it.
    hover(0, 2);
    EXPECT_EQ(w.levels().size(), 1u);
    EXPECT_EQ(w.level(0).highlight, 2u);

    // Away from the menu only the highlight goes; nothing beneath hovers.
    w.move(20, 20);
    EXPECT_EQ(w.level(0).highlight, std::nullopt);
    EXPECT_TRUE(w.app.context_menu);
    EXPECT_EQ(w.app.frame.hover_target, PointerTarget{});
}

TEST(PopupKeys, ArrowsEnterEscAndLeftMoveThroughTheLevels) {
    MenuWindow w;
    open_test_menu(w.app, mixed());
    w.press(NamedKey::ArrowUp);
    EXPECT_EQ(w.level(0).highlight, 3u);
    // Enter on a submenu opens it on its first enabled item.
    w.press(NamedKey::Enter);
    ASSERT_EQ(w.levels().size(), 2u);
    EXPECT_EQ(w.level(1).highlight, 1u);
    // Down and Up move in the deepest level only.
    w.press(NamedKey::ArrowDown);
    EXPECT_EQ(w.level(1).highlight, 2u);
    EXPECT_EQ(w.level(0).highlight, 3u);
    // Left closes it; on the root Left does nothing.
    w.press(NamedKey::ArrowLeft);
    EXPECT_EQ(w.levels().size(), 1u);
    w.press(NamedKey::ArrowLeft);
    EXPECT_EQ(w.levels().size(), 1u);
    // Right opens it as Enter does; Right on an action item does nothing.
    w.press(NamedKey::ArrowRight);
    ASSERT_EQ(w.levels().size(), 2u);
    EXPECT_EQ(w.level(1).highlight, 1u);
    // Esc closes one level, then the menu.
    w.press(NamedKey::Escape);
    EXPECT_EQ(w.levels().size(), 1u);
    ASSERT_TRUE(w.app.context_menu);
    w.level(0).highlight = 2;
    w.press(NamedKey::ArrowRight);
    EXPECT_EQ(w.levels().size(), 1u);
    w.press(NamedKey::Escape);
    EXPECT_FALSE(w.app.context_menu);
    EXPECT_FALSE(w.app.frame.context_menu_open);
}

TEST(PopupKeys, EnterAndSpaceChooseOnlyAnEnabledItemOrAFile) {
    struct Case {
        MenuItem item;
        shell::KeyEvent key;
        MenuChoice choice;
        size_t levels = 1;
    };
    shell::KeyEvent enter{shell::KeyEvent::Kind::Named, NamedKey::Enter, "", {}, true, false};
    shell::KeyEvent space{shell::KeyEvent::Kind::Character, NamedKey::Escape, " ", {}, true, false};
    shell::KeyEvent letter{shell::KeyEvent::Kind::Character, NamedKey::Escape, "x", {}, true, false};
    MenuItem file{MenuItem::FolderEntry{"/p/a.txt", false, false}};
    const Case cases[] = {
        {menu_item("on", 7), enter, {MenuChoice::Kind::Entry, 7, {}}},
        {menu_item("on", 7), space, {MenuChoice::Kind::Entry, 7, {}}},
        {menu_item("off", 7, false), enter, {}},
        {menu_item("on", 7), letter, {}},
        {file, enter, {MenuChoice::Kind::OpenPath, 0, "/p/a.txt"}},
        // A folder opens its listing, here the line saying it cannot be read.
        {MenuItem{MenuItem::FolderEntry{"/nonexistent/p/src", true, false}}, enter, {}, 2},
    };
    for (const Case& c : cases) {
        MenuWindow w;
        open_test_menu(w.app, {c.item});
        w.level(0).highlight = 0;
        EXPECT_EQ(w.app.menu_key(c.key), c.choice);
        EXPECT_EQ(w.levels().size(), c.levels);
    }
    // Without a highlight Enter chooses nothing.
    MenuWindow w;
    open_test_menu(w.app, {menu_item("on", 7)});
    EXPECT_EQ(w.app.menu_key(enter), MenuChoice{});
}

TEST(PopupPress, APressInsideChoosesEntersOrDoesNothing) {
    MenuWindow w;
    Popup& popup = open_test_menu(w.app, mixed());
    auto click = [&](size_t lv, size_t item) {
        auto [x, y] = w.on(lv, item);
        return w.app.menu_click(x, y);
    };
    EXPECT_EQ(click(0, 2), (MenuChoice{MenuChoice::Kind::Entry, 2, {}}));
    EXPECT_EQ(click(0, 0), MenuChoice{});
    EXPECT_EQ(click(0, 1), MenuChoice{});
    EXPECT_EQ(click(0, 3), MenuChoice{});
    ASSERT_EQ(w.levels().size(), 2u);
    lay_out_submenu(popup);
    EXPECT_EQ(click(1, 1), (MenuChoice{MenuChoice::Kind::Entry, 4, {}}));
    // The level's padding is no item; beside the levels is outside.
    const PopupLevel& root = w.level(0);
    EXPECT_EQ(w.app.menu_click(root.x + 10, root.y + 2), MenuChoice{});
    EXPECT_TRUE(w.app.menu_contains(root.x + 10, root.y + 2));
    EXPECT_FALSE(w.app.menu_contains(root.x - 1, root.y + 2));
    EXPECT_EQ(w.app.menu_click(root.x - 1, root.y + 2), (MenuChoice{MenuChoice::Kind::Close, 0, {}}));
}

TEST(PopupWheel, OnlyALevelUnderThePointerScrollsWithinItsContent) {
    MenuWindow w;
    // 30 rows in a box 100 high: content 730, so the scroll stops at 630.
    open_test_menu(w.app, numbered(30), 400, 200, 100);
    auto turn = [&](float x, float y, float dy) {
        w.app.menu_wheel(x, y, dy);
        return w.level(0).scroll;
    };
    EXPECT_FLOAT_EQ(turn(450, 250, -54), 54);
    // The rows move along at once: what lies under the pointer follows.
    EXPECT_FLOAT_EQ(w.level(0).item_rects[0].y, 205 - 54);
    EXPECT_FLOAT_EQ(turn(450, 250, -10'000), 630);
    EXPECT_FLOAT_EQ(turn(900, 250, 10'000), 630);
    EXPECT_FLOAT_EQ(turn(450, 250, 10'000), 0);
    // Through the window's wheel, the editor beneath stays.
    w.move(450, 250);
    w.app.handle_window_event(shell::Wheel{0, -1, true});
    EXPECT_GT(w.level(0).scroll, 0);
}

// The painter lays the level out; a highlight the wheel took out of view
// comes back 5 units inside the box with the next key.
TEST(PopupWheel, AHighlightScrolledAwayComesBackWithTheNextKey) {
    test::LoggedCanvasWindow w(800, 600, 10);
    w.app.layout.window = {0, 0, 800, 600};
    w.app.context_menu =
        OpenMenu{MenuKind::tree(std::nullopt), {}, {}, {}, context_menu_open_at(numbered(60), 100, 50)};
    w.app.context_menu->popup.align_checked = false;
    w.app.frame.context_menu_open = true;
    auto level = [&]() -> PopupLevel& { return w.app.context_menu->popup.levels.at(0); };
    auto key_and_paint = [&](NamedKey k) {
        w.app.menu_key(shell::KeyEvent{shell::KeyEvent::Kind::Named, k, "", {}, true, false});
        w.app.draw_popup_layer(*w.canvas);
    };
    w.app.draw_popup_layer(*w.canvas);
    ASSERT_LT(level().height, level().content_height);
    const float top = level().y, bottom = level().y + level().height;

    level().highlight = 3;
    w.app.menu_wheel(level().x + 10, top + 10, -400);
    w.app.draw_popup_layer(*w.canvas);
    ASSERT_LT(level().item_rects[3].y, top);
    key_and_paint(NamedKey::ArrowDown);
    EXPECT_EQ(level().highlight, 4u);
    EXPECT_FLOAT_EQ(level().item_rects[4].y, top + 5);

    level().highlight = 58;
    w.app.menu_wheel(level().x + 10, top + 10, 10'000);
    w.app.draw_popup_layer(*w.canvas);
    ASSERT_EQ(level().scroll, 0);
    key_and_paint(NamedKey::ArrowUp);
    EXPECT_EQ(level().highlight, 57u);
    const Rect& r = level().item_rects[57];
    EXPECT_FLOAT_EQ(r.y + r.height, bottom - 5);
}

TEST(PopupClose, ClosingClearsTheOpenerAndTakesTheHoverBeneathAgain) {
    MenuWindow w;
    // The pointer rests on the sidebar toggle, below where the menu opens.
    w.move(20, 20);
    ASSERT_EQ(w.app.frame.hover_target, PointerTarget{PointerTargetKind::SidebarToggle});
    open_test_menu(w.app, numbered(3), 10, 10);
    w.app.set_pointer_target(PointerTarget{});
    w.app.sidebar.menu_opener = MENU_OPENER_TITLE;
    ASSERT_EQ(w.app.frame.hover_target, PointerTarget{});
    w.app.on_menu_choice({MenuChoice::Kind::Close, 0, {}});
    EXPECT_FALSE(w.app.context_menu);
    EXPECT_FALSE(w.app.frame.context_menu_open);
    EXPECT_EQ(w.app.sidebar.menu_opener, MENU_OPENER_NONE);
    EXPECT_EQ(w.app.frame.hover_target, PointerTarget{PointerTargetKind::SidebarToggle});
    EXPECT_TRUE(w.app.frame.hover_since);
    // Closing again, with nothing open, does nothing.
    w.app.needs_redraw = false;
    w.app.close_context_menu();
    EXPECT_FALSE(w.app.needs_redraw);
}

TEST(PopupClose, AChoiceClosesTheMenuWhateverTheEntry) {
    for (uint64_t number : {1, 2, 99}) {
        MenuWindow w;
        open_test_menu(w.app, numbered(3));
        w.app.sidebar.menu_opener = MENU_OPENER_BRANCH;
        w.app.on_menu_choice({MenuChoice::Kind::Entry, number, {}});
        EXPECT_FALSE(w.app.context_menu) << number;
        EXPECT_FALSE(w.app.frame.context_menu_open);
        EXPECT_EQ(w.app.sidebar.menu_opener, MENU_OPENER_NONE);
    }
    // Redraw leaves the menu open.
    MenuWindow w;
    open_test_menu(w.app, numbered(3));
    w.app.on_menu_choice({});
    EXPECT_TRUE(w.app.context_menu);
    EXPECT_TRUE(w.app.needs_redraw);
}
