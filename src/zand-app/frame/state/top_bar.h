#pragma once
// What the top bar's buttons leave for pointer handling. Main thread only.

#include <cstdint>
#include <optional>

namespace zand::app {

struct TopBarState {
    // The view mode the switch shows (0 source, 1 split, 2 preview); kept
    // while the switch fades after another tab became active.
    std::optional<uint8_t> recorded_view_mode;
    // The active tab can switch modes, so the switch reacts to the pointer.
    bool switch_interactive = false;
};

} // namespace zand::app
