#pragma once
// Who asks for the diff of a file against HEAD.

#include <cstdint>

namespace zand::app {

enum class FileDiffOrigin : uint8_t {
    ActiveTab = 0,
    CommitPanel = 1, // the number beside it is the panel's request
    Refresh = 2,     // the number beside it is the tab's id; never shows a notice
};

} // namespace zand::app
