#pragma once
// Merge conflicts in the editor text: the sections' backgrounds under the
// lines, the marker lines turned into headers with the start header's
// buttons over them, and the hunk the change popup shows. The buttons'
// labels are the merge card's (`merge_card_labels`). Main thread only.

#include "zand-app/editor/paint/line_view.h"
#include "zand-core/line_diff.h"
#include "zand-git/conflict_region.h"
#include "zand-render/geometry.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace zand::render {
class Canvas;
}

namespace zand::app {

// A conflict header button as painted (its rectangle cut to the header row
// and the text area), for pointer handling: kind and sub-choice as
// `merge_card_labels` reads them, and the conflict's index.
struct ConflictButtonHit {
    render::Rect rect;
    uint8_t kind = 0;
    uint8_t sub_choice = 0;
    uint64_t conflict = 0;
    bool operator==(const ConflictButtonHit&) const = default;
};

// Where a document line shows: the top of its first visual row and the
// height of all its rows; none when it is hidden or lies outside the text
// area.
struct LineBox {
    float top = 0;
    float height = 0;
};
std::optional<LineBox> visible_line_box(const EditorLineView& view, uint64_t line);

// The lines of each conflict's sides (not its marker lines) over the text
// area's width: current, base and incoming each in their own colour.
void draw_conflict_backgrounds(render::Canvas& canvas, const EditorLineView& view,
                               std::span<const git::ConflictRegion> regions);

// The hunk the change popup shows, while it is open for this document: its
// new lines tinted as changed or added, or for a deletion a 2 px line where
// the lines were.
void draw_change_popup_hunk(render::Canvas& canvas, const EditorLineView& view, const core::DiffHunk& hunk,
                            bool popup_open);

// The marker lines as headers: each side's name and label, the closing
// line, and on the start marker the buttons (recorded in `hits`, replaced)
// and the conflict's place "k / n" when there is room for it.
void draw_conflict_headers(render::Canvas& canvas, const EditorLineView& view,
                           std::span<const git::ConflictRegion> regions,
                           std::vector<ConflictButtonHit>& hits);

} // namespace zand::app
