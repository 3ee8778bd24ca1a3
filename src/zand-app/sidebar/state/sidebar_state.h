#pragma once
// What the sidebar keeps between frames beside its views' own records: the
// view it shows and the one it slides from, whose popup menu is open, and
// the header tools' fades. Main thread only.

#include "zand-app/kit/animation.h"
#include "zand-app/input/state/menu_kind.h"

#include <array>
#include <cstdint>
#include <optional>

namespace zand::app {

enum class SidebarView : uint8_t { Files = 0, Search = 1, Commit = 2 };

// The view switch slides the active pill for this long.
inline constexpr std::chrono::milliseconds SIDEBAR_VIEW_SWITCH{150};

// The file tree's header tools, in header order.
enum class TreeTool : uint8_t { NewFile = 0, NewFolder = 1, Refresh = 2, CollapseAll = 3, RevealActive = 4 };
inline constexpr size_t TREE_TOOL_COUNT = 5;

// The five tools and the overflow button (index 5) fading in and out as the
// header gains or loses room.
struct TreeToolFade {
    std::array<float, TREE_TOOL_COUNT + 1> values{};
    std::array<float, TREE_TOOL_COUNT + 1> targets{};
    std::optional<Instant> last_step;
    bool fading = false;
    bool initialised = false;
};

struct SidebarState {
    SidebarView view = SidebarView::Files;
    SidebarView previous_view = SidebarView::Files;
    Animation view_switch;
    // The button whose popup menu is open (MENU_OPENER_*), and beside it
    // the breadcrumb segment's index or the status-bar segment's kind.
    uint8_t menu_opener = MENU_OPENER_NONE;
    uint64_t menu_opener_index = 0;
    TreeToolFade tool_fade;
};

} // namespace zand::app
