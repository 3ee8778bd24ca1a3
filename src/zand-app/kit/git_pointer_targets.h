#pragma once
// The kinds of the Git panel's and the history tab's pointer targets
// (`GitPanelTarget::kind`, `GitLogTarget::kind`), beside `PointerTarget` so
// that hover, tooltips and the cursor name them as the git painters do.

#include <cstdint>

namespace zand::app {

// The kind of a commit panel target. The file row's four kinds carry the
// status entry's index; StickyRow a row and a slot.
enum class CommitPanelTargetKind : uint8_t {
    HistoryButton = 0,
    ViewModeButton = 1,
    MoreButton = 2,
    GroupHeader = 3,       // value: ChangeGroup
    GroupCheckbox = 4,     // value: ChangeGroup
    DirectoryRow = 5,      // value: row index
    DirectoryCheckbox = 6, // value: row index
    FileCheckbox = 7,      // value: entry index
    FileRow = 8,           // value: entry index
    OpenFileButton = 9,    // value: entry index
    RevertButton = 10,     // value: entry index
    CommitButton = 11,
    CommitOptionsButton = 12,
    UndoCommitButton = 13,
    AbortOperationButton = 14,
    StickyRow = 15, // value: row index, second: slot (the row's level)
};

// What the history painters record, in painting order. The first four carry
// a value; GraphLine (a link to another commit) a sub-kind, the line's id,
// and a value.
enum class GitLogTargetKind : uint32_t {
    CommitRow = 0,
    AuthorAvatar = 1,
    ChangedFile = 2,
    ParentLink = 3,
    CommitOid = 4,
    Refresh = 5,
    FilterField = 6,
    BranchChip = 7,
    AuthorChip = 8,
    ClearFilter = 9,
    DetailsDivider = 10,
    GraphLine = 11,
    UncommittedRow = 12,
};

} // namespace zand::app
