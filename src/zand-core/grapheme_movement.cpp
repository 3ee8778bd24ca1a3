/*
 * Finds the last or first grapheme cluster of a UTF-8 window by byte position, then converts that
 * position to a char count, the unit in which the header's templates add it to their offsets.
 */
#include "zand-core/grapheme_movement.h"

#include "zand-platform/invariant.h"
#include "zand-platform/unicode.h"
#include "zand-platform/utf8.h"

namespace zand::core {

size_t last_grapheme_start_chars(std::string_view window) {
    ZAND_INVARIANT(!window.empty(), "grapheme search in an empty window");
    size_t start = platform::prev_grapheme_boundary(window, window.size());
    // A start equal to the window's size would leave the caret where it was.
    ZAND_INVARIANT(start < window.size(), "no grapheme cluster in a non-empty window");
    return platform::utf8_byte_to_char(window, start);
}

size_t first_grapheme_len_chars(std::string_view window) {
    ZAND_INVARIANT(!window.empty(), "grapheme search in an empty window");
    size_t end = platform::next_grapheme_boundary(window, 0);
    ZAND_INVARIANT(end > 0, "no grapheme cluster in a non-empty window");
    return platform::utf8_byte_to_char(window, end);
}

} // namespace zand::core
