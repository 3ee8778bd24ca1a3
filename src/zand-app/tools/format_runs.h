#pragma once
// A format or fix run in progress, as the status bar sees it: its indicator
// shows only once the run takes a while. Main thread only.

#include "zand-shell/shell.h"

#include <cstdint>

namespace zand::app {

struct FormatRun {
    uint64_t document = 0;
    shell::Instant started{};
    bool indicator_shown = false;
};

} // namespace zand::app
