## Command groups

cmd-group-general = General
cmd-group-file = File
cmd-group-edit = Edit
cmd-group-find = Find
cmd-group-tree = File Tree
cmd-group-view = View

## Shortcut scopes

cmd-when-editor = Editor
cmd-when-editor-or-find = Editor, Find Bar
cmd-when-keys-page = Shortcut Search
cmd-when-not-editor = Outside Editor
cmd-when-panel = Search View
cmd-when-replace-input = Replace Field
cmd-when-terminal = Terminal
cmd-when-tree = File Tree

## General

cmd-quick-open = Go to File…
cmd-go-to-symbol = Go to Symbol in File…
cmd-go-to-line = Go to Line…
cmd-go-to-definition = Go to Definition
cmd-find-references = Find References
cmd-go-back = Back
cmd-go-forward = Forward
cmd-show-commands = Show All Commands
cmd-settings = Settings
cmd-keyboard-shortcuts = Keyboard Shortcuts
cmd-record-keys = Record Keys
cmd-theme-auto = Theme: Match System
cmd-theme-dark = Theme: Dark
cmd-theme-light = Theme: Light

## File

cmd-new-file = New File
cmd-new-window = New Window
cmd-open-file = Open…
cmd-open-folder = Open Folder…
cmd-save = Save
cmd-save-as = Save As…
cmd-close-tab = Close Tab
cmd-close-other-tabs = Close Other Tabs
cmd-close-all-tabs = Close All Tabs
cmd-reopen-closed = Reopen Closed Tab
cmd-close-folder = Close Folder
cmd-close-window = Close Window
cmd-quit = Quit
cmd-next-tab = Next Tab
cmd-previous-tab = Previous Tab
cmd-copy-active-path = Copy Path of Current File
cmd-reveal-active-file-in-folder = Show Current File in Folder
cmd-format = Format Document
cmd-format-selection = Format Selection
cmd-fix = Fix Problems

## Edit

cmd-undo = Undo
cmd-redo = Redo
cmd-cut = Cut
cmd-copy = Copy
cmd-paste = Paste
cmd-select-all = Select All
cmd-cursor-undo = Undo Cursor Change
cmd-cursor-redo = Redo Cursor Change
cmd-add-cursor-above = Add Cursor Above
cmd-add-cursor-below = Add Cursor Below
cmd-add-cursors-to-line-ends = Add Cursors to Line Ends
cmd-add-next-occurrence = Add Selection to Next Match
cmd-skip-to-next-occurrence = Move Last Selection to Next Match
cmd-select-all-occurrences = Select All Occurrences
cmd-remove-secondary-cursors = Keep Only Primary Cursor
cmd-column-select-up = Column Select: Up
cmd-column-select-down = Column Select: Down
cmd-column-select-left = Column Select: Left
cmd-column-select-right = Column Select: Right
cmd-expand-selection = Expand Selection
cmd-shrink-selection = Shrink Selection
cmd-move-lines-up = Move Line Up
cmd-move-lines-down = Move Line Down
cmd-copy-lines-up = Copy Line Up
cmd-copy-lines-down = Copy Line Down
cmd-delete-line = Delete Line
cmd-delete-all-left = Delete to Line Start
cmd-join-lines = Join Lines
cmd-indent-lines = Indent Line
cmd-outdent-lines = Outdent Line
cmd-toggle-comment = Toggle Line Comment
cmd-sort-lines-ascending = Sort Lines Ascending
cmd-sort-lines-descending = Sort Lines Descending
cmd-filter-lines = Show Only Matching Lines
cmd-trim-trailing-whitespace = Trim Trailing Whitespace
cmd-transform-to-uppercase = Transform to Uppercase
cmd-transform-to-lowercase = Transform to Lowercase
cmd-transform-to-titlecase = Transform to Title Case
cmd-jump-to-bracket = Go to Bracket
cmd-indent-using-spaces = Indent Using Spaces
cmd-indent-using-tabs = Indent Using Tabs
cmd-convert-indentation-to-spaces = Convert Indentation to Spaces
cmd-convert-indentation-to-tabs = Convert Indentation to Tabs
cmd-detect-indentation = Detect Indentation from Content
cmd-change-end-of-line = Change End of Line Sequence
cmd-change-language-mode = Change File Language…
cmd-copy-reference = Copy Code Reference
cmd-copy-absolute-reference = Copy Code Reference (Absolute Path)
cmd-copy-key-path = Copy Key Path
cmd-toggle-bookmark = Toggle Bookmark
cmd-next-bookmark = Next Bookmark
cmd-previous-bookmark = Previous Bookmark
cmd-list-bookmarks = List Bookmarks
cmd-clear-bookmarks = Clear All Bookmarks
cmd-fold = Fold
cmd-unfold = Unfold
cmd-toggle-fold = Toggle Fold
cmd-fold-recursively = Fold Recursively
cmd-unfold-recursively = Unfold Recursively
cmd-fold-all = Fold All
cmd-unfold-all = Unfold All
cmd-fold-level-1 = Fold Level 1
cmd-fold-level-2 = Fold Level 2
cmd-fold-level-3 = Fold Level 3
cmd-fold-level-4 = Fold Level 4
cmd-fold-level-5 = Fold Level 5
cmd-fold-level-6 = Fold Level 6
cmd-fold-level-7 = Fold Level 7

## Find

cmd-find = Find
cmd-replace = Replace
cmd-find-next = Find Next
cmd-find-previous = Find Previous
cmd-replace-one = Replace This Match
cmd-replace-all = Replace All
cmd-select-all-matches = Select All Find Results
cmd-toggle-case = Match Case
cmd-toggle-word = Match Whole Word
cmd-toggle-regex = Use Regular Expression
cmd-find-in-files = Find in Files
cmd-replace-in-files = Replace in Files
cmd-replace-all-in-files = Replace All in Files
cmd-find-in-folder = Find in Folder…
cmd-next-result = Next Search Result
cmd-previous-result = Previous Search Result

## File tree

cmd-focus-sidebar = Focus Sidebar
cmd-open-selected = Open
cmd-preview-selected = Open (Keep Focus in File Tree)
cmd-rename-file = Rename…
cmd-delete-file = Delete
cmd-copy-path = Copy Path
cmd-copy-relative-path = Copy Relative Path
cmd-open-in-terminal = Open in External Terminal

## View

cmd-toggle-sidebar = Show or Hide Sidebar
cmd-show-files = Show Files
cmd-toggle-terminal = Show or Hide Terminal
cmd-toggle-word-wrap = Toggle Word Wrap
cmd-toggle-sticky-scroll = Toggle Sticky Scroll
cmd-toggle-preview = Toggle Preview
cmd-zoom-in = Increase Font Size
cmd-zoom-out = Decrease Font Size
cmd-reset-zoom = Reset Font Size
cmd-next-difference = Next Change
cmd-previous-difference = Previous Change

## Git

cmd-git-show-changes = Git: Show Changes
cmd-git-show-log = Git: Show Log
cmd-show-commit = Git: Commit…
cmd-git-blame = Git: Blame
cmd-git-file-history = Git: Show History of Current File
cmd-git-revert-change = Git: Revert Change at Cursor
cmd-git-new-worktree = Git: New Worktree…
cmd-git-switch-worktree = Git: Switch Worktree…

## Terminal

cmd-new-terminal = New Terminal
cmd-close-terminal = Terminal: Close Tab
cmd-next-terminal = Terminal: Next Tab
cmd-previous-terminal = Terminal: Previous Tab
cmd-rename-terminal = Terminal: Rename
cmd-clear-terminal = Terminal: Clear
cmd-find-in-terminal = Terminal: Find
cmd-maximize-terminal = Terminal: Maximize Panel
cmd-send-to-terminal = Terminal: Run Selected Code
cmd-next-command = Terminal: Next Command
cmd-previous-command = Terminal: Previous Command
cmd-next-error = Terminal: Next Error
cmd-previous-error = Terminal: Previous Error
cmd-fold-output = Terminal: Fold Command Output
cmd-unfold-output = Terminal: Unfold Command Output

## Command feedback

cmd-chord-pending = { $key } was pressed. Press the second key…
cmd-chord-unassigned = { $keys } isn’t assigned to any command
cmd-no-selected-file = No file selected
cmd-no-file-for-tab = The current tab has no file
cmd-no-selection = Nothing selected
cmd-one-off-no-new-window = Can’t open a new window from a temporary window

## Command line

cmd-cli-usage =
    Usage: zand [options] [paths…]

      zand                     Reopen the last opened folder
      zand .                   Open the current folder
      zand FILE[:LINE[:COL]]   Open a file and go to a line
      zand -                   Read standard input (for example: make 2>&1 | zand -)

    Options:
      -w, --wait               Exit after all of the files’ tabs are closed
                               (for example: git config --global core.editor "zand -w")
      -n, --new-instance       Start a separate process instead of using the running one
      -h, --help               Show this help
          --version            Show the version
cmd-cli-unknown-option = Unrecognized option: { $flag }
cmd-cli-wait-needs-file = --wait needs at least one file to wait for
cmd-cli-wait-needs-openable-file = None of the files could be opened, so there is nothing to wait for
cmd-cli-wait-folder = Can’t wait for a folder; ignored { $path }
cmd-cli-open-failed = Couldn’t open { $path }: { $error }
cmd-cli-event-loop-failed = Couldn’t start the window system: { $error }
cmd-cli-relaunch-failed = Couldn’t restart: { $error }
cmd-exit-unkept-heading = Unsaved changes that couldn’t be backed up:
cmd-exit-unkept-document = “{ $document }”: { $error }
cmd-signal-unkept-asks = The window asks what to do with them; a second termination signal ends the program after writing them to a private folder.
cmd-exit-unkept-written = The unsaved changes were written to { $folder }
cmd-exit-unkept-not-written = Couldn’t write the unsaved changes to a private folder: { $error }
