#pragma once
// The hover tooltip: a small card near the element the pointer rested on
// for half a second.

#include "zand-app/kit/pointer_target.h"
#include "zand-render/canvas.h"

#include <chrono>
#include <cstdint>
#include <string>

namespace zand::app {

inline constexpr std::chrono::milliseconds TOOLTIP_DELAY{500};

// The text of the last tooltip painted, kept while its element and what
// its wording reads stay the same, so that a frame showing it builds
// nothing.
struct TooltipText {
    bool valid = false;
    PointerTarget target;
    uint64_t key = 0;
    std::string text;
};

} // namespace zand::app
