#pragma once
// The X server going away for good. Xlib ends the process from its I/O
// error handler, so the program's last work runs from there: on the loop's
// thread, inside a window-system call, with nothing of the window system
// reachable any more (no drawing, no windows, no questions).

#include <functional>

namespace zand::shell {

// What runs before the process ends, while the loop runs; none: nothing.
// The process then ends with status 1.
void set_display_lost_handler(std::function<void()> handler);

} // namespace zand::shell
