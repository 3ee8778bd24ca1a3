// The find bar's controls: buttons from the right edge, option toggles left
// of a divider, the query field filling the rest of the first line, and
// the replace line below it once the bar is taller than one line.

#include "zand-app/editor/paint/find_bar_layout.h"

#include "zand-app/kit/hit_rect.h"

#include <algorithm>
#include <array>

namespace zand::app {

namespace {

constexpr float INSET = 6;
constexpr float BUTTON = 24;
constexpr float TOGGLE_WIDTH = 26;
constexpr float BUTTON_STEP = 26;
constexpr float TOGGLE_STEP = 28;
constexpr float CLOSE_FROM_RIGHT = 30;
// From the previous-match button: the divider, then the regex toggle.
constexpr float DIVIDER_FROM_BUTTONS = 6;
constexpr float TOGGLES_FROM_BUTTONS = 37;
constexpr float DIVIDER_TOP = 10, DIVIDER_HEIGHT = 16;
constexpr float FIELD_LEFT = 36;
constexpr float FIELD_GAP = 8;
constexpr float LINE_HEIGHT = 36;
// A bar taller than this shows the replace line.
constexpr float ONE_LINE = 37;
constexpr float SECOND_LINE_BUTTONS = 42;
constexpr uint8_t NONE = 255;

} // namespace

FindBarLayout find_bar_layout(const render::Rect& bar) {
    const float x = bar.x, y = bar.y, top = y + INSET;
    const float close = x + bar.width - CLOSE_FROM_RIGHT;
    const float filter = close - BUTTON_STEP;
    const float next = filter - BUTTON_STEP;
    const float previous = next - BUTTON_STEP;
    const float regex = previous - TOGGLES_FROM_BUTTONS;
    const float match_case = regex - 2 * TOGGLE_STEP;
    FindBarLayout out;
    out.toggle_replace = {x + INSET, top, BUTTON, BUTTON};
    out.query_field = {x + FIELD_LEFT, y, std::max(match_case - FIELD_GAP - (x + FIELD_LEFT), 0.0f),
                       LINE_HEIGHT};
    out.match_case = {match_case, top, TOGGLE_WIDTH, BUTTON};
    out.whole_word = {regex - TOGGLE_STEP, top, TOGGLE_WIDTH, BUTTON};
    out.use_regex = {regex, top, TOGGLE_WIDTH, BUTTON};
    out.separator = {previous - DIVIDER_FROM_BUTTONS, y + DIVIDER_TOP, 1, DIVIDER_HEIGHT};
    out.previous_match = {previous, top, BUTTON, BUTTON};
    out.next_match = {next, top, BUTTON, BUTTON};
    out.filter_lines = {filter, top, BUTTON, BUTTON};
    out.close = {close, top, BUTTON, BUTTON};
    if (bar.height > ONE_LINE) {
        out.replace_field = {x + FIELD_LEFT, y + LINE_HEIGHT,
                             std::max(filter - FIELD_GAP - (x + FIELD_LEFT), 0.0f), LINE_HEIGHT};
        out.replace = {filter, y + SECOND_LINE_BUTTONS, BUTTON, BUTTON};
        out.replace_all = {close, y + SECOND_LINE_BUTTONS, BUTTON, BUTTON};
    }
    return out;
}

uint8_t find_bar_hit(const FindBarLayout& layout, float x, float y) {
    // In control index order; the earlier wins where a narrow bar overlaps them.
    const std::array<const render::Rect*, 10> controls = {
        &layout.toggle_replace, &layout.match_case,  &layout.whole_word,   &layout.use_regex,
        &layout.previous_match, &layout.next_match,  &layout.filter_lines, &layout.close,
        &layout.replace,        &layout.replace_all,
    };
    for (size_t i = 0; i < controls.size(); ++i)
        if (rect_holds(*controls[i], x, y)) return uint8_t(i);
    return NONE;
}

} // namespace zand::app
