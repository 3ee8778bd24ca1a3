#pragma once
// The answer to the save question a close with unsaved documents asks.

#include <cstdint>

namespace zand::app {

enum class CloseAnswer : uint8_t {
    Save = 0,     // save, then close
    DontSave = 1, // close without saving
    Cancel = 2,
};

} // namespace zand::app
