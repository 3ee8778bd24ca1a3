#pragma once
// What pointer handling keeps between events besides the hover target and
// the drag: the cursor shape last sent, the title bar's own click memory,
// the text drags' auto-scroll clock, the hovered scrollbar and preview
// element; and the rectangles the views record while painting that no
// other record holds. Main thread only.

#include "zand-app/kit/hit_rect.h"
#include "zand-render/geometry.h"
#include "zand-shell/shell.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace zand::app {

// Cursor shapes by the window system's standard list, as pointer handling
// numbers them: edge e of `ResizeEdge` is RESIZE_EAST + e.
enum class CursorShape : uint8_t {
    Default = 0,
    Pointer = 3,
    Text = 8,
    NotAllowed = 14,
    ResizeEast = 17,
    ResizeNorth = 18,
    ResizeNorthEast = 19,
    ResizeNorthWest = 20,
    ResizeSouth = 21,
    ResizeSouthEast = 22,
    ResizeSouthWest = 23,
    ResizeWest = 24,
    ColResize = 29,
    RowResize = 30,
};

// The title bar's last press, for its own double click.
struct TitleBarPress {
    shell::Instant at{};
    float x = 0, y = 0;
};

// A scrollbar hit: which bar, and where in its thumb the pointer holds it.
struct ScrollbarHit {
    ScrollbarId id = ScrollbarId::EditorText;
    float grab = 0;
    bool operator==(const ScrollbarHit&) const = default;
};

// A sticky scope row over the editor text: its line and its index from the
// top.
struct StickyRowHit {
    uint64_t line = 0;
    uint64_t row = 0;
};

struct PointerState {
    std::optional<CursorShape> cursor_applied;
    std::optional<TitleBarPress> title_bar_press;
    // The last step of a text drag's auto-scroll.
    std::optional<shell::Instant> autoscroll_at;
    // The scroll area whose bar strip is under the pointer.
    std::optional<uint8_t> hovered_scroll_area;
    // The Markdown preview's hovered element.
    std::optional<size_t> preview_hover;
};

// Rectangles the views record while painting, cleared when the next frame
// paints them again; empty until their views exist.
struct PointerHits {
    // Action buttons over merge conflicts: first the ConflictActionKind in
    // the low byte and the side in the next, second the conflict index.
    std::vector<HitRectPair> conflict_actions;
    bool conflict_panel_shown = false;
    render::Rect conflict_panel;
    // The file-tree view header's tools, and its more-actions button.
    std::vector<HitRect> tree_tools;
    std::optional<render::Rect> more_actions;
    // The sidebar title button and the branch pill.
    render::Rect sidebar_title;
    render::Rect branch_pill;
    // A second tree rectangle the frame painter records (a tree beside the
    // commit view); none without one.
    std::optional<render::Rect> second_tree;
    std::vector<HitRect> message_panel;
    // Fold placeholders in the text: their header line.
    std::vector<HitRectU64> fold_placeholders;
    // The commit list's floating row actions while a row is hovered: the
    // strip and the row's top.
    struct CommitRowActions {
        render::Rect strip;
        float row_top = 0;
    };
    std::optional<CommitRowActions> commit_row_actions;
    // The Markdown preview's hover rectangles, by element index.
    std::vector<render::Rect> preview_hover;
};

} // namespace zand::app
