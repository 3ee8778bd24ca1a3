// The rope forms of the line-ending vote.

#include "zand-core/line_ending.h"

namespace zand::core {

LineEnding vote_line_ending(const platform::Rope& text) {
    detail::LineEndingTally tally;
    // Walks the leaves in place; stops after the first VOTE_LINES lines.
    auto chunks = text.chunks();
    while (auto piece = chunks.next())
        if (!tally.feed(*piece)) break;
    return tally.result();
}

size_t line_break_len(const RopeSlice& line) {
    size_t n = line.len_chars();
    if (n == 0) return 0;
    char32_t last = line.char_at(n - 1);
    if (last == U'\n') return n >= 2 && line.char_at(n - 2) == U'\r' ? 2 : 1;
    return last == U'\r' ? 1 : 0;
}

} // namespace zand::core
