#pragma once
// A scrollbar shows while its view scrolls and fades out a while after.
// Main thread only.

#include "zand-render/geometry.h"
#include "zand-shell/shell.h"

#include <array>
#include <cstddef>
#include <optional>

namespace zand::app {

struct ScrollbarFade {
    // The last scroll; none once the fade-out started.
    std::optional<shell::Instant> last_scroll;
    // The bar's rectangle as last painted; the pointer hovers it only there.
    render::Rect bar;
};

// One per scroll area of a window.
inline constexpr size_t SCROLLBAR_COUNT = 7;
using ScrollbarFades = std::array<ScrollbarFade, SCROLLBAR_COUNT>;

} // namespace zand::app
