#include "zand-shell/window_placement.h"

#include <algorithm>
#include <cmath>

namespace zand::shell {

namespace {
int32_t to_device(double logical, double scale) {
    double v = std::round(logical * scale);
    if (!(v == v)) return 0; // NaN
    return int32_t(std::clamp(v, double(INT32_MIN), double(INT32_MAX)));
}
} // namespace

WindowPlacement place_window(const DeviceBounds& usable, LogicalSize size,
                             std::optional<std::pair<int32_t, int32_t>> position, double scale) {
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
    // 64-bit sums: bounds near the ends of the range must not wrap.
    int64_t right = int64_t(usable.x) + usable.width - placed.width;
    int64_t bottom = int64_t(usable.y) + usable.height - placed.height;
    int64_t x =
        position ? to_device(position->first, scale) : usable.x + (int64_t(usable.width) - placed.width) / 2;
    int64_t y = position ? to_device(position->second, scale)
                         : usable.y + (int64_t(usable.height) - placed.height) / 2;
    placed.position = std::pair{int32_t(std::clamp<int64_t>(x, usable.x, right)),
                                int32_t(std::clamp<int64_t>(y, usable.y, bottom))};
    return placed;
}

} // namespace zand::shell
