#pragma once
// Animations run by the clock, not by frame counts: a view reads its progress
// from the start instant whenever it paints, so an animation nobody paints
// costs nothing. Starting one also paces the window's frames by its monitor.

#include "zand-shell/shell.h"

#include <chrono>
#include <cstdint>
#include <optional>

namespace zand::app {

using shell::Instant;
struct App;

// 1 − (1 − t)³.
float ease_out_cubic(float t);

struct Animation {
    Instant start{};
    // Absent: not running (start is then meaningless).
    std::optional<std::chrono::nanoseconds> duration;

    bool running() const { return duration.has_value(); }
    // elapsed / duration, 0 before the start, at most 1; 1 when not running.
    float progress(Instant now) const;
    float eased(Instant now) const { return ease_out_cubic(progress(now)); }
    // Running and its time is over.
    bool expired(Instant now) const;
};

// Elapsed time over duration, at most 1; 1 when not running.
inline float animation_progress(const Animation& animation, Instant now) {
    return animation.progress(now);
}

// The frame interval for a monitor's refresh rate in millihertz: 60 Hz when
// the rate is unknown or below 30 Hz.
std::chrono::nanoseconds frame_interval_for(std::optional<uint32_t> millihertz);

// A running animation that starts now, refreshing the window's frame
// interval from its monitor; one that is not running without a native window.
Animation start_animation(App& app, std::chrono::milliseconds duration);

// A two-state flag animated between 0 (hidden) and 1 (shown), reversible
// midway, whose contents fade out for 70 ms before a hide moves it.
struct ToggleAnimation {
    static constexpr std::chrono::milliseconds FADE{70};

    float from = 0;
    Animation movement;
    Animation fade;
    bool target = false;

    // The current value; a movement that has ended settles the flag.
    float value(Instant now);
    // The same value for readers that may not settle it.
    float peek(Instant now) const;
    // `timing` from start_animation, or one that is not running for an
    // immediate change.
    void set_target(bool new_target, const Animation& timing);
    bool idle() const { return !movement.running(); }
};

// The opacity of the contents of a panel the toggle shows or hides: they
// appear in the last 30 % of an opening and fade before a hide moves.
float panel_reveal_alpha(ToggleAnimation& toggle, bool shown_now);

} // namespace zand::app
