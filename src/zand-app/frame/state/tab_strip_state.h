#pragma once
// The tab strip's records kept from frame to frame: its scroll, the tab
// being dragged, the animations of opening, sliding and closing tabs, the
// labels fitted last, and what the last frame painted for pointer handling.
// Main thread only.

#include "zand-app/kit/animation.h"
#include "zand-render/geometry.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace zand::app {

// A tab held by the pointer; `moved` once the pointer went 4 px sideways
// from `press_x`. `tab` is its document's id; `grab_offset` the pointer's
// distance from the tab's left edge when it was taken; `group` when it
// carries the whole tab selection.
struct TabDrag {
    bool moved = false;
    uint64_t tab = 0;
    float grab_offset = 0;
    float press_x = 0;
    bool group = false;
};

// A painted tab as pointer handling finds it: its box, its close box and
// its index among the tabs.
struct TabRecord {
    render::Rect rect;
    render::Rect close_box;
    size_t index = 0;
};

// What one tab shows: its name fitted to its width, the folder suffix
// that tells it from a same-named tab (when it fits), and its width.
struct TabLabel {
    std::string label;
    std::optional<std::string> suffix;
    float width = 0;
};

// A tab growing in after it opened.
struct TabOpening {
    uint64_t tab = 0;
    Animation animation;
};

// A tab gliding from `start` px off its place back into it, easing out
// over 150 ms: start × (1 − p)³.
inline constexpr std::chrono::milliseconds TAB_SLIDE_TIME{150};
struct TabSlide {
    uint64_t tab = 0;
    Animation animation;
    float start = 0;
    float offset(Instant now) const { return start * (1 - animation.eased(now)); }
};

// A closed tab fading out where it stood (70 ms), then giving up its slot
// (150 ms), so its neighbours and the new-tab button move instead of
// jumping.
inline constexpr std::chrono::milliseconds TAB_FADE_TIME{70};
inline constexpr std::chrono::milliseconds TAB_COLLAPSE_TIME{150};
struct ClosingTab {
    // The document's display name (its icon) and the text drawn.
    std::string display_name;
    std::string label;
    Animation fade;
    Animation collapse;
    // In strip coordinates (scroll included), as the tab last stood.
    float x = 0;
    float width = 0;
    bool history = false;
    bool was_active = false;
};

// A tab's label inputs and what was derived from them, reused while they
// stay the same so a steady frame measures and allocates nothing.
struct TabLabelCache {
    uint64_t id = 0;
    std::optional<std::string> name;
    std::optional<std::filesystem::path> path;
    std::string display_name;
    std::optional<std::string> suffix;
    float name_width = 0;
    float suffix_width = 0;
    // The width and sizes `label` was fitted for; negative: not yet.
    float fitted_width = -1;
    float fitted_size = -1;
    float fitted_small_size = -1;
    TabLabel label;
};

struct TabStripState {
    // Logical pixels the strip is scrolled, and the width of all its tabs.
    float scroll = 0;
    float content_width = 0;
    std::optional<TabDrag> drag;
    // What the last frame painted: the visible part of the strip, the
    // buttons, and the tabs in painting order (the dragged one last).
    render::Rect visible;
    render::Rect new_tab_button;
    render::Rect all_tabs_button;
    bool overflow = false;
    std::vector<TabRecord> records;

    // The document ids of the tabs the last frame painted; none before the
    // first frame, whose tabs therefore never animate in.
    std::optional<std::vector<uint64_t>> previous_ids;
    std::vector<TabOpening> openings;
    std::vector<TabSlide> slides;
    std::vector<ClosingTab> closing;
    // The multi-selection (counts only with two ids or more, the active
    // tab's among them) and where a Shift-click range starts.
    std::vector<uint64_t> selection;
    std::optional<uint64_t> anchor;
    // The open context menu is the tab-list button's.
    bool list_menu_owner = false;
    // The strip reveals a tab once per activation, so the user may scroll
    // it away afterwards.
    std::optional<uint64_t> last_revealed;
    // Per tab, in tab order: the full widths (for dragging), and the
    // widths and left edges of the last layout (animated, for closing tabs).
    std::vector<float> tab_widths;
    std::vector<float> layout_widths;
    std::vector<float> positions;
    std::vector<TabLabelCache> labels;
    // The UI sizes the cached names were measured at.
    float measured_size = -1;
    float measured_small_size = -1;
};

} // namespace zand::app
