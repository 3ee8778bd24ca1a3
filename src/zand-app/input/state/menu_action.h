#pragma once
// What a context-menu entry does when it is chosen: one of 116 actions, some
// with a small payload, their static labels and the commands that carry 38
// of them out. Fixed tables, read-only; any thread.

#include "zand-app/input/state/commands.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zand::app {

inline constexpr size_t MENU_ACTION_COUNT = 116;

// The action numbers are what the command table and the runners key on.
enum class MenuActionTag : uint8_t {
    NewFile = 0,
    NewFolder = 1,
    RevealInFolder = 2,
    OpenInTerminal = 3,
    FindInFolder = 4,
    CopyPath = 5,
    CopyRelativePath = 6,
    CopyReference = 7,
    Rename = 8,
    Delete = 9,
    OpenSelected = 10,
    CompareSelected = 11,
    CloseTab = 12,
    CloseOtherTabs = 13,
    CloseTabsRight = 14,
    CloseTabsLeft = 15,
    CloseSavedTabs = 16,
    CloseAllTabs = 17,
    RevealInTree = 18,
    ShowTab = 19,
    OpenRecentFolder = 20,
    OpenRecentFolderInNewWindow = 21,
    OpenFolder = 22,
    CloseFolder = 23,
    WorktreesHeading = 24,
    SwitchToWorktree = 25,
    OpenWorktreeHere = 26,
    NewWorktree = 27,
    RemoveWorktree = 28,
    PruneWorktrees = 29,
    Cut = 30,
    Copy = 31,
    Paste = 32,
    GoToDefinition = 33,
    FindReferences = 34,
    AddBookmark = 35,
    RemoveBookmark = 36,
    ListBookmarks = 37,
    FormatDocument = 38,
    FormatSelection = 39,
    FixProblems = 40,
    AddToolLanguage = 41,
    ToolLanguage = 42,
    ChooseUiLanguage = 43,
    ToolAuto = 44,
    ToolPreset = 45,
    ToolCustomCommand = 46,
    ToolInstallHelp = 47,
    ToolRemove = 48,
    IndentUsingSpaces = 49,
    IndentUsingTabs = 50,
    TabSize = 51,
    ConvertIndentationToSpaces = 52,
    ConvertIndentationToTabs = 53,
    DetectIndentation = 54,
    SetLineEnding = 55,
    ReopenWithEncoding = 56,
    SaveWithEncoding = 57,
    SetLanguage = 58,
    SetPlainText = 59,
    DetectLanguage = 60,
    GitFetch = 61,
    GitPull = 62,
    GitPush = 63,
    GitNewBranch = 64,
    GitContinue = 65,
    GitAbort = 66,
    GitBranchesHeading = 67,
    GitBranchOp = 68,
    GitShowDiff = 69,
    GitOpenFile = 70,
    GitRollBack = 71,
    CommitCheck = 72,
    GitRollBackChange = 73,
    GitFileHistory = 74,
    LogBranchFilter = 75,
    FormBaseBranch = 76,
    LogAuthorFilter = 77,
    LogCheckout = 78,
    LogNewBranch = 79,
    LogNewWorktree = 80,
    LogCherryPick = 81,
    LogRevert = 82,
    LogResetSoft = 83,
    LogResetMixed = 84,
    LogResetHard = 85,
    LogNewTag = 86,
    LogCopyOid = 87,
    LogCopyShortOid = 88,
    LogCopyMessage = 89,
    GitBlame = 90,
    StashChanges = 91,
    StashOp = 92,
    CommitRefresh = 93,
    CommitExpandAll = 94,
    CommitCollapseAll = 95,
    CommitRollBack = 96,
    CommitAndPush = 97,
    CommitAmend = 98,
    TreeRefresh = 99,
    TreeCollapseAll = 100,
    TreeRevealActive = 101,
    SelectAllText = 102,
    RevealSource = 103,
    TerminalFind = 104,
    TerminalClear = 105,
    TerminalMaximize = 106,
    TerminalNew = 107,
    TerminalRename = 108,
    TerminalClose = 109,
    TerminalCopyCommand = 110,
    TerminalCopyOutput = 111,
    TerminalRerun = 112,
    SearchResultReplace = 113,
    SearchResultDismiss = 114,
    TableEdit = 115,
};

// The operation byte of `GitBranchOp`.
enum class BranchOp : uint8_t {
    Checkout = 0,
    CheckoutInNewWorktree = 1,
    NewBranch = 2,
    Merge = 3,
    Rebase = 4,
    Delete = 5,
    Compare = 6,
};

// The operation byte of `StashOp`.
enum class StashOpCode : uint8_t { Apply = 0, Pop = 1, Drop = 2 };

// An action and its payload: `byte` for 55, 67, 72, 113 and the operation
// of 68 and 92; `index` for 19-21, 25, 26, 28, 41-43, 45, 51, 56-58, 75-77
// and the list index of 68 and 92; `text` for 115, always a static text.
// Other fields stay zero, so that equality by payload is well defined.
struct MenuAction {
    MenuActionTag tag = MenuActionTag::NewFile;
    uint8_t byte = 0;
    uint64_t index = 0;
    std::string_view text;

    static constexpr MenuAction of(MenuActionTag tag) { return MenuAction{tag, 0, 0, {}}; }
    static constexpr MenuAction with_byte(MenuActionTag tag, uint8_t byte) { return {tag, byte, 0, {}}; }
    static constexpr MenuAction with_index(MenuActionTag tag, uint64_t index) { return {tag, 0, index, {}}; }
    static constexpr MenuAction branch_op(BranchOp op, uint64_t branch) {
        return {MenuActionTag::GitBranchOp, uint8_t(op), branch, {}};
    }
    static constexpr MenuAction stash_op(StashOpCode op, uint64_t stash) {
        return {MenuActionTag::StashOp, uint8_t(op), stash, {}};
    }
    // `name` must outlive every copy: a literal or a fixed table's text.
    static constexpr MenuAction table_edit(std::string_view name) {
        return {MenuActionTag::TableEdit, 0, 0, name};
    }

    // Equal tags and equal payloads as the tag defines them.
    bool eq(const MenuAction& other) const;
};

// The static label in the current UI language; empty where the label is
// built per item or the payload is out of range.
std::string menu_action_label(const MenuAction& action);
// The command that carries the action out; none for the actions the menu
// runners carry out themselves.
std::optional<Command> menu_item_command(MenuActionTag tag);
// The `GitBranchOp` label of an operation code; codes above 6 read as 0.
std::string branch_menu_label(uint8_t op);

} // namespace zand::app
