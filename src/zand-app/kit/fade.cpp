#include "zand-app/kit/fade.h"

#include <cmath>

namespace zand::app {

using std::chrono::nanoseconds;

namespace {

// Steps of the value smaller than this jump.
constexpr float FADE_MIN_STEP = 0.01f;

} // namespace

float FadeValue::shown(Instant now) const {
    // An ended fade rests exactly on its target.
    if (!animation || !animation->running() || animation->expired(now)) return target;
    return from + (target - from) * animation->eased(now);
}

bool FadeValue::running(Instant now) const {
    return animation && animation->running() && !animation->expired(now);
}

FadeValue scrollbar_fade_value(const FadeValue& fade, nanoseconds full_duration, float target, Instant now) {
    if (target == fade.target) return fade;
    const float current = fade.shown(now);
    const float distance = std::abs(target - current);
    FadeValue next{current, target, std::nullopt};
    // A part of the way takes its part of the time.
    if (distance > FADE_MIN_STEP)
        next.animation =
            Animation{now, nanoseconds(std::llround(double(full_duration.count()) * double(distance)))};
    return next;
}

ScrollbarFadeLevels update_scrollbar_fade(ScrollbarFadeState& state, const ScrollbarFadeInput& input) {
    const Instant now = input.now;
    const bool hovered = input.hovered && input.area != SCROLL_AREA_NEVER_HOVERED;
    const bool active = hovered || input.pointer_in_bar;

    if (!state.in_use || state.owner != input.owner) {
        // Another tab or list took the area: nothing of the last one's fade,
        // hold or hover carries over.
        state = ScrollbarFadeState{};
    } else if (input.value != state.last_value) {
        state.last_scroll = now;
    }
    // Leaving the bar starts a new hold.
    if (state.active && !active) state.last_scroll = now;

    state.in_use = true;
    state.owner = input.owner;
    state.last_value = input.value;
    state.active = active;
    state.bar = input.bar;
    state.bar_shown = input.shown;
    state.thickness = input.thickness;

    float target = 0;
    nanoseconds duration = SCROLLBAR_FADE_OUT;
    const bool held = state.last_scroll && now < *state.last_scroll + SCROLLBAR_HOLD;
    if (input.shown && (active || held)) {
        target = 1;
        duration = SCROLLBAR_FADE_IN;
    }
    state.opacity = scrollbar_fade_value(state.opacity, duration, target, now);
    state.emphasis = scrollbar_fade_value(state.emphasis, SCROLLBAR_EMPHASIS, hovered ? 1.0f : 0.0f, now);
    return {state.opacity.shown(now), state.emphasis.shown(now)};
}

bool scrollbar_fade_running(const ScrollbarFadeState& state, Instant now) {
    return state.opacity.running(now) || state.emphasis.running(now);
}

} // namespace zand::app
