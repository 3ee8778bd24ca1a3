#pragma once
// Scrollbar geometry shared by hit testing, painting and dragging: a 12 px
// strip along a view's right (or bottom) edge holding a 6 px thumb, inset
// 6 px from the track's ends and 1 px from the view's far edge, at least
// min(24, track) long.

#include "zand-render/geometry.h"

#include <optional>

namespace zand::app {

inline constexpr float SCROLLBAR_STRIP = 12;

// The thumb of a vertical bar over `view` scrolled by `scroll` of `content`
// px; none when the content fits.
std::optional<render::Rect> vertical_scrollbar_thumb(const render::Rect& view, float scroll, float content);
std::optional<render::Rect> horizontal_scrollbar_thumb(const render::Rect& view, float scroll, float content);

} // namespace zand::app
