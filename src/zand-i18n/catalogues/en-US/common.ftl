## Buttons and options

common-cancel = Cancel
common-close = Close
common-close-dialog-first = A dialog is already open in this window; close it first
common-list-separator = ,{ " " }

## Moving to the trash

common-trash = { $platform ->
        [windows] Recycle Bin
        [macos] Trash
       *[other] Trash
    }
common-trash-confirm-item = Move “{ $name }” to the { common-trash }?
common-trash-confirm-folder = Move the folder “{ $name }” and its contents to the { common-trash }?
common-trash-confirm-items = { $count ->
        [one] Move { $count } item to the { common-trash }?
       *[other] Move { $count } items to the { common-trash }?
    }
common-trash-confirm-detail = You can restore items from the { common-trash }.
common-trash-move = Move to { common-trash }
common-trash-moved-item = Moved “{ $name }” to the { common-trash }
common-trash-moved-items = { $count ->
        [one] Moved { $count } item to the { common-trash }
       *[other] Moved { $count } items to the { common-trash }
    }
common-trash-delete-failed = Couldn’t move “{ $name }” to the { common-trash }: { $error }

## Files in the file manager

common-reveal-in-folder = { $platform ->
        [windows] Show in Explorer
        [macos] Reveal in Finder
       *[other] Show in Folder
    }

## Opening links

common-link-scheme-not-allowed = Only http, https, and mailto links are supported

## New branch and new worktree dialogs

common-dialog-new-branch = New Branch
common-dialog-new-worktree = New Worktree
common-dialog-name = Name
common-dialog-branch = Branch
common-dialog-base = Based On
common-dialog-location = Location
common-dialog-branch-placeholder = New branch name
common-dialog-worktree-placeholder = New or existing branch name
common-dialog-branch-name = branch-name
common-dialog-copy-ignored = Copy Ignored Files
common-dialog-open-in-new-window = Open in New Window
common-dialog-checkout-after-create = Check Out After Creating
common-dialog-creating = Creating…
