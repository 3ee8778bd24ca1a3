#pragma once
// The find bar's controls, in the order of its hit test.

#include <cstdint>

namespace zand::app {

enum class FindBarButton : uint8_t {
    ToggleReplace = 0,
    MatchCase = 1,
    WholeWord = 2,
    Regex = 3,
    Previous = 4,
    Next = 5,
    FilterLines = 6,
    Close = 7,
    Replace = 8,
    ReplaceAll = 9,
};

} // namespace zand::app
