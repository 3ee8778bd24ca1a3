// An open menu's keys, presses, wheel and pointer, and its closing.

#include "zand-app/app/app.h"
#include "zand-app/app/state/window_state.h"
#include "zand-app/editor/navigation/breadcrumb.h"
#include "zand-app/input/state/popup.h"
#include "zand-app/input/internal.h"
#include "zand-app/sidebar/state/sidebar_state.h"

#include <algorithm>

namespace zand::app {

namespace {

// A folder entry of the breadcrumb's drop-down opens that folder's listing,
// marking the entries on the way to the file the menu was opened for.
const FolderLister BREADCRUMB_LISTER = [](const std::filesystem::path& folder,
                                          const std::optional<std::filesystem::path>& on_the_way) {
    return std::optional(show_breadcrumb_menu(folder, on_the_way.value_or(folder)));
};

bool is_named(const shell::KeyEvent& key, shell::NamedKey named) {
    return key.kind == shell::KeyEvent::Kind::Named && key.named == named;
}

// Enters the highlighted item of the deepest level when it opens a level
// (a submenu or a folder) and highlights the new level's first selectable
// item. False when the highlight opens nothing.
bool open_highlighted(Popup& popup) {
    std::vector<PopupLevel>& levels = popup.levels;
    const size_t deepest = levels.size() - 1;
    const PopupLevel& level = levels[deepest];
    if (!level.highlight || *level.highlight >= level.items.size()) return false;
    const size_t item = size_t(*level.highlight);
    const MenuItem& entry = level.items[item];
    const auto* folder = std::get_if<MenuItem::FolderEntry>(&entry.kind);
    if (!std::holds_alternative<MenuItem::Submenu>(entry.kind) && !(folder && folder->is_folder))
        return false;
    popup_enter_item(levels, deepest, true, item, BREADCRUMB_LISTER, popup.base_folder);
    if (levels.size() > deepest + 1) popup_move_highlight(levels, true);
    return true;
}

} // namespace

MenuChoice App::menu_key(const shell::KeyEvent& key) {
    MenuChoice redraw;
    if (!context_menu || context_menu->popup.levels.empty()) return redraw;
    Popup& popup = context_menu->popup;
    std::vector<PopupLevel>& levels = popup.levels;
    using shell::NamedKey;

    if (is_named(key, NamedKey::ArrowDown) || is_named(key, NamedKey::ArrowUp)) {
        popup_move_highlight(levels, is_named(key, NamedKey::ArrowDown));
    } else if (is_named(key, NamedKey::ArrowRight)) {
        open_highlighted(popup);
    } else if (is_named(key, NamedKey::ArrowLeft)) {
        if (levels.size() > 1) levels.pop_back();
    } else if (is_named(key, NamedKey::Escape)) {
        if (levels.size() == 1) return {MenuChoice::Kind::Close, 0, {}};
        levels.pop_back();
    } else if (is_named(key, NamedKey::Enter) || is_named(key, NamedKey::Space) ||
               (key.kind == shell::KeyEvent::Kind::Character && key.text == " ")) {
        if (open_highlighted(popup)) return redraw;
        const PopupLevel& level = levels.back();
        if (!level.highlight || *level.highlight >= level.items.size()) return redraw;
        const MenuItem& entry = level.items[size_t(*level.highlight)];
        if (const auto* action = std::get_if<MenuItem::Action>(&entry.kind)) {
            if (action->enabled) return {MenuChoice::Kind::Entry, action->number, {}};
        } else if (const auto* file = std::get_if<MenuItem::FolderEntry>(&entry.kind)) {
            return {MenuChoice::Kind::OpenPath, 0, file->path};
        }
    }
    return redraw;
}

MenuChoice App::menu_click(float x, float y) {
    MenuChoice redraw;
    if (!context_menu) return {MenuChoice::Kind::Close, 0, {}};
    Popup& popup = context_menu->popup;
    std::optional<PopupHit> hit = popup_hit_test(popup.levels, x, y);
    if (!hit) return {MenuChoice::Kind::Close, 0, {}};
    if (!hit->item) return redraw;
    const MenuItem& entry = popup.levels[hit->level].items[*hit->item];
    if (const auto* action = std::get_if<MenuItem::Action>(&entry.kind)) {
        if (action->enabled) return {MenuChoice::Kind::Entry, action->number, {}};
        return redraw;
    }
    if (const auto* file = std::get_if<MenuItem::FolderEntry>(&entry.kind); file && !file->is_folder)
        return {MenuChoice::Kind::OpenPath, 0, file->path};
    if (std::holds_alternative<MenuItem::Separator>(entry.kind)) return redraw;
    // A submenu or a folder: its level opens (again).
    popup_enter_item(popup.levels, hit->level, true, *hit->item, BREADCRUMB_LISTER, popup.base_folder);
    return redraw;
}

bool App::menu_contains(float x, float y) const {
    return context_menu && popup_hit_test(context_menu->popup.levels, x, y).has_value();
}

void App::menu_wheel(float x, float y, float dy) {
    if (!context_menu) return;
    std::vector<PopupLevel>& levels = context_menu->popup.levels;
    std::optional<PopupHit> hit = popup_hit_test(levels, x, y);
    if (!hit) return;
    PopupLevel& level = levels[hit->level];
    const float most = std::max(level.content_height - level.height, 0.0f);
    popup_scroll_to(level, std::clamp(level.scroll - dy, 0.0f, most));
    needs_redraw = true;
}

void popup_pointer_move(App& app, float x, float y) {
    if (!app.context_menu || app.context_menu->popup.levels.empty()) return;
    Popup& popup = app.context_menu->popup;
    std::vector<PopupLevel>& levels = popup.levels;
    std::optional<PopupHit> hit = popup_hit_test(levels, x, y);
    if (!hit) {
        levels.back().highlight.reset();
        app.needs_redraw = true;
        return;
    }
    // The item whose submenu is open: leave the submenu as it is, so that
    // crossing back onto the item does not reset it.
    if (hit->item && hit->level + 1 < levels.size() && levels[hit->level + 1].parent == *hit->item) return;
    popup_enter_item(levels, hit->level, hit->item.has_value(), hit->item.value_or(0), BREADCRUMB_LISTER,
                     popup.base_folder);
    app.needs_redraw = true;
}

void App::on_menu_choice(MenuChoice choice) {
    switch (choice.kind) {
    case MenuChoice::Kind::Redraw:
        needs_redraw = true;
        break;
    case MenuChoice::Kind::Entry: {
        if (!context_menu) {
            needs_redraw = true;
            break;
        }
        std::optional<MenuAction> action = menu_find_nth_entry(context_menu->entries, choice.number);
        // The popup goes first; the runner takes the rest of the menu (its
        // kind, entries and kept lists) for itself.
        context_menu->popup.levels.clear();
        frame.context_menu_open = false;
        if (action) run_menu_action(*action);
        // An action may have opened a menu of its own: that one stays.
        if (context_menu && context_menu->popup.levels.empty()) context_menu.reset();
        frame.context_menu_open = context_menu.has_value();
        if (!context_menu) {
            sidebar.menu_opener = MENU_OPENER_NONE;
            set_pointer_target(pointer_target_at(frame.pointer_x, frame.pointer_y));
        }
        needs_redraw = true;
        break;
    }
    case MenuChoice::Kind::OpenPath:
        close_context_menu();
        open_path(choice.path);
        break;
    case MenuChoice::Kind::Close:
        close_context_menu();
        break;
    }
}

void App::close_context_menu() {
    if (!context_menu && !frame.context_menu_open) return;
    context_menu.reset();
    frame.context_menu_open = false;
    sidebar.menu_opener = MENU_OPENER_NONE;
    // What lies under the pointer shows its hover again.
    set_pointer_target(pointer_target_at(frame.pointer_x, frame.pointer_y));
    needs_redraw = true;
}

} // namespace zand::app
