#pragma once
// Small controls that several views paint the same way: push buttons,
// labelled check boxes, the search-option toggles, the vertical scrollbar of
// lists and text views, and the floating card behind popups. Each paints one
// control for one frame from what its caller passes; what a click does is the
// caller's. Every painter draws nothing for a rectangle that is not finite or
// has no area, and stays inside the rectangle (or clip) it is given.
// Main thread only.

#include "zand-render/canvas.h"
#include "zand-render/theme.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace zand::app {

struct App;

// Clamps `v` to [lo, hi]; when the bounds cross, lo wins, and a NaN value
// gives lo. Unlike std::clamp it is defined for every input.
inline float total_clamp(float v, float lo, float hi) {
    return std::max(lo, std::min(v, hi));
}

// Multiplies the canvas opacity for its lifetime, restoring it however the
// painter leaves.
class OpacityScope {
  public:
    OpacityScope(render::Canvas& canvas, float factor) : m_canvas(canvas), m_saved(canvas.opacity) {
        canvas.opacity *= factor;
    }
    ~OpacityScope() { m_canvas.opacity = m_saved; }
    OpacityScope(const OpacityScope&) = delete;
    OpacityScope& operator=(const OpacityScope&) = delete;

  private:
    render::Canvas& m_canvas;
    float m_saved;
};

// Whether a rectangle can be painted: finite edges and a positive area.
bool paintable(const render::Rect& rect);

enum class ButtonKind : uint8_t { Primary = 0, Normal = 1, Danger = 2 };

// A button filled with radius 6 and its label centred at the UI size; the
// pen x after the label.
float draw_button(const App& app, render::Canvas& canvas, const render::Rect& rect, std::string_view label,
                  ButtonKind kind, bool enabled, bool hovered);

// A 12 × 12 box at the rectangle's left, vertically centred, and its label
// 20 px in; the pen x after the label.
float draw_labeled_checkbox(const App& app, render::Canvas& canvas, const render::Rect& rect,
                            std::string_view label, bool checked);

enum class ToggleState : uint8_t { Off = 0, On = 1, Absent = 2 };

struct SearchToggle {
    render::Rect rect;
    // Absent ends the list.
    ToggleState on = ToggleState::Absent;
    bool hovered = false;
};
// Match case, whole word and regular expression, in this order.
using SearchToggles = std::array<SearchToggle, 3>;

void draw_search_toggles(const App& app, render::Canvas& canvas, const SearchToggles& toggles,
                         const render::Rect& clip);

// What a scroll area's fade state gives its bar this frame.
struct ScrollbarLook {
    float opacity = 0;
    // How far the thumb has turned to its hovered colour, 0 to 1.
    float hover = 0;
};

// The fade and hover state of scroll area `area_kind` (0 to 6); a new
// `content_key` starts it afresh; no track lets the bar fade out.
ScrollbarLook scrollbar_opacity(App& app, uint8_t area_kind, uint64_t content_key,
                                const std::optional<render::Rect>& track, float offset);

// The thumb of a vertical bar in `track` for `content_height` scrolled by
// `offset`: 6 px wide, 1 px from the track's right edge, inside 6 px of its
// ends, at least 24 px long unless the track is shorter. None when the
// content fits or the track is empty.
std::optional<render::Rect> scrollbar_thumb(const render::Rect& track, float offset, float content_height);

// Paints the thumb in theme colour 41 turning to 44 with hover, faded by the
// area's opacity; the opacity.
float draw_scrollbar(App& app, render::Canvas& canvas, uint8_t area_kind, uint64_t content_key,
                     const render::Rect& track, float offset, float content_height);

// A raised card: soft shadow, a 1 px ring and the fill, radius 8.
void draw_card(render::Canvas& canvas, const render::Theme& theme, const render::Rect& rect,
               const render::Color& fill);

// The closing animation of overlay slot `slot` (0 quick open, 1 prompt,
// 2 modal dialog, 3 confirmation dialog): its last image fading out while it
// shrinks to 98 %. Nothing unless the slot holds a capture of a closed
// overlay taken at the canvas's scale where its card is now.
void draw_overlay_closing(App& app, render::Canvas& canvas, size_t slot);

} // namespace zand::app
