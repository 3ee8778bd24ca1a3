#pragma once
// Small measures other parts of the window ask for: how many selections a
// document has, whether the stored layout moved, and the colour of a
// Markdown alert.

#include "zand-editor/document.h"
#include "zand-render/color.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace zand::app {

// The document's selections, carets included.
size_t cursor_count(const editor::Document& doc);

// Six values a layout was computed from, and the copies the last layout
// used.
struct LayoutRects {
    static constexpr size_t COUNT = 6;
    std::array<float, COUNT> current{};
    std::array<float, COUNT> previous{};
};
// Whether any value differs from its copy; a NaN always does, so a layout
// fed a NaN is redone.
bool layout_rects_changed(const LayoutRects& record);

// The kinds of a block-quote alert, as the Markdown preview numbers them.
inline constexpr uint8_t MARKDOWN_ALERT_KINDS = 5;
// The title and bar colour of an alert (0 note, 1 tip, 2 important,
// 3 warning, 4 caution) under a dark or a light theme; opaque.
render::Color markdown_alert_color(bool dark, uint8_t kind);

} // namespace zand::app
