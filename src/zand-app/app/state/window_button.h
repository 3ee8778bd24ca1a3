#pragma once
// The window buttons the program draws when the window system does not.

#include <cstdint>

namespace zand::app {

enum class WindowButton : uint8_t {
    Minimize = 0,
    Maximize = 1, // maximise or restore
    Close = 2,
};

} // namespace zand::app
