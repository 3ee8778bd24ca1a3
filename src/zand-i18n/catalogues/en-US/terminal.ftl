## The panel

terminal-show-panel = Show terminal panel
terminal-hide-panel = Hide terminal panel
terminal-dock-bottom = Dock to bottom
terminal-dock-right = Dock to right
terminal-tab-default-name = Terminal
terminal-module-disabled = The terminal module isn’t enabled
terminal-close-hint = Ctrl+Shift+W Close
terminal-restart = ↩ Restart
terminal-process-exited = Process exited (code { $code })
terminal-notification = { $title }: { $body }
terminal-selection-copied = Selection copied
terminal-clipboard-set = A program in the terminal set the clipboard
terminal-link-open-failed = Couldn’t open link: { $error }
terminal-paste-confirm = Paste { $count } { $count ->
        [one] line
       *[other] lines
    } into the terminal?
terminal-paste-confirm-detail = The text will be sent to the running program as it is, line by line.

## The terminal helper

terminal-helper-missing = The terminal helper zand-pty wasn’t found; reinstall zand
terminal-helper-start-failed = Couldn’t start the terminal helper: { $error }
terminal-helper-exited = The terminal helper exited
terminal-helper-version-mismatch = The terminal helper’s version doesn’t match zand; reinstall zand

## Commands and output

terminal-command-fallback = Command
terminal-quoted-command = “{ $command }”
terminal-command-finished = { $name } finished ({ $duration })
terminal-command-failed = { $name } failed with exit code { $code } ({ $duration })
terminal-command-copied = Command copied
terminal-folded-lines-unit = { $count ->
        [one] line
       *[other] lines
    }
terminal-no-failed-commands = No failed commands
terminal-no-error-location = No file locations found in the last failed command’s output
terminal-error-position = Error { $index }/{ $total }: ↩ Open

## Find

terminal-find-placeholder = Find in terminal
terminal-find-searching = Searching…
terminal-find-no-results = No results

## Close confirmation

terminal-close-confirm = End “{ $name }”?
terminal-close-confirm-detail = The program running in this terminal will be ended.
terminal-quit-confirm-one = End “{ $name }” and quit?
terminal-quit-confirm-many = End { $count } running { $count ->
        [one] program
       *[other] programs
    } and quit?
terminal-quit-confirm-detail = Programs running in the terminals will be ended.
terminal-close-window-confirm-one = End “{ $name }” and close the window?
terminal-close-window-confirm-many = End { $count } running { $count ->
        [one] program
       *[other] programs
    } and close the window?
terminal-close-window-confirm-detail = Programs running in this window’s terminals will be ended.
terminal-switch-folder-confirm-one = End “{ $name }” and switch folders?
terminal-switch-folder-confirm-many = End { $count } running { $count ->
        [one] program
       *[other] programs
    } and switch folders?
terminal-switch-folder-confirm-detail = Opening another folder closes this folder’s terminals and ends the programs running in them.
terminal-switch-folder-confirm-button = Switch Folder
terminal-close-folder-confirm-one = End “{ $name }” and close the folder?
terminal-close-folder-confirm-many = End { $count } running { $count ->
        [one] program
       *[other] programs
    } and close the folder?
terminal-close-folder-confirm-detail = Closing the folder closes its terminals and ends the programs running in them.
