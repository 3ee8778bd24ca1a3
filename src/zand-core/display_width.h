#pragma once
// Measuring text on the cell grid: char widths with tab stops, the column
// reached after a prefix, the char under a column, and the small line
// utilities shared by edit commands, indentation detection and painting.
//
// Every function comes in two forms: over a line as UTF-8 text and over a
// rope slice. Positions are char offsets; columns count cells from 0 at the
// start of the text given. A tab width of 0 is a bug.

#include "zand-core/rope_slice.h"
#include "zand-platform/invariant.h"
#include "zand-platform/unicode.h"

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zand::core {

inline void check_tab_width(size_t tab_width) {
    ZAND_INVARIANT(tab_width >= 1, "tab width 0");
}

// Width in columns of a char placed at `column`. Tabs reach the next tab
// stop; C0 and C1 controls and DEL take no cell.
inline size_t char_display_width(char32_t c, size_t column, size_t tab_width) {
    if (c == U'\t') {
        check_tab_width(tab_width);
        return tab_width - column % tab_width;
    }
    if (c < 0x7F) return c >= 0x20 ? 1 : 0;
    if (c <= 0x9F) return 0;
    return size_t(platform::char_width(c));
}

// The column reached after the first `count` chars (fewer when the text is
// shorter).
size_t rope_slice_prefix_width(std::string_view line, size_t count, size_t tab_width);
size_t rope_slice_prefix_width(const RopeSlice& line, size_t count, size_t tab_width);

// The char index a click or caret at `column` lands on: the left half of a
// char (both columns of a wide char) gives the index before it, past its half
// the index after it; zero-width chars are never selected by a column.
size_t char_at_column(std::string_view line, size_t column, size_t tab_width);
size_t char_at_column(const RopeSlice& line, size_t column, size_t tab_width);

// count + 1 columns: before each char, and last the column after the last char.
std::vector<size_t> char_column_offsets(std::span<const char32_t> chars, size_t tab_width);

// The widest of the lines in columns, each summed char by char with the
// running column; none for no lines.
std::optional<size_t> widest_line_columns(std::span<const std::u32string_view> lines, size_t tab_width);

// Leading spaces and tabs.
size_t leading_blank_count(std::string_view line);
size_t leading_blank_count(const RopeSlice& line);
std::optional<char32_t> first_non_blank_char(std::string_view line);
std::optional<char32_t> first_non_blank_char(const RopeSlice& line);

// Whether the line's first chars are all the chars of `text`.
bool rope_slice_starts_with(std::string_view line, std::string_view text);
bool rope_slice_starts_with(const RopeSlice& line, std::string_view text);

// Only spaces and tabs, ignoring CR and LF chars at the end.
bool text_is_blank(std::string_view text);

// Appends the text so that `dest` stays within `byte_limit` bytes in total,
// never ending inside a multi-byte char.
void push_rope_slice_limited(std::string& dest, std::string_view text, size_t byte_limit);
void push_rope_slice_limited(std::string& dest, const RopeSlice& slice, size_t byte_limit);

// Every selection except the one at `index` (all of them when it is past the end).
template <class Selection>
std::vector<Selection> selections_without_index(std::span<const Selection> selections, size_t index) {
    std::vector<Selection> out;
    out.reserve(selections.size());
    for (size_t i = 0; i < selections.size(); ++i)
        if (i != index) out.push_back(selections[i]);
    return out;
}

} // namespace zand::core
