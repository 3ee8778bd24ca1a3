// The built-in key bindings, the contexts they apply in and the lookup of a
// pressed chord.

#include "zand-app/input/state/key_bindings.h"

#include <atomic>

namespace zand::app {

namespace {

using W = BindingWhen;

// One-letter names keep the table's rows short. They are bits to be joined with |, so C|S means
// Ctrl and Shift held together, and a plain 0 means no modifier.
constexpr uint8_t C = CHORD_CTRL;
constexpr uint8_t S = CHORD_SHIFT;
constexpr uint8_t A = CHORD_ALT;

// Takes the character of the key without Shift, since Shift travels in the modifier bits. Letters
// are therefore written in lower case even beside S, and Ctrl+Shift with the equals key is written
// as U'=' with C|S, not as a plus sign.
constexpr KeyChord ch(char32_t c, uint8_t modifiers) {
    return KeyChord::of_char(c, modifiers);
}
// A numpad key is a different chord from the same character on the main keys. The table relies on
// this: Ctrl+0 on the main row focuses the sidebar, while Ctrl+0 on the numpad resets the zoom.
constexpr KeyChord pad(char32_t c, uint8_t modifiers) {
    return KeyChord::of_numpad(c, modifiers);
}
// The number is the one printed on the key, so fn(12, S) is Shift+F12.
constexpr KeyChord fn(uint8_t number, uint8_t modifiers) {
    return KeyChord::of_f(number, modifiers);
}
// For keys named by ChordKey instead of a character, such as Enter, the arrows or PageUp.
constexpr KeyChord key(ChordKey k, uint8_t modifiers) {
    return KeyChord::of_key(k, modifiers);
}
// Builds a single-key row. The leading none() fills the slot of the second chord, which is how a
// lookup tells this row from a two-key one.
constexpr KeyBinding one(KeyChord first, Command command, BindingWhen when) {
    return {KeyChord::none(), first, command, when};
}
// The arguments come in the order the keys are pressed, but the struct holds the second chord
// before the first, so the initializer swaps them. Written in argument order, the row would wait
// for its second chord to be pressed first.
constexpr KeyBinding two(KeyChord first, KeyChord second, Command command, BindingWhen when) {
    return {second, first, command, when};
}

// Order matters: a key bound twice in one context tries its rows top down,
// and a command shows its first row.
// clang-format off
constexpr KeyBinding KEY_BINDINGS[] = {
    one(ch(U't', C|S), Command::NewTerminal, W::Terminal), // 0 cmd-new-terminal
    one(ch(U'w', C|S), Command::TerminalCloseTab, W::Terminal), // 1 cmd-close-terminal
    one(ch(U'f', C|S), Command::TerminalFind, W::Terminal), // 2 cmd-find-in-terminal
    one(key(ChordKey::Enter, C|S), Command::TerminalMaximizePanel, W::Terminal), // 3 cmd-maximize-terminal
    one(ch(U'c', C|S), Command::Copy, W::Terminal), // 4 cmd-copy
    one(ch(U'a', C|S), Command::SelectAll, W::Terminal), // 5 cmd-select-all
    one(ch(U'v', C|S), Command::Paste, W::Terminal), // 6 cmd-paste
    one(key(ChordKey::PageDown, C), Command::TerminalNextTab, W::Terminal), // 7 cmd-next-terminal
    one(key(ChordKey::PageUp, C), Command::TerminalPreviousTab, W::Terminal), // 8 cmd-previous-terminal
    one(key(ChordKey::Up, C), Command::TerminalPreviousCommand, W::Terminal), // 9 cmd-previous-command
    one(key(ChordKey::Down, C), Command::TerminalNextCommand, W::Terminal), // 10 cmd-next-command
    one(ch(U'[', C|S), Command::TerminalFoldCommandOutput, W::Terminal), // 11 cmd-fold-output
    one(ch(U']', C|S), Command::TerminalUnfoldCommandOutput, W::Terminal), // 12 cmd-unfold-output
    one(fn(8, 0), Command::TerminalNextError, W::Terminal), // 13 cmd-next-error
    one(fn(8, S), Command::TerminalPreviousError, W::Terminal), // 14 cmd-previous-error
    one(key(ChordKey::Enter, C|S), Command::TerminalRunSelectedText, W::Editor), // 15 cmd-send-to-terminal
    one(ch(U'k', A), Command::RecordKeys, W::KeysPage), // 16 cmd-record-keys
    one(fn(2, 0), Command::RenameFile, W::Tree), // 17 cmd-rename-file
    one(key(ChordKey::Delete, 0), Command::DeleteFile, W::Tree), // 18 cmd-delete-file
    one(key(ChordKey::Enter, 0), Command::OpenSelected, W::Tree), // 19 cmd-open-selected
    one(key(ChordKey::Space, 0), Command::OpenAndKeepFocus, W::Tree), // 20 cmd-preview-selected
    one(ch(U'f', S|A), Command::FindInFolder, W::Tree), // 21 cmd-find-in-folder
    one(ch(U'c', A), Command::ToggleCaseSensitive, W::SearchPanel), // 22 cmd-toggle-case
    one(ch(U'w', A), Command::ToggleWholeWord, W::SearchPanel), // 23 cmd-toggle-word
    one(ch(U'r', A), Command::ToggleRegex, W::SearchPanel), // 24 cmd-toggle-regex
    one(ch(U'c', A), Command::ToggleCaseSensitive, W::EditorOrFind), // 25 cmd-toggle-case
    one(ch(U'w', A), Command::ToggleWholeWord, W::EditorOrFind), // 26 cmd-toggle-word
    one(ch(U'r', A), Command::ToggleRegex, W::EditorOrFind), // 27 cmd-toggle-regex
    one(ch(U'f', A), Command::ShowOnlyMatchingLines, W::EditorOrFind), // 28 cmd-filter-lines
    one(key(ChordKey::Enter, C|A), Command::ReplaceAllInFiles, W::SearchPanel), // 29 cmd-replace-all-in-files
    one(key(ChordKey::Enter, C|A), Command::ReplaceAll, W::EditorOrFind), // 30 cmd-replace-all
    one(ch(U'1', C|S), Command::ReplaceOne, W::EditorOrFind), // 31 cmd-replace-one
    one(key(ChordKey::Enter, A), Command::SelectAllMatches, W::EditorOrFind), // 32 cmd-select-all-matches
    one(fn(3, 0), Command::FindNext, W::EditorOrFind), // 33 cmd-find-next
    one(fn(3, S), Command::FindPrevious, W::EditorOrFind), // 34 cmd-find-previous
    one(fn(12, 0), Command::GoToDefinition, W::Editor), // 35 cmd-go-to-definition
    one(fn(12, S), Command::FindAllReferences, W::Editor), // 36 cmd-find-references
    one(ch(U'z', C), Command::Undo, W::Editor), // 37 cmd-undo
    one(ch(U'y', C), Command::Redo, W::Editor), // 38 cmd-redo
    one(ch(U'z', C|S), Command::Redo, W::Editor), // 39 cmd-redo
    one(ch(U'x', C), Command::Cut, W::Editor), // 40 cmd-cut
    one(ch(U'c', C), Command::Copy, W::Editor), // 41 cmd-copy
    one(ch(U'c', C), Command::Copy, W::Tree), // 42 cmd-copy
    one(ch(U'a', C), Command::SelectAll, W::Editor), // 43 cmd-select-all
    one(ch(U'/', C), Command::ToggleLineComment, W::Editor), // 44 cmd-toggle-comment
    one(ch(U'k', C|S), Command::DeleteLine, W::Editor), // 45 cmd-delete-line
    one(ch(U']', C), Command::IndentLine, W::Editor), // 46 cmd-indent-lines
    one(ch(U'[', C), Command::OutdentLine, W::Editor), // 47 cmd-outdent-lines
    one(key(ChordKey::Up, A), Command::MoveLineUp, W::Editor), // 48 cmd-move-lines-up
    one(key(ChordKey::Down, A), Command::MoveLineDown, W::Editor), // 49 cmd-move-lines-down
    one(key(ChordKey::Up, C|S|A), Command::CopyLineUp, W::Editor), // 50 cmd-copy-lines-up
    one(key(ChordKey::Down, C|S|A), Command::CopyLineDown, W::Editor), // 51 cmd-copy-lines-down
    one(ch(U'i', C|S), Command::FormatDocument, W::Editor), // 52 cmd-format
    two(ch(U'k', C), ch(U'f', C), Command::FormatSelection, W::Editor), // 53 cmd-format-selection
    two(ch(U'k', C), ch(U'x', C), Command::TrimTrailingWhitespace, W::Editor), // 54 cmd-trim-trailing-whitespace
    two(ch(U'k', C), ch(U'm', 0), Command::ChangeLanguageMode, W::Anywhere), // 55 cmd-change-language-mode
    one(ch(U'[', C|S), Command::Fold, W::Editor), // 56 cmd-fold
    one(ch(U']', C|S), Command::Unfold, W::Editor), // 57 cmd-unfold
    two(ch(U'k', C), ch(U'l', C), Command::ToggleFold, W::Editor), // 58 cmd-toggle-fold
    two(ch(U'k', C), ch(U'[', C), Command::FoldRecursively, W::Editor), // 59 cmd-fold-recursively
    two(ch(U'k', C), ch(U']', C), Command::UnfoldRecursively, W::Editor), // 60 cmd-unfold-recursively
    one(ch(U'k', C|A), Command::ToggleBookmark, W::Editor), // 61 cmd-toggle-bookmark
    one(ch(U'l', C|A), Command::ListBookmarks, W::Editor), // 62 cmd-list-bookmarks
    one(ch(U'j', C|A), Command::PreviousBookmark, W::Editor), // 63 cmd-previous-bookmark
    one(ch(U'j', C|S|A), Command::NextBookmark, W::Editor), // 64 cmd-next-bookmark
    two(ch(U'k', C), ch(U'k', C|A), Command::ClearBookmarks, W::Editor), // 65 cmd-clear-bookmarks
    two(ch(U'k', C), ch(U'0', C), Command::FoldAll, W::Editor), // 66 cmd-fold-all
    two(ch(U'k', C), ch(U'j', C), Command::UnfoldAll, W::Editor), // 67 cmd-unfold-all
    two(ch(U'k', C), ch(U'1', C), Command::FoldLevel1, W::Editor), // 68 cmd-fold-level-1
    two(ch(U'k', C), ch(U'2', C), Command::FoldLevel2, W::Editor), // 69 cmd-fold-level-2
    two(ch(U'k', C), ch(U'3', C), Command::FoldLevel3, W::Editor), // 70 cmd-fold-level-3
    two(ch(U'k', C), ch(U'4', C), Command::FoldLevel4, W::Editor), // 71 cmd-fold-level-4
    two(ch(U'k', C), ch(U'5', C), Command::FoldLevel5, W::Editor), // 72 cmd-fold-level-5
    two(ch(U'k', C), ch(U'6', C), Command::FoldLevel6, W::Editor), // 73 cmd-fold-level-6
    two(ch(U'k', C), ch(U'7', C), Command::FoldLevel7, W::Editor), // 74 cmd-fold-level-7
    one(ch(U'\\', C|S), Command::GoToBracket, W::Editor), // 75 cmd-jump-to-bracket
    one(key(ChordKey::Right, S|A), Command::ExpandSelection, W::Editor), // 76 cmd-expand-selection
    one(key(ChordKey::Left, S|A), Command::ShrinkSelection, W::Editor), // 77 cmd-shrink-selection
    one(key(ChordKey::Up, S|A), Command::AddCursorAbove, W::Editor), // 78 cmd-add-cursor-above
    one(key(ChordKey::Down, S|A), Command::AddCursorBelow, W::Editor), // 79 cmd-add-cursor-below
    one(ch(U'd', C), Command::AddSelectionToNextFindMatch, W::Editor), // 80 cmd-add-next-occurrence
    two(ch(U'k', C), ch(U'd', C), Command::MoveLastSelectionToNextFindMatch, W::Editor), // 81 cmd-skip-to-next-occurrence
    one(ch(U'l', C|S), Command::SelectAllOccurrencesOfFindMatch, W::Editor), // 82 cmd-select-all-occurrences
    one(key(ChordKey::Esc, 0), Command::RemoveSecondaryCursors, W::Editor), // 83 cmd-remove-secondary-cursors
    one(ch(U'i', S|A), Command::AddCursorsToLineEnds, W::Editor), // 84 cmd-add-cursors-to-line-ends
    one(ch(U'u', C), Command::CursorUndo, W::Editor), // 85 cmd-cursor-undo
    one(ch(U'u', C|S), Command::CursorRedo, W::Editor), // 86 cmd-cursor-redo
    one(ch(U'c', C|A), Command::CopyPath, W::OutsideEditor), // 87 cmd-copy-path
    two(ch(U'k', C), ch(U'c', C|A), Command::CopyPath, W::EditorOrFind), // 88 cmd-copy-path
    one(ch(U'c', C|S|A), Command::CopyRelativePath, W::OutsideEditor), // 89 cmd-copy-relative-path
    two(ch(U'k', C), ch(U'c', C|S|A), Command::CopyRelativePath, W::EditorOrFind), // 90 cmd-copy-relative-path
    one(ch(U'r', C|A), Command::RevealInFileExplorer, W::OutsideEditor), // 91 common-reveal-in-folder
    one(ch(U'i', C), Command::CopyReference, W::Editor), // 92 cmd-copy-reference
    one(ch(U'l', C), Command::CopyAbsoluteReference, W::Editor), // 93 cmd-copy-absolute-reference
    two(ch(U'k', C), ch(U'p', 0), Command::CopyPathOfActiveFile, W::Anywhere), // 94 cmd-copy-active-path
    two(ch(U'k', C), ch(U'r', 0), Command::RevealActiveFile, W::Anywhere), // 95 cmd-reveal-active-file-in-folder
    one(ch(U'c', C|S), Command::OpenInExternalTerminal, W::Anywhere), // 96 cmd-open-in-terminal
    one(ch(U'z', A), Command::ToggleWordWrap, W::Anywhere), // 97 cmd-toggle-word-wrap
    one(ch(U'v', C|S), Command::TogglePreview, W::Editor), // 98 cmd-toggle-preview
    one(ch(U'p', C|S), Command::ShowAllCommands, W::Anywhere), // 99 cmd-show-commands
    one(fn(1, 0), Command::ShowAllCommands, W::Anywhere), // 100 cmd-show-commands
    one(ch(U'p', C), Command::GoToFile, W::Anywhere), // 101 cmd-quick-open
    one(ch(U'e', C), Command::GoToFile, W::Anywhere), // 102 cmd-quick-open
    one(ch(U'o', C|S), Command::GoToSymbolInEditor, W::Anywhere), // 103 cmd-go-to-symbol
    one(ch(U'g', C), Command::GoToLine, W::Anywhere), // 104 cmd-go-to-line
    one(ch(U'-', C|A), Command::GoBack, W::Anywhere), // 105 cmd-go-back
    one(ch(U'-', C|S), Command::GoForward, W::Anywhere), // 106 cmd-go-forward
    one(ch(U',', C), Command::Settings, W::Anywhere), // 107 cmd-settings
    two(ch(U'k', C), ch(U's', C), Command::KeyboardShortcuts, W::Anywhere), // 108 cmd-keyboard-shortcuts
    one(ch(U'n', C), Command::NewFile, W::Anywhere), // 109 cmd-new-file
    one(ch(U'n', C|S), Command::NewWindow, W::Anywhere), // 110 cmd-new-window
    one(ch(U'o', C), Command::OpenFile, W::Anywhere), // 111 cmd-open-file
    two(ch(U'k', C), ch(U'o', C), Command::OpenFolder, W::Anywhere), // 112 cmd-open-folder
    one(ch(U's', C), Command::Save, W::Anywhere), // 113 cmd-save
    one(ch(U's', C|S), Command::SaveAs, W::Anywhere), // 114 cmd-save-as
    one(ch(U'w', C), Command::CloseEditor, W::Anywhere), // 115 cmd-close-tab
    one(ch(U'w', C|S), Command::CloseWindow, W::Anywhere), // 116 cmd-close-window
    two(ch(U'k', C), ch(U'w', C), Command::CloseAllEditors, W::Anywhere), // 117 cmd-close-all-tabs
    one(ch(U't', C|S), Command::ReopenClosedEditor, W::Anywhere), // 118 cmd-reopen-closed
    one(key(ChordKey::PageDown, C), Command::OpenNextEditor, W::Anywhere), // 119 cmd-next-tab
    one(key(ChordKey::PageUp, C), Command::OpenPreviousEditor, W::Anywhere), // 120 cmd-previous-tab
    two(ch(U'k', C), ch(U'f', 0), Command::CloseFolder, W::Anywhere), // 121 cmd-close-folder
    one(ch(U'q', C), Command::Quit, W::Anywhere), // 122 cmd-quit
    one(ch(U'v', C), Command::Paste, W::Anywhere), // 123 cmd-paste
    one(ch(U'f', C), Command::Find, W::Anywhere), // 124 cmd-find
    one(ch(U'h', C), Command::Replace, W::Anywhere), // 125 cmd-replace
    one(ch(U'f', C|S), Command::FindInFiles, W::Anywhere), // 126 cmd-find-in-files
    one(ch(U'h', C|S), Command::ReplaceInFiles, W::Anywhere), // 127 cmd-replace-in-files
    one(fn(4, 0), Command::FocusNextSearchResult, W::Anywhere), // 128 cmd-next-result
    one(fn(4, S), Command::FocusPreviousSearchResult, W::Anywhere), // 129 cmd-previous-result
    one(fn(5, A), Command::GoToNextDifference, W::Editor), // 130 cmd-next-difference
    one(fn(5, S|A), Command::GoToPreviousDifference, W::Editor), // 131 cmd-previous-difference
    one(fn(7, 0), Command::GoToNextDifference, W::Editor), // 132 cmd-next-difference
    one(fn(7, S), Command::GoToPreviousDifference, W::Editor), // 133 cmd-previous-difference
    two(ch(U'k', C), ch(U'r', C), Command::GitRevertChange, W::Editor), // 134 cmd-git-revert-change
    one(ch(U'b', C), Command::ToggleSidebar, W::Anywhere), // 135 cmd-toggle-sidebar
    one(ch(U'0', C), Command::FocusSidebar, W::Anywhere), // 136 cmd-focus-sidebar
    one(ch(U'e', C|S), Command::ShowExplorer, W::Anywhere), // 137 cmd-show-files
    one(ch(U'g', C|S), Command::GitCommit, W::Anywhere), // 138 cmd-show-commit
    one(ch(U'9', C), Command::GitShowLog, W::Anywhere), // 139 cmd-git-show-log
    one(ch(U'`', C), Command::ToggleTerminal, W::Everywhere), // 140 cmd-toggle-terminal
    one(ch(U'j', C), Command::ToggleTerminal, W::Anywhere), // 141 cmd-toggle-terminal
    one(ch(U'k', C|S), Command::TerminalClear, W::Terminal), // 142 cmd-clear-terminal
    one(ch(U'=', C), Command::ZoomIn, W::Anywhere), // 143 cmd-zoom-in
    one(ch(U'=', C|S), Command::ZoomIn, W::Anywhere), // 144 cmd-zoom-in
    one(pad(U'+', C), Command::ZoomIn, W::Anywhere), // 145 cmd-zoom-in
    one(ch(U'-', C), Command::ZoomOut, W::Anywhere), // 146 cmd-zoom-out
    one(pad(U'-', C), Command::ZoomOut, W::Anywhere), // 147 cmd-zoom-out
    one(pad(U'0', C), Command::ResetZoom, W::Anywhere), // 148 cmd-reset-zoom
};
// clang-format on
static_assert(std::size(KEY_BINDINGS) == KEY_BINDING_COUNT);
// The whole table stays small enough to sit in a few cache lines per lookup.
static_assert(sizeof(KEY_BINDINGS) < 16 * 1024);

// Counts runs of build_key_bindings, read back through key_bindings_build_count. It is atomic
// because the builder and a reader may be on different threads.
std::atomic<size_t> g_builds{0};

// Counts the build before copying the table. Only the static in key_bindings calls this, so direct
// calls to default_key_bindings leave the count alone.
std::vector<KeyBinding> build_key_bindings() {
    // Relaxed order is enough, because no other data is published through this counter. The table
    // itself is handed between threads by the static's own initialization.
    g_builds.fetch_add(1, std::memory_order_relaxed);
    return default_key_bindings();
}

// Tells which commands binding_admitted holds back while the terminal has the focus, even when
// their chord counts as window-wide. Paste is exempt although it may belong to one of these
// groups, so a paste row for Anywhere with Ctrl+Shift or Super still passes. The built-in Ctrl+V
// row does not profit from this, as its chord is not window-wide.
bool is_edit_or_find_command(Command command) {
    const CommandGroup group = command_group(command);
    return (group == CommandGroup::Edit || group == CommandGroup::Find) && command != Command::Paste;
}

} // namespace

// Returns a fresh copy that the caller owns. Changing it does not touch the shared table behind
// key_bindings, but it can be passed to lookup_key_binding, which searches whatever table it is
// given.
std::vector<KeyBinding> default_key_bindings() {
    return {std::begin(KEY_BINDINGS), std::end(KEY_BINDINGS)};
}

// The one shared table, built on the first call. The span points into a static vector that is
// never changed afterwards, so it can be kept, and so can pointers to its rows such as those from
// first_binding.
std::span<const KeyBinding> key_bindings() {
    // A function-local static: concurrent first callers wait for one build.
    static const std::vector<KeyBinding> table = build_key_bindings();
    return table;
}

// Zero until key_bindings is first called, then one however often it is called again. The count
// goes up before the copy is made, so it does not prove that the table is ready.
size_t key_bindings_build_count() {
    return g_builds.load(std::memory_order_relaxed);
}

// Writes the chords in the order they are pressed, with a space between them. The format-selection
// row gives the label of Ctrl+K, a space, then the label of Ctrl+F, while a single-key row gives
// just one label.
std::string binding_text(const KeyBinding& binding) {
    std::string text = binding.key.label();
    if (binding.is_two_key()) {
        text += ' ';
        text += binding.then.label();
    }
    return text;
}

// Scans the shared table from the top without regard to any context, so the order of the rows
// decides which shortcut a command shows. Redo is bound to Ctrl+Y and, one row lower, to
// Ctrl+Shift+Z, and this returns the Ctrl+Y row. A command with no row gives null, which callers
// must check.
const KeyBinding* first_binding(Command command) {
    for (const KeyBinding& binding : key_bindings())
        if (binding.command == command) return &binding;
    return nullptr;
}

// Appends the command's shortcut to the text after a tab, which marks where the one ends and the
// other begins. A command without a binding returns the text alone, with no trailing tab.
std::string command_tooltip(std::string_view text, Command command) {
    std::string tooltip(text);
    if (const KeyBinding* binding = first_binding(command)) {
        tooltip += '\t';
        tooltip += binding_text(*binding);
    }
    return tooltip;
}

// Reduces the focus to the coarser context that binding_admitted works with. No case here yields
// KeysPage, so a caller that wants that page's bindings has to choose the context itself.
BindingContext binding_context(Focus focus) {
    switch (focus) {
    case Focus::Editor:
        return BindingContext::Editor;
    case Focus::FileTree:
        return BindingContext::Tree;
    case Focus::FindField:
        return BindingContext::FindBar;
    case Focus::ReplaceField:
        // Kept apart from FindBar so that a row can apply to the replace field alone. Rows marked
        // EditorOrFind accept both.
        return BindingContext::ReplaceField;
    case Focus::Prompt:
        return BindingContext::Other;
    // The panel's four fields and its result list share one context, so the Alt+C, Alt+W and Alt+R
    // toggles work from each of them.
    case Focus::SearchQuery:
    case Focus::SearchReplace:
    case Focus::SearchInclude:
    case Focus::SearchExclude:
    case Focus::SearchResults:
        return BindingContext::SearchPanel;
    case Focus::Terminal:
    // The terminal's find and rename fields follow the terminal's strict rules too, so plain Ctrl
    // shortcuts meant for Anywhere, such as Ctrl+F, are not matched while one of them has the
    // focus.
    case Focus::TerminalFind:
    case Focus::TerminalTabRename:
        return BindingContext::Terminal;
    default:
        return BindingContext::Other;
    }
}

// Decides whether a row applies in a context. The terminal is settled first, by its own rules, and
// the other contexts go through the switch. For a two-key row the chord passed in is the first
// one, so the second plays no part in the decision.
bool binding_admitted(BindingWhen when, const KeyChord& first, Command command, BindingContext context) {
    using Ctx = BindingContext;
    if (context == Ctx::Terminal) {
        // The shell keeps plain Ctrl and Alt keys; window-wide Ctrl+Shift and
        // Super shortcuts still work, but not the editor's edit and find
        // commands.
        if (when == W::Terminal || when == W::Everywhere) return true;
        // Rows for the editor, tree, search panel and the like stop here, which leaves only the
        // Anywhere rows to be judged by their chord.
        if (when != W::Anywhere) return false;
        // Super alone is enough, but Ctrl and Shift must both be held. The mask ignores other
        // bits, so Ctrl+Shift+Alt passes as well. Plain Ctrl+J, an Anywhere row, fails here and
        // stays with the shell, while Ctrl+` toggles the terminal because its row is marked
        // Everywhere and was accepted above.
        bool window_wide = (first.modifiers & CHORD_SUPER) ||
                           (first.modifiers & (CHORD_CTRL | CHORD_SHIFT)) == (CHORD_CTRL | CHORD_SHIFT);
        return window_wide && !is_edit_or_find_command(command);
    }
    // The context is no longer Terminal from here on. There is no default case, so a compiler that
    // warns about unhandled enumerators will point here when a new one is added.
    switch (when) {
    case W::Anywhere:
    case W::Everywhere:
        // The keys page shuts out even the Everywhere rows. Of the built-in table only Alt+K,
        // marked KeysPage, applies there.
        return context != Ctx::KeysPage;
    case W::Editor:
        return context == Ctx::Editor;
    case W::EditorOrFind:
        return context == Ctx::Editor || context == Ctx::FindBar || context == Ctx::ReplaceField;
    case W::ReplaceField:
        return context == Ctx::ReplaceField;
    case W::SearchPanel:
        return context == Ctx::SearchPanel;
    case W::Tree:
        return context == Ctx::Tree;
    case W::KeysPage:
        return context == Ctx::KeysPage;
    case W::OutsideEditor:
        // Leaves out the find and replace fields as well as the editor. In those, Ctrl+Alt+C alone
        // does not copy the path, and the separate row with Ctrl+K in front of it does.
        return context == Ctx::SearchPanel || context == Ctx::Tree || context == Ctx::Other;
    case W::Terminal:
        // Reached only when the context is not the terminal, since that case returned true before
        // the switch.
        return false;
    }
    // Only a value outside the named enumerators gets here, and it matches nowhere.
    return false;
}

// Finds what a pressed chord means, given the first chord of a two-key binding already in
// progress, or none. It keeps no state itself: when the result is Pending, the caller has to
// remember the chord and pass it as pending with the next press. Several commands may come back,
// in table order, for the caller to try in turn.
KeyLookup lookup_key_binding(std::span<const KeyBinding> table, const KeyChord& chord,
                             const KeyChord& pending, BindingContext context) {
    KeyLookup result;
    auto collect = [&](const KeyBinding& binding) {
        // More matches than the list holds never happen with the built-in
        // table; a caller's table keeps its first ones.
        if (result.count < result.commands.size()) result.commands[result.count++] = binding.command;
    };
    // With a first chord waiting, only two-key rows are searched, so the second press never falls
    // back to its own single-key meaning. Ctrl+K then Ctrl+S opens the keyboard shortcuts and does
    // not save.
    if (!pending.is_none()) {
        // Set even if nothing matches. Ctrl+K then Ctrl+B gives Commands with a count of zero,
        // which ends the pending chord without toggling the sidebar.
        result.kind = KeyLookup::Kind::Commands;
        for (const KeyBinding& binding : table)
            if (binding.is_two_key() && binding.key == pending && binding.then == chord &&
                binding_admitted(binding.when, binding.key, binding.command, context))
                collect(binding);
        return result;
    }
    // Remembered and not acted on at once, because a single-key row further down may still match
    // the same chord.
    bool starts_two_key = false;
    for (const KeyBinding& binding : table) {
        // A two-key row is checked against the context already at its first key. Ctrl+K in the
        // tree starts a pending chord thanks to Anywhere rows such as Ctrl+K M, but in the
        // terminal no row beginning with it is admitted, so nothing starts.
        if (!(binding.key == chord) || !binding_admitted(binding.when, binding.key, binding.command, context))
            continue;
        if (binding.is_two_key())
            starts_two_key = true;
        else
            collect(binding);
    }
    // A complete single-key match wins over the start of a two-key one, so binding a first chord
    // on its own makes the two-key rows behind it unreachable in that context. The built-in table
    // has no single-key row for plain Ctrl+K. If neither applies, the result keeps the kind it was
    // created with.
    if (result.count > 0)
        result.kind = KeyLookup::Kind::Commands;
    else if (starts_two_key)
        result.kind = KeyLookup::Kind::Pending;
    return result;
}

} // namespace zand::app
