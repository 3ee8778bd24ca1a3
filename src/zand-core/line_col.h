#pragma once
// Char offset → (line, char index in the line) over any text with the rope's
// line queries: a Rope, or the editor's document text.

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace zand::core {

// The name says "column", but the second field is a char index within the
// line, not display cells (those come from display_width.h).
struct LineCol {
    uint64_t line = 0;         // lines from the text's start
    uint64_t char_in_line = 0; // chars from the line's first char
    bool operator==(const LineCol&) const = default;
};

// The offset is clamped to the text; the char index to the line's text, so an
// offset inside a CR LF or at a line break gives the end of the line's text.
// Text needs len_chars(), char_to_line(), line_to_char() and line_len_chars()
// (without the break).
template <class Text> LineCol char_to_line_col(const Text& text, uint64_t char_offset) {
    uint64_t offset = std::min<uint64_t>(char_offset, text.len_chars());
    uint64_t line = text.char_to_line(offset);
    uint64_t start = text.line_to_char(line);
    uint64_t char_in_line = std::min<uint64_t>(offset - start, text.line_len_chars(line));
    return {line, char_in_line};
}

} // namespace zand::core
