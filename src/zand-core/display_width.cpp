/*
 * Measures lines given as UTF-8 text or as decoded chars, with small helpers for blanks, prefixes
 * and bounded copies. The string_view walks forward to templates shared with the rope forms, while
 * the functions over decoded chars loop here and carry the running column, since a tab's width
 * depends on it.
 */
#include "zand-core/display_width.h"

#include "zand-core/display_width_impl.h"

#include <algorithm>

namespace zand::core {

size_t rope_slice_prefix_width(std::string_view line, size_t count, size_t tab_width) {
    return detail::prefix_width(line, count, tab_width);
}

size_t char_at_column(std::string_view line, size_t column, size_t tab_width) {
    return detail::char_at_column(line, column, tab_width);
}

std::vector<size_t> char_column_offsets(std::span<const char32_t> chars, size_t tab_width) {
    // Checked up front, because text without tabs would otherwise never test the width.
    check_tab_width(tab_width);
    std::vector<size_t> out(chars.size() + 1);
    bool printable_ascii = true;
    for (char32_t c : chars) {
        if (c < 0x20 || c > 0x7E) {
            printable_ascii = false;
            break;
        }
    }
    // Every char fills one cell here, so column equals index.
    if (printable_ascii) {
        for (size_t j = 0; j < out.size(); ++j)
            out[j] = j;
        return out;
    }
    // With tab width 4, "a\tb" gives 0, 1, 4, 5.
    for (size_t j = 0; j < chars.size(); ++j)
        out[j + 1] = out[j] + char_display_width(chars[j], out[j], tab_width);
    return out;
}

std::optional<size_t> widest_line_columns(std::span<const std::u32string_view> lines, size_t tab_width) {
    check_tab_width(tab_width);
    if (lines.empty()) return std::nullopt;
    size_t widest = 0;
    for (std::u32string_view line : lines) {
        size_t column = 0;
        for (char32_t c : line)
            column += char_display_width(c, column, tab_width);
        widest = std::max(widest, column);
    }
    return widest;
}

size_t leading_blank_count(std::string_view line) {
    return detail::leading_blank_count(line);
}
std::optional<char32_t> first_non_blank_char(std::string_view line) {
    return detail::first_non_blank_char(line);
}

bool rope_slice_starts_with(std::string_view line, std::string_view text) {
    return detail::starts_with(line, text);
}

bool text_is_blank(std::string_view text) {
    size_t end = text.size();
    while (end > 0 && (text[end - 1] == '\r' || text[end - 1] == '\n'))
        --end;
    // A line break before other text still makes it non-blank; empty text is blank.
    for (size_t i = 0; i < end; ++i)
        if (text[i] != ' ' && text[i] != '\t') return false;
    return true;
}

void push_rope_slice_limited(std::string& dest, std::string_view text, size_t byte_limit) {
    // A `dest` already past the limit gets room 0, as the unsigned subtraction would wrap.
    size_t room = dest.size() >= byte_limit ? 0 : byte_limit - dest.size();
    if (text.size() <= room) {
        dest.append(text);
        return;
    }
    dest.append(text.substr(0, platform::utf8_floor_char_boundary(text, room)));
}

} // namespace zand::core
