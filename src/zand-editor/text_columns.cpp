/*
 * Forwards the grapheme and line lookups to the text core, and measures columns in one line at a
 * time. The two column functions pick the source of that line: a slice into the rope when the text
 * has one, otherwise the line text that the document hands out.
 */
#include "zand-editor/text_columns.h"

#include "zand-core/display_width.h"
#include "zand-core/grapheme_movement.h"
#include "zand-core/rope_slice.h"

namespace zand::editor {

core::LineCol char_to_line_col(const DocumentText& text, uint64_t char_offset) {
    return core::char_to_line_col(text, char_offset);
}

uint64_t grapheme_start_before(const DocumentText& text, uint64_t char_offset) {
    return core::grapheme_start_before(text, char_offset);
}

uint64_t next_grapheme_boundary(const DocumentText& text, uint64_t char_offset) {
    return core::next_grapheme_boundary(text, char_offset);
}

uint64_t snap_to_grapheme_boundary(const DocumentText& text, uint64_t char_offset) {
    return core::snap_to_grapheme_boundary(text, char_offset);
}

uint64_t line_prefix_width(const DocumentText& text, uint64_t line, uint64_t count, size_t tab_width) {
    if (const Rope* rope = text.rope()) {
        // A line past the end reads the last line instead. The subtraction relies on the text
        // counting at least one line.
        auto slice = core::RopeSlice::line(*rope, size_t(std::min(line, text.len_lines() - 1)));
        return core::rope_slice_prefix_width(slice, size_t(count), tab_width);
    }
    return core::rope_slice_prefix_width(text.line_text(line), size_t(count), tab_width);
}

uint64_t line_char_at_column(const DocumentText& text, uint64_t line, uint64_t column, size_t tab_width) {
    if (const Rope* rope = text.rope()) {
        // Same clamp as in line_prefix_width, so both directions of the column mapping agree on
        // which line a too-large index means.
        auto slice = core::RopeSlice::line(*rope, size_t(std::min(line, text.len_lines() - 1)));
        return core::char_at_column(slice, size_t(column), tab_width);
    }
    return core::char_at_column(text.line_text(line), size_t(column), tab_width);
}

} // namespace zand::editor
