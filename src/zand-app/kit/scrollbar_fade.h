#pragma once
// A scrollbar shows while its view scrolls and fades out a while after: one
// fade state per scroll area of a window. Main thread only.

#include "zand-app/kit/fade.h"

#include <array>
#include <cstddef>

namespace zand::app {

using ScrollbarFade = ScrollbarFadeState;

// One per scroll area of a window.
inline constexpr size_t SCROLLBAR_COUNT = 7;
using ScrollbarFades = std::array<ScrollbarFade, SCROLLBAR_COUNT>;

} // namespace zand::app
