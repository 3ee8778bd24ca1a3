#pragma once
// The mouse reports the terminal sends to a program that asked for them:
// the button a report names and what happened to it.

#include <cstdint>

namespace zand::app {

// In the order of the reports' base codes.
enum class MouseReportButton : uint8_t {
    Left = 0,
    Middle = 1,
    Right = 2,
    WheelUp = 3,
    WheelDown = 4,
    None = 5, // motion with no button held
};

enum class MouseReportKind : uint8_t {
    Press = 0,
    Release = 1,
    Motion = 2,
};

} // namespace zand::app
