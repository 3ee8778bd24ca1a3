#pragma once
// Breaking UI text into lines that fit a width: the details pane's message
// and the dialogs' texts share one rule.

#include "zand-render/font_set.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace zand::app {

// Bytes [start, end) of a text.
struct ByteRange {
    size_t start = 0;
    size_t end = 0;
    bool operator==(const ByteRange&) const = default;
};

// One paragraph (no line feeds expected) broken greedily into pieces at most
// `max_width` wide at `size` in the UI font. A run of visible ASCII is one
// token, any other grapheme a token of its own; a token that does not fit
// starts the next piece, except white space, which is dropped there. A run
// wider than a whole piece is cut between its chars, at least one a piece.
// An empty text gives one empty piece. A piece keeps the spaces it ends
// with, so that joining the pieces gives back the text less the dropped
// spaces.
std::vector<ByteRange> wrap_text_to_width(render::FontSet& fonts, std::string_view text, float size,
                                          float max_width);

// `text` split at line feeds (an empty paragraph gives an empty line), each
// paragraph wrapped by `wrap_text_to_width`, the spaces a line ends at
// dropped.
std::vector<std::string> wrap_text_lines(render::FontSet& fonts, std::string_view text, float size,
                                         float max_width);

} // namespace zand::app
