#pragma once
// The view switcher's own pictograms: the file tree and the magnifier,
// stroked about a centre point in the caller's colour.

#include "zand-render/canvas.h"

namespace zand::app {

// A parent row with two child rows hanging from it; about 14 × 14 at scale 1.
void draw_files_pictogram(render::Canvas& canvas, const render::Color& color, const render::Rect& clip,
                          float cx, float cy, float scale);
// A lens up and left of the centre with its handle reaching down and right.
void draw_magnifier_pictogram(render::Canvas& canvas, const render::Color& color, const render::Rect& clip,
                              float cx, float cy);

} // namespace zand::app
