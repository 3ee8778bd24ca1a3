/*
 * Splits one line greedily into visual rows and finds a char's column on its row. wrap_line_breaks
 * fills a row until a char overflows, then, unless that char is blank, walks back to the nearest
 * place wrap_break_allowed accepts. visual_column_in_row takes the resulting LineWrap with the
 * same line and adds up widths from the row's start. Both need the same tab width, or columns and
 * breaks disagree.
 */
#include "zand-core/soft_wrap.h"

#include "zand-core/char_walk.h"
#include "zand-core/display_width.h"

#include <algorithm>

namespace zand::core {
namespace {

bool is_blank(char32_t c) {
    return c == U' ' || c == U'\t';
}

// Closing punctuation and small kana: never the first char of a row.
bool never_starts_row(char32_t c) {
    if (c < 0x80) {
        switch (c) {
        case '!':
        case '%':
        case ')':
        case ',':
        case '.':
        case ':':
        case ';':
        case '?':
        case ']':
        case '}':
            return true;
        default:
            return false;
        }
    }
    switch (c) {
    case 0x00B7:
    case 0x2019:
    case 0x201D:
    case 0x2026:
    case 0x2030:
    case 0x3001:
    case 0x3002:
    case 0x3005:
    case 0x3009:
    case 0x300B:
    case 0x300D:
    case 0x300F:
    case 0x3011:
    case 0x309D:
    case 0x309E:
    case 0x30FC:
    case 0xFF01:
    case 0xFF09:
    case 0xFF0C:
    case 0xFF1A:
    case 0xFF1B:
    case 0xFF1F:
    case 0xFF5E:
    // small hiragana
    case 0x3041:
    case 0x3043:
    case 0x3045:
    case 0x3047:
    case 0x3049:
    case 0x3063:
    case 0x3083:
    case 0x3085:
    case 0x3087:
    case 0x308E:
    case 0x3095:
    case 0x3096:
    // small katakana
    case 0x30A1:
    case 0x30A3:
    case 0x30A5:
    case 0x30A7:
    case 0x30A9:
    case 0x30C3:
    case 0x30E3:
    case 0x30E5:
    case 0x30E7:
    case 0x30EE:
    case 0x30F5:
    case 0x30F6:
        return true;
    default:
        return false;
    }
}

// Opening brackets and quotes: never the last char of a row.
bool never_ends_row(char32_t c) {
    switch (c) {
    case '#':
    case '$':
    case '(':
    case '[':
    case '{':
    case 0x2018:
    case 0x201C:
    case 0x3008:
    case 0x300A:
    case 0x300C:
    case 0x300E:
    case 0x3010:
    case 0xFF08:
    case 0xFFE5:
        return true;
    default:
        return false;
    }
}

bool breaks_after_ascii_punct(char32_t c) {
    switch (c) {
    case '!':
    case '&':
    case ')':
    case ',':
    case '-':
    case '/':
    case ':':
    case ';':
    case '>':
    case '?':
    case ']':
    case '|':
    case '}':
        return true;
    default:
        return false;
    }
}

// Setting bit 0x20 folds upper case onto lower, 'A' (0x41) to 'a' (0x61), so one range test
// excludes both cases.
bool is_ascii_punct(char32_t c) {
    return c > 0x20 && c < 0x7F && !(c >= '0' && c <= '9') && !((c | 0x20) >= 'a' && (c | 0x20) <= 'z');
}

} // namespace

bool is_cjk_char(char32_t c) {
    return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0x303E) || (c >= 0x3041 && c <= 0x4DBF) ||
           (c >= 0x4E00 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) || (c >= 0xFFE0 && c <= 0xFFE6) ||
           (c >= 0x20000 && c <= 0x3FFFD);
}

// The order decides: the two vetoes come first, so there is no break before ')' even after a
// space. A run of blanks is not split. After ASCII punctuation the next char must not be
// punctuation too: "a->b" breaks after '>' but not between '-' and '>'.
bool wrap_break_allowed(char32_t prev, char32_t next) {
    if (never_starts_row(next)) return false;
    if (never_ends_row(prev)) return false;
    if (is_blank(prev)) return !is_blank(next);
    if (is_cjk_char(prev) || is_cjk_char(next)) return true;
    if (breaks_after_ascii_punct(prev)) return !is_ascii_punct(next);
    return false;
}

LineWrap wrap_line_breaks(std::span<const char32_t> chars, size_t width_limit, size_t tab_width) {
    check_tab_width(tab_width);
    const size_t limit = std::max<size_t>(width_limit, 1);
    const size_t n = chars.size();
    LineWrap wrap;

    // One pass decides whether the line fits; most lines do.
    size_t column = 0;
    bool fits = true;
    for (char32_t c : chars) {
        column += char_display_width(c, column, tab_width);
        if (column > limit) {
            fits = false;
            break;
        }
    }
    if (fits) return wrap;

    size_t lead = 0, indent = 0;
    while (lead < n && is_blank(chars[lead])) {
        indent += char_display_width(chars[lead], indent, tab_width);
        ++lead;
    }
    // The indentation is repeated only up to half the limit, which leaves continuation rows room
    // for text: at limit 10 an indent of 5 stays, 6 becomes 0.
    if (2 * indent > limit) indent = 0;
    wrap.indent = indent;

    size_t s = 0;   // start of the current row
    column = 0;     // running column on the row
    size_t fit = 0; // index after the last char that ended within the limit
    while (true) {
        size_t i = s;
        for (; i < n; ++i) {
            size_t e = column + char_display_width(chars[i], column, tab_width);
            // A row takes its first char even when that is wider than the limit; otherwise the
            // same break could be pushed for ever.
            if (i != s && e > limit) break;
            column = e;
            if (e <= limit) fit = i + 1;
        }
        if (i >= n) break;

        size_t b;
        if (is_blank(chars[i])) {
            // Blanks that overflow stay on the row; the next row starts after them.
            b = i;
            while (b < n && is_blank(chars[b]))
                ++b;
            // Trailing blanks get no row of their own, so a line over the limit can still end up
            // without breaks.
            if (b >= n) break;
        } else {
            // The first row keeps the indentation and at least one char after it.
            size_t low = s == 0 ? std::min(i, lead + 1) : s + 1;
            // c stays between low and i, so the row is not empty and chars[c] exists. At limit 10,
            // "hello world" overflows at i = 10 and c steps back to 6, after the space.
            size_t c = std::max(fit, low);
            while (c > low && !wrap_break_allowed(chars[c - 1], chars[c]))
                --c;
            // The walk can reach low without finding a legal break; the row is then cut at i, as
            // "abcdefgh" at limit 3 is at 3 and 6.
            b = wrap_break_allowed(chars[c - 1], chars[c]) ? c : i;
        }
        if (b >= n) break;
        wrap.breaks.push_back(b);
        s = b;
        column = indent;
        fit = b;
    }
    return wrap;
}

namespace detail {
// Needs ascending breaks. upper_bound puts a char that sits on a break on the row it opens: with
// breaks {6}, char 6 gives start 6, char 5 the first row at column 0.
RowStart row_start_of(const LineWrap& wrap, size_t char_index) {
    auto& starts = wrap.breaks;
    size_t k = size_t(std::upper_bound(starts.begin(), starts.end(), char_index) - starts.begin());
    if (k == 0) return {0, 0};
    return {starts[k - 1], wrap.indent};
}

void check_row_start(size_t row_start, size_t line_chars) {
    ZAND_INVARIANT(row_start <= line_chars, "line wrap row start past the end of its line");
}
} // namespace detail

size_t visual_column_in_row(std::string_view line, const LineWrap& wrap, size_t char_index,
                            size_t tab_width) {
    check_tab_width(tab_width);
    auto row = detail::row_start_of(wrap, char_index);
    size_t from = platform::utf8_char_to_byte(line, row.start);
    // Only a row start that reaches the end needs the full count.
    if (from == line.size() && row.start > 0)
        detail::check_row_start(row.start, platform::utf8_char_count(line));
    size_t column = row.column, todo = char_index - row.start;
    if (todo == 0) return column;
    walk_chars(line.substr(from), [&](char32_t c) {
        column += char_display_width(c, column, tab_width);
        return --todo > 0;
    });
    return column;
}

} // namespace zand::core
