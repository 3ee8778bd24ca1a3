#pragma once
// Unsaved text that no backup keeps once a window's last pass has run, for
// the ends that nobody answers (a termination signal, a window another
// client destroyed, the X server gone): the lines on standard error that
// name it, and a private folder of its own that it is written to when the
// process ends anyway.
//
// Threads: the window's thread.

#include "zand-platform/rope.h"

#include <filesystem>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <vector>

namespace zand::app {

struct App;

struct UnkeptText {
    // As the tab names it.
    std::string name;
    // Why its backup is missing.
    std::string reason;
    platform::Rope text;
};

// The heading line, then one line per text naming it and why.
void report_unkept_texts(std::ostream& out, std::span<const UnkeptText> texts);

// Writes each text (UTF-8) to a file of its own (0600) in a new folder
// (0700) under the user's cache folder, else under the private runtime
// folder, and prints the folder's path; or prints why it could not. The
// folder, when written.
std::optional<std::filesystem::path> rescue_unkept_texts(std::ostream& out,
                                                         std::span<const UnkeptText> texts);

} // namespace zand::app
