#pragma once
// The sidebar's geometry that its painter and the pointer both compute: the
// search view's rectangles and its control hit test.

#include "zand-app/kit/hit_rect.h"
#include "zand-render/geometry.h"

#include <array>
#include <cstdint>

namespace zand::app {

// The search view's controls.
enum class SearchPanelControl : uint8_t {
    SearchAgain = 0,
    Clear = 1,
    ExpandCollapseAll = 2,
    ReplaceToggle = 3,
    MatchCase = 4,
    WholeWord = 5,
    Regex = 6,
    ReplaceAll = 7,
    Filters = 8,
};
inline constexpr uint8_t SEARCH_CONTROL_NONE = 255;

// The search view's rows and its summary line.
inline constexpr float SEARCH_ROW_PITCH = 24;

// The search view's rectangles; an element not shown is all zeros.
struct SearchPanelLayout {
    render::Rect header;
    // The three header tools, ids 0 to 2.
    std::array<HitRect, 3> tools{};
    render::Rect query_box, replace_toggle, match_case, whole_word, regex, filters;
    render::Rect replace_band, replace_box, replace_all;
    render::Rect filter_band, include_box, exclude_box;
    render::Rect summary, list;
    // How far the replace row and the filter band are open, 0 to 1.
    float replace_reveal = 0, filters_reveal = 0;
};

// The geometry inside the sidebar rectangle `panel` for the replace row's
// and the filter band's open fractions and the summary line's height.
SearchPanelLayout search_panel_layout(const render::Rect& panel, float replace_reveal, float filters_reveal,
                                      float summary_height);

// The control under a point, SEARCH_CONTROL_NONE when none; the replace-all
// button answers only while the replace row is shown.
uint8_t search_panel_hit(const SearchPanelLayout& layout, bool replace_shown, float x, float y);

} // namespace zand::app
