#pragma once
// Where the find bar's controls lie in its rectangle, and the control under
// a point.

#include "zand-render/geometry.h"

#include <cstdint>

namespace zand::app {

struct FindBarLayout {
    render::Rect toggle_replace;
    render::Rect query_field;
    render::Rect match_case;
    render::Rect whole_word;
    render::Rect use_regex;
    render::Rect separator;
    render::Rect previous_match;
    render::Rect next_match;
    render::Rect filter_lines;
    render::Rect close;
    render::Rect replace_field;
    render::Rect replace;
    render::Rect replace_all;
};

FindBarLayout find_bar_layout(const render::Rect& bar);
// The control index 0 to 9 under the point, 255 for none.
uint8_t find_bar_hit(const FindBarLayout& layout, float x, float y);

} // namespace zand::app
