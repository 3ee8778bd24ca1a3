/*
 * Turns a logical size and optional position into a device-pixel rectangle. The size is scaled,
 * raised to at least 1 and, when the bounds are not empty, cut to them; a requested position may
 * then cut it further, and the position is clamped last. That order matters, because the clamp
 * relies on a size that already fits.
 */
#include "zand-shell/window_placement.h"

#include <algorithm>
#include <cmath>

namespace zand::shell {

namespace {
int32_t to_device(double logical, double scale) {
    double v = std::round(logical * scale);
    if (!(v == v)) return 0; // NaN
    // A double outside the int32_t range has no defined conversion, so it is clamped before the
    // cast.
    return int32_t(std::clamp(v, double(INT32_MIN), double(INT32_MAX)));
}
} // namespace

WindowPlacement place_window(const DeviceBounds& usable, LogicalSize size,
                             std::optional<std::pair<int32_t, int32_t>> position, double scale,
                             std::optional<LogicalSize> min_size) {
    WindowPlacement placed;
    placed.width = std::max(1, to_device(size.width, scale));
    placed.height = std::max(1, to_device(size.height, scale));
    if (usable.width <= 0 || usable.height <= 0) {
        if (position)
            placed.position =
                std::pair{to_device(position->first, scale), to_device(position->second, scale)};
        return placed;
    }
    placed.width = std::min(placed.width, usable.width);
    placed.height = std::min(placed.height, usable.height);
    if (position) {
        // What is left of the bounds right of and below the position, but no
        // less than the smallest the window may be.
        auto room = [](int64_t from, int64_t start, int64_t length, int32_t want, int32_t least) {
            const int64_t left = start + length - std::max(from, start);
            // With bounds from 0 to 1000, a window 1000 wide asked for at 28 with a minimum of 300
            // gets 972; at 900 it gets 300, and the clamp below moves it to 700.
            return int32_t(std::clamp<int64_t>(left, std::min<int64_t>(least, want), want));
        };
        // Without min_size the least equals the current width, so nothing shrinks.
        const int32_t least_w = min_size ? std::max(1, to_device(min_size->width, scale)) : placed.width;
        const int32_t least_h = min_size ? std::max(1, to_device(min_size->height, scale)) : placed.height;
        placed.width =
            room(to_device(position->first, scale), usable.x, usable.width, placed.width, least_w);
        placed.height =
            room(to_device(position->second, scale), usable.y, usable.height, placed.height, least_h);
    }
    // 64-bit sums: bounds near the ends of the range must not wrap.
    int64_t right = int64_t(usable.x) + usable.width - placed.width;
    int64_t bottom = int64_t(usable.y) + usable.height - placed.height;
    int64_t x =
        position ? to_device(position->first, scale) : usable.x + (int64_t(usable.width) - placed.width) / 2;
    int64_t y = position ? to_device(position->second, scale)
                         : usable.y + (int64_t(usable.height) - placed.height) / 2;
    // The size is at most the bounds here, so the upper limit is never below the lower one, as
    // std::clamp requires.
    placed.position = std::pair{int32_t(std::clamp<int64_t>(x, usable.x, right)),
                                int32_t(std::clamp<int64_t>(y, usable.y, bottom))};
    return placed;
}

} // namespace zand::shell
