#pragma once
// The window-level hit test's answer: which of the window's 47 regions lies
// under a point, with its payload. Presses dispatch on it; hover maps it to
// a `PointerTarget`. Main thread only.

#include "zand-app/kit/pointer_target.h"

#include <cstdint>

namespace zand::app {

// The regions, in the numbers the press dispatch uses; the payload each
// carries in `WindowRegion`'s fields.
enum class RegionKind : uint8_t {
    Swallowed = 0, // on an overlay between its buttons
    NoticeAction = 1,
    ChangePopupButton = 2,  // a: button id
    ConflictAction = 3,     // target: the conflict action
    DiskConflictButton = 4, // a: button id
    QuickOpen = 5,
    MoreActions = 6,
    Scrollbar = 7,     // a: ScrollbarId, f: grab offset
    SidebarTarget = 8, // target: the sidebar's target (may be none)
    FieldBox = 9,      // the top-bar prompt's field or the tree's name box
    FindBar = 10,
    SidebarSplitter = 11,
    TreeTool = 12, // a: tree tool
    SidebarTitle = 13,
    BranchPill = 14,
    SidebarToggle = 15,
    NewTabButton = 16,
    AllTabsButton = 17,
    PreviewModeSegment = 18, // a: segment 0, 1, 2
    OpenInBrowser = 19,
    PreviewRegion = 20, // a: region index
    PreviewPane = 21,
    Tab = 22,                // a: tab index, b: 1 on the close button
    ChangeOverviewMark = 23, // a: value
    BreadcrumbSegment = 24,  // a: segment index
    StatusItem = 25,         // a: item id
    TopBand = 26,
    WindowButton = 27,       // a: button id
    ResizeEdge = 28,         // a: ResizeEdge
    FileTree = 29,           // a: row, b: 1 when there is a row
    MessagePanelButton = 30, // a: button id
    DiffControl = 31,        // a: kind, b: value
    GitLogItem = 32,         // target: the log target
    StartPageItem = 33,      // a: kind, b: index
    StickyRow = 34,          // a: line, b: row index from the top
    FoldPlaceholder = 35,    // a: line
    BlameAnnotation = 36,    // a: line
    ChangeMarker = 37,       // a: value
    Gutter = 38,
    LogDetails = 39,
    EditorArea = 40,
    TerminalPanel = 41,
    TerminalResize = 42,
    PreviewSplitter = 43,
    TerminalStripItem = 44, // a: TerminalStripKind, b: tab index
    TerminalLink = 45,      // a, b: link values
    Nothing = 46,
};

struct WindowRegion {
    RegionKind kind = RegionKind::Nothing;
    uint64_t a = 0;
    uint64_t b = 0;
    float f = 0;
    PointerTarget target;
    bool operator==(const WindowRegion&) const = default;
};

} // namespace zand::app
