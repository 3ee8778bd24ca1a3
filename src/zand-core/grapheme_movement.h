#pragma once
// Caret steps by grapheme cluster: within a line by extended grapheme
// clusters, over a line break (CR LF included) as one step. Each search sees
// at most GRAPHEME_WINDOW chars of the current line, so no step costs more
// for a long line or a long cluster.
//
// The text type needs the line queries of char_to_line_col (line_col.h) plus
// len_lines() and slice_string(start, end): a Rope or a document text.

#include "zand-core/line_col.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace zand::core {

inline constexpr uint64_t GRAPHEME_WINDOW = 64;

// Chars before the last cluster of a non-empty window.
size_t last_grapheme_start_chars(std::string_view window_utf8);
// Chars of the first cluster of a non-empty window.
size_t first_grapheme_len_chars(std::string_view window_utf8);

template <class Text> uint64_t grapheme_start_before(const Text& text, uint64_t offset) {
    LineCol pos = char_to_line_col(text, offset);
    if (pos.char_in_line == 0) {
        if (pos.line == 0) return 0;
        return text.line_to_char(pos.line - 1) + text.line_len_chars(pos.line - 1);
    }
    uint64_t line_start = text.line_to_char(pos.line);
    uint64_t from = pos.char_in_line > GRAPHEME_WINDOW ? pos.char_in_line - GRAPHEME_WINDOW : 0;
    auto window = text.slice_string(line_start + from, line_start + pos.char_in_line);
    return line_start + from + last_grapheme_start_chars(window);
}

template <class Text> uint64_t next_grapheme_boundary(const Text& text, uint64_t offset) {
    LineCol pos = char_to_line_col(text, offset);
    uint64_t line_start = text.line_to_char(pos.line);
    uint64_t len = text.line_len_chars(pos.line);
    if (pos.char_in_line < len) {
        uint64_t to = std::min(len, pos.char_in_line + GRAPHEME_WINDOW);
        auto window = text.slice_string(line_start + pos.char_in_line, line_start + to);
        return line_start + pos.char_in_line + first_grapheme_len_chars(window);
    }
    if (pos.line + 1 < text.len_lines()) return text.line_to_char(pos.line + 1);
    return line_start + len;
}

// The offset itself when it is a boundary, else the start of its cluster.
template <class Text> uint64_t snap_to_grapheme_boundary(const Text& text, uint64_t offset) {
    uint64_t before = grapheme_start_before(text, offset);
    if (next_grapheme_boundary(text, before) == offset) return offset;
    return before;
}

} // namespace zand::core
