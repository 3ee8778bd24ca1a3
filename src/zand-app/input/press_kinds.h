#pragma once
// The names of what a left press hits (`PressTarget::kind`), of the drags a
// press starts (`App::drag_kind`) and of the pointer's buttons. Main thread
// only.

#include <cstdint>
#include <filesystem>
#include <vector>

namespace zand::app {

// The pointer's buttons as the shell numbers them.
enum class PointerButton : uint8_t { Left = 0, Right = 1, Middle = 2, Back = 3, Forward = 4 };

// The kinds of `PressTarget`, with the payload each carries in `a` and `b`.
enum class PressKind : uint8_t {
    Inert = 0,
    FormatOutputLink = 1,
    ChangePopupButton = 2,   // a: hit id
    MergeConflictButton = 3, // a: action
    DiskConflictButton = 4,  // a: button
    QuickOpen = 5,
    SidebarMenuButton = 6,
    SidebarScrollbar = 7, // a: part, b: offset (f32 bits)
    SidebarPanel = 8,
    PromptField = 9,
    FindBar = 10,
    SidebarResizeHandle = 11,
    SidebarHeaderButton = 12, // a: hit id
    SidebarMenuPrimary = 13,
    SidebarMenuSecondary = 14,
    SidebarToggle = 15,
    NewTabButton = 16,
    AllTabsButton = 17,
    ViewModeSegment = 18, // a: mode
    OpenInBrowser = 19,
    MarkdownRegion = 20, // a: region index
    PreviewPane = 21,
    Tab = 22,           // a: tab index, b: 1 on the close box
    ChangeMark = 23,    // a: change index
    Breadcrumb = 24,    // a: segment index
    StatusSegment = 25, // a: segment
    TitleArea = 26,
    WindowControl = 27, // a: 0 minimise, 1 maximise or restore, 2 close
    WindowEdge = 28,    // a: resize direction
    TreeRow = 29,
    MessagePanelButton = 30, // a: button
    DiffItem = 31,           // a, b
    HistoryTab = 32,         // a: part, b: value
    StartPageItem = 33,      // a: action, b: value
    EditorText = 34,         // a, b
    FoldPlaceholder = 35,    // a: fold id
    BlameAnnotation = 36,    // a: line
    GutterChangeMarker = 37,
    Gutter = 38,
    CommitDetails = 39,
    EditorArea = 40,
    TerminalPanel = 41,
    TerminalResizeHandle = 42,
    SplitDivider = 43,
    TerminalTabStrip = 44, // a: part, b: tab index
    TerminalLink = 45,
    Nothing = 46,
};

// The drags of `App::drag_kind`; other values belong to the press handlers
// of other views.
namespace drag {
inline constexpr uint8_t NONE = 0;
inline constexpr uint8_t SIDEBAR_WIDTH = 5;
inline constexpr uint8_t COMMIT_DETAILS_SELECTION = 6;
inline constexpr uint8_t TERMINAL_SELECTION = 9;
inline constexpr uint8_t TERMINAL_MOUSE = 10;
inline constexpr uint8_t TERMINAL_PANEL_SIZE = 11;
inline constexpr uint8_t SPLIT_DIVIDER = 12;
inline constexpr uint8_t HISTORY_DIVIDER = 13;
inline constexpr uint8_t SIDEBAR_THUMB = 14;
} // namespace drag

// The scrollbar parts whose thumb drag starts even while a tree name edit
// is open.
inline constexpr uint8_t SCROLLBAR_PART_A = 3;
inline constexpr uint8_t SCROLLBAR_PART_B = 4;
// The history tab's divider part.
inline constexpr uint64_t HISTORY_PART_DIVIDER = 10;
// The sidebar width a double click on its resize handle restores.
inline constexpr float DEFAULT_SIDEBAR_WIDTH = 300;
// The start page's recent-folder action, which Alt opens in a new window.
inline constexpr uint64_t START_PAGE_RECENT = 4;
// The chrome region of the terminal tab rename field.
inline constexpr uint8_t CHROME_REGION_RENAME_FIELD = 12;

// The parts of the terminal tab strip.
enum class TerminalStripPart : uint8_t {
    Tab = 0,
    CloseBox = 1,
    NewTerminal = 2,
    Restart = 3,
    Dock = 4,
    Hide = 5
};

// Copies of dragged tree entries into the folder under the pointer.
struct TreeCopyPlan {
    std::vector<std::filesystem::path> paths;
    std::filesystem::path target;
};

} // namespace zand::app
