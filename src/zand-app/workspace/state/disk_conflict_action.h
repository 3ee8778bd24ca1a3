#pragma once
// The buttons of the bar over a document changed both here and on disk.

#include <cstdint>

namespace zand::app {

enum class DiskConflictAction : uint8_t {
    Compare = 0,
    TakeDiskVersion = 1,
    KeepMine = 2,
};

} // namespace zand::app
