## Formatter rows

format-tool-auto = Auto
format-tool-auto-installed = Auto · installed tool
format-tool-auto-reason = Auto · { $reason }
format-tool-auto-with-reason = { $name } ({ $reason })
format-tool-custom = Custom command
format-tool-custom-command = Custom Command…
format-tool-from-project = From the project’s .zand file
format-tool-unset = Not set
format-tool-fix-unset = No fixer runs until you choose one
format-tool-no-auto = Choose a tool; none is picked automatically for this language
format-tool-no-preset = No built-in tool for this language; enter a custom command
format-tool-searching = Looking for installed tools…
format-tool-not-installed = Not installed
format-tool-not-installed-names = Not installed; also possible: { $names }
format-tool-reads-disk = Reads the file from disk, so it runs only on saved files
format-tool-list-separator = { " " }or{ " " }
format-tool-remove = Remove

## Confirmation before running

format-approval-allow-question = Allow { $what }?
format-approval-run-question = Allow { $what } to run?
format-approval-on-save-what = { $task ->
        [fix] this project to fix files on save
       *[other] this project to format files on save
    }
format-approval-on-save-detail = The project’s .zand file turns on { $task ->
        [fix] fixing
       *[other] formatting
    } on save, which runs a program each time you save.
format-approval-project-tool = “{ $tool }” from this project
format-approval-project-tool-detail = The program { $path } comes with the project folder. Run it only if you trust the project.
format-approval-project-config-detail = The settings in { $path } load code that comes with the project folder. Run it only if you trust the project.
format-approval-project-command = the { $task ->
        [fix] fix
       *[other] format
    } command of this project
format-approval-project-command-detail = The project’s .zand file runs: { $command }
format-approval-allow = Allow
format-approval-run = Run
format-approval-use-system = Use Installed Version
format-approval-deny = Don’t Allow
format-approval-needed = Allow { $what } first
format-approval-declined = Not allowed: { $what }

## Results

format-applied = { $task ->
        [fix] Fixed
       *[other] Formatted
    } with { $tool }; { $count } { $count ->
        [one] line
       *[other] lines
    } changed
format-applied-selection = { $task ->
        [fix] Fixed
       *[other] Formatted
    } the selection with { $tool }; { $count } { $count ->
        [one] line
       *[other] lines
    } changed
format-applied-named = { $task ->
        [fix] Fixed
       *[other] Formatted
    } “{ $name }” with { $tool }; { $count } { $count ->
        [one] line
       *[other] lines
    } changed
format-clean = Already formatted; nothing changed
format-clean-selection = The selection is already formatted; nothing changed
format-clean-named = “{ $name }” is already formatted; nothing changed
format-fix-clean = Nothing to fix
format-fix-clean-named = Nothing to fix in “{ $name }”
format-modified-during = The file changed while { $task ->
        [fix] fixing
       *[other] formatting
    }; the result wasn’t applied
format-modified-during-named = “{ $name }” changed while { $task ->
        [fix] fixing
       *[other] formatting
    }; the result wasn’t applied
format-cancelled = Cancelled
format-save-note = { $task ->
        [fix] fixed
       *[other] formatted
    } with { $tool } ({ $count } { $count ->
        [one] line
       *[other] lines
    } changed)
format-save-step-failed = { $task ->
        [fix] fixing
       *[other] formatting
    } failed: { $error }
format-saved-with-notes = Saved { $name }: { $notes }
format-note-separator = ;{ " " }
format-transcript-note = (Working directory: the file’s folder; { $status })
format-exit-code = exit code { $code }
format-killed-by-signal = ended by a signal

## Errors

format-failed = Couldn’t { $task ->
        [fix] fix
       *[other] format
    }: { $error }
format-failed-named = Couldn’t { $task ->
        [fix] fix
       *[other] format
    } “{ $name }”: { $error }
format-unknown-language = Couldn’t recognize the file’s language
format-unsaved-no-language = Save the file or choose its language first
format-unsaved-reads-disk = The { $task ->
        [fix] fix
       *[other] format
    } command for { $language } reads the file from disk; save the file first
format-no-auto-tool = No { $task ->
        [fix] fixer
       *[other] formatter
    } is chosen automatically for { $language }; choose one in Settings
format-no-fixer-configured = The project doesn’t set up { $names } for { $language }; choose a fixer in Settings
format-no-formatter-installed = No formatter for { $language } is installed; install { $names }
format-preset-tool-not-found = The project uses { $preset } ({ $reason }), but “{ $tool }” wasn’t found
format-tool-not-found = “{ $tool }” not found
format-no-permission = “{ $tool }” isn’t executable
format-spawn-failed = Couldn’t start “{ $tool }”: { $error }
format-timeout = “{ $tool }” didn’t finish within { $count } { $count ->
        [one] second
       *[other] seconds
    }; a newly installed tool may need longer on its first run
format-output-too-large = Output from “{ $tool }” exceeds { $size } MB
format-no-output = “{ $tool }” returned no output
format-output-not-utf8 = The output of “{ $tool }” isn’t UTF-8
format-tool-error = “{ $tool }” failed (exit code { $code })
format-tool-exited = “{ $tool }” quit unexpectedly
format-no-range = “{ $tool }” can’t format a selection
format-file-too-large = The file is too large
format-command-empty = The command is empty
format-command-unclosed-double-quote = Unclosed double quote in the command
format-command-unclosed-single-quote = Unclosed single quote in the command
format-error-position = (line { $line }, column { $column })
format-eslint-unreadable = Couldn’t read the result from “{ $tool }”
format-eslint-fatal = { $message } (line { $line }, column { $column })
format-eslint-parse-error = Parsing error

## Installation guide

format-install-link = How to Install…
format-install-title = How to Install
format-install-not-found-one = “{ $tool }” isn’t installed.
format-install-not-found-many = None of these is installed: { $tools }.
format-install-quoted = “{ $name }”
format-install-list-separator = ,{ " " }
format-install-intro = Install one of them as shown below, then format again.
format-install-project-declared = The project already lists it; install the project’s packages:
format-install-add-to-project = Add it to the project:
format-install-run-here = Run one of these commands:
format-install-other = Other ways to install it:
format-install-run-any = Install it with one of these commands:
format-install-docs = Documentation: { $url }
format-install-note-rustfmt = rustfmt comes with the Rust toolchain; if it’s missing, install it with rustup.
format-install-note-gofmt = gofmt comes with Go.
format-install-note-clang-format = Xcode and the Command Line Developer Tools on macOS include clang-format.
format-install-note-swift-format = Xcode 16 or later and the Command Line Developer Tools include swift-format.
format-install-note-eslint = ESLint is usually installed in the project; this command installs ESLint and creates a configuration file.
format-install-note-xmllint = xmllint comes preinstalled on macOS.
