#pragma once
// What the pointer is over, as hover effects, tooltips and the cursor shape
// see it. Main thread only.

#include "zand-shell/shell.h"

#include <cstdint>

namespace zand::app {

// The kinds of element under the pointer, by pointer handling's numbers;
// the rest come with the views that own them.
enum class PointerTargetKind : uint8_t {
    Nothing = 16,
};

struct PointerTarget {
    PointerTargetKind kind = PointerTargetKind::Nothing;
    uint64_t a = 0;
    uint64_t b = 0;
    bool operator==(const PointerTarget&) const = default;
    bool has_hover_effect() const { return kind != PointerTargetKind::Nothing; }
};

// The cursor shape and the calls that set it, until pointer handling owns it.
struct CursorScript {
    shell::CursorIcon icon = shell::CursorIcon::Default;
    uint64_t applied = 0;
};

} // namespace zand::app
