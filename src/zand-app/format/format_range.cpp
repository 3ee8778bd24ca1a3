/*
 * Clamps a char selection to the text and turns it into 1-based lines and 0-based UTF-16 offsets.
 */
#include "zand-app/format/format_range.h"

#include <algorithm>

namespace zand::app {

namespace {

// UTF-16 code units before char `offset`, a CR LF pair counting as one.
uint64_t utf16_offset(const platform::Rope& text, uint64_t offset) {
    platform::RopeChars chars = text.chars_at(0);
    uint64_t units = 0;
    bool after_cr = false;
    for (uint64_t k = 0; k < offset; ++k) {
        std::optional<char32_t> c = chars.next();
        if (!c) break;
        // For "a", CR, LF and one char above U+FFFF, offset 4 gives 1 + 1 + 0 + 2 = 4 units.
        if (!(after_cr && *c == U'\n')) units += *c >= 0x10000 ? 2 : 1;
        after_cr = *c == U'\r';
    }
    return units;
}

} // namespace

tools::FormatRange format_range_of(const platform::Rope& text, core::Selection selection) {
    const uint64_t len = text.len_chars();
    const uint64_t start = std::min(selection.start(), len);
    const uint64_t end = std::min(selection.end(), len);
    tools::FormatRange range;
    const uint64_t start_line = text.char_to_line(start);
    uint64_t end_line = text.char_to_line(end);
    if (end_line > start_line && text.line_to_char(end_line) == end) --end_line;
    range.start_line = start_line + 1;
    range.end_line = end_line + 1;
    range.end_column = text.line_len_chars(end_line) + 1;
    range.start_offset = utf16_offset(text, start);
    range.end_offset = utf16_offset(text, end);
    return range;
}

} // namespace zand::app
