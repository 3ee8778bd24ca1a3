#pragma once
// The window's fixed commands: what a key, a palette row or a menu item can
// run, with their labels, English names, groups and the order lists show
// them in. The numbers are stored nowhere but are the keys of every table
// that names a command, so they never change.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <utility>

namespace zand::app {

enum class Command : uint8_t {
    ShowAllCommands = 0,
    GoToFile = 1,
    GoToSymbolInEditor = 2,
    GoToLine = 3,
    GoToDefinition = 4,
    FindAllReferences = 5,
    GoBack = 6,
    GoForward = 7,
    Settings = 8,
    KeyboardShortcuts = 9,
    RecordKeys = 10,
    NewFile = 11,
    NewWindow = 12,
    OpenFile = 13,
    OpenFolder = 14,
    Save = 15,
    SaveAs = 16,
    CloseEditor = 17,
    CloseOtherEditors = 18,
    CloseAllEditors = 19,
    ReopenClosedEditor = 20,
    OpenNextEditor = 21,
    OpenPreviousEditor = 22,
    CloseFolder = 23,
    CloseWindow = 24,
    CopyPath = 25,
    CopyRelativePath = 26,
    CopyReference = 27,
    CopyAbsoluteReference = 28,
    RevealInFileExplorer = 29,
    CopyPathOfActiveFile = 30,
    CopyKeyPath = 31,
    RevealActiveFile = 32,
    OpenInExternalTerminal = 33,
    Quit = 34,
    Undo = 35,
    Redo = 36,
    Cut = 37,
    Copy = 38,
    Paste = 39,
    SelectAll = 40,
    ToggleLineComment = 41,
    DeleteLine = 42,
    DeleteAllLeft = 43,
    IndentLine = 44,
    OutdentLine = 45,
    MoveLineUp = 46,
    MoveLineDown = 47,
    CopyLineUp = 48,
    CopyLineDown = 49,
    JoinLines = 50,
    ExpandSelection = 51,
    ShrinkSelection = 52,
    AddCursorAbove = 53,
    AddCursorBelow = 54,
    AddSelectionToNextFindMatch = 55,
    MoveLastSelectionToNextFindMatch = 56,
    SelectAllOccurrencesOfFindMatch = 57,
    RemoveSecondaryCursors = 58,
    AddCursorsToLineEnds = 59,
    CursorUndo = 60,
    CursorRedo = 61,
    ColumnSelectUp = 62,
    ColumnSelectDown = 63,
    ColumnSelectLeft = 64,
    ColumnSelectRight = 65,
    GoToBracket = 66,
    TransformToUppercase = 67,
    TransformToLowercase = 68,
    TransformToTitleCase = 69,
    SortLinesAscending = 70,
    SortLinesDescending = 71,
    TrimTrailingWhitespace = 72,
    IndentUsingSpaces = 73,
    IndentUsingTabs = 74,
    ConvertIndentationToSpaces = 75,
    ConvertIndentationToTabs = 76,
    DetectIndentationFromContent = 77,
    ChangeEndOfLineSequence = 78,
    ChangeLanguageMode = 79,
    Fold = 80,
    Unfold = 81,
    ToggleFold = 82,
    FoldRecursively = 83,
    UnfoldRecursively = 84,
    FoldAll = 85,
    UnfoldAll = 86,
    FoldLevel1 = 87,
    FoldLevel2 = 88,
    FoldLevel3 = 89,
    FoldLevel4 = 90,
    FoldLevel5 = 91,
    FoldLevel6 = 92,
    FoldLevel7 = 93,
    ToggleBookmark = 94,
    NextBookmark = 95,
    PreviousBookmark = 96,
    ListBookmarks = 97,
    ClearBookmarks = 98,
    FormatDocument = 99,
    FormatSelection = 100,
    FixAllProblems = 101,
    Find = 102,
    Replace = 103,
    FindNext = 104,
    FindPrevious = 105,
    ReplaceOne = 106,
    ReplaceAll = 107,
    SelectAllMatches = 108,
    ToggleCaseSensitive = 109,
    ToggleWholeWord = 110,
    ToggleRegex = 111,
    ShowOnlyMatchingLines = 112,
    FindInFiles = 113,
    ReplaceInFiles = 114,
    ReplaceAllInFiles = 115,
    FocusNextSearchResult = 116,
    FocusPreviousSearchResult = 117,
    RenameFile = 118,
    DeleteFile = 119,
    OpenSelected = 120,
    OpenAndKeepFocus = 121,
    FindInFolder = 122,
    ToggleSidebar = 123,
    FocusSidebar = 124,
    ShowExplorer = 125,
    ZoomIn = 126,
    ZoomOut = 127,
    ResetZoom = 128,
    ThemeAuto = 129,
    ThemeLight = 130,
    ThemeDark = 131,
    ToggleEditorStickyScroll = 132,
    ToggleWordWrap = 133,
    TogglePreview = 134,
    GoToNextDifference = 135,
    GoToPreviousDifference = 136,
    GitOpenChanges = 137,
    GitShowLog = 138,
    GitSwitchWorktree = 139,
    GitNewWorktree = 140,
    GitShowFileHistory = 141,
    GitToggleBlame = 142,
    GitCommit = 143,
    GitRevertChange = 144,
    ToggleTerminal = 145,
    TerminalClear = 146,
    NewTerminal = 147,
    TerminalCloseTab = 148,
    TerminalNextTab = 149,
    TerminalPreviousTab = 150,
    TerminalFind = 151,
    TerminalMaximizePanel = 152,
    TerminalRename = 153,
    TerminalPreviousCommand = 154,
    TerminalNextCommand = 155,
    TerminalFoldCommandOutput = 156,
    TerminalUnfoldCommandOutput = 157,
    TerminalNextError = 158,
    TerminalPreviousError = 159,
    TerminalRunSelectedText = 160,
    // No command: what an operation that may yield none returns.
    None = 255,
};
inline constexpr size_t COMMAND_COUNT = 161;
static_assert(std::to_underlying(Command::TerminalRunSelectedText) + 1 == COMMAND_COUNT);

// The Keyboard Shortcuts page's groups, each a run of commands.
enum class CommandGroup : uint8_t { General = 0, File = 1, Edit = 2, Find = 3, Tree = 4, View = 5 };
// The module a command needs switched on; None for the window's own.
enum class CommandModule : uint8_t { None, Git, Terminal };

constexpr bool is_command(Command command) {
    return std::to_underlying(command) < COMMAND_COUNT;
}
// Callers pass a command, not None.
constexpr CommandGroup command_group(Command command) {
    if (command <= Command::RecordKeys) return CommandGroup::General;
    if (command <= Command::Quit) return CommandGroup::File;
    if (command <= Command::FixAllProblems) return CommandGroup::Edit;
    if (command <= Command::FocusPreviousSearchResult) return CommandGroup::Find;
    if (command <= Command::FindInFolder) return CommandGroup::Tree;
    return CommandGroup::View;
}
// How many commands after `first` `command` comes in table order, for the
// runs of commands that differ by one step (fold levels, find options).
constexpr unsigned command_offset(Command command, Command first) {
    return unsigned(std::to_underlying(command) - std::to_underlying(first));
}
constexpr bool is_git_command(Command command) {
    return command >= Command::GitOpenChanges && command <= Command::GitRevertChange;
}
constexpr bool is_terminal_command(Command command) {
    return command >= Command::ToggleTerminal && command <= Command::TerminalRunSelectedText;
}
constexpr CommandModule command_module(Command command) {
    if (is_git_command(command)) return CommandModule::Git;
    if (is_terminal_command(command)) return CommandModule::Terminal;
    return CommandModule::None;
}

// The label's message id; empty for no command.
std::string_view command_message_id(Command command);
// The label in the current UI language, formatted once per language; empty
// for no command.
std::string_view command_label(Command command);
// The fixed English name the palette also matches; empty for no command.
std::string_view command_english_name(Command command);
// The group's label in the current UI language.
std::string_view command_group_label(CommandGroup group);

// Each command once, in the order the Keyboard Shortcuts page lists them.
extern const std::array<Command, COMMAND_COUNT> COMMAND_DISPLAY_ORDER;

} // namespace zand::app
