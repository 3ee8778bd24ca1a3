#pragma once
// An open context menu as the frame paints it: a stack of levels, the root
// first and one more per open submenu, each holding the menu's built items.
// The menus build the items; the painter lays each level out every frame
// and writes where it put the level and its items back into it, for the
// pointer and the keys to read until the next frame. Main thread only.

#include "zand-app/input/state/menu_action.h"
#include "zand-render/geometry.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace zand::app {

// The icon drawn left of an action item's label; items with one get a wider
// left margin.
enum class MenuIcon : uint8_t { NoIcon = 0, FolderIcon = 1, WorktreeIcon = 2, OpenTabIcon = 3 };

struct MenuItem {
    struct Action {
        MenuIcon icon = MenuIcon::NoIcon;
        // With `OpenTabIcon`: the tab whose file icon is drawn.
        uint64_t tab_index = 0;
        std::string label;
        // A second, smaller line; the item is 40 high with one.
        std::optional<std::string> description;
        // A path that belongs to the item (recent folders, tabs, worktrees),
        // kept for the painter's and the runner's use.
        std::optional<std::string> detail;
        // Empty without a shortcut.
        std::string shortcut;
        // Ties the item back to its entry: 1 for the menu's first numbered
        // entry.
        uint64_t number = 0;
        bool enabled = true;
        bool checked = false;
        MenuAction action;
    };
    struct Separator {};
    struct Submenu {
        std::string title;
        std::vector<MenuItem> children;
        bool checked = false;
    };
    // A file or folder of the breadcrumb listing.
    struct FolderEntry {
        std::string path;
        bool is_folder = false;
        bool is_current = false;
    };
    std::variant<Action, Separator, Submenu, FolderEntry> kind;
};

struct PopupLevel {
    // For a submenu level, the index of the item of the level below that
    // opened it.
    std::optional<uint64_t> parent;
    std::optional<uint64_t> highlight;
    std::vector<MenuItem> items;
    // Written by the painter: one per item, in window coordinates, shifted
    // by the scroll; empty until the level was first painted.
    std::vector<render::Rect> item_rects;
    // Written by the painter: the level's visible box.
    float x = 0, y = 0, width = 0, height = 0;
    // Kept between frames; the painter clamps it.
    float scroll = 0;
    // Written by the painter: 10 + the items' heights.
    float content_height = 0;
};

struct Popup {
    // Never empty while the popup exists.
    std::vector<PopupLevel> levels;
    // Breadcrumb listings only: the folder the listed paths are shown
    // relative to.
    std::optional<std::filesystem::path> base_folder;
    float anchor_x = 0, anchor_y = 0;
    // The root level ends at the anchor instead of starting there.
    bool open_leftward = false;
    // The root level moves up so that its checked item lies at the anchor.
    bool align_checked = false;
};

} // namespace zand::app
