#pragma once
// What the pointer is over, as hover effects, tooltips and the cursor shape
// see it. Main thread only.

#include "zand-shell/shell.h"

#include <cstdint>

namespace zand::app {

// The kinds of element under the pointer, by pointer handling's numbers;
// the rest come with the views that own them.
enum class PointerTargetKind : uint8_t {
    WindowButton = 1, // a: 0 minimise, 1 maximise or restore, 2 close
    ConflictAction = 3, // a: merge-card button kind, b: its sub-kind
    QuickOpenRow = 4,   // a: row index
    SidebarToggle = 7,
    NewTabButton = 8,
    AllTabsButton = 9,
    PreviewModeSegment = 10, // a: 0 source, 1 split, 2 preview
    OpenInBrowserButton = 11,
    FindBarButton = 13, // a: control index 0 to 9
    TreeRow = 14,       // a: row index
    Tab = 15, // a: tab index, b: 1 on the close box
    Nothing = 16,
    StartPageItem = 22,     // a: item kind, b: recent row (kinds 4 and 5)
    BreadcrumbSegment = 29, // a: segment index
    StatusItem = 30,        // a: status hit id
    NoticeActionButton = 35,
    DiskConflictButton = 36, // a: 0 compare, 1 use the version on disk, 2 keep mine
    ChangePopupButton = 39,  // a: 0 previous, 1 next, 2 revert, 3 compare, 4 close
};

struct PointerTarget {
    PointerTargetKind kind = PointerTargetKind::Nothing;
    uint64_t a = 0;
    uint64_t b = 0;
    bool operator==(const PointerTarget&) const = default;
    bool has_hover_effect() const { return kind != PointerTargetKind::Nothing; }
};

// The cursor shape and the calls that set it, until pointer handling owns it.
struct CursorScript {
    shell::CursorIcon icon = shell::CursorIcon::Default;
    uint64_t applied = 0;
};

} // namespace zand::app
