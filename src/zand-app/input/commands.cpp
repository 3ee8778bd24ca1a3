// The command table: each command's label message, its English name and the
// order the Keyboard Shortcuts page lists them in.

#include "zand-app/input/state/commands.h"
#include "zand-i18n/cached_message.h"

#include <cstddef>

namespace zand::app {

namespace {

// Holds the text of the commands in one table indexed by the command's numeric value, and derives
// the order of the shortcuts list from ranges of that same numbering. Both are built and checked
// at compile time, so adding, moving or dropping a command without adjusting them stops the build.
// The lookup functions rely on those checks: they test that a value is a command and then index
// the table directly, without searching. Labels pass through a message cache with one slot per
// entry, while message ids and English names are returned straight from the table.
struct CommandRow {
    // Read only by rows_are_in_id_order; the lookups find a row by its position, not by this
    // field.
    Command command;
    // Key of the translated label. The view points at a string literal, so it stays valid for the
    // whole run of the program.
    std::string_view message_id;
    // Fixed text that does not change with the current language.
    std::string_view english_name;
};

// Row i is command i; the checks below turn a dropped, doubled or shifted row
// into a compile error.
constexpr CommandRow COMMAND_ROWS[] = {
    {Command::ShowAllCommands, "cmd-show-commands", "Show All Commands"},
    {Command::GoToFile, "cmd-quick-open", "Go to File"},
    {Command::GoToSymbolInEditor, "cmd-go-to-symbol", "Go to Symbol in Editor"},
    {Command::GoToLine, "cmd-go-to-line", "Go to Line"},
    {Command::GoToDefinition, "cmd-go-to-definition", "Go to Definition"},
    {Command::FindAllReferences, "cmd-find-references", "Find All References"},
    {Command::GoBack, "cmd-go-back", "Go Back"},
    {Command::GoForward, "cmd-go-forward", "Go Forward"},
    {Command::Settings, "cmd-settings", "Settings"},
    {Command::KeyboardShortcuts, "cmd-keyboard-shortcuts", "Keyboard Shortcuts"},
    {Command::RecordKeys, "cmd-record-keys", "Record Keys"},
    {Command::NewFile, "cmd-new-file", "New File"},
    {Command::NewWindow, "cmd-new-window", "New Window"},
    {Command::OpenFile, "cmd-open-file", "Open"},
    {Command::OpenFolder, "cmd-open-folder", "Open Folder"},
    {Command::Save, "cmd-save", "Save"},
    {Command::SaveAs, "cmd-save-as", "Save As"},
    {Command::CloseEditor, "cmd-close-tab", "Close Editor"},
    {Command::CloseOtherEditors, "cmd-close-other-tabs", "Close Other Editors"},
    {Command::CloseAllEditors, "cmd-close-all-tabs", "Close All Editors"},
    {Command::ReopenClosedEditor, "cmd-reopen-closed", "Reopen Closed Editor"},
    {Command::OpenNextEditor, "cmd-next-tab", "Open Next Editor"},
    {Command::OpenPreviousEditor, "cmd-previous-tab", "Open Previous Editor"},
    {Command::CloseFolder, "cmd-close-folder", "Close Folder"},
    {Command::CloseWindow, "cmd-close-window", "Close Window"},
    {Command::CopyPath, "cmd-copy-path", "Copy Path"},
    {Command::CopyRelativePath, "cmd-copy-relative-path", "Copy Relative Path"},
    {Command::CopyReference, "cmd-copy-reference", "Copy Reference"},
    {Command::CopyAbsoluteReference, "cmd-copy-absolute-reference", "Copy Absolute Reference"},
    {Command::RevealInFileExplorer, "common-reveal-in-folder", "Reveal in File Explorer"},
    {Command::CopyPathOfActiveFile, "cmd-copy-active-path", "Copy Path of Active File"},
    {Command::CopyKeyPath, "cmd-copy-key-path", "Copy Key Path"},
    {Command::RevealActiveFile, "cmd-reveal-active-file-in-folder", "Reveal Active File"},
    {Command::OpenInExternalTerminal, "cmd-open-in-terminal", "Open in External Terminal"},
    {Command::Quit, "cmd-quit", "Quit"},
    {Command::Undo, "cmd-undo", "Undo"},
    {Command::Redo, "cmd-redo", "Redo"},
    {Command::Cut, "cmd-cut", "Cut"},
    {Command::Copy, "cmd-copy", "Copy"},
    {Command::Paste, "cmd-paste", "Paste"},
    {Command::SelectAll, "cmd-select-all", "Select All"},
    {Command::ToggleLineComment, "cmd-toggle-comment", "Toggle Line Comment"},
    {Command::DeleteLine, "cmd-delete-line", "Delete Line"},
    {Command::DeleteAllLeft, "cmd-delete-all-left", "Delete All Left"},
    {Command::IndentLine, "cmd-indent-lines", "Indent Line"},
    {Command::OutdentLine, "cmd-outdent-lines", "Outdent Line"},
    {Command::MoveLineUp, "cmd-move-lines-up", "Move Line Up"},
    {Command::MoveLineDown, "cmd-move-lines-down", "Move Line Down"},
    {Command::CopyLineUp, "cmd-copy-lines-up", "Copy Line Up"},
    {Command::CopyLineDown, "cmd-copy-lines-down", "Copy Line Down"},
    {Command::JoinLines, "cmd-join-lines", "Join Lines"},
    {Command::ExpandSelection, "cmd-expand-selection", "Expand Selection"},
    {Command::ShrinkSelection, "cmd-shrink-selection", "Shrink Selection"},
    {Command::AddCursorAbove, "cmd-add-cursor-above", "Add Cursor Above"},
    {Command::AddCursorBelow, "cmd-add-cursor-below", "Add Cursor Below"},
    {Command::AddSelectionToNextFindMatch, "cmd-add-next-occurrence", "Add Selection to Next Find Match"},
    {Command::MoveLastSelectionToNextFindMatch, "cmd-skip-to-next-occurrence",
     "Move Last Selection to Next Find Match"},
    {Command::SelectAllOccurrencesOfFindMatch, "cmd-select-all-occurrences",
     "Select All Occurrences of Find Match"},
    {Command::RemoveSecondaryCursors, "cmd-remove-secondary-cursors", "Remove Secondary Cursors"},
    {Command::AddCursorsToLineEnds, "cmd-add-cursors-to-line-ends", "Add Cursors to Line Ends"},
    {Command::CursorUndo, "cmd-cursor-undo", "Cursor Undo"},
    {Command::CursorRedo, "cmd-cursor-redo", "Cursor Redo"},
    {Command::ColumnSelectUp, "cmd-column-select-up", "Column Select Up"},
    {Command::ColumnSelectDown, "cmd-column-select-down", "Column Select Down"},
    {Command::ColumnSelectLeft, "cmd-column-select-left", "Column Select Left"},
    {Command::ColumnSelectRight, "cmd-column-select-right", "Column Select Right"},
    {Command::GoToBracket, "cmd-jump-to-bracket", "Go to Bracket"},
    {Command::TransformToUppercase, "cmd-transform-to-uppercase", "Transform to Uppercase"},
    {Command::TransformToLowercase, "cmd-transform-to-lowercase", "Transform to Lowercase"},
    {Command::TransformToTitleCase, "cmd-transform-to-titlecase", "Transform to Title Case"},
    {Command::SortLinesAscending, "cmd-sort-lines-ascending", "Sort Lines Ascending"},
    {Command::SortLinesDescending, "cmd-sort-lines-descending", "Sort Lines Descending"},
    {Command::TrimTrailingWhitespace, "cmd-trim-trailing-whitespace", "Trim Trailing Whitespace"},
    {Command::IndentUsingSpaces, "cmd-indent-using-spaces", "Indent Using Spaces"},
    {Command::IndentUsingTabs, "cmd-indent-using-tabs", "Indent Using Tabs"},
    {Command::ConvertIndentationToSpaces, "cmd-convert-indentation-to-spaces",
     "Convert Indentation to Spaces"},
    {Command::ConvertIndentationToTabs, "cmd-convert-indentation-to-tabs", "Convert Indentation to Tabs"},
    {Command::DetectIndentationFromContent, "cmd-detect-indentation", "Detect Indentation from Content"},
    {Command::ChangeEndOfLineSequence, "cmd-change-end-of-line", "Change End of Line Sequence"},
    {Command::ChangeLanguageMode, "cmd-change-language-mode", "Change Language Mode"},
    {Command::Fold, "cmd-fold", "Fold"},
    {Command::Unfold, "cmd-unfold", "Unfold"},
    {Command::ToggleFold, "cmd-toggle-fold", "Toggle Fold"},
    {Command::FoldRecursively, "cmd-fold-recursively", "Fold Recursively"},
    {Command::UnfoldRecursively, "cmd-unfold-recursively", "Unfold Recursively"},
    {Command::FoldAll, "cmd-fold-all", "Fold All"},
    {Command::UnfoldAll, "cmd-unfold-all", "Unfold All"},
    {Command::FoldLevel1, "cmd-fold-level-1", "Fold Level 1"},
    {Command::FoldLevel2, "cmd-fold-level-2", "Fold Level 2"},
    {Command::FoldLevel3, "cmd-fold-level-3", "Fold Level 3"},
    {Command::FoldLevel4, "cmd-fold-level-4", "Fold Level 4"},
    {Command::FoldLevel5, "cmd-fold-level-5", "Fold Level 5"},
    {Command::FoldLevel6, "cmd-fold-level-6", "Fold Level 6"},
    {Command::FoldLevel7, "cmd-fold-level-7", "Fold Level 7"},
    {Command::ToggleBookmark, "cmd-toggle-bookmark", "Toggle Bookmark"},
    {Command::NextBookmark, "cmd-next-bookmark", "Next Bookmark"},
    {Command::PreviousBookmark, "cmd-previous-bookmark", "Previous Bookmark"},
    {Command::ListBookmarks, "cmd-list-bookmarks", "List Bookmarks"},
    {Command::ClearBookmarks, "cmd-clear-bookmarks", "Clear Bookmarks"},
    {Command::FormatDocument, "cmd-format", "Format Document"},
    {Command::FormatSelection, "cmd-format-selection", "Format Selection"},
    {Command::FixAllProblems, "cmd-fix", "Fix All Problems"},
    {Command::Find, "cmd-find", "Find"},
    {Command::Replace, "cmd-replace", "Replace"},
    {Command::FindNext, "cmd-find-next", "Find Next"},
    {Command::FindPrevious, "cmd-find-previous", "Find Previous"},
    {Command::ReplaceOne, "cmd-replace-one", "Replace"},
    {Command::ReplaceAll, "cmd-replace-all", "Replace All"},
    {Command::SelectAllMatches, "cmd-select-all-matches", "Select All Matches"},
    {Command::ToggleCaseSensitive, "cmd-toggle-case", "Toggle Case Sensitive"},
    {Command::ToggleWholeWord, "cmd-toggle-word", "Toggle Whole Word"},
    {Command::ToggleRegex, "cmd-toggle-regex", "Toggle Regex"},
    {Command::ShowOnlyMatchingLines, "cmd-filter-lines", "Show Only Matching Lines"},
    {Command::FindInFiles, "cmd-find-in-files", "Find in Files"},
    {Command::ReplaceInFiles, "cmd-replace-in-files", "Replace in Files"},
    {Command::ReplaceAllInFiles, "cmd-replace-all-in-files", "Replace All in Files"},
    {Command::FocusNextSearchResult, "cmd-next-result", "Focus Next Search Result"},
    {Command::FocusPreviousSearchResult, "cmd-previous-result", "Focus Previous Search Result"},
    {Command::RenameFile, "cmd-rename-file", "Rename"},
    {Command::DeleteFile, "cmd-delete-file", "Delete"},
    {Command::OpenSelected, "cmd-open-selected", "Open"},
    {Command::OpenAndKeepFocus, "cmd-preview-selected", "Open and Keep Focus"},
    {Command::FindInFolder, "cmd-find-in-folder", "Find in Folder"},
    {Command::ToggleSidebar, "cmd-toggle-sidebar", "Toggle Sidebar"},
    {Command::FocusSidebar, "cmd-focus-sidebar", "Focus Sidebar"},
    {Command::ShowExplorer, "cmd-show-files", "Show Explorer"},
    {Command::ZoomIn, "cmd-zoom-in", "Zoom In"},
    {Command::ZoomOut, "cmd-zoom-out", "Zoom Out"},
    {Command::ResetZoom, "cmd-reset-zoom", "Reset Zoom"},
    {Command::ThemeAuto, "cmd-theme-auto", "Theme: Auto"},
    {Command::ThemeLight, "cmd-theme-light", "Theme: Light"},
    {Command::ThemeDark, "cmd-theme-dark", "Theme: Dark"},
    {Command::ToggleEditorStickyScroll, "cmd-toggle-sticky-scroll", "Toggle Editor Sticky Scroll"},
    {Command::ToggleWordWrap, "cmd-toggle-word-wrap", "Toggle Word Wrap"},
    {Command::TogglePreview, "cmd-toggle-preview", "Toggle Preview"},
    {Command::GoToNextDifference, "cmd-next-difference", "Go to Next Difference"},
    {Command::GoToPreviousDifference, "cmd-previous-difference", "Go to Previous Difference"},
    {Command::GitOpenChanges, "cmd-git-show-changes", "Git: Open Changes"},
    {Command::GitShowLog, "cmd-git-show-log", "Git: Show Log"},
    {Command::GitSwitchWorktree, "cmd-git-switch-worktree", "Git: Switch Worktree…"},
    {Command::GitNewWorktree, "cmd-git-new-worktree", "Git: New Worktree…"},
    {Command::GitShowFileHistory, "cmd-git-file-history", "Git: Show File History"},
    {Command::GitToggleBlame, "cmd-git-blame", "Git: Toggle Blame"},
    {Command::GitCommit, "cmd-show-commit", "Git: Commit"},
    {Command::GitRevertChange, "cmd-git-revert-change", "Git: Revert Change"},
    {Command::ToggleTerminal, "cmd-toggle-terminal", "Toggle Terminal"},
    {Command::TerminalClear, "cmd-clear-terminal", "Terminal: Clear"},
    {Command::NewTerminal, "cmd-new-terminal", "New Terminal"},
    {Command::TerminalCloseTab, "cmd-close-terminal", "Terminal: Close Tab"},
    {Command::TerminalNextTab, "cmd-next-terminal", "Terminal: Next Tab"},
    {Command::TerminalPreviousTab, "cmd-previous-terminal", "Terminal: Previous Tab"},
    {Command::TerminalFind, "cmd-find-in-terminal", "Terminal: Find"},
    {Command::TerminalMaximizePanel, "cmd-maximize-terminal", "Terminal: Maximize Panel"},
    {Command::TerminalRename, "cmd-rename-terminal", "Terminal: Rename"},
    {Command::TerminalPreviousCommand, "cmd-previous-command", "Terminal: Previous Command"},
    {Command::TerminalNextCommand, "cmd-next-command", "Terminal: Next Command"},
    {Command::TerminalFoldCommandOutput, "cmd-fold-output", "Terminal: Fold Command Output"},
    {Command::TerminalUnfoldCommandOutput, "cmd-unfold-output", "Terminal: Unfold Command Output"},
    {Command::TerminalNextError, "cmd-next-error", "Terminal: Next Error"},
    {Command::TerminalPreviousError, "cmd-previous-error", "Terminal: Previous Error"},
    {Command::TerminalRunSelectedText, "cmd-send-to-terminal", "Terminal: Run Selected Text"},
};

// The array takes its size from its rows, so this notices a missing or an extra row. Two swapped
// rows would still pass, which is why the order is checked separately below.
static_assert(std::size(COMMAND_ROWS) == COMMAND_COUNT, "one row per command");

// Runs only in the static_assert below and costs nothing at run time.
constexpr bool rows_are_in_id_order() {
    for (size_t i = 0; i < std::size(COMMAND_ROWS); ++i) {
        // Compares each row's command with its position. Without the GoToLine row, for instance,
        // position 3 would hold GoToDefinition, whose value is 4, and the check would fail.
        if (std::to_underlying(COMMAND_ROWS[i].command) != i) return false;
        // An empty text is what the lookups return for a value that is not a command, so a real
        // row must not contain one.
        if (COMMAND_ROWS[i].message_id.empty() || COMMAND_ROWS[i].english_name.empty()) return false;
    }
    return true;
}
// This is what allows COMMAND_ROWS to be indexed by a command's value. Reordering the enum means
// reordering the rows in the same way.
static_assert(rows_are_in_id_order(), "row i must be command i, with a message id and an English name");

// Collects commands during constant evaluation. The array has its full size from the start, and
// `count` tells how much of it has been written.
struct DisplayOrder {
    // Starts zeroed, and 0 is ShowAllCommands, so an unwritten slot looks like a real command.
    // Only `count` and the duplicate check can tell the difference.
    std::array<Command, COMMAND_COUNT> ids{};
    // Both the number of commands written and the index of the next free slot.
    size_t count = 0;

    // The commands from `first` to `last` in table order. Writing past the
    // end stops the constant evaluation.
    constexpr void append(Command first, Command last) {
        // Both ends are included, and a `first` that lies after `last` writes nothing. The loop
        // runs on the numeric values, so what a range covers follows the enum's order: a command
        // inserted between two ends joins the range by itself.
        for (auto id = std::to_underlying(first); id <= std::to_underlying(last); ++id)
            ids[count++] = Command(id);
    }
    // For a command that is listed away from its neighbours in the numbering.
    constexpr void append(Command one) { append(one, one); }
};

// Rearranges the numeric order by appending ranges in the order the page shows them. The ranges
// must neither overlap nor leave a gap; lists_each_command_once verifies both. A command added
// inside an existing range needs no change here, while one added between ranges or after the last
// one needs its own append.
constexpr DisplayOrder build_display_order() {
    using enum Command;
    DisplayOrder order;
    // Starts at command 1, leaving out command 0, ShowAllCommands, which follows these seven as
    // the eighth entry.
    order.append(GoToFile, GoForward);
    order.append(ShowAllCommands);
    order.append(Settings, RecordKeys);
    // Formatting, find and search come ahead of the file and edit commands, although their numbers
    // are higher.
    order.append(FormatDocument, FocusPreviousSearchResult);
    // Fills the gap the previous line jumped over: everything numbered after RecordKeys and before
    // FormatDocument.
    order.append(NewFile, ClearBookmarks);
    // Stops at TogglePreview because the two difference commands that follow it in the numbering
    // are listed last.
    order.append(RenameFile, TogglePreview);
    // GitCommit is numbered after GitToggleBlame but shown ahead of the other Git commands. The
    // next two lines therefore take the ranges on either side of it.
    order.append(GitCommit);
    order.append(GitOpenChanges, GitToggleBlame);
    // These two are neighbours in the numbering, so one range joins the last Git command to the
    // first terminal command.
    order.append(GitRevertChange, ToggleTerminal);
    // NewTerminal and TerminalClear are appended one by one because their order is the reverse of
    // the numbering.
    order.append(NewTerminal);
    order.append(TerminalClear);
    // Skips the three tab commands, from TerminalCloseTab to TerminalPreviousTab, which the next
    // line adds after TerminalRename.
    order.append(TerminalFind, TerminalRename);
    order.append(TerminalCloseTab, TerminalPreviousTab);
    order.append(TerminalPreviousCommand, TerminalRunSelectedText);
    // The pair left out after TogglePreview; without this line the count would be two short and
    // the build would stop.
    order.append(GoToNextDifference, GoToPreviousDifference);
    return order;
}

// Shows that the order is a permutation of all commands. With exactly COMMAND_COUNT entries, each
// valid and none repeated, no command can be missing.
constexpr bool lists_each_command_once(const DisplayOrder& order) {
    // Tested first, because in a short list the unwritten slots would read as ShowAllCommands. A
    // list that is too long never gets this far, since append would already have written past the
    // array.
    if (order.count != COMMAND_COUNT) return false;
    std::array<bool, COMMAND_COUNT> seen{};
    for (Command id : order.ids) {
        // is_command has to be tested before `seen` is read, as it keeps the index inside the
        // array.
        if (!is_command(id) || seen[std::to_underlying(id)]) return false;
        seen[std::to_underlying(id)] = true;
    }
    return true;
}

// Being constexpr, this forces the evaluation into the build, which turns an out-of-range write in
// append into a compile error.
constexpr DisplayOrder DISPLAY_ORDER = build_display_order();
// A command added at the end of the table but not to a range passes the row checks and fails here,
// because the count is then one short.
static_assert(lists_each_command_once(DISPLAY_ORDER), "the display order lists each command once");

// Indexed by the value of CommandGroup, so the entries must follow the enum's order. The
// compile-time checks above cover the commands only, not this array.
constexpr std::string_view GROUP_MESSAGE_IDS[] = {
    "cmd-group-general", "cmd-group-file", "cmd-group-edit",
    "cmd-group-find",    "cmd-group-tree", "cmd-group-view",
};

} // namespace

// Exports just the ids, as `count` has done its work once the check has passed. The initializer is
// a constant, so the array is ready before any dynamic initialization runs. A const at namespace
// scope is internal by default, so its use from other sources depends on an extern declaration
// seen before this line.
const std::array<Command, COMMAND_COUNT> COMMAND_DISPLAY_ORDER = DISPLAY_ORDER.ids;

// A value outside the commands gives an empty view and never reaches the table. Otherwise the view
// points at a literal and can be kept.
std::string_view command_message_id(Command command) {
    return is_command(command) ? COMMAND_ROWS[std::to_underlying(command)].message_id : std::string_view();
}

// The translated counterpart of command_english_name, with the same empty result for a value that
// is not a command.
std::string_view command_label(Command command) {
    if (!is_command(command)) return {};
    const size_t row = std::to_underlying(command);
    // Shared by all calls and kept between them. Each command has its own slots, and the slot and
    // the message id must be picked with the same index, or one command could be given another's
    // cached text.
    static std::array<i18n::MessageSlots, COMMAND_COUNT> slots;
    return i18n::cached_message(slots[row], COMMAND_ROWS[row].message_id);
}

// Does not go through the message cache, so the result is the same whatever language is in use.
std::string_view command_english_name(Command command) {
    return is_command(command) ? COMMAND_ROWS[std::to_underlying(command)].english_name : std::string_view();
}

std::string_view command_group_label(CommandGroup group) {
    // The conversion to an unsigned type lets the single upper bound below reject a negative value
    // too, since it becomes a very large index.
    size_t index = size_t(group);
    if (index >= std::size(GROUP_MESSAGE_IDS)) return {};
    // Sized from GROUP_MESSAGE_IDS, as is the bound above, so adding a group's message id extends
    // both together.
    static std::array<i18n::MessageSlots, std::size(GROUP_MESSAGE_IDS)> slots;
    return i18n::cached_message(slots[index], GROUP_MESSAGE_IDS[index]);
}

} // namespace zand::app
