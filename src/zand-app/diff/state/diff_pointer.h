#pragma once
// The pointer in a diff tab: where a point falls in either text, the
// selections a press or a drag makes there, and the scrolling of a drag held
// outside the body. The left text is read-only and keeps its own selection in
// the view; the right text of a work-tree diff is shown through the window's
// document of that file, whose carets and selections the pointer moves.
// Every operation reads the layout afresh, so it matches the last frame for
// the same scroll. Main thread only.

#include "zand-app/diff/state/diff_tabs.h"
#include "zand-editor/document_text.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>

namespace zand::app {

// What one, two and three quick presses select; a press in a gutter selects
// lines.
enum class SelectionUnit : uint8_t { Char = 0, Word = 1, Line = 2 };

// Whether the followed document may be opened when it is not open yet:
// presses and the context menu may, drags never do.
enum class FollowedOpening : uint8_t { OnlyIfOpen, OpenFile };

// The followed document under a point: its index in the window's list, the
// line and display column, and whether the point lay below the last row.
struct DiffRightLocation {
    uint64_t document = 0;
    uint64_t line = 0;
    uint64_t column = 0;
    bool past_end = false;
    bool operator==(const DiffRightLocation&) const = default;
};

struct DiffRightOffset {
    uint64_t document = 0;
    uint64_t offset = 0;
    bool operator==(const DiffRightOffset&) const = default;
};

// ---- shared by the press, the drags and the context press

// The active tab when it holds a diff, with its geometry for this frame.
struct ActiveDiff {
    size_t tab = 0;
    DiffColumns columns;
    float row_height = 0;
    float advance = 0;
};

// The range a unit selects around an offset: the offset itself, the run of
// one char class, or the line with its break.
std::pair<uint64_t, uint64_t> selection_unit_range(const editor::DocumentText& text, SelectionUnit unit,
                                                   uint64_t offset);

// A selection grown from an anchor range to a unit range (s, e): (anchor,
// head), reaching back to s or on to e.
std::pair<uint64_t, uint64_t> extend_from_anchor(uint64_t anchor_start, uint64_t anchor_end, uint64_t s,
                                                 uint64_t e);

} // namespace zand::app
