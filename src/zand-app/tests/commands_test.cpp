// The command table: labels through the catalogues, the fixed English names
// and the order of the Keyboard Shortcuts page.

#include "zand-app/input/state/commands.h"
#include "zand-i18n/ui_language.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

using namespace zand;
using namespace zand::app;

namespace {

// Switches the UI language while it lives.
class UiLanguageScope {
  public:
    // The initializer list reads the current language into m_saved before the body sets the new
    // one. Saving after the switch would store the new language, and the destructor would then
    // restore nothing. Scopes nest as long as they end in reverse order of creation, as block
    // scoping ensures.
    explicit UiLanguageScope(i18n::UiLanguage language) : m_saved(i18n::current_ui_language()) {
        i18n::set_current_ui_language(language);
    }
    // Runs on every way out of the enclosing block, including the early return that a failing
    // ASSERT_ macro makes, so a failed test doesn't leave its language set for the tests that run
    // after it in the same process.
    ~UiLanguageScope() { i18n::set_current_ui_language(m_saved); }

  private:
    // The language that was current when this scope began, which may itself come from an outer
    // scope: in the last test the inner scope saves the EnUS set by the outer one.
    i18n::UiLanguage m_saved;
};

// One expected row of the command table. The views point at string literals, which live for the
// whole program, so the rows can be constexpr and own nothing.
struct CommandText {
    // Repeats the row's position as a command. The first test checks that the two agree, which is
    // what lets other code index the table by command number.
    Command command;
    // Holds only for the en-US catalogue, so it is compared only while the UI language is EnUS.
    // The text must match exactly, including the single "…" character on commands such as Go to
    // File, which three full stops would not equal.
    std::string_view label;
    // The name that must stay the same in every UI language. It often matches the label but is
    // checked on its own: CloseEditor is labelled "Close Tab" while its English name is "Close
    // Editor".
    std::string_view english_name;
};

// Every command's en-US label and English name, as the table of commands
// gives them.
constexpr CommandText COMMAND_TEXTS[] = {
    {Command::ShowAllCommands, "Show All Commands", "Show All Commands"},
    {Command::GoToFile, "Go to File…", "Go to File"},
    {Command::GoToSymbolInEditor, "Go to Symbol in File…", "Go to Symbol in Editor"},
    {Command::GoToLine, "Go to Line…", "Go to Line"},
    {Command::GoToDefinition, "Go to Definition", "Go to Definition"},
    {Command::FindAllReferences, "Find References", "Find All References"},
    {Command::GoBack, "Back", "Go Back"},
    {Command::GoForward, "Forward", "Go Forward"},
    {Command::Settings, "Settings", "Settings"},
    {Command::KeyboardShortcuts, "Keyboard Shortcuts", "Keyboard Shortcuts"},
    {Command::RecordKeys, "Record Keys", "Record Keys"},
    {Command::NewFile, "New File", "New File"},
    {Command::NewWindow, "New Window", "New Window"},
    {Command::OpenFile, "Open…", "Open"},
    {Command::OpenFolder, "Open Folder…", "Open Folder"},
    {Command::Save, "Save", "Save"},
    {Command::SaveAs, "Save As…", "Save As"},
    {Command::CloseEditor, "Close Tab", "Close Editor"},
    {Command::CloseOtherEditors, "Close Other Tabs", "Close Other Editors"},
    {Command::CloseAllEditors, "Close All Tabs", "Close All Editors"},
    {Command::ReopenClosedEditor, "Reopen Closed Tab", "Reopen Closed Editor"},
    {Command::OpenNextEditor, "Next Tab", "Open Next Editor"},
    {Command::OpenPreviousEditor, "Previous Tab", "Open Previous Editor"},
    {Command::CloseFolder, "Close Folder", "Close Folder"},
    {Command::CloseWindow, "Close Window", "Close Window"},
    {Command::CopyPath, "Copy Path", "Copy Path"},
    {Command::CopyRelativePath, "Copy Relative Path", "Copy Relative Path"},
    {Command::CopyReference, "Copy Code Reference", "Copy Reference"},
    {Command::CopyAbsoluteReference, "Copy Code Reference (Absolute Path)", "Copy Absolute Reference"},
    {Command::RevealInFileExplorer, "Show in Folder", "Reveal in File Explorer"},
    {Command::CopyPathOfActiveFile, "Copy Path of Current File", "Copy Path of Active File"},
    {Command::CopyKeyPath, "Copy Key Path", "Copy Key Path"},
    {Command::RevealActiveFile, "Show Current File in Folder", "Reveal Active File"},
    {Command::OpenInExternalTerminal, "Open in External Terminal", "Open in External Terminal"},
    {Command::Quit, "Quit", "Quit"},
    {Command::Undo, "Undo", "Undo"},
    {Command::Redo, "Redo", "Redo"},
    {Command::Cut, "Cut", "Cut"},
    {Command::Copy, "Copy", "Copy"},
    {Command::Paste, "Paste", "Paste"},
    {Command::SelectAll, "Select All", "Select All"},
    {Command::ToggleLineComment, "Toggle Line Comment", "Toggle Line Comment"},
    {Command::DeleteLine, "Delete Line", "Delete Line"},
    {Command::DeleteAllLeft, "Delete to Line Start", "Delete All Left"},
    {Command::IndentLine, "Indent Line", "Indent Line"},
    {Command::OutdentLine, "Outdent Line", "Outdent Line"},
    {Command::MoveLineUp, "Move Line Up", "Move Line Up"},
    {Command::MoveLineDown, "Move Line Down", "Move Line Down"},
    {Command::CopyLineUp, "Copy Line Up", "Copy Line Up"},
    {Command::CopyLineDown, "Copy Line Down", "Copy Line Down"},
    {Command::JoinLines, "Join Lines", "Join Lines"},
    {Command::ExpandSelection, "Expand Selection", "Expand Selection"},
    {Command::ShrinkSelection, "Shrink Selection", "Shrink Selection"},
    {Command::AddCursorAbove, "Add Cursor Above", "Add Cursor Above"},
    {Command::AddCursorBelow, "Add Cursor Below", "Add Cursor Below"},
    {Command::AddSelectionToNextFindMatch, "Add Selection to Next Match", "Add Selection to Next Find Match"},
    {Command::MoveLastSelectionToNextFindMatch, "Move Last Selection to Next Match",
     "Move Last Selection to Next Find Match"},
    {Command::SelectAllOccurrencesOfFindMatch, "Select All Occurrences",
     "Select All Occurrences of Find Match"},
    {Command::RemoveSecondaryCursors, "Keep Only Primary Cursor", "Remove Secondary Cursors"},
    {Command::AddCursorsToLineEnds, "Add Cursors to Line Ends", "Add Cursors to Line Ends"},
    {Command::CursorUndo, "Undo Cursor Change", "Cursor Undo"},
    {Command::CursorRedo, "Redo Cursor Change", "Cursor Redo"},
    {Command::ColumnSelectUp, "Column Select: Up", "Column Select Up"},
    {Command::ColumnSelectDown, "Column Select: Down", "Column Select Down"},
    {Command::ColumnSelectLeft, "Column Select: Left", "Column Select Left"},
    {Command::ColumnSelectRight, "Column Select: Right", "Column Select Right"},
    {Command::GoToBracket, "Go to Bracket", "Go to Bracket"},
    {Command::TransformToUppercase, "Transform to Uppercase", "Transform to Uppercase"},
    {Command::TransformToLowercase, "Transform to Lowercase", "Transform to Lowercase"},
    {Command::TransformToTitleCase, "Transform to Title Case", "Transform to Title Case"},
    {Command::SortLinesAscending, "Sort Lines Ascending", "Sort Lines Ascending"},
    {Command::SortLinesDescending, "Sort Lines Descending", "Sort Lines Descending"},
    {Command::TrimTrailingWhitespace, "Trim Trailing Whitespace", "Trim Trailing Whitespace"},
    {Command::IndentUsingSpaces, "Indent Using Spaces", "Indent Using Spaces"},
    {Command::IndentUsingTabs, "Indent Using Tabs", "Indent Using Tabs"},
    {Command::ConvertIndentationToSpaces, "Convert Indentation to Spaces", "Convert Indentation to Spaces"},
    {Command::ConvertIndentationToTabs, "Convert Indentation to Tabs", "Convert Indentation to Tabs"},
    {Command::DetectIndentationFromContent, "Detect Indentation from Content",
     "Detect Indentation from Content"},
    {Command::ChangeEndOfLineSequence, "Change End of Line Sequence", "Change End of Line Sequence"},
    {Command::ChangeLanguageMode, "Change File Language…", "Change Language Mode"},
    {Command::Fold, "Fold", "Fold"},
    {Command::Unfold, "Unfold", "Unfold"},
    {Command::ToggleFold, "Toggle Fold", "Toggle Fold"},
    {Command::FoldRecursively, "Fold Recursively", "Fold Recursively"},
    {Command::UnfoldRecursively, "Unfold Recursively", "Unfold Recursively"},
    {Command::FoldAll, "Fold All", "Fold All"},
    {Command::UnfoldAll, "Unfold All", "Unfold All"},
    {Command::FoldLevel1, "Fold Level 1", "Fold Level 1"},
    {Command::FoldLevel2, "Fold Level 2", "Fold Level 2"},
    {Command::FoldLevel3, "Fold Level 3", "Fold Level 3"},
    {Command::FoldLevel4, "Fold Level 4", "Fold Level 4"},
    {Command::FoldLevel5, "Fold Level 5", "Fold Level 5"},
    {Command::FoldLevel6, "Fold Level 6", "Fold Level 6"},
    {Command::FoldLevel7, "Fold Level 7", "Fold Level 7"},
    {Command::ToggleBookmark, "Toggle Bookmark", "Toggle Bookmark"},
    {Command::NextBookmark, "Next Bookmark", "Next Bookmark"},
    {Command::PreviousBookmark, "Previous Bookmark", "Previous Bookmark"},
    {Command::ListBookmarks, "List Bookmarks", "List Bookmarks"},
    {Command::ClearBookmarks, "Clear All Bookmarks", "Clear Bookmarks"},
    {Command::FormatDocument, "Format Document", "Format Document"},
    {Command::FormatSelection, "Format Selection", "Format Selection"},
    {Command::FixAllProblems, "Fix Problems", "Fix All Problems"},
    {Command::Find, "Find", "Find"},
    {Command::Replace, "Replace", "Replace"},
    {Command::FindNext, "Find Next", "Find Next"},
    {Command::FindPrevious, "Find Previous", "Find Previous"},
    {Command::ReplaceOne, "Replace This Match", "Replace"},
    {Command::ReplaceAll, "Replace All", "Replace All"},
    {Command::SelectAllMatches, "Select All Find Results", "Select All Matches"},
    {Command::ToggleCaseSensitive, "Match Case", "Toggle Case Sensitive"},
    {Command::ToggleWholeWord, "Match Whole Word", "Toggle Whole Word"},
    {Command::ToggleRegex, "Use Regular Expression", "Toggle Regex"},
    {Command::ShowOnlyMatchingLines, "Show Only Matching Lines", "Show Only Matching Lines"},
    {Command::FindInFiles, "Find in Files", "Find in Files"},
    {Command::ReplaceInFiles, "Replace in Files", "Replace in Files"},
    {Command::ReplaceAllInFiles, "Replace All in Files", "Replace All in Files"},
    {Command::FocusNextSearchResult, "Next Search Result", "Focus Next Search Result"},
    {Command::FocusPreviousSearchResult, "Previous Search Result", "Focus Previous Search Result"},
    {Command::RenameFile, "Rename…", "Rename"},
    {Command::DeleteFile, "Delete", "Delete"},
    {Command::OpenSelected, "Open", "Open"},
    {Command::OpenAndKeepFocus, "Open (Keep Focus in File Tree)", "Open and Keep Focus"},
    {Command::FindInFolder, "Find in Folder…", "Find in Folder"},
    {Command::ToggleSidebar, "Show or Hide Sidebar", "Toggle Sidebar"},
    {Command::FocusSidebar, "Focus Sidebar", "Focus Sidebar"},
    {Command::ShowExplorer, "Show Files", "Show Explorer"},
    {Command::ZoomIn, "Increase Font Size", "Zoom In"},
    {Command::ZoomOut, "Decrease Font Size", "Zoom Out"},
    {Command::ResetZoom, "Reset Font Size", "Reset Zoom"},
    {Command::ThemeAuto, "Theme: Match System", "Theme: Auto"},
    {Command::ThemeLight, "Theme: Light", "Theme: Light"},
    {Command::ThemeDark, "Theme: Dark", "Theme: Dark"},
    {Command::ToggleEditorStickyScroll, "Toggle Sticky Scroll", "Toggle Editor Sticky Scroll"},
    {Command::ToggleWordWrap, "Toggle Word Wrap", "Toggle Word Wrap"},
    {Command::TogglePreview, "Toggle Preview", "Toggle Preview"},
    {Command::GoToNextDifference, "Next Change", "Go to Next Difference"},
    {Command::GoToPreviousDifference, "Previous Change", "Go to Previous Difference"},
    {Command::GitOpenChanges, "Git: Show Changes", "Git: Open Changes"},
    {Command::GitShowLog, "Git: Show Log", "Git: Show Log"},
    {Command::GitSwitchWorktree, "Git: Switch Worktree…", "Git: Switch Worktree…"},
    {Command::GitNewWorktree, "Git: New Worktree…", "Git: New Worktree…"},
    {Command::GitShowFileHistory, "Git: Show History of Current File", "Git: Show File History"},
    {Command::GitToggleBlame, "Git: Blame", "Git: Toggle Blame"},
    {Command::GitCommit, "Git: Commit…", "Git: Commit"},
    {Command::GitRevertChange, "Git: Revert Change at Cursor", "Git: Revert Change"},
    {Command::ToggleTerminal, "Show or Hide Terminal", "Toggle Terminal"},
    {Command::TerminalClear, "Terminal: Clear", "Terminal: Clear"},
    {Command::NewTerminal, "New Terminal", "New Terminal"},
    {Command::TerminalCloseTab, "Terminal: Close Tab", "Terminal: Close Tab"},
    {Command::TerminalNextTab, "Terminal: Next Tab", "Terminal: Next Tab"},
    {Command::TerminalPreviousTab, "Terminal: Previous Tab", "Terminal: Previous Tab"},
    {Command::TerminalFind, "Terminal: Find", "Terminal: Find"},
    {Command::TerminalMaximizePanel, "Terminal: Maximize Panel", "Terminal: Maximize Panel"},
    {Command::TerminalRename, "Terminal: Rename", "Terminal: Rename"},
    {Command::TerminalPreviousCommand, "Terminal: Previous Command", "Terminal: Previous Command"},
    {Command::TerminalNextCommand, "Terminal: Next Command", "Terminal: Next Command"},
    {Command::TerminalFoldCommandOutput, "Terminal: Fold Command Output", "Terminal: Fold Command Output"},
    {Command::TerminalUnfoldCommandOutput, "Terminal: Unfold Command Output",
     "Terminal: Unfold Command Output"},
    {Command::TerminalNextError, "Terminal: Next Error", "Terminal: Next Error"},
    {Command::TerminalPreviousError, "Terminal: Previous Error", "Terminal: Previous Error"},
    {Command::TerminalRunSelectedText, "Terminal: Run Selected Code", "Terminal: Run Selected Text"},
};

// Walks the expected table in step with the command numbers and checks label, English name and
// message id for each one, then does the same for the group labels. Changing a command's wording
// means changing its row here too.
TEST(Commands, EveryCommandHasItsLabelAndEnglishName) {
    // Has to come before the first label lookup, since labels follow the current UI language. It
    // lives to the end of the test, so the group labels below are read in English as well.
    UiLanguageScope english(i18n::UiLanguage::EnUS);
    // Without this, a command added at the end with no row here would go unnoticed, as the loop
    // runs over the rows. A new command therefore needs a row at the index equal to its number;
    // the 161 rows cover numbers 0 to 160.
    ASSERT_EQ(std::size(COMMAND_TEXTS), COMMAND_COUNT);
    for (unsigned i = 0; i < std::size(COMMAND_TEXTS); ++i) {
        const CommandText& row = COMMAND_TEXTS[i];
        // Stops at the first row out of place, because one missing or extra row shifts all that
        // follow and would bury the cause under mismatches. For example, Save sits at index 15 and
        // so must have the number 15.
        ASSERT_EQ(std::to_underlying(row.command), i);
        const Command id = row.command;
        // The index is added to the message because the failing line is the same for every row;
        // the number leads back to the row.
        EXPECT_EQ(command_label(id), row.label) << "command " << i;
        EXPECT_EQ(command_english_name(id), row.english_name) << "command " << i;
        // Only "Show in Folder" borrows a shared message; the platform picks its text.
        if (id == Command::RevealInFileExplorer)
            EXPECT_EQ(command_message_id(id), "common-reveal-in-folder");
        else
            EXPECT_TRUE(command_message_id(id).starts_with("cmd-")) << "command " << i;
    }
    // The same text stands in row 29 of the table, so both places must change together if the
    // wording does.
    EXPECT_EQ(command_label(Command::RevealInFileExplorer), "Show in Folder");

    // Group labels are display text and need not match the enumerator: Tree is shown as "File
    // Tree".
    constexpr std::pair<CommandGroup, std::string_view> GROUPS[] = {
        {CommandGroup::General, "General"}, {CommandGroup::File, "File"},      {CommandGroup::Edit, "Edit"},
        {CommandGroup::Find, "Find"},       {CommandGroup::Tree, "File Tree"}, {CommandGroup::View, "View"},
    };
    for (auto [group, label] : GROUPS)
        EXPECT_EQ(command_group_label(group), label);
}

// Checks the display order in two ways: that it covers the command numbers without gaps or
// repeats, and that its start and end hold the expected sequence. The order of the entries in
// between is not pinned.
TEST(Commands, DisplayOrderListsEachCommandOnce) {
    // Sorts a copy, because the comparisons further down still need COMMAND_DISPLAY_ORDER in its
    // own order.
    std::vector<Command> sorted(COMMAND_DISPLAY_ORDER.begin(), COMMAND_DISPLAY_ORDER.end());
    std::sort(sorted.begin(), sorted.end());
    // Once sorted, entry i must be command i. A repeat or a gap breaks this at the first place it
    // occurs: 0, 1, 1, 3 fails at index 2, where 1 stands instead of 2.
    for (unsigned i = 0; i < COMMAND_COUNT; ++i)
        ASSERT_EQ(std::to_underlying(sorted[i]), i);

    // The expected first twelve entries. They don't simply follow the command numbers:
    // ShowAllCommands is number 0 but comes eighth, after GoForward, and FormatDocument, number
    // 99, comes twelfth.
    const std::vector<Command> head = {
        Command::GoToFile,          Command::GoToSymbolInEditor, Command::GoToLine,
        Command::GoToDefinition,    Command::FindAllReferences,  Command::GoBack,
        Command::GoForward,         Command::ShowAllCommands,    Command::Settings,
        Command::KeyboardShortcuts, Command::RecordKeys,         Command::FormatDocument};
    // This form of std::equal takes its length from the first range, so just the first twelve
    // entries of the display order are compared.
    EXPECT_TRUE(std::equal(head.begin(), head.end(), COMMAND_DISPLAY_ORDER.begin()));
    // The Git and terminal rows are the ones out of id order.
    const std::vector<Command> tail = {Command::TogglePreview,
                                       Command::GitCommit,
                                       Command::GitOpenChanges,
                                       Command::GitShowLog,
                                       Command::GitSwitchWorktree,
                                       Command::GitNewWorktree,
                                       Command::GitShowFileHistory,
                                       Command::GitToggleBlame,
                                       Command::GitRevertChange,
                                       Command::ToggleTerminal,
                                       Command::NewTerminal,
                                       Command::TerminalClear,
                                       Command::TerminalFind,
                                       Command::TerminalMaximizePanel,
                                       Command::TerminalRename,
                                       Command::TerminalCloseTab,
                                       Command::TerminalNextTab,
                                       Command::TerminalPreviousTab,
                                       Command::TerminalPreviousCommand,
                                       Command::TerminalNextCommand,
                                       Command::TerminalFoldCommandOutput,
                                       Command::TerminalUnfoldCommandOutput,
                                       Command::TerminalNextError,
                                       Command::TerminalPreviousError,
                                       Command::TerminalRunSelectedText,
                                       Command::GoToNextDifference,
                                       Command::GoToPreviousDifference};
    // Walking both lists backwards lines up their last entries, so no start offset has to be kept
    // in step with the table size. The 27 entries are numbers 134 to 160 rearranged; for instance
    // GoToPreviousDifference, number 136, is the very last.
    EXPECT_TRUE(std::equal(tail.rbegin(), tail.rend(), COMMAND_DISPLAY_ORDER.rbegin()));
}

// Pins the lookup result for numbers that belong to no command: an empty text from all three
// functions.
TEST(Commands, NumbersPastTheTableHaveNoTexts) {
    for (auto language : {i18n::UiLanguage::EnUS, i18n::UiLanguage::ZhCN}) {
        // Created anew on each pass and destroyed at its end, so the previous language is back
        // before the next one is set.
        UiLanguageScope scope(language);
        // 161 is the first number past the last command, 160, and so tests the exact edge of the
        // table. It is written out by hand: adding a command makes 161 a real one, and this list
        // must then move up.
        for (unsigned id : {161u, 200u, 254u, unsigned(Command::None)}) {
            EXPECT_EQ(command_label(Command(id)), "") << id;
            EXPECT_EQ(command_english_name(Command(id)), "") << id;
            EXPECT_EQ(command_message_id(Command(id)), "") << id;
        }
    }
}

// Compares two languages within one test, to show that labels change with the setting at the next
// call while English names do not.
TEST(Commands, LabelsFollowTheUiLanguageAndEnglishNamesStay) {
    UiLanguageScope english(i18n::UiLanguage::EnUS);
    // Holds std::string copies rather than views, so the saved English labels own their characters
    // and stay usable whatever the catalogues do when the language changes.
    std::vector<std::string> english_labels;
    // Filled in number order, so that english_labels[id] is the label of command id in the
    // comparison below.
    for (unsigned id = 0; id < COMMAND_COUNT; ++id)
        english_labels.emplace_back(command_label(Command(id)));
    {
        // Its block ends before the final checks, and the destructor then puts EnUS back, which
        // those checks depend on.
        UiLanguageScope chinese(i18n::UiLanguage::ZhCN);
        for (unsigned id = 0; id < COMMAND_COUNT; ++id) {
            auto command = Command(id);
            // Needed beside the next check, because an empty label also differs from the English
            // one and would pass there.
            EXPECT_NE(command_label(command), "") << id;
            // Catches a label missing from the Chinese catalogue that falls back to English. It
            // also means each command's Chinese label must differ from its English one, even where
            // a term might be left untranslated.
            EXPECT_NE(command_label(command), english_labels[id]) << id;
            // Indexing the table by number relies on the row order that the first test verifies.
            EXPECT_EQ(command_english_name(command), COMMAND_TEXTS[id].english_name) << id;
        }
        // The loop proves only that the labels differ from English; these fixed texts show that
        // the right Chinese message reaches the right command.
        EXPECT_EQ(command_label(Command::Save), "保存");
        EXPECT_EQ(command_label(Command::RevealInFileExplorer), "在目录中显示");
        EXPECT_EQ(command_group_label(CommandGroup::Tree), "文件树");
    }
    // Back in English at the next call, from the other language's slot.
    EXPECT_EQ(command_label(Command::Save), "Save");
    // Group labels must switch back as well, not just command labels.
    EXPECT_EQ(command_group_label(CommandGroup::Tree), "File Tree");
}

} // namespace
