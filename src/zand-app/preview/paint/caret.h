#pragma once
// The marks tying the Markdown preview to the source's caret, painted over
// the blocks: in split mode a bar in the left margin at the height of the
// caret's line; in the preview edited in place the caret itself, the input
// method's composition at it, and where the candidate window belongs.
//
// Threads: main thread only.

#include "zand-app/preview/layout/preview_layout.h"
#include "zand-render/geometry.h"

#include <cstdint>
#include <optional>
#include <span>

namespace zand::render {
class Canvas;
struct Theme;
} // namespace zand::render

namespace zand::app {

struct App;

struct PreviewCaretFrame {
    const PreviewLayout* layout = nullptr;
    render::Rect pane;
    float scroll = 0;
    float margin = 0;
    float column_left = 0;
    float font_size = 0;
    const render::Theme* theme = nullptr;
    bool split = false;
    // The byte offset of the caret drawn in the focused preview; none when
    // the frame has no caret there.
    std::optional<uint64_t> caret;
    std::span<const float> offsets; // the relayout animation's block offsets now
};

// Where and in which style the focused preview's caret stands (window
// coordinates), before any composition text moves it.
struct PreviewCaretPlace {
    float x = 0;
    float y = 0;
    float height = 0;
    bool styled = true; // false: a block shows the composition itself
    uint8_t family = 0;
    uint8_t weight = 0;
    uint8_t italic = 0;
    float size = 0;
};

PreviewCaretPlace preview_caret_place(const PreviewCaretFrame& frame, uint64_t caret);

// Paints the split-mode source marker and the focused preview's caret with
// the composition text, and sets the window's input-method area.
void paint_preview_caret(App& app, render::Canvas& canvas, const PreviewCaretFrame& frame);

} // namespace zand::app
