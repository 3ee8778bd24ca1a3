/*
 * Decodes a row's UTF-8 text into chars and places each on the terminal's column grid. One walk
 * adds up the widths and hands out cells, and the row functions differ just in how they store
 * them. The word test and the duration format are separate and keep no state.
 */
#include "zand-app/terminal/row_text.h"

#include "zand-platform/unicode.h"
#include "zand-platform/utf8.h"

#include <string_view>

namespace zand::app {

// Printable ASCII is answered first, without the table lookup.
uint8_t terminal_char_width(char32_t c) {
    if (c >= 0x20 && c < 0x7f) return 1;
    if (c < 0x20 || (c >= 0x7f && c < 0xa0)) return 0;
    return uint8_t(platform::char_width(c));
}

namespace {

template <class Each> void walk_cells(std::string_view text, Each each) {
    uint64_t column = 0;
    for (size_t byte = 0; byte < text.size();) {
        platform::Utf8Step step = platform::utf8_decode(text, byte);
        byte += step.len;
        const uint8_t width = terminal_char_width(step.cp);
        // A zero-width char makes no cell and moves no column. A narrow, a wide and a narrow char
        // start at columns 0, 1 and 3, for a total width of 4.
        if (width == 0) continue;
        each(RowCell{column, width, step.cp});
        column += width;
    }
}

} // namespace

RowChars row_chars_with_columns(std::string_view text) {
    RowChars out;
    walk_cells(text, [&](const RowCell& cell) {
        out.chars.push_back(cell.ch);
        out.columns.push_back(cell.column);
        out.width = cell.column + cell.width;
    });
    return out;
}

std::vector<RowCell> row_cells(std::string_view text) {
    std::vector<RowCell> out;
    walk_cells(text, [&](const RowCell& cell) { out.push_back(cell); });
    return out;
}

void row_cells_into(std::string_view text, std::vector<RowCell>& out) {
    out.clear();
    walk_cells(text, [&](const RowCell& cell) { out.push_back(cell); });
}

bool is_terminal_word_char(char32_t c) {
    if ((c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || (c >= U'0' && c <= U'9')) return true;
    if (c < 0x80) return std::u32string_view(U"#%+-./:=@_~").find(c) != std::u32string_view::npos;
    return platform::is_alphanumeric(c);
}

std::string format_command_duration(uint32_t ms) {
    if (ms < 60'000) {
        // Tenths cut, not rounded: 59,999 ms is still "59.9 s".
        const uint32_t tenths = ms / 100;
        return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " s";
    }
    if (ms < 3'600'000) return std::to_string(ms / 60'000) + " min " + std::to_string(ms % 60'000 / 1000) + " s";
    // Leftover seconds are dropped: 3,719,000 ms gives "1 h 1 min".
    return std::to_string(ms / 3'600'000) + " h " + std::to_string(ms % 3'600'000 / 60'000) + " min";
}

} // namespace zand::app
