#include "zand-preview/markdown/emoji_shortcodes.h"

#include <array>

namespace zand::preview {
namespace {

constexpr std::string_view TABLE =
#include "zand-preview/markdown/emoji_shortcodes.inc"
    ;

constexpr size_t LINES = 1'913;

constexpr bool is_shortcode_byte(char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '_';
}

// The table's shape, checked by the compiler so that a regenerated table
// that breaks it fails to build: the size, the line count, every line
// "shortcode<TAB>emoji\n" with a short shortcode of the allowed bytes and a
// non-empty emoji, and the shortcodes strictly ascending by bytes (so sorted
// and unique, as the binary search needs).
constexpr bool table_is_sound() {
    if (TABLE.size() != 34'774 || TABLE.back() != '\n') return false;
    size_t lines = 0, pos = 0;
    std::string_view previous;
    while (pos < TABLE.size()) {
        size_t tab = TABLE.find('\t', pos), end = TABLE.find('\n', pos);
        if (tab == std::string_view::npos || end == std::string_view::npos || tab > end) return false;
        std::string_view code = TABLE.substr(pos, tab - pos);
        if (code.empty() || code.size() > MAX_SHORTCODE_LEN || end == tab + 1) return false;
        for (char c : code)
            if (!is_shortcode_byte(c)) return false;
        if (lines > 0 && !(previous < code)) return false;
        previous = code;
        ++lines;
        pos = end + 1;
    }
    return lines == LINES && TABLE.starts_with("+1\t") && previous == "zzz";
}
static_assert(table_is_sound(), "the emoji shortcode table is malformed");

// The line starts, found by the compiler: a lookup builds nothing at run
// time, so the first one in a process is as quick as any.
constexpr std::array<uint32_t, LINES> LINE_STARTS = [] {
    std::array<uint32_t, LINES> starts{};
    size_t pos = 0;
    for (uint32_t& start : starts) {
        start = uint32_t(pos);
        pos = TABLE.find('\n', pos) + 1;
    }
    return starts;
}();

} // namespace

const std::string_view EMOJI_SHORTCODES = TABLE;

std::span<const uint32_t> emoji_line_starts() {
    return LINE_STARTS;
}

uint64_t emoji_line_starts_builds() {
    return 0;
}

std::strong_ordering compare_shortcode(size_t line_start, std::string_view name) {
    // Byte by byte up to the tab that ends the shortcode: no search for the
    // tab first, as the binary search asks this a dozen times a lookup.
    for (size_t i = line_start, k = 0;; ++i, ++k) {
        bool code_ended = TABLE[i] == '\t', name_ended = k == name.size();
        if (code_ended || name_ended)
            return code_ended == name_ended ? std::strong_ordering::equal
                   : code_ended             ? std::strong_ordering::less
                                            : std::strong_ordering::greater;
        if (TABLE[i] != name[k])
            return static_cast<unsigned char>(TABLE[i]) < static_cast<unsigned char>(name[k])
                       ? std::strong_ordering::less
                       : std::strong_ordering::greater;
    }
}

std::optional<std::string_view> lookup_emoji(std::string_view name) {
    if (name.empty() || name.size() > MAX_SHORTCODE_LEN) return std::nullopt;
    std::span<const uint32_t> starts = emoji_line_starts();
    size_t size = starts.size(), base = 0;
    while (size > 1) {
        size_t half = size / 2, mid = base + half;
        if (compare_shortcode(starts[mid], name) != std::strong_ordering::greater) base = mid;
        size -= half;
    }
    if (compare_shortcode(starts[base], name) != std::strong_ordering::equal) return std::nullopt;
    size_t tab = TABLE.find('\t', starts[base]);
    size_t end = TABLE.find('\n', tab);
    return TABLE.substr(tab + 1, end - tab - 1);
}

} // namespace zand::preview
