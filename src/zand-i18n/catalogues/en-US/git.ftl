## The git command line

git-unavailable-not-installed = Git not found
git-unusable = Can’t use Git: { $error }
git-run-failed = Git failed
git-run-spawn-failed = Couldn’t run Git ({ $error })
git-not-a-repository = The current folder isn’t a Git repository
git-file-outside-repository = File isn’t in a Git repository
git-no-file-in-tab = The current tab has no file
git-read-file-failed = Couldn’t read “{ $name }”: { $error }
git-status-unreadable = Couldn’t read the output of git status
git-status-truncated = Too many changed files in the repository; only the first { $count } are shown
git-push-no-remote = This repository has no remote configured
git-list-separator = ,{ " " }

## Operations in progress

git-op-busy = The previous Git operation hasn’t finished yet
git-op-done = Finished { $what }
git-op-done-summary = Finished { $what }: { $summary }
git-op-failed = Error { $what }: { $error }
git-op-done-in = Finished { $what } in “{ $name }”
git-op-failed-in = Error { $what } in “{ $name }”: { $error }
git-op-fetch = fetching
git-op-pull = pulling
git-op-push = pushing
git-op-sync = syncing
git-op-stash = stashing changes
git-op-stash-apply = applying stash “{ $name }”
git-op-stash-pop = popping stash “{ $name }”
git-op-stash-drop = dropping stash “{ $name }”
git-op-checkout = checking out “{ $name }”
git-op-checkout-commit = checking out { $commit }
git-op-checkout-new-worktree = checking out “{ $name }” in a new worktree
git-op-checkout-commit-new-worktree = checking out { $commit } in a new worktree
git-op-new-branch = creating branch “{ $name }”
git-op-new-tag = creating tag “{ $name }”
git-op-new-worktree = creating worktree “{ $name }”
git-op-delete-branch = deleting branch “{ $name }”
git-op-merge = merging “{ $name }”
git-op-rebase-onto = rebasing onto “{ $name }”
git-op-cherry-pick = cherry-picking { $commit }
git-op-revert = reverting { $commit }
git-op-reset = resetting “{ $branch }” to { $commit }
git-op-reset-hard = hard resetting “{ $branch }” to { $commit }
git-op-mark-resolved = marking “{ $name }” as resolved
git-op-continue-rebase = continuing the rebase
git-op-continue-cherry-pick = continuing the cherry-pick
git-op-continue-revert = continuing the revert
git-op-abort-merge = aborting the merge
git-op-abort-rebase = aborting the rebase
git-op-abort-cherry-pick = aborting the cherry-pick
git-op-abort-revert = aborting the revert
git-op-check-worktree = checking worktree “{ $name }”
git-op-remove-worktree = removing worktree “{ $name }”
git-op-prune-worktrees = pruning stale worktrees
git-operation-merge = Merge
git-operation-rebase = Rebase
git-operation-cherry-pick = Cherry-Pick
git-operation-revert = Revert
git-operation-banner = { $operation } in progress
git-operation-banner-conflicts = { $operation } in progress · { $count } { $count ->
        [one] file has conflicts
       *[other] files have conflicts
    }
git-operation-banner-resolved = { $operation } in progress · Conflicts resolved
git-operation-abort = Abort
git-abort-confirm = Abort { $operation }?
git-abort-confirm-detail = The working tree will be restored to its state before the operation began, and resolved conflicts will be discarded.
git-abort-confirm-button = Abort { $operation }

## Merge conflicts

git-conflict-accept-current = Accept Current
git-conflict-accept-incoming = Accept Incoming
git-conflict-accept-both = Accept Both
git-merge-compare = Compare
git-merge-previous = Previous
git-merge-next = Next
git-merge-mark-resolved = Mark as Resolved
git-merge-side-current = Current
git-merge-side-incoming = Incoming
git-merge-side-base = Base
git-merge-card-conflicts = { $count } { $count ->
        [one] conflict
       *[other] conflicts
    }
git-merge-card-resolved = All conflicts resolved
git-merge-accept-all-current = Accept All Current
git-merge-accept-all-incoming = Accept All Incoming
git-merge-all-resolved = All conflicts resolved; the file will be marked as resolved when saved
git-merge-unresolved-left = There are still unresolved conflicts
git-merge-no-next = No next conflict
git-merge-no-previous = No previous conflict
git-merge-picked-current = { $count ->
        [one] Accepted current; { $count } conflict left
       *[other] Accepted current; { $count } conflicts left
    }
git-merge-picked-incoming = { $count ->
        [one] Accepted incoming; { $count } conflict left
       *[other] Accepted incoming; { $count } conflicts left
    }
git-merge-picked-both = { $count ->
        [one] Kept both; { $count } conflict left
       *[other] Kept both; { $count } conflicts left
    }
git-merge-picked-all-current = { $count ->
        [one] Accepted current in { $count } conflict
       *[other] Accepted current in all { $count } conflicts
    }
git-merge-picked-all-incoming = { $count ->
        [one] Accepted incoming in { $count } conflict
       *[other] Accepted incoming in all { $count } conflicts
    }
git-merge-picked-all-both = { $count ->
        [one] Kept both in { $count } conflict
       *[other] Kept both in all { $count } conflicts
    }
git-merge-compare-title = { $name } · Conflict { $index }

## Changed on disk

git-disk-conflict-modified = “{ $name }” was modified by another app
git-disk-conflict-modified-detail = Saving will overwrite the version on disk with the contents of this window. Consider comparing the two first.
git-disk-conflict-compare = Compare
git-disk-conflict-overwrite = Overwrite
git-disk-conflict-keep-mine = Keep My Changes
git-disk-conflict-take-disk = Use Version on Disk
git-disk-conflict-choose-first = “{ $name }” was modified by another app. First choose which version to keep in the conflict notice at the top right
git-disk-conflict-compare-title = { $name } · Disk ↔ Unsaved
git-disk-conflict-side-disk = On Disk
git-disk-conflict-side-unsaved = Unsaved Changes
git-disk-conflict-identical = “{ $name }” on disk is the same as your changes
git-disk-conflict-kept-mine = Kept your changes; the next save will overwrite the version on disk
git-disk-conflict-took-disk = Replaced “{ $name }” with the version on disk; undo brings your changes back
git-disk-conflict-reloaded = Reloaded “{ $name }” from disk; the unsaved changes are gone

## Branches

git-branch-checkout = Check Out
git-branch-checkout-new-worktree = Check Out in New Worktree
git-branch-new-from = New Branch…
git-branch-merge-into-current = Merge into Current Branch
git-branch-rebase-current-onto = Rebase Current Branch onto This
git-branch-compare-with-current = Compare with Current Branch
git-branch-delete = Delete
git-form-create = Create
git-form-open = Open
git-form-base-current = Current branch
git-form-base-current-branch = { $name } (current branch)
git-form-base-current-commit = Current commit
git-form-base-commit = Commit { $commit }
git-form-base-existing-branch = Existing branch
git-form-name-exists = A branch with this name already exists
git-form-name-leading-dash = Branch names can’t start with “-”
git-form-current-branch-held = The current branch can’t be checked out in another worktree
git-form-stale-worktree = Checked out by a stale worktree; prune it first

## Worktrees

git-worktree-detached = Detached at { $oid }
git-worktree-missing = Folder missing
git-worktree-locked = { $head } · Locked
git-worktree-locked-unremovable = Locked; can’t be removed
git-worktree-open-here = Open in this window
git-worktree-open-in-current = Open “{ $name }” in This Window
git-worktree-remove-menu = Remove Worktree
git-worktree-only-one = This repository has only one worktree
git-worktree-switch-to-window = Switch to Window
git-worktree-open-elsewhere = Worktree “{ $name }” is open in another window
git-worktree-open-elsewhere-detail = Close that window first, then remove this worktree.
git-worktree-close-window-first = Close the window showing worktree “{ $name }” first, then remove this worktree
git-worktree-close-dialog-first = Close the current dialog first, then remove the worktree
git-worktree-remove-confirm = Remove worktree “{ $name }”?
git-worktree-remove-confirm-detail = The worktree folder will be moved to the { common-trash }, where you can restore it.
git-worktree-remove-unreachable = { $count ->
        [one] { $count } commit on the detached HEAD doesn’t belong to any branch and can’t be recovered after removal. To keep it, create a branch for it in this worktree first.
       *[other] { $count } commits on the detached HEAD don’t belong to any branch and can’t be recovered after removal. To keep them, create a branch for them in this worktree first.
    }
git-worktree-remove-uncommitted = This worktree has uncommitted changes: { $files }.
git-worktree-modified-files = { $count ->
        [one] { $count } modified file
       *[other] { $count } modified files
    }
git-worktree-untracked-files = { $count ->
        [one] { $count } untracked file
       *[other] { $count } untracked files
    }
git-worktree-files-separator = { " " }and{ " " }
git-worktree-remove-delete-branch = Also delete branch “{ $branch }”
git-worktree-remove-button = Remove
git-worktree-trash-failed = Couldn’t remove worktree “{ $name }”: { $error }
git-worktree-remove-record-failed = The folder was moved to the { common-trash }, but the worktree record couldn’t be removed from Git ({ $error }). Use “Prune Stale Worktrees” later
git-worktree-branch-deleted = Deleted branch “{ $branch }”
git-worktree-branch-delete-failed = The folder was moved to the { common-trash }, but branch “{ $branch }” couldn’t be deleted: { $error }
git-worktree-copied-ignored = { $count ->
        [one] Copied { $count } ignored file
       *[other] Copied { $count } ignored files
    }
git-worktree-copy-failed = Couldn’t copy “{ $path }”: { $error }
git-worktree-copy-invalid-glob = Invalid pattern “{ $glob }” in git.worktreeCopy: { $error }

## The log and its details

git-log-title = Git Log
git-log-loading = Loading…
git-log-loading-commits = Loading commits…
git-log-refreshing = Refreshing…
git-log-commit-count = { $count }{ $more } { $count ->
        [one] commit
       *[other] commits
    }
git-log-empty = No Commits Yet
git-log-empty-detail = Commits will appear here
git-log-error = Couldn’t Read Commits
git-log-no-matches = No Matching Commits
git-log-no-matches-detail = Try a different branch, author, or keyword
git-log-no-selection = Select a Commit
git-log-no-selection-detail = Select a commit on the left to see its message and changed files
git-log-filter-placeholder = Filter by message or hash
git-log-filter-placeholder-key = Filter by message or hash ({ $key })
git-log-filter-all = All
git-log-filter-branch = Branch
git-log-filter-author = Author
git-log-filter-file = File { $path }
git-log-clear-filter = Clear Filter
git-log-uncommitted = Uncommitted Changes
git-log-uncommitted-files = { $count } { $count ->
        [one] file
       *[other] files
    }
git-log-details-commit = Commit
git-log-details-parents = { $count ->
        [one] Parent
       *[other] Parents
    }
git-log-details-loading-files = Loading changed files…
git-log-files-changed = { $count } { $count ->
        [one] file
       *[other] files
    } changed
git-log-file-binary = Binary
git-log-copied-oid = Copied commit hash { $commit }
git-log-copied-short-oid = Copied short commit hash { $commit }
git-log-copied-message = Copied commit message
git-log-parent-not-loaded = The parent commit hasn’t loaded yet. Scroll down the list and try again
git-log-target-not-loaded = The target commit hasn’t loaded yet. Scroll down the list and try again
git-log-next-file = Next file: { $name } ({ $index } of { $total })
git-log-previous-file = Previous file: { $name } ({ $index } of { $total })
git-log-hint-click = Click
git-log-hint-double-click = Double-Click
git-log-hint-cmd-click = Ctrl-Click
git-log-hint-view-commit = View Single Commit
git-log-hint-compare = Compare
git-log-hint-open-diff = Open Diff
git-log-hint-exit-compare = Exit Compare
git-log-hint-select-file = Select File
git-log-hint-file-list = File List
git-log-hint-go-back = Back
git-log-hint-return = Back
git-log-detach-confirm = Check out commit { $commit }?
git-log-detach-confirm-detail = You’ll be in a detached HEAD state, not on any branch. To keep commits made in this state, create a branch for them.
git-log-detach-confirm-button = Check Out
git-log-reset-hard-confirm = Hard reset “{ $branch }” to { $commit }?
git-log-reset-hard-confirm-detail = All uncommitted changes in the working tree and staging area will be discarded, and commits on “{ $branch }” after this commit will no longer belong to the branch. This can’t be undone.
git-log-reset-hard-confirm-button = Hard Reset
git-history-title = { $name } · History
git-time-just-now = Just now
git-time-minutes-ago = { $count } { $count ->
        [one] minute
       *[other] minutes
    } ago
git-time-today = Today { $time }
git-time-yesterday = Yesterday { $time }
git-time-date = { $month ->
        [1] Jan
        [2] Feb
        [3] Mar
        [4] Apr
        [5] May
        [6] Jun
        [7] Jul
        [8] Aug
        [9] Sep
        [10] Oct
        [11] Nov
        [12] Dec
       *[other] { $month }
    }{ " " }{ $day }
git-time-date-year = { $month ->
        [1] Jan
        [2] Feb
        [3] Mar
        [4] Apr
        [5] May
        [6] Jun
        [7] Jul
        [8] Aug
        [9] Sep
        [10] Oct
        [11] Nov
        [12] Dec
       *[other] { $month }
    }{ " " }{ $day }, { $year }

## Commits

git-commit-group-conflicts = Conflicts
git-commit-group-changes = Changes
git-commit-message-placeholder = Commit message ({ $key } to commit)
git-commit-message-amend-placeholder = Amended commit message
git-commit-button = Commit
git-commit-button-amend = Amend Commit
git-commit-button-committing = Committing…
git-commit-button-committed = Committed { $oid }
git-commit-button-sync = Sync Changes { $counts }
git-commit-button-syncing = Syncing…
git-commit-button-continue-rebase = Continue Rebase
git-commit-button-finish-merge = Finish Merge
git-commit-button-finish-cherry-pick = Finish Cherry-Pick
git-commit-button-finish-revert = Finish Revert
git-commit-blocker-conflicts = { $count ->
        [one] { $count } file still has unresolved conflicts
       *[other] { $count } files still have unresolved conflicts
    }
git-commit-unresolved-conflicts = { $count ->
        [one] { $count } file still has unresolved conflicts. Resolve them before committing
       *[other] { $count } files still have unresolved conflicts. Resolve them before committing
    }
git-commit-message-required = Enter a commit message first
git-commit-nothing-checked = No files selected to commit
git-commit-partial-during-operation = { $operation } in progress; can’t commit only some changes
git-commit-partial-not-utf8 = “{ $name }” isn’t UTF-8 text, so its changes can’t be partially committed
git-commit-open-deleted = The file was deleted and can’t be opened
git-commit-done = Committed { $oid }: { $subject }
git-commit-done-in = Committed { $oid } in “{ $name }”
git-commit-failed = Couldn’t commit: { $error }
git-commit-failed-in = Couldn’t commit in “{ $name }”: { $error }
git-commit-view-loading = Reading repository status…
git-commit-view-empty = No Changes
git-commit-view-empty-detail = The working tree matches HEAD
git-commit-view-problem = { $problem }. Refresh from “⋯” in the top-right corner to try again
git-undo-commit = Undo
git-undo-commit-done = Undid commit { $oid }; its changes are staged
git-undo-commit-done-in = Undid commit { $oid } in “{ $name }”
git-undo-commit-failed = Couldn’t undo the commit: { $error }
git-rollback-confirm-one = Roll back changes to “{ $name }”?
git-rollback-confirm-many = Roll back changes to { $count } { $count ->
        [one] file
       *[other] files
    }?
git-rollback-confirm-detail = Tracked files will be restored to their contents in HEAD; untracked files will be moved to the { common-trash }, where you can restore them.
git-rollback-confirm-button = Roll Back
git-rollback-nothing-checked = No files selected to roll back
git-rollback-done = { $count ->
        [one] Rolled back { $count } file
       *[other] Rolled back { $count } files
    }
git-rollback-done-in = Rolled back { $count } { $count ->
        [one] file
       *[other] files
    } in “{ $name }”
git-rollback-failed = Couldn’t roll back: { $error }
git-rollback-failed-in = Couldn’t roll back in “{ $name }”: { $error }
git-rollback-file-failed = Couldn’t roll back “{ $name }”: { $error }

## Stashes

git-stash-menu = Stashes ({ $count })
git-stash-apply = Apply
git-stash-pop = Pop
git-stash-drop = Drop…
git-stash-drop-confirm = Drop stash “{ $name }”?
git-stash-drop-confirm-detail = The changes in this stash can’t be recovered after it’s dropped.
git-stash-drop-confirm-button = Drop
git-stash-gone = This stash no longer exists

## Status and diffs

git-diff-title = { $name } · Changes
git-diff-identical = “{ $name }” is the same as HEAD; no changes
git-diff-identical-sides = Both sides are identical
git-diff-binary = “{ $name }” is a binary file; no diff is shown
git-diff-too-large = “{ $name }” is too large; no diff is shown
git-diff-submodule = “{ $name }” is a submodule; no diff is shown
git-diff-head-unreadable = Couldn’t read the HEAD version of “{ $name }”: { $error }
git-diff-none-at-caret = No change at the cursor
git-diff-revert-failed = Couldn’t revert the change: { $error }
git-diff-revert-file-changed = the file changed on disk since the comparison was made; it now shows the file as it is
git-diff-side-worktree = Working Tree
git-diff-side-worktree-unsaved = Working Tree · Unsaved
git-diff-side-worktree-deleted = Working Tree · Deleted
git-diff-side-head-missing = HEAD · File Doesn’t Exist
git-diff-side-commit-missing = { $commit } · File Doesn’t Exist
git-diff-side-before-root = Empty · Before Root Commit
git-compare-title = Compare Two Versions
git-compare-old = Old
git-compare-new = New
git-compare-comparing = Comparing…
git-compare-no-differences = No differences between the two versions

## Repository trust

git-trust-confirm = Do you trust the repository “{ $name }”?
git-trust-confirm-detail = This repository is set up to run these programs during Git operations:
git-trust-more = …{ $count } { $count ->
        [one] item
       *[other] items
    } in total
git-trust-allow = Trust
git-trust-deny = Don’t Trust
git-trust-required = This repository is set up to run programs automatically during Git operations ({ $commands }). Trust the repository to perform this action
git-trust-config-unreadable = Couldn’t read the repository’s configuration

## Blame

git-blame-not-in-repository = The current file isn’t in a Git repository, so it can’t be blamed
git-blame-failed = Couldn’t blame: { $error }
git-blame-line-uncommitted = This line hasn’t been committed
git-blame-uncommitted = Uncommitted changes

## Change marks

git-change-added = Added · { $lines }
git-change-modified = Modified · { $lines }
git-change-deleted-after = { $count ->
        [one] Deleted { $count } line · After line { $line }
       *[other] Deleted { $count } lines · After line { $line }
    }
git-change-deleted-at-start = { $count ->
        [one] Deleted { $count } line · Start of file
       *[other] Deleted { $count } lines · Start of file
    }
git-change-line = Line { $line }
git-change-lines = Lines { $start }–{ $end }
git-change-popup-added = { $count ->
        [one] Added { $count } line
       *[other] Added { $count } lines
    }
git-change-popup-deleted = { $count ->
        [one] Deleted { $count } line
       *[other] Deleted { $count } lines
    }
git-change-popup-modified = { $count ->
        [one] Modified { $count } line
       *[other] Modified { $count } lines
    }
git-change-popup-more-lines = { $count ->
        [one] { $count } more line not shown
       *[other] { $count } more lines not shown
    }
git-change-popup-not-in-head = Not in HEAD
git-change-none-at-caret = No change on the current line
git-change-no-next = No next change
git-change-no-previous = No previous change
git-change-reverted = Reverted change
