#pragma once
// ZAND_PAINT_THREADS=N paints a benchmark's frames with N threads instead of
// the renderer's default (1: every operation on the calling thread), and
// ZAND_DEFER_FILLS=0 paints fills as they come instead of holding them back
// as the window does, so that one build shows banded painting beside
// painting on one core.
#include "zand-render/window_renderer.h"

#include <cstdlib>

namespace zand::bench {

inline void apply_paint_threads(render::WindowRenderer& renderer) {
    if (const char* v = std::getenv("ZAND_PAINT_THREADS"); v && std::atoi(v) > 0)
        renderer.paint_bands.threads = uint32_t(std::atoi(v));
}

// Whether a benchmark's canvas holds its fills back, as the window's does.
inline bool defer_fills() {
    const char* v = std::getenv("ZAND_DEFER_FILLS");
    return !(v && v[0] == '0');
}

} // namespace zand::bench
