## Preview modes

preview-mode-source = Source
preview-mode-split = Split
preview-mode-preview = Preview
preview-mode-unsupported = Only SVG, Markdown, CSV, and TSV files can be previewed

## Image failures

preview-image-not-regular-file = Not a regular file
preview-image-empty = Image is empty
preview-image-truncated = File is incomplete
preview-image-format-unknown = Unrecognized image format
preview-image-format-unsupported = Unsupported image format
preview-image-decode-failed = Can’t decode image ({ $error })
preview-image-too-large = Image is too large
preview-image-dimensions-too-large = { $width } × { $height }, dimensions too large
preview-image-size-unreadable = Can’t read image dimensions
preview-image-size-mismatch = Decoded size doesn’t match the declared size
preview-image-width-invalid = Invalid width
preview-image-no-frames = Image contains no frames
preview-image-icon-empty = Icon contains no images
preview-image-palette-incomplete = Palette is incomplete
preview-image-palette-unexpanded = Palette not expanded
preview-image-bitmap-header-unknown = Unrecognized bitmap header
preview-image-bmp-compressed = Compressed BMP isn’t supported
preview-image-bmp-depth-unsupported = { $bits }-bit BMP isn’t supported

## SVG failures

preview-svg-not-svg = Not an SVG file
preview-svg-xml-error = Malformed XML ({ $error })
preview-svg-entities-too-large = Entities expand to too much content
preview-svg-nesting-too-deep = Elements nested more than { $max } levels deep

## Skipped SVG content

preview-svg-missing-animation = animations
preview-svg-missing-clip-text = text in clip paths
preview-svg-missing-filter-effects = some filter effects
preview-svg-missing-foreign-object = embedded web content
preview-svg-missing-image-not-found = missing images
preview-svg-missing-image-undecodable = undecodable images
preview-svg-missing-images-too-large = too many embedded images
preview-svg-missing-markers = markers
preview-svg-missing-nested-svg = embedded SVG images
preview-svg-missing-remote-images = remote images
preview-svg-missing-selectors = some CSS selectors
preview-svg-missing-text = text
preview-svg-missing-text-path = text on paths
preview-svg-missing-too-many-effects = too many clips, masks, patterns and filters

## Markdown preview and table toolbar

preview-markdown-parse-failed = Couldn’t parse the Markdown preview; showing the previous result
preview-markdown-image-alt = Image
preview-markdown-download-failed = Download failed
preview-markdown-cache-folder-invalid = The image cache folder can’t be used safely
preview-markdown-code-copied = Copied code
preview-markdown-heading-not-found = This heading isn’t in the document
preview-markdown-link-file-not-found = The linked file wasn’t found
preview-markdown-link-open-failed = Couldn’t open the link: { $error }
preview-table-insert-row = Insert Row
preview-table-insert-column = Insert Column
preview-table-delete-row = Delete Row
preview-table-delete-column = Delete Column
preview-table-delete = Delete Table

## Table preview

preview-table-sheet = Sheet { $number }
preview-table-empty = This sheet is empty
preview-table-no-sheets = The workbook has no sheets to show
preview-table-truncated = The table is too large; only the first part is shown
preview-table-too-large = The file is too large
preview-table-invalid = Not a valid xlsx file
preview-table-unsupported = Encrypted and zip64 xlsx files aren’t supported
preview-table-damaged = The workbook is damaged ({ $part })

## Opening in a browser

preview-browser-open = Open in Browser
preview-browser-unsaved = Opened in the browser. It shows the last saved version; you have unsaved changes.
preview-browser-failed = Couldn’t open the browser: { $error }
