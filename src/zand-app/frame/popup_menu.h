#pragma once
// An open context menu as the frame paints it: a stack of levels, the root
// first and one more per open submenu. The menus fill the entries; the
// painter lays each level out every frame and writes where it put the
// level and its entries back into it, for the pointer and the keys to read
// until the next frame. Main thread only.

#include "zand-app/view/file_icons.h"
#include "zand-render/geometry.h"

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace zand::app {

// The icon an action entry shows in its icon column.
struct MenuIcon {
    struct Folder {};
    struct Branch {};
    // An open document, by its tab index.
    struct Document {
        uint64_t tab = 0;
    };
    std::variant<std::monostate, FileIcon, Folder, Branch, Document> kind;
};

struct MenuEntry {
    struct Action {
        MenuIcon icon;
        std::string label;
        // A second line under the label; the entry is 40 high with one.
        std::optional<std::string> detail;
        // Empty without a shortcut.
        std::string shortcut;
        bool enabled = true;
        bool checked = false;
    };
    struct Separator {};
    struct Submenu {
        std::string label;
    };
    struct Path {
        std::string path;
        bool is_folder = false;
        bool is_current = false;
    };
    std::variant<Action, Separator, Submenu, Path> kind;
};

struct PopupLevel {
    // For a submenu level, the index of the entry of the level below that
    // opened it.
    std::optional<uint64_t> parent;
    std::optional<uint64_t> highlight;
    std::vector<MenuEntry> entries;
    // Written by the painter: one per entry, in window coordinates, shifted
    // by the scroll; empty until the level was first painted.
    std::vector<render::Rect> entry_rects;
    // Written by the painter: the level's visible card.
    float x = 0, y = 0, width = 0, height = 0;
    // Kept between frames; the painter clamps it.
    float scroll = 0;
    // Written by the painter: 10 + the entries' heights.
    float content_height = 0;
};

struct Popup {
    // Never empty while the popup exists.
    std::vector<PopupLevel> levels;
    float anchor_x = 0, anchor_y = 0;
    // The root level ends at the anchor instead of starting there.
    bool open_leftward = false;
    // The root level moves up so that its current entry lies at the anchor.
    bool align_current = false;
};

} // namespace zand::app
