/*
 * Each template hands walk_chars a lambda that keeps its running state in captured locals and
 * returns false once the answer is settled. The result is then read from those locals, and the
 * walk's own return value is ignored.
 */
#pragma once
// The measuring walks of display_width.h, written once for both text forms.
// Included by display_width.cpp (UTF-8 text) and display_width_rope.cpp
// (rope slices), so code that measures only strings never links the rope.

#include "zand-core/char_walk.h"
#include "zand-core/display_width.h"

namespace zand::core::detail {

template <class Text> size_t prefix_width(const Text& line, size_t count, size_t tab_width) {
    check_tab_width(tab_width);
    size_t column = 0, seen = 0;
    // The lambda adds a char before it tests the count, so 0 would still measure one char.
    if (count == 0) return 0;
    walk_chars(line, [&](char32_t c) {
        column += char_display_width(c, column, tab_width);
        return ++seen < count;
    });
    return column;
}

template <class Text> size_t char_at_column(const Text& line, size_t target, size_t tab_width) {
    check_tab_width(tab_width);
    size_t index = 0, column = 0;
    std::optional<size_t> found;
    walk_chars(line, [&](char32_t c) {
        size_t w = char_display_width(c, column, tab_width);
        // `column` never exceeds `target` here, so a zero-width char cannot match.
        if (column + w > target) {
            // A tab 4 cells wide at column 0 gives its own index for targets 0 to 2 and the next
            // index for 3.
            found = target - column > w / 2 ? index + 1 : index;
            return false;
        }
        column += w;
        ++index;
        return true;
    });
    return found ? *found : index;
}

template <class Text> size_t leading_blank_count(const Text& line) {
    size_t n = 0;
    walk_chars(line, [&](char32_t c) {
        if (c != U' ' && c != U'\t') return false;
        ++n;
        return true;
    });
    return n;
}

template <class Text> std::optional<char32_t> first_non_blank_char(const Text& line) {
    std::optional<char32_t> found;
    walk_chars(line, [&](char32_t c) {
        if (c == U' ' || c == U'\t') return true;
        found = c;
        return false;
    });
    return found;
}

template <class Text> bool starts_with(const Text& line, std::string_view text) {
    auto* p = reinterpret_cast<const unsigned char*>(text.data());
    size_t i = 0;
    bool mismatch = false;
    walk_chars(line, [&](char32_t c) {
        if (i >= text.size()) return false;
        auto step = platform::utf8_decode(p + i, text.size() - i);
        if (step.cp != c) {
            mismatch = true;
            return false;
        }
        i += step.len;
        return i < text.size();
    });
    // A line that ends early has no mismatch but leaves `i` short of the text's size.
    return !mismatch && i >= text.size();
}

} // namespace zand::core::detail
