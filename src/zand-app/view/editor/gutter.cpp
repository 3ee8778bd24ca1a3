// The gutter items of one document line.

#include "zand-app/view/editor/gutter.h"

namespace zand::app {

void draw_gutter_items(render::Canvas&, const EditorLineView&, LinePaintScratch&, uint64_t, float, uint64_t) {}

} // namespace zand::app
