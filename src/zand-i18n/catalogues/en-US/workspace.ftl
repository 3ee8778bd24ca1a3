## File tree and sidebar

workspace-sidebar-files = Files
workspace-sidebar-search = Search
workspace-sidebar-commit = Commit
workspace-sidebar-no-folder = No Folder Open
workspace-tree-open-folder-hint = Open a folder to see its files
workspace-tree-open-folder-hint-key = Open a folder ({ $key }) to see its files
workspace-tree-empty = This folder is empty
workspace-tree-empty-hint = Create a file or folder with the buttons above
workspace-tree-tool-new-file = New file
workspace-tree-tool-new-folder = New folder
workspace-tree-tool-refresh = Refresh
workspace-tree-tool-collapse-all = Collapse all folders
workspace-tree-tool-locate = Reveal active file
workspace-tree-create-placeholder = Name
workspace-tree-rename-placeholder = New name
workspace-tree-invalid-name = Invalid name
workspace-tree-name-taken = An item with this name already exists
workspace-tree-name-taken-in = An item with this name already exists in “{ $folder }”
workspace-tree-cannot-rename = This item can’t be renamed
workspace-tree-cannot-move = This item can’t be moved
workspace-tree-cannot-copy = This item can’t be copied
workspace-tree-move-into-itself = Can’t move an item into itself
workspace-tree-copy-into-itself = Can’t copy an item into itself
workspace-tree-target-outside = The destination isn’t in the current folder
workspace-tree-move-failed = Couldn’t move “{ $name }”: { $error }
workspace-tree-copy-failed = Couldn’t copy “{ $name }”: { $error }
workspace-tree-move-confirm-one = Move “{ $name }” to “{ $folder }”?
workspace-tree-move-confirm-many = { $count ->
        [one] Move { $count } item to “{ $folder }”?
       *[other] Move { $count } items to “{ $folder }”?
    }
workspace-tree-move = Move
workspace-tree-dont-ask = Don’t ask again
workspace-tree-drag-items = { $count } items
workspace-tree-drag-copy = Copy { $name }

## Breadcrumbs

workspace-breadcrumb-empty = Empty folder
workspace-breadcrumb-read-failed = Couldn’t read: { $error }
workspace-breadcrumb-more = { $count } more items not shown

## Open folder

workspace-open-folder-where = Where do you want to open “{ $name }”?
workspace-open-folder-where-detail = Opening it in this window closes “{ $current }” and its tabs and terminals.
workspace-open-folder-this-window = This Window
workspace-open-folder-new-window = New Window
workspace-open-folder-failed = Couldn’t open folder “{ $name }”: { $error }
workspace-open-folder-first = Open a folder first
workspace-recent-missing = Couldn’t find “{ $path }”; removed it from the recent list
workspace-picker-unavailable = No file chooser is available. Install xdg-desktop-portal, or drag files and folders into the window to open them
workspace-picker-failed = Couldn’t open the file chooser: { $error }
workspace-path-prompt-placeholder = Path, or ~/ for your home folder
workspace-path-prompt-hint = Relative to { $folder }
workspace-save-as-replace = “{ $name }” already exists. Do you want to replace it?
workspace-save-as-replace-detail = Saving replaces what the file holds now.
workspace-save-as-replace-button = Replace

## Start page

workspace-start-section-start = Start
workspace-start-section-recent = Recent
workspace-start-new-file = New File
workspace-start-open-file = Open File
workspace-start-open-folder = Open Folder
workspace-start-settings = Settings
workspace-start-version = Version { $version }

## Global search and replace

workspace-search-placeholder = Search
workspace-search-replace-placeholder = Replace
workspace-search-filter-files = Filter files
workspace-search-hide-filters = Hide filters
workspace-search-include = Include
workspace-search-exclude = Exclude
workspace-search-include-example = e.g. src/**/*.rs
workspace-search-exclude-example = e.g. *.min.js, dist/
workspace-search-include-error = Invalid include pattern: { $error }
workspace-search-exclude-error = Invalid exclude pattern: { $error }
workspace-search-regex-error = Invalid regular expression: { $error }
workspace-search-searching = Searching…
workspace-search-summary = { $total }{ $more } { $total ->
        [one] result
       *[other] results
    } in { $files } { $files ->
        [one] file
       *[other] files
    }
workspace-search-summary-searching = { $total }{ $more } { $total ->
        [one] result
       *[other] results
    } in { $files } { $files ->
        [one] file
       *[other] files
    } so far…
workspace-search-no-results = No results
workspace-search-no-results-hint = Check the spelling or change the filters
workspace-search-not-utf8 = Not UTF-8
workspace-search-line-copied = Line copied
workspace-search-row-replace = Replace
workspace-search-row-replace-all = Replace all
workspace-search-row-dismiss = Remove from results
workspace-search-tool-refresh = Search again
workspace-search-tool-clear = Clear search results
workspace-search-tool-collapse-all = Collapse all
workspace-search-tool-expand-all = Expand all
workspace-replace-all-busy = The previous Replace All hasn’t finished; try again later
workspace-replace-all-searching = The search hasn’t finished; try Replace All again later
workspace-replace-all-too-many = More than { $max } results; narrow the search before replacing all
workspace-replace-all-nothing = No results to replace
workspace-replace-all-confirm = Replace { $total } { $total ->
        [one] match
       *[other] matches
    } in { $files } { $files ->
        [one] file
       *[other] files
    } with “{ $replacement }”?
workspace-replace-all-confirm-delete = Delete { $total } { $total ->
        [one] match
       *[other] matches
    } in { $files } { $files ->
        [one] file
       *[other] files
    }?
workspace-replace-all-warning = Files that aren’t open will be modified directly. This can’t be undone.
workspace-replace-all-button = Replace
workspace-replace-all-changed = The search results have changed; run Replace All again
workspace-replace-all-done = Replaced { $count } { $count ->
        [one] occurrence
       *[other] occurrences
    } in { $files } { $files ->
        [one] file
       *[other] files
    }
workspace-replace-all-unsaved = , { $opened } of them open and not yet saved
workspace-replace-all-stale = { $stale ->
        [one] ; { $stale } changed after the search and wasn’t replaced
       *[other] ; { $stale } changed after the search and weren’t replaced
    }
workspace-replace-all-failed = { $count ->
        [one] ; { $count } file wasn’t replaced ({ $error })
       *[other] ; { $count } files weren’t replaced ({ $error })
    }
workspace-replace-failed-file = { $name }: { $error }
workspace-replace-stale = The file changed after the search and this no longer matches; search again
workspace-replace-failed = Couldn’t replace: { $error }

## Find and prompt bars

workspace-find-placeholder = Find
workspace-find-replace-placeholder = Replace
workspace-find-match-case = Match case
workspace-find-whole-word = Match whole word
workspace-find-use-regex = Use regular expression
workspace-find-filter-lines = Show only matching lines
workspace-find-previous = Previous match
workspace-find-next = Next match
workspace-find-toggle-replace = Toggle replace
workspace-find-replace = Replace
workspace-find-replace-all = Replace all
workspace-find-close = Close
workspace-find-no-results = No results
workspace-find-searching = Searching…
workspace-find-regex-invalid = Invalid regex
workspace-find-count = { $count ->
        [one] { $count }{ $more } match
       *[other] { $count }{ $more } matches
    }
workspace-goto-title = Go to Line
workspace-goto-placeholder = line:column
workspace-goto-total = { $count ->
        [one] { $count } line
       *[other] { $count } lines
    }
workspace-stash-title = Stash Changes
workspace-stash-placeholder = Message (optional)
workspace-stash-hint = Includes untracked files · ↩ Stash
workspace-tag-title = New Tag
workspace-tag-placeholder = Tag name
workspace-tag-hint = From { $commit } · ↩ Create

## Quick open

workspace-picker-placeholder = Search files by name…
workspace-picker-recently-opened = Recently opened
workspace-picker-recently-used = Recently used
workspace-picker-files = { $count } { $count ->
        [one] file
       *[other] files
    }
workspace-picker-files-matched = { $matched } / { $total } files
workspace-picker-commands = { $count } { $count ->
        [one] command
       *[other] commands
    }
workspace-picker-symbols = { $count } { $count ->
        [one] symbol
       *[other] symbols
    }
workspace-picker-symbols-too-large = File too large to list symbols
workspace-picker-no-symbols = No symbols found in this file
workspace-picker-no-matching-files = No matching files
workspace-picker-no-matching-commands = No matching commands
workspace-picker-no-matching-symbols = No matching symbols
workspace-picker-folder-empty = No files in this folder
workspace-picker-indexing = Indexing files…
workspace-picker-no-folder = Open a folder first, or type > to search commands
workspace-picker-goto-line = Go to line { $line }
workspace-picker-goto-line-column = Go to line { $line }, column { $column }

## Tooltips

workspace-tip-close-tab = Close
workspace-tip-close-esc = Close (Esc)
workspace-tip-all-tabs = Show all tabs
workspace-tip-more-actions = More actions
workspace-tip-git-log = Git log
workspace-tip-show-as-list = Show as List
workspace-tip-show-as-tree = Show as Tree
workspace-tip-open-file = Open file
workspace-tip-open-diff = Open in diff view
workspace-tip-next-change = Next change
workspace-tip-previous-change = Previous change
workspace-tip-next-conflict = Next conflict
workspace-tip-previous-conflict = Previous conflict
workspace-tip-revert-change = Revert change
workspace-tip-revert-to-left = Revert change (restore left side)
workspace-tip-include-change = Include this change in the commit
workspace-tip-collapse-unchanged = Collapse unchanged regions
workspace-tip-expand-unchanged = Expand all unchanged regions
workspace-tip-commit = Commit
workspace-tip-commit-changes = Commit · Changes: { $count }
workspace-tip-commit-menu = More commit options
workspace-tip-commit-staged-only = Commits only the staged part; the rest stays in the working tree
workspace-tip-commit-to = Commit to { $branch }
workspace-tip-amend = Amend last commit
workspace-tip-continue-rebase = Continue Rebase
workspace-tip-finish-operation = Complete { $operation }
workspace-tip-sync = Sync with { $upstream }
workspace-tip-worktree-of = Worktree of “{ $name }” · { $path }
workspace-tip-log-go-to = Go to { $commit } { $subject }
workspace-tip-log-target-not-loaded = The target commit hasn’t loaded yet

## Status bar

workspace-status-selections = { $count } selections
workspace-status-selections-chars = { $count } selections ({ $chars } selected)
workspace-status-position-selected = { $position } ({ $count } selected)
workspace-status-spaces = Spaces: { $size }
workspace-status-readonly = Read-Only
workspace-status-large-file = Large File
workspace-status-not-shown = Not shown: { $features }
workspace-status-formatting = Formatting…
workspace-status-fixing = Fixing…
workspace-status-branch-operation = { $operation } in progress
workspace-status-branch-running = { $task }…
workspace-status-update = Update Available: { $version }
workspace-status-update-downloading = Downloading Update…
workspace-status-update-ready = Restart to Update
workspace-indent-detected = Detected indentation from content: { $indent }
workspace-key-path-copied = Copied { $path }
workspace-key-path-none = The cursor isn’t in a JSON, YAML, or TOML key

## Comparing files

workspace-compare-identical = “{ $left }” and “{ $right }” are identical
workspace-compare-binary = “{ $name }” is a binary file and can’t be compared
workspace-compare-too-large = “{ $name }” is too large to compare
workspace-compare-read-failed = Couldn’t read “{ $name }”: { $error }

## Opening files

workspace-no-open-file = No file is open
workspace-reopen-tab-none = No closed tabs to reopen
workspace-open-app-failed = Couldn’t open “{ $app }”: { $error }
workspace-open-default-app-failed = Couldn’t open with the default app: { $error }
workspace-reveal-failed = { $action } failed: { $error }
workspace-terminal-app-fallback = Terminal
workspace-stdin-title = Standard Input
workspace-stdin-read-failed = Error reading standard input: { $error }
workspace-stdin-truncated = Only the first { $size } MB of standard input was read
workspace-reopen-confirm = Discard changes and reopen with a different encoding?
workspace-reopen-confirm-detail = All unsaved changes will be lost.
workspace-reopen-discard = Discard Changes and Reopen
workspace-reopen-dirty = There are unsaved changes; save or undo them before reopening
workspace-reopen-failed = Couldn’t reopen: { $error }
workspace-reopen-lossy = Some content couldn’t be decoded as { $encoding }; opened as read-only

## Saving and closing

workspace-saved = Saved { $name }
workspace-save-failed = Couldn’t save “{ $name }”: { $error }
workspace-save-conflict = Couldn’t save “{ $name }”: the file was changed by another app; choose which version to keep first
workspace-save-changed-on-disk = Couldn’t save “{ $name }”: it changed on disk — press Ctrl+S again to overwrite
workspace-save-as-dirty-elsewhere = Couldn’t save as “{ $name }”: that file has unsaved changes in another tab
workspace-close-save-one = Do you want to save the changes you made to “{ $name }”?
workspace-close-save-many = { $count ->
        [one] Do you want to save the changes to the following { $count } file?
       *[other] Do you want to save the changes to the following { $count } files?
    }
workspace-close-more-files = …and { $count } more files
workspace-close-save-detail = Your changes will be lost if you don’t save them.
workspace-close-save = Save
workspace-close-save-all = Save All
workspace-close-dont-save = Don’t Save

## Notices

workspace-conflict-modified = “{ $name }” was changed by another app
workspace-deleted-on-disk = “{ $name }” was deleted from disk and wasn’t auto-saved; save it to recreate it
workspace-deleted-on-disk-key = “{ $name }” was deleted from disk and wasn’t auto-saved; press { $key } to recreate it
workspace-disk-conflicts = These files were changed on disk and also have unsaved changes: { $names }
workspace-reloaded = Reloaded { $names }
workspace-quoted-name = “{ $name }”
workspace-list-separator = ,{ " " }
workspace-backup-failed = Couldn’t back up unsaved changes: { $error }
workspace-backup-locked = This folder is open in another window; unsaved changes here aren’t backed up
workspace-font-missing = Couldn’t use the configured fonts { $fonts }; using the default font instead (press Ctrl+, to open Settings)
workspace-font-missing-item = { $key } “{ $name }”
workspace-font-unusable = This font can’t be used; choose another font
workspace-format-output-title = Formatter Output
workspace-notice-show-output = Show Output
workspace-notice-open-settings = Open Settings
workspace-notice-install = How to Install
