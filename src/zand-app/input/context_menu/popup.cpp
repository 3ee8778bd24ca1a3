// The popup's model: highlight, entering items, hit testing.

#include "zand-app/input/state/popup.h"

#include "zand-app/kit/hit_rect.h"

#include <algorithm>

namespace zand::app {

namespace {

// A highlight stays this far inside the level's box when keys move it.
constexpr float REVEAL_MARGIN = 5;
// An item reaching this little below its level's bottom still counts as
// shown: the painter's rows may round past the box by a fraction.
constexpr float BOTTOM_TOLERANCE = 0.5f;

// Disabled actions and separators can't hold the highlight, so the keys step over them.
bool selectable(const MenuItem& item) {
    if (const auto* action = std::get_if<MenuItem::Action>(&item.kind)) return action->enabled;
    return std::holds_alternative<MenuItem::Submenu>(item.kind) ||
           std::holds_alternative<MenuItem::FolderEntry>(item.kind);
}

// Does nothing until the level has been laid out, since the areas and the height are unknown
// before that.
void reveal(PopupLevel& level, size_t index) {
    if (index >= level.item_rects.size() || !(level.height > 0)) return;
    const render::Rect& rect = level.item_rects[index];
    // For a level at y 100 with height 200 the limits are 105 and 295. An item from 290 to 310
    // therefore scrolls the level 15 further.
    const float top = level.y + REVEAL_MARGIN;
    const float bottom = level.y + level.height - REVEAL_MARGIN;
    if (rect.y < top)
        popup_scroll_to(level, level.scroll + rect.y - top);
    else if (rect.y + rect.height > bottom)
        popup_scroll_to(level, level.scroll + rect.y + rect.height - bottom);
}

} // namespace

// Moves the item areas by the change left after clamping, so hit tests are right before the next
// layout. Asking for -5 at scroll 10 moves them down by 10, not 15. The upper end isn't limited
// here.
void popup_scroll_to(PopupLevel& level, float scroll) {
    scroll = std::max(scroll, 0.0f);
    const float moved = scroll - level.scroll;
    level.scroll = scroll;
    for (render::Rect& rect : level.item_rects)
        rect.y -= moved;
}

Popup context_menu_open_at(std::vector<MenuItem> items, float x, float y) {
    Popup popup;
    popup.levels.push_back(PopupLevel{});
    popup.levels.back().items = std::move(items);
    popup.anchor_x = x;
    popup.anchor_y = y;
    popup.align_checked = true;
    return popup;
}

// Moves within the deepest open level and wraps around at both ends.
void popup_move_highlight(std::vector<PopupLevel>& levels, bool forward) {
    if (levels.empty()) return;
    PopupLevel& level = levels.back();
    const size_t n = level.items.size();
    if (n == 0) return;
    // Without a usable highlight the start lies one step before the first candidate, so going
    // forward tries item 0 first and going back tries the last.
    size_t at = level.highlight && *level.highlight < n ? size_t(*level.highlight) : forward ? n - 1 : 0;
    // Adding n - 1 modulo n steps back without an unsigned value falling below zero: with four
    // items, 0 leads to 3.
    const size_t step = forward ? 1 : n - 1;
    // After n tries every item has been seen, so a level with nothing selectable keeps its
    // highlight and the loop ends.
    for (size_t tried = 0; tried < n; ++tried) {
        at = (at + step) % n;
        if (!selectable(level.items[at])) continue;
        level.highlight = at;
        reveal(level, at);
        return;
    }
}

void popup_enter_item(std::vector<PopupLevel>& levels, size_t level_index, bool on_item, size_t item,
                      const FolderLister& list_folder, const std::optional<std::filesystem::path>& base) {
    if (level_index >= levels.size()) return;
    // Closes the levels below. This must come before the reference is taken, and the reference
    // must not be used after a push_back, which may move the levels.
    levels.resize(level_index + 1);
    PopupLevel& level = levels[level_index];
    if (!on_item || item >= level.items.size()) {
        level.highlight.reset();
        return;
    }
    const MenuItem& entry = level.items[item];
    if (const auto* action = std::get_if<MenuItem::Action>(&entry.kind)) {
        if (action->enabled)
            level.highlight = item;
        else
            level.highlight.reset();
        return;
    }
    if (const auto* submenu = std::get_if<MenuItem::Submenu>(&entry.kind)) {
        level.highlight = item;
        PopupLevel next;
        next.parent = item;
        next.items = submenu->children;
        levels.push_back(std::move(next));
        return;
    }
    if (const auto* folder = std::get_if<MenuItem::FolderEntry>(&entry.kind)) {
        level.highlight = item;
        if (!folder->is_folder || !list_folder) return;
        const std::filesystem::path path = folder->path;
        // Without a base, the folder being entered becomes the base.
        std::optional<std::vector<MenuItem>> listing = list_folder(path, base ? base : std::optional(path));
        // A folder that can't be listed keeps the highlight but opens no level.
        if (!listing) return;
        PopupLevel next;
        next.parent = item;
        next.items = std::move(*listing);
        levels.push_back(std::move(next));
        return;
    }
    // A separator.
    level.highlight.reset();
}

std::optional<PopupHit> popup_hit_test(const std::vector<PopupLevel>& levels, float x, float y) {
    // Deepest level first, so a submenu lying over its parent gets the hit.
    for (size_t i = levels.size(); i-- > 0;) {
        const PopupLevel& level = levels[i];
        if (!rect_holds({level.x, level.y, level.width, level.height}, x, y)) continue;
        // A point in the box but on no item still counts as a hit, without an item. Only a point
        // outside every level gives nullopt.
        PopupHit hit{i, std::nullopt};
        const size_t count = std::min(level.items.size(), level.item_rects.size());
        for (size_t e = 0; e < count; ++e) {
            const render::Rect& rect = level.item_rects[e];
            // Items partly scrolled out of the box can't be hit. With the box ending at 300, an
            // item ending at 300.4 counts and one ending at 301 doesn't.
            if (rect_holds(rect, x, y) && rect.y >= level.y &&
                rect.y + rect.height <= level.y + level.height + BOTTOM_TOLERANCE) {
                hit.item = e;
                break;
            }
        }
        return hit;
    }
    return std::nullopt;
}

} // namespace zand::app
