## The settings card

settings-title = Settings

## Pages and groups

settings-page-appearance = Appearance
settings-page-editor = Editor
settings-page-format = Formatting
settings-page-modules = Modules
settings-page-keys = Shortcuts
settings-page-about = About
settings-section-format-tools = Formatters
settings-section-fix-tools = Fixers

## Setting names and descriptions

settings-theme = Mode
settings-light-theme = Light Theme
settings-dark-theme = Dark Theme
settings-language = Language
settings-language-desc = The language of menus, dialogs and messages
settings-language-auto = System Default
settings-ui-font = Interface Font
settings-ui-size = Interface Font Size
settings-editor-font = Font
settings-editor-size = Font Size
settings-font-default = System Default
settings-tab-width = Tab Width
settings-tab-width-desc = The number of columns a tab takes
settings-auto-save = Auto Save
settings-auto-save-desc = Save changes automatically shortly after you stop typing
settings-hot-exit = Hot Exit
settings-hot-exit-desc = Keep unsaved changes when the window closes and bring them back next time
settings-restore-folder = Reopen Last Folder on Launch
settings-restore-folder-desc = Open the folder you had open last when zand starts without a path
settings-sticky-scroll = Sticky Scroll
settings-sticky-scroll-desc = Keep the headers of the enclosing blocks at the top while scrolling
settings-word-wrap = Word Wrap
settings-word-wrap-desc = Wrap long lines at the window’s edge
settings-remote-images = Show Remote Images in Markdown Preview
settings-remote-images-desc = Download images from the web that Markdown files link to
settings-system-title-bar = Use System Title Bar
settings-system-title-bar-desc = Use the desktop’s own window title bar; takes effect in new windows
settings-format-on-save = Format on Save
settings-format-on-save-desc = Run the formatter of the file’s language each time you save
settings-fix-on-save = Fix Problems on Save
settings-fix-on-save-desc = Run the fixer of the file’s language each time you save
settings-skip-on-save = Excluded Languages
settings-skip-on-save-desc = Languages that are neither formatted nor fixed on save
settings-skip-on-save-none = None
settings-add-language = Add Language…
settings-list-separator = ,{ " " }
settings-command-placeholder = Enter a command; { "{" }file{ "}" } stands for the file path
settings-command-edit-hint = Press ↩ to save, Esc to cancel
settings-terminal-module = Terminal
settings-terminal-module-desc = Show a terminal panel in each window
settings-git-module-desc = Show changes, the commit view and the log of Git repositories
settings-check-updates = Check for Updates Automatically
settings-check-updates-desc = Look for a new version of zand once a day

## Values and hints

settings-theme-auto = Auto
settings-theme-light = Light
settings-theme-dark = Dark
settings-theme-used-when-dark = This theme is used when the system appearance is dark
settings-theme-used-when-light = This theme is used when the system appearance is light
settings-font-not-installed = “{ $name }” isn’t installed
settings-font-file-not-found = The font file “{ $name }” wasn’t found
settings-font-unsupported = “{ $name }” can’t be used as a font
settings-zoom = Editor font size { $size }
settings-zoom-limit = Editor font size is already { $size } and can’t be adjusted further
settings-version = Version
settings-updates = Software Update
settings-updates-idle = Not checked yet
settings-updates-checking = Checking for updates…
settings-updates-latest = zand is up to date
settings-updates-found = A new version is available: { $version }
settings-updates-downloading = Downloading { $version }…
settings-updates-ready = { $version } is installed. Restart zand to use it.
settings-updates-failed = Couldn’t check for updates. Try again later.
settings-updates-install-failed = Couldn’t install the update: { $error }
settings-updates-off = In-app updates aren’t available in this build
settings-check-now = Check Now

## Theme names

settings-theme-name-zand-night = Zand Night Flight
settings-theme-name-zand-slate = Zand Distant Hills
settings-theme-name-ink = Ink Blue
settings-theme-name-ember = Ember
settings-theme-name-midnight = Midnight
settings-theme-name-dusk = Dusk
settings-theme-name-zand-day = Zand Daylight
settings-theme-name-zand-paper = Zand Rice Paper
settings-theme-name-sky = Clear Sky
settings-theme-name-paper = Plain Paper
settings-theme-name-vermilion = Vermilion
settings-theme-name-mist = Morning Mist

## The shortcuts page

settings-key-search = Search Shortcuts
settings-keys-search = Type a command name to search
settings-keys-search-record = Type a command name to search, or press { $key } to record keys
settings-keys-recording = Press the shortcut to look up; press Esc to stop
settings-keys-no-match = No matching commands
settings-keys-no-command = No command uses this shortcut

## The configuration file

settings-config-write-failed = Couldn’t write the configuration file: { $error }
settings-config-backed-up = The configuration file couldn’t be parsed; it was saved as { $path } and the new settings were written
settings-config-comments-backed-up = Settings are written without the comments of the configuration file; the file with its comments was saved as { $path }
