## Welcome page

editor-welcome-open-file = Open File
editor-welcome-open-folder = Open Folder
editor-welcome-new-file = New File
editor-welcome-go-to-file = Go to File
editor-welcome-find-in-files = Find in Files
editor-welcome-toggle-sidebar = Show or Hide Sidebar
editor-welcome-settings = Settings
editor-no-open-file = No open file
editor-open-folder-first = Open a folder first

## Find and replace

editor-no-match = No matches
editor-no-other-match = No other matches
editor-too-many-matches = Too many matches; selected only the first { $count }
editor-too-many-cursors = Too many cursors; kept only { $count }
editor-find-large-filter = The file is too large to show only matching lines
editor-find-large-multiline = Multiline search isn’t supported in large files
editor-large-no-multi-cursor = The file is too large for multi-cursor search
editor-replace-none = No matches to replace
editor-replaced = Replaced { $count } { $count ->
        [one] occurrence
       *[other] occurrences
    }
editor-replace-too-long = The matched text is too long to replace
editor-replace-all-pending = Search isn’t finished yet; try Replace All again shortly
editor-replace-all-too-many = More than 10,000 matches; can’t replace all
editor-replace-all-gave-up = The regular expression backtracked too much on some lines, so the results are incomplete; can’t replace all

## Wrap and folding

editor-word-wrap-on = Word wrap on
editor-word-wrap-off = Word wrap off
editor-word-wrap-on-large = Word wrap on (this file is too large to wrap)
editor-word-wrap-on-table = Word wrap on (column-aligned tables don’t wrap)
editor-fold-large = The file is too large to fold
editor-line-truncated = … Line too long; only the beginning is shown

## Bookmarks and symbols

editor-bookmark-added = Bookmark added
editor-bookmark-removed = Bookmark removed
editor-bookmark-none = No bookmarks in this file
editor-bookmark-cleared = { $count ->
        [one] Cleared { $count } bookmark
       *[other] Cleared { $count } bookmarks
    }
editor-places-bookmarks = Bookmarks
editor-places-bookmarks-count = { $count } { $count ->
        [one] bookmark
       *[other] bookmarks
    }
editor-places-definitions-count = { $count } { $count ->
        [one] definition
       *[other] definitions
    }
editor-places-usages-count = { $count } { $count ->
        [one] usage
       *[other] usages
    }
editor-places-definitions-suffix = { " " }— Definitions
editor-places-usages-suffix = { " " }— Usages
editor-places-no-match = No matches
editor-definition-no-name = No name to look up at the cursor
editor-definition-not-found = No definition of “{ $name }” found
editor-definition-at-caret = The cursor is already at the definition of “{ $name }”
editor-usages-not-found = No other usages of “{ $name }” found
editor-symbol-function = Function
editor-symbol-method = Method
editor-symbol-type = Type
editor-symbol-variable = Variable
editor-symbol-module = Module
editor-symbol-heading = Heading
editor-symbol-section = Section

## Diff view

editor-diff-identical = No Differences
editor-diff-empty-file = Empty File
editor-diff-unchanged-lines = { $count } unchanged { $count ->
        [one] line
       *[other] lines
    }
editor-large-cannot-compare = The file is too large to compare
editor-blame-uncommitted = Uncommitted

## Encodings

editor-encoding-gb18030 = Simplified Chinese (GB18030)
editor-encoding-gbk = Simplified Chinese (GBK)
editor-encoding-big5 = Traditional Chinese (Big5)
editor-encoding-shift-jis = Japanese (Shift JIS)
editor-encoding-euc-jp = Japanese (EUC-JP)
editor-encoding-euc-kr = Korean (EUC-KR)
editor-encoding-windows-1252 = Western (Windows 1252)
editor-encoding-mac-roman = Western (Mac Roman)
editor-encoding-windows-1250 = Central European (Windows 1250)
editor-encoding-windows-1251 = Cyrillic (Windows 1251)
editor-encoding-koi8-r = Cyrillic (KOI8-R)
editor-encoding-windows-1253 = Greek (Windows 1253)
editor-encoding-windows-1254 = Turkish (Windows 1254)
editor-encoding-windows-1255 = Hebrew (Windows 1255)
editor-encoding-windows-1256 = Arabic (Windows 1256)
editor-encoding-windows-1257 = Baltic (Windows 1257)
editor-encoding-windows-1258 = Vietnamese (Windows 1258)
editor-encoding-windows-874 = Thai (Windows 874)
editor-encoding-lossy = Non-UTF-8
editor-encoding-binary = Binary
editor-encoding-unencodable = “{ $char }” can’t be saved in { $encoding }; use “Save with Encoding” to save as UTF-8

## Reading and writing files

editor-reading = Reading “{ $name }”…
editor-open-binary = The file appears to be binary
editor-open-too-large = The file is too large ({ $size } MB); files up to { $limit } GB can be opened
editor-unreadable-not-found = The file doesn’t exist
editor-unreadable-permission = You don’t have permission to read the file
editor-unreadable-failed = Couldn’t read the file: { $error }
editor-unsupported-image = Image
editor-unsupported-workbook = Workbook
editor-unsupported-binary = Binary file or unsupported text encoding ({ $size }); can’t show a preview
editor-unsupported-too-large = The file is too large ({ $size } GB, limit { $limit } GB) to show a preview
editor-unsupported-unreadable = { $reason }; can’t show a preview
editor-size-bytes = { $count ->
        [one] { $count } byte
       *[other] { $count } bytes
    }
editor-preview-failed = Couldn’t show the preview: { $reason }
editor-retry = Retry
editor-open-anyway = Open Anyway
editor-open-with-default-app = Open with Default App
editor-show-source = Show Source
editor-file-no-path = The file has no path yet
editor-file-is-binary = This is a binary file
editor-file-read-only = The file is read-only
editor-original-changed = The file on disk was changed by another program after it was opened; can’t save
editor-moved-while-saving = The file was moved while it was being saved
editor-temp-file-failed = Couldn’t create a temporary file
editor-large-identity = The file has multiple hard links or belongs to another user, and saving a large file replaces it, which would break the links or change the owner; can’t save
editor-large-original-truncated = Reading the original file failed or it was truncated; the content is incomplete
editor-large-utf8-only = The file is too large; it can only be opened as UTF-8
editor-large-whole-file = The file is too large for this operation on the whole file
editor-selection-too-large-to-edit = The selection is larger than 16 MB and can’t be edited

## External programs

editor-process-timeout = Timed out
editor-process-too-large = Too much output
editor-process-cancelled = Cancelled
editor-process-no-stdout = Couldn’t get standard output

## Read-only reasons

editor-readonly-pending = The file hasn’t been read yet
editor-readonly-unsupported = The file can’t be previewed or edited
editor-readonly-previewing = Previewing; switch to the source to edit
editor-readonly-tab = This tab is read-only
editor-readonly-binary = Binary file; opened as read-only
editor-readonly-long-lines = The file has lines longer than 16 MB; opened as read-only
editor-readonly-not-utf8 = The file isn’t UTF-8 encoded; opened as read-only

## Copy and paste

editor-selection-copied = Copied selection
editor-selection-too-large-to-copy = The selection is larger than { $size } MB and can’t be copied
editor-clipboard-unavailable = The clipboard isn’t available
editor-paste-clipboard-empty = The clipboard is empty
editor-paste-copied-item = Copied “{ $name }”
editor-paste-copied-items = { $count ->
        [one] Copied { $count } item
       *[other] Copied { $count } items
    }
editor-paste-cut-item = Cut “{ $name }”
editor-paste-cut-items = Cut { $count } { $count ->
        [one] item
       *[other] items
    }
editor-paste-copy-failed = Couldn’t copy “{ $name }”: { $error }
editor-paste-failed = Couldn’t paste “{ $name }”: { $error }
editor-paste-cannot-copy = This item can’t be copied
editor-paste-into-itself = A folder can’t be copied into itself or into one of its subfolders
editor-paste-copy-name = { $stem } copy{ $ext }
editor-paste-copy-name-numbered = { $stem } copy { $number }{ $ext }
editor-paste-image-markdown-only = Images can only be pasted into Markdown files or the file tree
editor-paste-image-save-first = Save this file first; the image will be saved in its folder
editor-paste-image-save-failed = Couldn’t save the image: { $error }
