#pragma once
// The editor area chosen by what the active tab holds. Main thread only.

#include <cstdint>

namespace zand::app {

struct EditorAreaKindState {};

} // namespace zand::app
