#pragma once
// The tab strip's pure layout: tab widths, fitting a name and its folder
// suffix, the strip's geometry, revealing a tab and placing a dragged one.
// The painter (App::draw_tab_strip) applies them every frame.

#include "zand-app/frame/state/tab_strip_state.h"
#include "zand-app/kit/text_drawing.h"

#include <optional>
#include <span>
#include <string_view>

namespace zand::app {

// Room a tab keeps for its icon, margins and close button.
inline constexpr float TAB_CHROME_WIDTH = 57;
inline constexpr float TAB_MIN_WIDTH = 80;
inline constexpr float TAB_MAX_WIDTH = 180;
inline constexpr float TAB_HEIGHT = 26;
inline constexpr float TAB_GAP = 4;
// Space between a name and its suffix.
inline constexpr float TAB_SUFFIX_GAP = 6;
// The narrowest a suffix may become before it is dropped.
inline constexpr float TAB_SUFFIX_MIN_WIDTH = 24;
inline constexpr float TAB_STRIP_BUTTON = 28;
// The width of the edge fades and the margin a revealed tab gets when the
// strip overflows.
inline constexpr float TAB_STRIP_FADE = 24;
inline constexpr std::chrono::milliseconds TAB_OPENING_TIME{150};

// A tab's width for the natural width of its name (and suffix).
float tab_label_width(float natural_width);

// The name (middle-elided at the UI size) and suffix (at the small size)
// fitted into a tab `width` wide; the suffix is dropped rather than
// squeezed below min(its width, 24) px.
TabLabel fit_tab_label(std::string_view name, std::optional<std::string_view> suffix, float width,
                       const CharAdvance& ui_advance, const CharAdvance& small_advance);

// Opening progress of a tab: ease-out cubic of its time; 1 without one.
float tab_opening_progress(const Animation* opening, Instant now);

struct TabStripLayout {
    float total = 0;
    bool overflow = false;
    float visible_width = 0;
    render::Rect visible;
    render::Rect new_tab_button;
    render::Rect all_tabs_button;
};

// Positions of the tabs (written into `positions`, one per width) and the
// strip's geometry; `trailing_extra` is how far sliding or fading tabs
// reach beyond the last one.
TabStripLayout layout_tab_strip(const render::Rect& strip, std::span<const float> layout_widths,
                                float trailing_extra, std::span<float> positions);

// The scroll that brings a tab at `position`, `width` wide, into a visible
// width, `pad` px clear of the edges; the scroll itself when it shows.
float reveal_tab_scroll(float scroll, float position, float width, float pad, float visible_width);

// A dragged tab's left edge in strip coordinates: kept between the scroll
// and the end of the tabs; the lower bound wins when they cross.
float dragged_tab_x(float pointer_x, float grab_offset, float strip_x, float scroll, float visible_width,
                    float total, float width);

} // namespace zand::app
