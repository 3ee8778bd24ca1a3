/*
 * Lays out the search view from the top down and maps a point back to the control under it. A
 * fixed header and query row come first, then the replace row and filter band add height as far as
 * each is open, and the summary and list follow below. Vertical positions do not move with
 * panel.y, which counts only towards the list's bottom edge. The hit test reads a finished layout
 * and computes no positions itself.
 */
#include "zand-app/layout/state/sidebar.h"

#include <algorithm>

namespace zand::app {

namespace {

using render::Rect;

constexpr float HEADER_Y = 46, HEADER_HEIGHT = 32;
constexpr float MARGIN = 8;
constexpr float TOOL_SIZE = 24, TOOL_Y = 50;
constexpr float FIELD_Y = 82, FIELD_HEIGHT = 24;
constexpr float BUTTON = 20, BUTTON_Y = 84;
constexpr float REPLACE_TOGGLE_INSET = 10;
constexpr float FIELDS_END = 106;
constexpr float REPLACE_BAND = 32, FILTER_BAND = 64;
constexpr float INCLUDE_FROM_END = 56, EXCLUDE_FROM_END = 24;
constexpr float SUMMARY_GAP = 4;

} // namespace

SearchPanelLayout search_panel_layout(const Rect& panel, float replace_reveal, float filters_reveal,
                                      float summary_height) {
    SearchPanelLayout out;
    const float left = panel.x + MARGIN;
    const float right = panel.x + panel.width - MARGIN;
    const float inner = std::max(0.0f, right - left);
    out.replace_reveal = std::clamp(replace_reveal, 0.0f, 1.0f);
    out.filters_reveal = std::clamp(filters_reveal, 0.0f, 1.0f);

    out.header = {panel.x, HEADER_Y, panel.width, HEADER_HEIGHT};
    // Tools start at right - 76, right - 50 and right - 24, so the last ends exactly at the
    // margin. The hit test returns their ids unchanged, so these must stay equal to the first
    // three SearchPanelControl values.
    for (uint8_t i = 0; i < 3; ++i)
        out.tools[i] = {{right - 76 + 26 * float(i), TOOL_Y, TOOL_SIZE, TOOL_SIZE}, i};
    out.query_box = {left, FIELD_Y, inner, FIELD_HEIGHT};
    out.replace_toggle = {panel.x + REPLACE_TOGGLE_INSET, BUTTON_Y, BUTTON, BUTTON};
    out.match_case = {right - 88, BUTTON_Y, BUTTON, BUTTON};
    out.whole_word = {right - 66, BUTTON_Y, BUTTON, BUTTON};
    out.regex = {right - 44, BUTTON_Y, BUTTON, BUTTON};
    out.filters = {right - 22, BUTTON_Y, BUTTON, BUTTON};

    float hr = 0;
    if (out.replace_reveal > 0) {
        hr = REPLACE_BAND * out.replace_reveal;
        out.replace_band = {panel.x, FIELDS_END, panel.width, hr};
        out.replace_box = {left, hr + FIELD_Y, inner, FIELD_HEIGHT};
        out.replace_all = {right - 22, hr + BUTTON_Y, BUTTON, BUTTON};
    }
    const float base = FIELDS_END + hr;
    float hf = 0;
    if (out.filters_reveal > 0) {
        hf = FILTER_BAND * out.filters_reveal;
        out.filter_band = {panel.x, base, panel.width, hf};
        // Offsets count from the band's lower edge, so the boxes slide down as it opens. With the
        // replace row closed, a half-open band puts this box at 106 + 32 - 56 = 82, level with the
        // query box; fully open, at 114.
        out.include_box = {left, base + hf - INCLUDE_FROM_END, inner, FIELD_HEIGHT};
        out.exclude_box = {left, base + hf - EXCLUDE_FROM_END, inner, FIELD_HEIGHT};
    }
    const float summary_y = base + hf + SUMMARY_GAP;
    out.summary = {panel.x, summary_y, panel.width, summary_height};
    const float top = summary_y + summary_height;
    // A panel too short for the rows above gets a list of height 0, not a negative one.
    out.list = {panel.x, top, panel.width, std::max(0.0f, std::max(panel.y + panel.height, HEADER_Y) - top)};
    return out;
}

uint8_t search_panel_hit(const SearchPanelLayout& layout, bool replace_shown, float x, float y) {
    const std::pair<const Rect*, SearchPanelControl> buttons[] = {
        {&layout.replace_toggle, SearchPanelControl::ReplaceToggle},
        {&layout.match_case, SearchPanelControl::MatchCase},
        {&layout.whole_word, SearchPanelControl::WholeWord},
        {&layout.regex, SearchPanelControl::Regex},
        {&layout.filters, SearchPanelControl::Filters},
    };
    // These go before replace-all because the two can overlap: a quarter open, replace-all spans
    // 92 to 112 and the filters button 84 to 104, and filters wins the shared part.
    for (const auto& [rect, control] : buttons)
        if (rect_holds(*rect, x, y)) return uint8_t(control);
    for (const HitRect& tool : layout.tools)
        if (rect_holds(tool.rect, x, y)) return tool.id;
    if (replace_shown && rect_holds(layout.replace_all, x, y)) return uint8_t(SearchPanelControl::ReplaceAll);
    return SEARCH_CONTROL_NONE;
}

} // namespace zand::app
