#pragma once
// The gutter items of one document line: its number, Git change marks,
// blame, bookmark ribbon and fold chevron, clipped to the gutter.

#include "zand-app/editor/paint/line_view.h"

#include <cstdint>

namespace zand::render {
class Canvas;
}

namespace zand::app {

// `top` is the y of the line's first visual row; `rows` its visual rows.
void draw_gutter_items(render::Canvas& canvas, const EditorLineView& view, LinePaintScratch& scratch,
                       uint64_t line, float top, uint64_t rows);

} // namespace zand::app
