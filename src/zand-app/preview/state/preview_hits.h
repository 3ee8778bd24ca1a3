#pragma once
// What the window asks of the Markdown preview about one place: the text
// position under a point, and the block of the source that holds the caret.

#include <cstdint>

namespace zand::app {

// The text position under a point of the preview.
struct PreviewHit {
    enum Kind : uint64_t { Text = 0, Source = 1, Nothing = 2 };
    uint64_t kind = Nothing;
    uint64_t source_offset = 0; // bytes from the block's source start (kind Source)
    uint64_t text_offset = 0;   // chars into the preview's plain text
    uint64_t block = 0;         // index of the laid-out block
};

// The block of the parsed preview that holds the caret. Byte offsets into
// the document's current text; ends are corrected by the text's growth
// since the parse.
struct MarkdownCaretBlock {
    uint64_t line = 0;         // the caret's line
    uint64_t block = 0;        // index of the top-level block holding `entry_start`
    uint64_t block_start = 0;
    uint64_t block_end = 0;
    uint64_t entry_start = 0;
    uint64_t line_end = 0;     // end of the caret's line, not before `caret`
    uint64_t version = 0;      // the document's text version
    uint64_t caret = 0;
    bool inline_text = false;  // a paragraph or heading, edited in place
    bool table = false;
    bool first_line = false;   // the caret stands on the entry's first line (for the painter)
};

} // namespace zand::app
