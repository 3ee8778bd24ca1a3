#pragma once
// What part of the terminal panel's chrome lies under a point, as presses
// and focus ask it.

#include <cstdint>

namespace zand::app {

enum class TerminalChromeRegion : uint8_t {
    None = 0,
    RenameField = 12, // the rename field of a terminal tab
};

} // namespace zand::app
