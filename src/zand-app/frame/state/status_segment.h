#pragma once
// The status bar's segments, by the id their hit rectangles carry.

#include <cstdint>

namespace zand::app {

enum class StatusSegment : uint8_t {
    Indentation = 0,
    LineEnding = 1,
    Encoding = 2,
    Language = 3,
    Branch = 4,
    Terminal = 5,
    Update = 6,
};

} // namespace zand::app
