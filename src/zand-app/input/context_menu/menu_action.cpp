// The action vocabulary's fixed tables: labels and commands.

#include "zand-app/input/state/menu_action.h"

#include "zand-editor/files/text_encoding.h"
#include "zand-i18n/cached_message.h"
#include "zand-syntax/language.h"
#include "zand-tools/formatter_presets.h"

#include <array>

namespace zand::app {

namespace {

using T = MenuActionTag;

// A message id with the slots that keep its text per language. Every label
// table below is a static array of these, so a label is formatted once per
// language whichever table it comes from.
struct CachedLabel {
    std::string_view id;
    // Mutable so that text() can fill the slots through a const reference, as it must when
    // menu_action_label walks the table edits.
    mutable i18n::MessageSlots slots{};
    // An entry without an id returns an empty string before any message lookup, which is how the
    // tables mark labels that are not fixed messages.
    std::string text() const {
        return id.empty() ? std::string() : std::string(i18n::cached_message(slots, id));
    }
};

// The label of each tag whose label is a message without payload; empty
// where the label is built per item or depends on the payload.
CachedLabel STATIC_LABELS[] = {
    {"menu-new-file"},
    {"menu-new-folder"},
    {"common-reveal-in-folder"},
    {"menu-open-in-terminal"},
    {"cmd-find-in-folder"},
    {"cmd-copy-path"},
    {"cmd-copy-relative-path"},
    {"cmd-copy-reference"},
    {"cmd-rename-file"},
    {"cmd-delete-file"},
    {"cmd-open-selected"}, // 10
    {"menu-compare-selected"},
    {"common-close"},
    {"cmd-close-other-tabs"},
    {"menu-close-tabs-right"},
    {"menu-close-tabs-left"},
    {"menu-close-saved-tabs"},
    {"cmd-close-all-tabs"},
    {"menu-reveal-in-tree"},
    {""}, // 19 ShowTab
    {""}, // 20 OpenRecentFolder
    {""}, // 21 OpenRecentFolderInNewWindow
    {"cmd-open-folder"},
    {"cmd-close-folder"},
    {"menu-worktrees-heading"},
    {""}, // 25 SwitchToWorktree
    {""}, // 26 OpenWorktreeHere
    {"menu-new-worktree"},
    {""}, // 28 RemoveWorktree
    {"menu-prune-worktrees"},
    {"cmd-cut"}, // 30
    {"cmd-copy"},
    {"cmd-paste"},
    {"cmd-go-to-definition"},
    {"cmd-find-references"},
    {"menu-add-bookmark"},
    {"menu-remove-bookmark"},
    {"cmd-list-bookmarks"},
    {"cmd-format"},
    {"cmd-format-selection"},
    {"cmd-fix"}, // 40
    {""},        // 41 AddToolLanguage
    {""},        // 42 ToolLanguage
    {""},        // 43 ChooseUiLanguage
    {"format-tool-auto"},
    {""}, // 45 ToolPreset
    {"format-tool-custom-command"},
    {"format-install-link"},
    {"format-tool-remove"},
    {"cmd-indent-using-spaces"},
    {"cmd-indent-using-tabs"}, // 50
    {""},                      // 51 TabSize
    {"cmd-convert-indentation-to-spaces"},
    {"cmd-convert-indentation-to-tabs"},
    {"cmd-detect-indentation"},
    {""},                     // 55 SetLineEnding
    {""},                     // 56 ReopenWithEncoding
    {""},                     // 57 SaveWithEncoding
    {""},                     // 58 SetLanguage
    {""},                     // 59 SetPlainText
    {"menu-detect-language"}, // 60
    {"menu-git-fetch"},
    {"menu-git-pull"},
    {"menu-git-push"},
    {"git-branch-new-from"},
    {"menu-git-continue"},
    {"git-operation-abort"},
    {""}, // 67 GitBranchesHeading
    {""}, // 68 GitBranchOp
    {"menu-git-show-diff"},
    {"menu-git-open-file"}, // 70
    {"menu-git-roll-back"},
    {""}, // 72 CommitCheck
    {"menu-git-roll-back-change"},
    {"menu-git-file-history"},
    {"menu-log-all-branches"},   // 75, payload 0 only
    {"menu-git-current-branch"}, // 76, payload 0 only
    {"menu-log-all-authors"},    // 77, payload 0 only
    {"menu-log-checkout"},
    {"git-branch-new-from"},
    {"menu-log-new-worktree"}, // 80
    {"menu-log-cherry-pick"},
    {"menu-log-revert"},
    {"menu-log-reset-soft"},
    {"menu-log-reset-mixed"},
    {"menu-log-reset-hard"},
    {"menu-log-new-tag"},
    {"menu-log-copy-oid"},
    {"menu-log-copy-short-oid"},
    {"menu-log-copy-message"},
    {"menu-git-blame"}, // 90
    {"menu-git-stash"},
    {""}, // 92 StashOp
    {"menu-commit-refresh"},
    {"menu-commit-expand-all"},
    {"menu-commit-collapse-all"},
    {"menu-commit-roll-back"},
    {"menu-commit-and-push"},
    {"menu-commit-amend"},
    {"workspace-tree-tool-refresh"},
    {"menu-tree-collapse-all"}, // 100
    {"menu-tree-locate"},
    {"cmd-select-all"},
    {"menu-reveal-source"},
    {"cmd-find"},
    {"menu-terminal-clear"},
    {"menu-terminal-maximize"},
    {"cmd-new-terminal"},
    {"cmd-rename-file"},
    {"menu-terminal-close"},
    {"menu-terminal-copy-command"}, // 110
    {"menu-terminal-copy-output"},
    {"menu-terminal-rerun"},
    {""}, // 113 SearchResultReplace
    {"menu-search-dismiss"},
    {""}, // 115 TableEdit
};
// STATIC_LABELS is indexed by the tag's numeric value, so its rows must follow the order of
// MenuActionTag. This check catches a missing or extra row, but not two swapped ones, which would
// silently exchange labels. The numbers beside the rows help to keep the place when inserting a
// tag.
static_assert(std::size(STATIC_LABELS) == MENU_ACTION_COUNT);

// Stands apart from STATIC_LABELS because only index 0 of ChooseUiLanguage takes a translated
// message.
CachedLabel UI_LANGUAGE_AUTO{"settings-language-auto"};
// Position 0 is local and 1 is remote, matching the bytes that the branch menus give their
// headings.
std::array<CachedLabel, 2> BRANCHES_HEADING = {{{"menu-git-local-branches"}, {"menu-git-remote-branches"}}};
// Position 0 unchecks and 1 checks, so the order follows the byte as a truth value.
std::array<CachedLabel, 2> COMMIT_CHECK = {{{"menu-commit-uncheck"}, {"menu-commit-check"}}};
// Position 0 replaces one result, a nonzero byte all of them.
std::array<CachedLabel, 2> SEARCH_REPLACE = {{{"cmd-replace"}, {"cmd-replace-all"}}};
// The position is the numeric operation code that MenuAction carries in its byte, not the order in
// which the branch menu shows the items. Comparing is last here but comes before merging in the
// menu. Moving a row changes which label a code gets.
std::array<CachedLabel, 7> BRANCH_OPS = {{
    {"git-branch-checkout"},
    {"git-branch-checkout-new-worktree"},
    {"git-branch-new-from"},
    {"git-branch-merge-into-current"},
    {"git-branch-rebase-current-onto"},
    {"git-branch-delete"},
    {"git-branch-compare-with-current"},
}};
// Indexed by the stash operation code. The last row also answers for larger codes, so a row added
// at the end would change what those show.
std::array<CachedLabel, 3> STASH_OPS = {{{"git-stash-apply"}, {"git-stash-pop"}, {"git-stash-drop"}}};

// These rows are found by name, not by position, so their order is free, but each name must equal
// the text carried by the action.
struct TableEditLabel {
    std::string_view name;
    CachedLabel label;
};
// The plain names "row" and "column" insert after the current one, below or to the right; the
// suffixed names insert before it. Plain "delete" removes the whole table.
std::array<TableEditLabel, 10> TABLE_EDITS = {{
    {"row-above", {"menu-table-insert-row-above"}},
    {"row", {"menu-table-insert-row-below"}},
    {"column-left", {"menu-table-insert-column-left"}},
    {"column", {"menu-table-insert-column-right"}},
    {"left", {"menu-table-align-left"}},
    {"center", {"menu-table-align-center"}},
    {"right", {"menu-table-align-right"}},
    {"delete-row", {"preview-table-delete-row"}},
    {"delete-column", {"preview-table-delete-column"}},
    {"delete", {"preview-table-delete"}},
}};

// Indexed by the byte of a SetLineEnding action. These names are the same in every language, so
// they bypass the message tables.
constexpr std::array<std::string_view, 3> LINE_ENDING_LABELS = {"LF", "CRLF", "CR"};
// The blank first element lets the tab size itself be the index: size 4 reads DIGITS[4], which is
// "4".
constexpr std::array<std::string_view, 9> DIGITS = {"", "1", "2", "3", "4", "5", "6", "7", "8"};

// An index past the language table gives an empty label instead of reading beyond it.
std::string language_label(uint64_t index) {
    return index < syntax::LANGUAGE_COUNT ? std::string(syntax::LANGUAGES[index].name) : std::string();
}

// The commands menu items run; the actions of the other tags the runners
// carry out themselves.
struct TagCommand {
    MenuActionTag tag;
    Command command;
};
// Searched by tag, so the order of rows does not matter. Two tags may share a command: adding and
// removing a bookmark both toggle it, and only their labels differ.
constexpr TagCommand TAG_COMMANDS[] = {
    {T::NewFile, Command::NewFile},
    {T::RevealInFolder, Command::RevealInFileExplorer},
    {T::OpenInTerminal, Command::OpenInExternalTerminal},
    {T::FindInFolder, Command::FindInFolder},
    {T::CopyPath, Command::CopyPath},
    {T::CopyRelativePath, Command::CopyRelativePath},
    {T::CopyReference, Command::CopyReference},
    {T::Rename, Command::RenameFile},
    {T::Delete, Command::DeleteFile},
    {T::CloseTab, Command::CloseEditor},
    {T::CloseOtherTabs, Command::CloseOtherEditors},
    {T::CloseAllTabs, Command::CloseAllEditors},
    {T::OpenFolder, Command::OpenFolder},
    {T::CloseFolder, Command::CloseFolder},
    {T::Cut, Command::Cut},
    {T::Copy, Command::Copy},
    {T::Paste, Command::Paste},
    {T::GoToDefinition, Command::GoToDefinition},
    {T::FindReferences, Command::FindAllReferences},
    {T::AddBookmark, Command::ToggleBookmark},
    {T::RemoveBookmark, Command::ToggleBookmark},
    {T::ListBookmarks, Command::ListBookmarks},
    {T::FormatDocument, Command::FormatDocument},
    {T::FormatSelection, Command::FormatSelection},
    {T::FixProblems, Command::FixAllProblems},
    {T::IndentUsingSpaces, Command::IndentUsingSpaces},
    {T::IndentUsingTabs, Command::IndentUsingTabs},
    {T::ConvertIndentationToSpaces, Command::ConvertIndentationToSpaces},
    {T::ConvertIndentationToTabs, Command::ConvertIndentationToTabs},
    {T::DetectIndentation, Command::DetectIndentationFromContent},
    {T::GitRollBackChange, Command::GitRevertChange},
    {T::SelectAllText, Command::SelectAll},
    {T::TerminalFind, Command::TerminalFind},
    {T::TerminalClear, Command::TerminalClear},
    {T::TerminalMaximize, Command::TerminalMaximizePanel},
    {T::TerminalNew, Command::NewTerminal},
    {T::TerminalRename, Command::TerminalRename},
    {T::TerminalClose, Command::TerminalCloseTab},
};

} // namespace

// Compares only the payload that the tag uses, so leftovers in other fields do not matter: two
// TabSize actions with index 4 are equal whatever their bytes hold. A new tag with a payload needs
// a case here, because the default would call any two of its actions equal.
bool MenuAction::eq(const MenuAction& other) const {
    if (tag != other.tag) return false;
    switch (tag) {
    case T::SetLineEnding:
    case T::GitBranchesHeading:
    case T::CommitCheck:
    case T::SearchResultReplace:
        return byte == other.byte;
    // The byte says which operation and the index which branch or stash, so both must match:
    // deleting branch 2 is neither merging branch 2 nor deleting branch 3.
    case T::GitBranchOp:
    case T::StashOp:
        return byte == other.byte && index == other.index;
    case T::ShowTab:
    case T::OpenRecentFolder:
    case T::OpenRecentFolderInNewWindow:
    case T::SwitchToWorktree:
    case T::OpenWorktreeHere:
    case T::RemoveWorktree:
    case T::AddToolLanguage:
    case T::ToolLanguage:
    case T::ChooseUiLanguage:
    case T::ToolPreset:
    case T::TabSize:
    case T::ReopenWithEncoding:
    case T::SaveWithEncoding:
    case T::SetLanguage:
    case T::LogBranchFilter:
    case T::FormBaseBranch:
    case T::LogAuthorFilter:
        return index == other.index;
    // Table edits are told apart by their name alone, the same key that finds their label.
    case T::TableEdit:
        return text == other.text;
    // Tags without a payload are equal as soon as the tags match.
    default:
        return true;
    }
}

// Tags whose text depends on the payload are resolved first, and the rest read STATIC_LABELS. An
// empty result means that this function has no text for the action, either because the payload is
// out of range or because the label needs data it does not receive.
std::string menu_action_label(const MenuAction& action) {
    size_t tag = size_t(action.tag);
    // Must come before any use of STATIC_LABELS[tag], as a tag value beyond the table would read
    // past its end.
    if (tag >= MENU_ACTION_COUNT) return {};
    switch (action.tag) {
    case T::AddToolLanguage:
    case T::ToolLanguage:
    case T::SetLanguage:
        return language_label(action.index);
    case T::ChooseUiLanguage:
        // Only the automatic choice is translated. Each language below is written in its own
        // script, so a user can find it whatever language the interface is in.
        if (action.index == 0) return UI_LANGUAGE_AUTO.text();
        if (action.index == 1) return "简体中文";
        if (action.index == 2) return "English";
        return {};
    case T::ToolPreset:
        return action.index < tools::FORMATTER_PRESET_COUNT
                   ? std::string(tools::FORMATTER_PRESETS[action.index].name)
                   : std::string();
    case T::TabSize:
        // Sizes 1 to 8 have a label. Index 0 is rejected explicitly, and 9 fails the size test.
        return action.index >= 1 && action.index < DIGITS.size() ? std::string(DIGITS[action.index])
                                                                 : std::string();
    case T::SetLineEnding:
        return action.byte < LINE_ENDING_LABELS.size() ? std::string(LINE_ENDING_LABELS[action.byte])
                                                       : std::string();
    case T::ReopenWithEncoding:
    case T::SaveWithEncoding:
        // The row count is asked for first, so an index past the encoding list gives an empty
        // label and never reaches encoding_row_text.
        return action.index < editor::encoding_rows().size()
                   ? std::string(editor::encoding_row_text(action.index))
                   : std::string();
    case T::SetPlainText:
        // Plain text has a tag of its own because its name comes from a separate constant and not
        // from an index into LANGUAGES.
        return std::string(syntax::PLAIN_TEXT.name);
    case T::GitBranchesHeading:
        // Comparing with zero turns any byte into 0 or 1, so the two-element tables here and in
        // the next two cases cannot be overrun.
        return BRANCHES_HEADING[action.byte != 0].text();
    case T::CommitCheck:
        return COMMIT_CHECK[action.byte != 0].text();
    case T::SearchResultReplace:
        return SEARCH_REPLACE[action.byte != 0].text();
    case T::GitBranchOp:
        return branch_menu_label(action.byte);
    case T::StashOp:
        // Codes past drop read as drop, as the stash runner treats them.
        return STASH_OPS[std::min<size_t>(action.byte, STASH_OPS.size() - 1)].text();
    case T::LogBranchFilter:
    case T::FormBaseBranch:
    case T::LogAuthorFilter:
        // Only the fixed first item has a message. Higher indexes stand for a branch or an author,
        // whose name is not available here, so they return an empty string.
        return action.index == 0 ? STATIC_LABELS[tag].text() : std::string();
    case T::TableEdit:
        // A name that matches no row falls through to an empty label.
        for (const TableEditLabel& edit : TABLE_EDITS)
            if (edit.name == action.text) return edit.label.text();
        return {};
    default:
        // Tags such as ShowTab and SwitchToWorktree also arrive here and return an empty string,
        // since their rows have no id.
        return STATIC_LABELS[tag].text();
    }
}

// No value means that the tag has no command and its action must be carried out by other means.
// The scan returns the first match, so a second row for the same tag would have no effect.
std::optional<Command> menu_item_command(MenuActionTag tag) {
    for (const TagCommand& row : TAG_COMMANDS)
        if (row.tag == tag) return row.command;
    return std::nullopt;
}

// A code past the table falls back to row 0, the checkout label, so the index stays in range.
// Stash codes differ: there an unknown code takes the last row.
std::string branch_menu_label(uint8_t op) {
    return BRANCH_OPS[op < BRANCH_OPS.size() ? op : 0].text();
}

} // namespace zand::app
