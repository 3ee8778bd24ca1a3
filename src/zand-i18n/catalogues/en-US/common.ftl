## Moving to the trash

common-trash = { $platform ->
        [windows] Recycle Bin
        [macos] Trash
       *[other] Trash
    }
common-trash-moved-items = { $count ->
        [one] Moved { $count } item to the { common-trash }
       *[other] Moved { $count } items to the { common-trash }
    }

## Files in the file manager

common-reveal-in-folder = { $platform ->
        [windows] Show in Explorer
        [macos] Reveal in Finder
       *[other] Show in Folder
    }
