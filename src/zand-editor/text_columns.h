#pragma once
// Columns and grapheme steps over a document's text, rope or large: thin
// forms of the text core's line routines that read the line they need.

#include "zand-core/line_col.h"
#include "zand-editor/document_text.h"

#include <cstdint>

namespace zand::editor {

// (line, char index in the line); offsets past the end are clamped, and an offset at
// or inside a line break gives the end of the line's text.
core::LineCol char_to_line_col(const DocumentText& text, uint64_t char_offset);

// The grapheme-cluster boundary before / after an offset (a line break, CR LF
// included, is one step), and an offset snapped back to the start of its
// cluster.
uint64_t grapheme_start_before(const DocumentText& text, uint64_t char_offset);
uint64_t next_grapheme_boundary(const DocumentText& text, uint64_t char_offset);
uint64_t snap_to_grapheme_boundary(const DocumentText& text, uint64_t char_offset);

// The column reached after the first `count` chars of a line, and the char of
// the line under a column (see zand-core/display_width.h).
uint64_t line_prefix_width(const DocumentText& text, uint64_t line, uint64_t count, size_t tab_width);
uint64_t line_char_at_column(const DocumentText& text, uint64_t line, uint64_t column, size_t tab_width);

} // namespace zand::editor
