#pragma once
// What the editor area's painting keeps from one frame to the next: the
// caches keyed by what they were computed for, the hit lists pointer
// handling reads, and the line painters' buffers. Main thread only.

#include "zand-app/diff/paint/diff_paint_scratch.h"
#include "zand-app/editor/paint/conflict_headers.h"
#include "zand-app/editor/paint/decorations.h"
#include "zand-app/editor/paint/line_view.h"
#include "zand-app/editor/paint/overview_ruler.h"
#include "zand-app/editor/paint/sticky_rows.h"
#include "zand-app/kit/hit_rect.h"
#include "zand-git/blame.h"

#include <unordered_map>
#include <vector>

namespace zand::app {

struct EditorPaintCaches {
    BracketPairCache bracket;
    StickyRowCache sticky;
    OccurrenceMarkCache occurrence_marks;
    // The conflict headers' buttons as last painted.
    std::vector<ConflictButtonHit> conflict_buttons;
    // The placeholders of folded ranges as last painted, with their lines.
    std::vector<HitRectU64> line_markers;
    // Grown once, reused by every line of every frame.
    LinePaintScratch scratch;
    std::vector<char32_t> line_chars;
    // A diff tab's, painted in the editor area in place of a document.
    DiffPaintScratch diff;
};

} // namespace zand::app
