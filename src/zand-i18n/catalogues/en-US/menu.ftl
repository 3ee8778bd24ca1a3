## Tab and file menus

menu-close-tabs-right = Close Tabs to the Right
menu-close-tabs-left = Close Tabs to the Left
menu-close-saved-tabs = Close Saved Tabs
menu-compare-selected = Compare Selected
menu-new-file = New File…
menu-new-folder = New Folder…
menu-open-in-terminal = Open in Terminal
menu-reveal-in-tree = Reveal in File Tree
menu-reveal-source = Show in Source
menu-tree-collapse-all = Collapse All Folders
menu-tree-locate = Reveal Active File
menu-copied-path = Copied path
menu-copied-relative-path = Copied relative path
menu-copied-reference = Copied { $reference }
menu-copy-reference-unsaved = The file hasn’t been saved and has no path
menu-open-recent-in-new-window = Open “{ $name }” in New Window
menu-search-dismiss = Remove from Results

## Editor menus

menu-add-bookmark = Add Bookmark
menu-remove-bookmark = Remove Bookmark
menu-git-roll-back-change = Revert Change
menu-git-file-history = Show File History

## Status bar menus

menu-reopen-with-encoding = Reopen with Encoding
menu-save-with-encoding = Save with Encoding
menu-detect-language = Detect from File Name
menu-indent-size = Indent Size
menu-tab-size = Tab Size

## Formatter menu

menu-tool-auto-format-desc = Choose a formatter installed on this computer
menu-tool-auto-fix-desc = Choose a fixer installed on this computer
menu-tool-not-installed = { $name } (not installed)

## Git menus

menu-git-fetch = Fetch
menu-git-fetch-desc = Download new commits from the remote without changing your files
menu-git-pull = Pull
menu-git-pull-no-upstream = No upstream branch
menu-git-pull-behind = { $count } { $count ->
        [one] commit
       *[other] commits
    } behind { $upstream }
menu-git-pull-from = From { $upstream }
menu-git-push = Push
menu-git-push-set-upstream = Publish “{ $branch }”
menu-git-push-ahead = { $count } { $count ->
        [one] commit
       *[other] commits
    } ahead of { $upstream }
menu-git-push-up-to-date = Up to date with { $upstream }
menu-git-continue = Continue
menu-git-continue-operation = Continue { $operation }
menu-git-finish-operation = Finish Merge
menu-git-continue-desc = Commit the resolved files and go on
menu-git-abort-operation = Abort { $operation }
menu-git-abort-desc = Return to the state before the operation began
menu-git-stash = Stash Changes…
menu-git-current-branch = Current Branch
menu-git-local-branches = Local Branches
menu-git-remote-branches = Remote Branches
menu-git-checkout = Check Out
menu-git-switch-to-worktree = Switch to Worktree “{ $name }”
menu-git-checkout-stale-worktree = Checked out by a stale worktree
menu-git-checkout-in-new-worktree = Check Out in New Worktree
menu-git-new-branch-from = New Branch from “{ $branch }”…
menu-git-merge-into = Merge “{ $branch }” into “{ $target }”
menu-git-rebase-onto = Rebase “{ $current }” onto “{ $branch }”
menu-git-delete = Delete Branch…
menu-git-compare-with = Compare with “{ $branch }”
menu-worktrees-heading = Worktrees
menu-new-worktree = New Worktree…
menu-prune-worktrees = Prune Stale Worktrees
menu-form-base-current-branch = { $branch } (Current Branch)
menu-form-base-current-commit = Current Commit

## Commit menus

menu-commit-amend = Amend Last Commit
menu-commit-and-push = Commit and Push
menu-commit-refresh = Refresh
menu-commit-expand-all = Expand All
menu-commit-collapse-all = Collapse All
menu-commit-check = Check
menu-commit-uncheck = Uncheck
menu-commit-roll-back = Roll Back Checked Files…
menu-git-open-file = Open File
menu-git-show-diff = Show Diff
menu-git-blame = Blame
menu-git-roll-back = Roll Back…

## Log commit and branch menus

menu-log-all-branches = All Branches
menu-log-all-authors = All Authors
menu-log-copy-oid = Copy Commit Hash
menu-log-copy-short-oid = Copy Short Commit Hash
menu-log-copy-message = Copy Commit Message
menu-log-checkout = Check Out Commit…
menu-log-checkout-branch = Check Out “{ $branch }”
menu-log-new-worktree = Check Out This Commit in New Worktree
menu-log-new-worktree-branch = Check Out “{ $branch }” in New Worktree
menu-log-new-tag = New Tag…
menu-log-cherry-pick = Cherry-Pick onto Current Branch
menu-log-cherry-pick-onto = Cherry-Pick onto “{ $branch }”
menu-log-revert = Revert Commit
menu-log-reset-branch = Reset “{ $branch }” to This Commit
menu-log-reset-soft = Soft Reset
menu-log-reset-soft-desc = Keep all changes staged
menu-log-reset-mixed = Mixed Reset
menu-log-reset-mixed-desc = Keep changes in the working tree, unstaged
menu-log-reset-hard = Hard Reset…
menu-log-reset-hard-desc = Discard all uncommitted changes

## Terminal context menu

menu-terminal-clear = Clear
menu-terminal-maximize = Maximize Panel
menu-terminal-close = Close Terminal
menu-terminal-copy-command = Copy Command
menu-terminal-copy-output = Copy Output
menu-terminal-rerun = Run Again

## Table menu

menu-table = Table
menu-table-insert-row-above = Insert Row Above
menu-table-insert-row-below = Insert Row Below
menu-table-insert-column-left = Insert Column Left
menu-table-insert-column-right = Insert Column Right
menu-table-align-left = Align Left
menu-table-align-center = Align Center
menu-table-align-right = Align Right
