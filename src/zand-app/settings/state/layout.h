#pragma once
// One frame's geometry of the settings page and what a point of it hits.
// Recomputed whenever it is needed (a single pass over a few dozen rows, no
// text measured), so nothing is kept between frames. Logical pixels.

#include "zand-app/settings/state/hit.h"
#include "zand-app/settings/state/model.h"
#include "zand-app/settings/state/state.h"
#include "zand-render/geometry.h"

#include <array>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

namespace zand::app {

using render::Rect;

struct SettingsLayoutRow {
    SettingsRow row;
    Rect rect;
    Rect control;
};

struct SettingsLayout {
    std::array<std::pair<SettingsPage, Rect>, SETTINGS_PAGE_COUNT> page_items{};
    // One per group that holds rows (an empty language list has no box).
    std::vector<Rect> group_boxes;
    // One per titled group; the text in the current UI language.
    std::vector<std::pair<Rect, std::string_view>> group_titles;
    // 1 px lines between neighbouring rows of a box.
    std::vector<Rect> separators;
    std::vector<SettingsLayoutRow> rows;
    Rect panel;
    Rect page_column;
    Rect header;
    Rect close_button;
    // The scrolling viewport rows are shown and hit in.
    Rect body;
    float content_height = 0;
    SettingsPage page = SettingsPage::Appearance;

    // The laid-out row equal to `row`, if it is on this page.
    const SettingsLayoutRow* find(const SettingsRow& row) const;
};

// What the layout is made from.
struct SettingsLayoutInput {
    Rect window;
    SettingsPage page = SettingsPage::Appearance;
    float scroll = 0;
    // The row whose text field is open.
    const SettingsRow* editing = nullptr;
    SettingsFormatLists lists;
};

SettingsLayout settings_layout_of(const SettingsLayoutInput& input);

// First match wins: the Keys page's search controls, a link drawn last
// frame, the close button, a page entry, then a row's control. Rows answer
// only inside the body, so rows scrolled under the header cannot be hit.
std::optional<SettingsHit> settings_hit_at(const SettingsLayout& layout,
                                           std::span<const SettingsLinkRect> links, float x, float y);

// The theme-mode selector's segments, left to right, as wide as these with
// 2 px insets and 2 px gaps between them: 164 px in all.
inline constexpr std::array<float, 3> THEME_MODE_SEGMENT_WIDTHS = {68, 44, 44};
// The segment's rectangle inside the selector `control`.
Rect theme_mode_segment_rect(const Rect& control, size_t segment);
// The segment under the point; none in the gaps and insets.
std::optional<size_t> theme_mode_segment_at(const Rect& control, float x, float y);

// The theme cards' grid over a card area: four columns with 14 px gaps, a
// card as high as its preview (5/8 of its width) and a 24 px name line.
struct SettingsCardGrid {
    float card_width = 0;
    float preview_height = 0;
    float card_height = 0;
};
SettingsCardGrid settings_card_grid(float area_width);
Rect settings_card_rect(const Rect& area, size_t index);
// The first index from `first` to below `end` whose card holds the point.
std::optional<size_t> settings_grid_cell_at(const Rect& area, size_t first, size_t end, float x, float y);

} // namespace zand::app
