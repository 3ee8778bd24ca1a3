#pragma once
// Open context menus for tests: built items written as values, and a menu
// opened on the window with its levels laid out by hand the way the painter
// lays them out (rows of 24, separators of 9, the first 5 below the top), so
// that input tests need no fonts.

#include "zand-app/app/app.h"
#include "zand-app/app/state/window_state.h"
#include "zand-app/input/state/menu_kind.h"
#include "zand-app/input/state/popup.h"

#include <string>
#include <vector>

namespace zand::app::test {

inline constexpr float MENU_ROW = 24;
inline constexpr float MENU_SEPARATOR = 9;
inline constexpr float MENU_INSET = 5;

inline MenuItem menu_item(std::string label, uint64_t number, bool enabled = true) {
    MenuItem::Action action;
    action.label = std::move(label);
    action.number = number;
    action.enabled = enabled;
    return {std::move(action)};
}
inline MenuItem menu_separator() {
    return {MenuItem::Separator{}};
}
inline MenuItem menu_submenu(std::string title, std::vector<MenuItem> children) {
    return {MenuItem::Submenu{std::move(title), std::move(children), false}};
}

// Places `level` at (x, y), `width` wide and at most `height` high (its
// content's height when 0), scrolled by its scroll, with its item rects.
inline void lay_out_level_by_hand(PopupLevel& level, float x, float y, float width, float height = 0) {
    float content = 2 * MENU_INSET;
    for (const MenuItem& item : level.items)
        content += std::holds_alternative<MenuItem::Separator>(item.kind) ? MENU_SEPARATOR : MENU_ROW;
    level.content_height = content;
    level.x = x;
    level.y = y;
    level.width = width;
    level.height = height > 0 ? height : content;
    level.item_rects.clear();
    float top = y + MENU_INSET - level.scroll;
    for (const MenuItem& item : level.items) {
        float h = std::holds_alternative<MenuItem::Separator>(item.kind) ? MENU_SEPARATOR : MENU_ROW;
        level.item_rects.push_back({x, top, width, h});
        top += h;
    }
}

// Opens a tree menu holding `items` at (x, y) as the window's open menu,
// its root level laid out 200 wide.
inline Popup& open_test_menu(App& app, std::vector<MenuItem> items, float x = 400, float y = 200,
                             float height = 0) {
    OpenMenu menu{MenuKind::tree(std::nullopt), {}, {}, {}, context_menu_open_at(std::move(items), x, y)};
    menu.popup.align_checked = false;
    lay_out_level_by_hand(menu.popup.levels[0], x, y, 200, height);
    app.context_menu = std::move(menu);
    app.frame.context_menu_open = true;
    return app.context_menu->popup;
}

// Lays the submenu level just opened beside the level below it.
inline void lay_out_submenu(Popup& popup) {
    const PopupLevel& below = popup.levels[popup.levels.size() - 2];
    PopupLevel& level = popup.levels.back();
    float top = level.parent ? below.item_rects[*level.parent].y - MENU_INSET : below.y;
    lay_out_level_by_hand(level, below.x + below.width - 2, top, 200);
}

} // namespace zand::app::test
