#pragma once
// The pattern tile cache of the calling thread: rendered tiles keyed by the
// pattern record and the pattern-to-device transform. It holds at most
// MAX_TILE_CACHE_BYTES of tiles, dropping the oldest first; a tile in use
// stays alive through its shared owner, and a dropped tile is rendered again
// when asked for (the same pixels).

#include "zand-preview/svg/render/svg_pixmap.h"
#include "zand-preview/svg/svg_tree.h"

#include <functional>
#include <memory>

namespace zand::preview {

std::shared_ptr<const SvgPixmap> pattern_tile(const SvgPattern& pattern, const Transform& pattern_to_device,
                                              const std::function<SvgPixmap()>& render_tile);

// Empties this thread's cache (after every render).
void clear_pattern_tiles();

} // namespace zand::preview
