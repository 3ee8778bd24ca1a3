#pragma once
// The file tree view's row painter and the colour of a row's name, shared
// with the overflow label that continues a row past the sidebar's edge.

#include "zand-render/canvas.h"
#include "zand-workspace/file_tree.h"

#include <cstddef>

namespace zand::app {

struct App;

// Paints one tree row in `rect`: highlight, indent guides, chevron and
// icon, the name cut and faded before the Git marker or the list's edge,
// and the marker. `live` is false for a row a collapse took out of the list
// and that is still sliding away (never selected or hovered); `index` is
// its row in the tree; `turn` the chevron's turn from right (0) to down
// (1). Returns where the name ends, from the row's left edge with the
// sideways scroll removed.
float draw_tree_row(App& app, render::Canvas& canvas, const workspace::TreeRow& row, bool live, size_t index,
                    const render::Rect& rect, float turn);

// The colour of a row's name: the active file's accent, else its Git
// state's colour, else dim when ignored; half transparent once cut.
render::Color tree_row_text_color(const App& app, const workspace::TreeRow& row, bool selected);

} // namespace zand::app
