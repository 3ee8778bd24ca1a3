#pragma once
// What the first window takes after it is built: a one-off process's
// standard-input tab and waited tabs, or a full instance's other windows
// of the last session.

#include "zand-app/app/app.h"
#include "zand-app/app/state/command_line.h"

#include <filesystem>
#include <span>

namespace zand::app {

// With "-": the "Standard Input" tab, filled by a reader thread; with
// --wait: the documents whose tabs the process waits for. The reader takes
// `stdin_fd`, standard input but in tests.
void set_up_one_off_window(App& app, const CommandLine& command_line, int stdin_fd = 0);

// The first existing folder for a window without one, the others queued
// for windows of their own, then the first window raised.
void reopen_other_windows(App& app, std::span<const std::filesystem::path> other_windows);

} // namespace zand::app
