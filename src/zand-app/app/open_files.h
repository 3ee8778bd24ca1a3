#pragma once
// The command line's files in the first window, until the files layer loads
// documents itself: each readable file becomes a document (the last one
// active, its caret at the requested line and column); a folder becomes the
// window's folder; an unreadable file gives a "zand: " line and no tab.

#include "zand-app/app/app.h"

#include <ostream>
#include <span>

namespace zand::app {

void open_command_line_files(App& app, std::span<const OpenRequestEntry> files, std::ostream& err);

} // namespace zand::app
