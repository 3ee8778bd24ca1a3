#include "zand-app/preview/paint/blocks.h"

#include "zand-render/canvas.h"

namespace zand::app {

PreviewHighlights preview_highlights(App&, bool) {
    return {};
}

BlockPaintOutcome paint_preview_blocks(render::Canvas&, const BlockPaintFrame&, const BlockPaintTargets&) {
    return {};
}

void visible_piece_indices(const BlockLayout&, float, float, std::vector<uint32_t>& out) {
    out.clear();
}

} // namespace zand::app
