#pragma once
// What a context menu holds before it is shown: a tree of entries (actions,
// alternate actions, separators, submenus), kept while the menu is open so
// that a chosen number finds its action; and the built items the popup
// shows, with texts, shortcuts, icons and check marks made once when the
// menu opens. Main thread only.

#include "zand-app/frame/state/popup_menu.h"
#include "zand-app/input/state/menu_action.h"
#include "zand-app/input/state/key_bindings.h"
#include "zand-git/stash.h"
#include "zand-git/status.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace zand::app {

struct MenuEntry {
    enum class Kind : uint8_t { Item = 0, AlternateItem = 1, Separator = 2, Submenu = 3, CheckedSubmenu = 4 };
    Kind kind = Kind::Item;
    // Items and alternate items: whether the item can be chosen.
    bool enabled = true;
    MenuAction action;
    // Submenus: the label and the entries inside.
    std::string title;
    std::vector<MenuEntry> children;

    static MenuEntry item(MenuAction action, bool enabled = true) {
        return {Kind::Item, enabled, action, {}, {}};
    }
    static MenuEntry alternate(MenuAction action, bool enabled = true) {
        return {Kind::AlternateItem, enabled, action, {}, {}};
    }
    static MenuEntry separator() { return {Kind::Separator, false, {}, {}, {}}; }
    static MenuEntry submenu(std::string title, std::vector<MenuEntry> children, bool checked = false) {
        return {
            checked ? Kind::CheckedSubmenu : Kind::Submenu, true, {}, std::move(title), std::move(children)};
    }
};

// A deep copy (the entries own their texts).
std::vector<MenuEntry> clone_menu_entries(std::span<const MenuEntry> entries);

struct MenuItemTexts {
    std::string label;
    std::optional<std::string> description;
    std::optional<std::string> detail;
    bool operator==(const MenuItemTexts&) const = default;
};

// The shortcut text an item of `action` shows in `context`; empty for none.
std::string menu_item_shortcut(const MenuAction& action, BindingContext context);
// Entry texts with `label` alone.
MenuItemTexts plain_menu_label(std::string label);

// Appends `group` after a separator when `entries` is not empty; an empty
// group adds nothing.
void append_menu_group(std::vector<MenuEntry>& entries, std::vector<MenuEntry> group);
// The action of the n-th numbered entry (depth-first, from 1); none for 0
// or past the last.
std::optional<MenuAction> menu_find_nth_entry(std::span<const MenuEntry> entries, uint64_t n);
// The tree, submenus included, holds an enabled item or alternate item
// whose action equals `action`.
bool menu_has_enabled_action(std::span<const MenuEntry> entries, const MenuAction& action);

// One stash's submenu of the branch menu: apply, pop, a separator, drop.
MenuEntry stash_submenu(const git::GitStash& stash, uint64_t index, bool busy);

} // namespace zand::app
