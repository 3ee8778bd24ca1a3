#pragma once
// A built-in colour theme: 108 colour slots and whether it is dark. Themes
// are static and never change at run time; a window refers to its current
// one. Views name a slot by an enumeration of their own whose values are the
// indexes; the canvas itself reads three.

#include "zand-render/color.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace zand::render {

inline constexpr size_t THEME_SLOT_COUNT = 108;

// The window background: the colour of the frame's clear, of
// `Canvas::round_corners`, and the one whose luminance picks the text
// coverage curve.
inline constexpr size_t THEME_BACKGROUND = 0;
// The one-pixel ring of raised boxes (cards, floating boxes, overlays).
inline constexpr size_t THEME_BOX_RING = 8;
// The soft shadow under raised boxes.
inline constexpr size_t THEME_BOX_SHADOW = 9;

struct Theme {
    std::array<Color, THEME_SLOT_COUNT> colors{};
    // 1 for a dark theme, 0 for a light one.
    uint32_t dark = 0;

    template <typename Slot>
        requires std::is_enum_v<Slot>
    constexpr const Color& color(Slot slot) const {
        return colors[size_t(slot)];
    }
    template <typename Slot>
        requires std::is_enum_v<Slot>
    constexpr Color& color(Slot slot) {
        return colors[size_t(slot)];
    }
};

} // namespace zand::render
