#pragma once
// The arithmetic of the window's clock: every delayed effect is an instant,
// and an instant pushed past what the clock can hold is a bug.

#include "zand-shell/shell.h"

#include <chrono>

namespace zand::app {

// `at` + `by`; ends the process with a diagnostic when the sum overflows.
shell::Instant instant_after(shell::Instant at, std::chrono::nanoseconds by);

} // namespace zand::app
