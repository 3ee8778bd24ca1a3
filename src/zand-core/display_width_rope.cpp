// The rope-slice forms of display_width.h.

#include "zand-core/display_width.h"

#include "zand-core/display_width_impl.h"

namespace zand::core {

size_t rope_slice_prefix_width(const RopeSlice& line, size_t count, size_t tab_width) {
    return detail::prefix_width(line, count, tab_width);
}

size_t char_at_column(const RopeSlice& line, size_t column, size_t tab_width) {
    return detail::char_at_column(line, column, tab_width);
}

size_t leading_blank_count(const RopeSlice& line) {
    return detail::leading_blank_count(line);
}
std::optional<char32_t> first_non_blank_char(const RopeSlice& line) {
    return detail::first_non_blank_char(line);
}
bool rope_slice_starts_with(const RopeSlice& line, std::string_view text) {
    return detail::starts_with(line, text);
}

void push_rope_slice_limited(std::string& dest, const RopeSlice& slice, size_t byte_limit) {
    // Chunk by chunk: the first chunk that does not fit is cut at a char
    // boundary and ends the copy.
    slice.for_each_chunk([&](std::string_view piece) {
        size_t before = dest.size();
        push_rope_slice_limited(dest, piece, byte_limit);
        return dest.size() - before == piece.size();
    });
}

} // namespace zand::core
