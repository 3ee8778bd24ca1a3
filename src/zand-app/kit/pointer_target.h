#pragma once
// What the pointer is over, as hover effects, tooltips and the cursor shape
// see it, with the payload types of its kinds. Main thread only.

#include "zand-app/kit/git_pointer_targets.h"
#include "zand-shell/shell.h"

#include <cstdint>

namespace zand::app {

// A window edge or corner, in the window system's resize-direction order.
enum class ResizeEdge : uint8_t {
    East = 0,
    North = 1,
    NorthEast = 2,
    NorthWest = 3,
    South = 4,
    SouthEast = 5,
    SouthWest = 6,
    West = 7
};

// The scrollbars a press or a drag can hold.
enum class ScrollbarId : uint8_t {
    EditorText = 0,
    TreeVertical = 1,
    TreeHorizontal = 2,
    SearchResults = 3,
    CommitList = 4,
    Terminal = 5
};

// The items of the terminal tab strip.
enum class TerminalStripKind : uint64_t {
    Tab = 0,
    Close = 1,
    NewTerminal = 2,
    RestartHelper = 3,
    SwitchDock = 4,
    HidePanel = 5
};

// The action buttons over merge conflicts.
enum class ConflictActionKind : uint8_t {
    TakeSide = 0, // one conflict: index and side
    Compare = 1,  // one conflict: index
    Previous = 2,
    Next = 3,
    TakeSideAll = 4, // side
    MarkResolved = 5,
    // Ends the active buttons of a recorded list.
    EndOfList = 255
};
struct ConflictActionRef {
    ConflictActionKind kind = ConflictActionKind::EndOfList;
    uint8_t side = 0;
    uint64_t index = 0;
    bool operator==(const ConflictActionRef&) const = default;
};

// A target of the history log tab, of a GitLogTargetKind.
struct GitLogTarget {
    uint32_t kind = 0;
    uint32_t sub_kind = 0;
    uint64_t value = 0;
    bool operator==(const GitLogTarget&) const = default;
};
// The divider between the commit list and the details pane, and a link to
// another commit.
inline constexpr uint32_t GIT_LOG_DIVIDER = uint32_t(GitLogTargetKind::DetailsDivider);
inline constexpr uint32_t GIT_LOG_COMMIT_LINK = uint32_t(GitLogTargetKind::GraphLine);

// The items of the start page.
enum class StartPageItemKind : uint64_t {
    Settings = 0,
    NewFile = 1,
    OpenFile = 2,
    OpenFolder = 3,
    Recent = 4,
    RemoveRecent = 5
};

// The controls of a diff tab.
enum class DiffControlKind : uint64_t {
    PreviousChange = 0,
    NextChange = 1,
    ToggleUnchanged = 2,
    CollapsedRun = 3, // value: the run
    RevertToLeft = 4, // value: the change
    IncludeChange = 5 // value: the change
};

// A target of the Git panel: a CommitPanelTargetKind, some with one or two
// values.
struct GitPanelTarget {
    uint8_t kind = 0;
    uint64_t value = 0;
    uint64_t second = 0;
    bool operator==(const GitPanelTarget&) const = default;
};

// The kinds of element under the pointer.
enum class PointerTargetKind : uint8_t {
    None = 0,
    WindowButton = 1,   // a: 0 minimise, 1 maximise or restore, 2 close
    ResizeEdge = 2,     // a: ResizeEdge
    ConflictAction = 3, // a: ConflictActionKind, b: side, c: conflict index
    QuickOpenRow = 4,   // a: row index
    SidebarTitleButton = 5,
    BranchPill = 6,
    SidebarToggle = 7,
    NewTabButton = 8,
    AllTabsButton = 9,
    PreviewModeSegment = 10, // a: 0 source, 1 split, 2 preview
    OpenInBrowserButton = 11,
    PreviewRegion = 12, // a: region index
    FindBarButton = 13, // a: control index 0 to 9
    TreeRow = 14,       // a: row index
    Tab = 15,           // a: tab index, b: 1 on the close button
    SidebarSplitter = 16,
    TerminalResizeHandle = 17,
    PreviewSplitter = 18,
    TerminalStripItem = 19,  // a: TerminalStripKind, b: tab index (tabs and close buttons)
    TerminalLink = 20,       // a, b: the link hit test's two words
    MessagePanelButton = 21, // a: PanelAction (editor/paint/editor_area_kind.h)
    StartPageItem = 22,      // a: StartPageItemKind, b: recent entry (kinds 4 and 5)
    TreeToolButton = 23,     // a: tree tool
    MoreActionsButton = 24,
    SidebarViewButton = 25,  // a: 0 files, 1 search, 2 commit
    SearchPanelControl = 26, // a: control number 0 to 8
    SearchResultRow = 27,    // a: row
    SearchResultAction = 28, // a: row, b: 0 replace, 1 dismiss
    BreadcrumbSegment = 29,  // a: segment index
    StatusItem = 30,         // a: status segment kind
    StickyRow = 31,          // a: index from the top
    Gutter = 32,
    FoldPlaceholder = 33, // a: line
    Scrollbar = 34,       // a: ScrollbarId
    NoticeActionButton = 35,
    DiskConflictButton = 36, // a: 0 compare, 1 use the version on disk, 2 keep mine
    DiffControl = 37,        // a: DiffControlKind, b: value (kinds 3 to 5)
    GitPanel = 38,           // a: inner kind, b: value, c: second value
    ChangePopupButton = 39,  // a: 0 previous, 1 next, 2 revert, 3 compare, 4 close
    ChangeMarker = 40,       // a: value
    ChangeOverviewMark = 41, // a: value
    GitLogItem = 42,         // a: kind, b: sub-kind, c: value
    BlameAnnotation = 43,    // a: line
    TerminalGrid = 44,       // a: 0 the pinned command row, 1 a command block; b: the block's index
};

struct PointerTarget {
    PointerTargetKind kind = PointerTargetKind::None;
    uint64_t a = 0;
    uint64_t b = 0;
    uint64_t c = 0;
    // Exact equality, for tests; hover compares with `eq`.
    bool operator==(const PointerTarget&) const = default;
    // Equal as hover sees it: payload words a kind does not use are ignored.
    static bool eq(const PointerTarget& x, const PointerTarget& y);
    // Whether entering it starts a hover effect (and its tooltip clock).
    bool has_hover_effect() const;

    static PointerTarget conflict_action(const ConflictActionRef& ref) {
        return {PointerTargetKind::ConflictAction, uint64_t(ref.kind), ref.side, ref.index};
    }
    ConflictActionRef conflict_ref() const { return {ConflictActionKind(a), uint8_t(b), c}; }
    static PointerTarget git_panel(const GitPanelTarget& t) {
        return {PointerTargetKind::GitPanel, t.kind, t.value, t.second};
    }
    GitPanelTarget git_panel_target() const { return {uint8_t(a), b, c}; }
    static PointerTarget git_log(const GitLogTarget& t) {
        return {PointerTargetKind::GitLogItem, t.kind, t.sub_kind, t.value};
    }
    GitLogTarget git_log_target() const { return {uint32_t(a), uint32_t(b), c}; }
};

} // namespace zand::app
