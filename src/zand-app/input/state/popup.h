#pragma once
// The popup's own model operations: moving the highlight, entering an item
// (which opens submenus), and finding the level and item under a point from
// what the painter recorded. Pure over the levels; main thread only.

#include "zand-app/frame/state/popup_menu.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

namespace zand::app {

// What an open context menu asks the window to do after a key or a press.
struct MenuChoice {
    enum class Kind : uint8_t { Redraw, Entry, OpenPath, Close };
    Kind kind = Kind::Redraw;
    // Entry: the chosen item's number.
    uint64_t number = 0;
    // OpenPath: the breadcrumb file to open.
    std::filesystem::path path;
    bool operator==(const MenuChoice&) const = default;
};

// A one-level popup at (x, y) holding `items`: no highlight, not painted
// yet, opening rightwards with its checked item at the anchor.
Popup context_menu_open_at(std::vector<MenuItem> items, float x, float y);

// Moves the deepest level's highlight to the next (or previous) selectable
// item, wrapping, and scrolls it 5 units into view.
void popup_move_highlight(std::vector<PopupLevel>& levels, bool forward);

// Sets a level's scroll (0 or more) and moves its recorded item
// rectangles along, so that hit tests stay true until the next paint.
void popup_scroll_to(PopupLevel& level, float scroll);

// Lists a breadcrumb folder for a folder entry being entered; the items of
// the new level. Set by the breadcrumb's owner; none lists nothing.
using FolderLister = std::function<std::optional<std::vector<MenuItem>>(
    const std::filesystem::path& folder, const std::optional<std::filesystem::path>& base)>;

// The pointer or a key arrives on level `level`: the levels above it close,
// its highlight follows the item, and a submenu (or a folder entry's
// listing) opens as a new level.
void popup_enter_item(std::vector<PopupLevel>& levels, size_t level, bool on_item, size_t item,
                      const FolderLister& list_folder = {},
                      const std::optional<std::filesystem::path>& base = {});

struct PopupHit {
    size_t level = 0;
    std::optional<size_t> item;
    bool operator==(const PopupHit&) const = default;
};
// The topmost level holding the point decides; an item answers only when
// it lies wholly inside its level's box (0.5 of tolerance at the bottom).
std::optional<PopupHit> popup_hit_test(const std::vector<PopupLevel>& levels, float x, float y);

} // namespace zand::app
