#pragma once
// The answer to the question whether a folder's formatter or fixer may run.

#include <cstdint>

namespace zand::app {

enum class ToolAnswer : uint8_t {
    Refuse = 0,
    Allow = 1,
    Cancel = 2, // nothing is recorded
};

} // namespace zand::app
