#pragma once
// The header-tool pictograms the sidebar's views share: refresh, collapse
// all and expand all, stroked at 1.25 px about a centre point in the caller's
// colour. They keep no state and allocate nothing.

#include "zand-render/canvas.h"

namespace zand::app {

// A circular arrow: an arc of radius 5.5 open at the top right, its end
// bent into an arrow head.
void draw_refresh_pictogram(render::Canvas& canvas, const render::Color& color, const render::Rect& clip,
                            float cx, float cy);
// Two chevrons pointing towards each other across the centre line.
void draw_collapse_all_pictogram(render::Canvas& canvas, const render::Color& color, const render::Rect& clip,
                                 float cx, float cy);
// Two chevrons pointing away from each other.
void draw_expand_all_pictogram(render::Canvas& canvas, const render::Color& color, const render::Rect& clip,
                               float cx, float cy);

} // namespace zand::app
