/*
 * Turns clock instants into animation values: eased progress from a start and a duration and,
 * built on that, a two-state toggle that can be reversed midway. A toggle is changed through
 * set_target and then read at each paint. No timer runs, so an ended movement stays stored until
 * value or set_target clears it.
 */
#include "zand-app/kit/animation.h"

#include "zand-app/app/app.h"

#include <algorithm>

namespace zand::app {

using namespace std::chrono;

float ease_out_cubic(float t) {
    float u = 1.0f - t;
    return 1.0f - u * u * u;
}

float Animation::progress(Instant now) const {
    if (!duration) return 1.0f;
    // A start still ahead reads 0, which holds a delayed movement at its origin; a zero duration
    // reads 1 at once.
    if (now <= start) return duration->count() <= 0 ? 1.0f : 0.0f;
    double elapsed = std::chrono::duration<double>(now - start).count();
    double total = std::chrono::duration<double>(*duration).count();
    if (total <= 0) return 1.0f;
    return float(std::min(elapsed / total, 1.0));
}

bool Animation::expired(Instant now) const {
    if (!duration) return false;
    auto elapsed = now > start ? now - start : Instant::duration::zero();
    return elapsed >= *duration;
}

nanoseconds frame_interval_for(std::optional<uint32_t> millihertz) {
    uint64_t rate = (!millihertz || *millihertz < 30000) ? 60000 : *millihertz;
    // The division truncates to whole microseconds: 144000 gives 6944 µs, so 6944000 ns.
    return nanoseconds((1000000000ull / rate) * 1000ull);
}

Animation start_animation(App& app, milliseconds duration_) {
    if (!app.native_window) return {};
    app.frame_interval = frame_interval_for(app.native_window->refresh_rate_millihertz());
    return Animation{shell::monotonic_now(), nanoseconds(duration_)};
}

float ToggleAnimation::peek(Instant now) const {
    float goal = target ? 1.0f : 0.0f;
    if (!movement.running() || movement.expired(now)) return goal;
    return from + (goal - from) * movement.eased(now);
}

float ToggleAnimation::value(Instant now) {
    if (movement.running() && movement.expired(now)) {
        movement = {};
        fade = {};
    }
    return peek(now);
}

void ToggleAnimation::set_target(bool new_target, const Animation& timing) {
    // Read before target changes, so that a reversal starts from the value now on screen.
    float current = value(shell::monotonic_now());
    if (new_target == target) return;
    from = current;
    target = new_target;
    fade = {};
    movement = {};
    if (!timing.running()) return;
    if (!new_target) fade = Animation{timing.start, nanoseconds(FADE)};
    movement.duration = timing.duration;
    // A 200 ms hide fades from 0 to 70 ms and moves from 70 to 270 ms.
    movement.start = new_target ? timing.start : timing.start + FADE;
}

float panel_reveal_alpha(ToggleAnimation& toggle, bool shown_now) {
    Instant now = shell::monotonic_now();
    // Has to precede the fade test, because value clears the fade once the movement is over.
    float v = toggle.movement.running() ? toggle.value(now) : (shown_now ? 1.0f : 0.0f);
    float f = 1.0f;
    if (toggle.fade.running()) {
        float m = toggle.fade.progress(now);
        f = 1.0f - (3.0f - 2.0f * m) * m * m;
    }
    float s = std::clamp((v - 0.7f) / 0.3f, 0.0f, 1.0f);
    return (3.0f - 2.0f * s) * s * s * f;
}

} // namespace zand::app
