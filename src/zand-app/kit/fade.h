#pragma once
// The fade of one scroll area's bar: it shows while hovered or dragged and
// for a while after its view scrolled, then fades out; a second value eases
// the thumb towards its hovered colour. Values are eased on the clock the
// caller passes in, so a frame computes them without allocation. Main thread
// only.

#include "zand-app/kit/animation.h"
#include "zand-render/geometry.h"

#include <chrono>
#include <cstdint>
#include <optional>

namespace zand::app {

// A value easing from `from` to `target`; no animation: at rest on target.
struct FadeValue {
    float from = 0;
    float target = 0;
    std::optional<Animation> animation;

    // The value shown at `now`.
    float shown(Instant now) const;
    // An animation is under way at `now`.
    bool running(Instant now) const;
};

inline constexpr std::chrono::milliseconds SCROLLBAR_FADE_IN{150};
inline constexpr std::chrono::milliseconds SCROLLBAR_FADE_OUT{300};
inline constexpr std::chrono::milliseconds SCROLLBAR_HOLD{800};
inline constexpr std::chrono::milliseconds SCROLLBAR_EMPHASIS{150};
// The scroll area whose bar is never hovered (the settings page).
inline constexpr uint8_t SCROLL_AREA_NEVER_HOVERED = 5;

// `fade` turned towards `target`, starting at `now` from the value it shows
// then; `full_duration` covers the whole 0-to-1 range, a shorter way takes
// its share of it. Steps under 0.01 jump.
FadeValue scrollbar_fade_value(const FadeValue& fade, std::chrono::nanoseconds full_duration, float target,
                               Instant now);

// One scroll area's fade, kept by the window between frames.
struct ScrollbarFadeState {
    // Claimed by the first owner that paints in the area.
    bool in_use = false;
    uint64_t owner = 0;
    float last_value = 0;
    // The last change of the scroll value (or the pointer leaving the bar).
    std::optional<Instant> last_scroll;
    // Hovered, dragged or under the pointer at the last paint.
    bool active = false;
    // The bar as last painted; pointer movement tests against it.
    render::Rect bar;
    bool bar_shown = false;
    float thickness = 0;
    FadeValue opacity;
    FadeValue emphasis;
};

// What the painter of a bar knows about it this frame.
struct ScrollbarFadeInput {
    uint8_t area = 0;
    // The scrolled object (a document id, a list's key).
    uint64_t owner = 0;
    render::Rect bar;
    // False when the content fits and no bar is drawn.
    bool shown = false;
    float thickness = 0;
    float value = 0;
    // The hover target is this area's bar, or it is being dragged.
    bool hovered = false;
    // The pointer lies inside the bar's rectangle as last drawn.
    bool pointer_in_bar = false;
    Instant now{};
};

struct ScrollbarFadeLevels {
    float opacity = 0;
    float emphasis = 0;
};

// Updates the area's state for this frame's paint of its bar and returns
// the opacity and emphasis to draw it with, both 0 to 1.
ScrollbarFadeLevels update_scrollbar_fade(ScrollbarFadeState& state, const ScrollbarFadeInput& input);

// A fade of the area is still under way: the window keeps painting frames.
bool scrollbar_fade_running(const ScrollbarFadeState& state, Instant now);

} // namespace zand::app
