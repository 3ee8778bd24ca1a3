// The popup's model: highlight, entering items, hit testing.

#include "zand-app/input/context_menu/popup.h"

namespace zand::app {

Popup context_menu_open_at(std::vector<MenuItem> items, float x, float y) {
    Popup popup;
    popup.levels.push_back(PopupLevel{});
    popup.levels.back().items = std::move(items);
    popup.anchor_x = x;
    popup.anchor_y = y;
    popup.align_checked = true;
    return popup;
}

void popup_move_highlight(std::vector<PopupLevel>&, bool) {}

void popup_enter_item(std::vector<PopupLevel>&, size_t, bool, size_t, const FolderLister&,
                      const std::optional<std::filesystem::path>&) {}

std::optional<PopupHit> popup_hit_test(const std::vector<PopupLevel>&, float, float) {
    return std::nullopt;
}

} // namespace zand::app
