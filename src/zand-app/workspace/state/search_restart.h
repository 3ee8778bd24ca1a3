#pragma once
// The project search's restart after typing in its fields: each change moves
// the deadline, and the search starts once it passes. Main thread only.

#include "zand-shell/shell.h"

#include <chrono>
#include <optional>

namespace zand::app {

struct SearchRestart {
    static constexpr std::chrono::milliseconds DELAY{300};
    std::optional<shell::Instant> search_deadline;
};

} // namespace zand::app
