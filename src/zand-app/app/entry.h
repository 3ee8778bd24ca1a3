#pragma once
// The program's entry in its order: language, command line, benchmark
// switch, settings, state, event loop, the process object and its first
// window, the loop, and the release.

#include "zand-platform/child_process.h"
#include "zand-shell/shell.h"

#include <functional>
#include <ostream>
#include <span>
#include <string>

namespace zand::app {

class UpdaterSlot;

using ShellFactory = std::function<platform::ErrorOr<std::unique_ptr<shell::Shell>>()>;

// The exit status: 0 normal end or --help, 1 no event loop or no window,
// 2 a usage error.
int run_zand(std::span<const std::string> args, const ShellFactory& make_shell, std::ostream& out,
             std::ostream& err);

// The script that waits for this process to end and then runs the newly
// installed program (61 characters).
inline constexpr std::string_view RELAUNCH_SCRIPT = "while kill -0 \"$1\" 2>/dev/null; do sleep 0.2; done; exec \"$2\"";

// /bin/sh, never a `sh` from PATH, with the script, "sh", our pid and the
// program's path; null streams.
platform::ProcessCommand relaunch_command(pid_t pid, const std::string& program);
// Starts it in a group of its own and lets it outlive us; a failure is one
// "zand: " line on `err`.
void relaunch_shell(const std::string& program, std::ostream& err);
// The exit path's last step: takes the installed AppImage out of `updater`
// and relaunches it when the restart was asked for; whether it did.
bool relaunch_after_exit(UpdaterSlot& updater, bool restart_requested, std::ostream& err);

} // namespace zand::app
