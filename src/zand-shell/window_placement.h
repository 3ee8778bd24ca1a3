#pragma once
// Where a new window goes on its display: the size asked for, in device
// pixels, shrunk to the display's usable area (without panels and docks),
// and a position that keeps all of it there. A window larger than the
// screen would hide its top rows and the window manager's title bar, the
// handle the user needs to move it back.

#include "zand-shell/shell.h"

#include <cstdint>
#include <optional>
#include <utility>

namespace zand::shell {

// Device pixels of the screen, as the window system reports them.
struct DeviceBounds {
    int32_t x = 0, y = 0;
    int32_t width = 0, height = 0;
    bool operator==(const DeviceBounds&) const = default;
};

// The window's rectangle in device pixels: `size` (logical) times `scale`,
// at most the usable bounds; at `position` (logical) when one is asked for,
// else centred. A window asked to stand at a position from which it would
// run off the bounds is first made smaller, down to `min_size`, so that it
// stays there (a window opened 28 px below and right of another that fills
// the screen would otherwise be pushed back exactly over it), and only then
// moved inside them. Empty bounds (a display that reports none) leave the
// size as asked and the position to the caller's default, which the result
// says by its empty optional position.
struct WindowPlacement {
    int32_t width = 1, height = 1;
    std::optional<std::pair<int32_t, int32_t>> position;
    bool operator==(const WindowPlacement&) const = default;
};
WindowPlacement place_window(const DeviceBounds& usable, LogicalSize size,
                             std::optional<std::pair<int32_t, int32_t>> position, double scale,
                             std::optional<LogicalSize> min_size = std::nullopt);

} // namespace zand::shell
