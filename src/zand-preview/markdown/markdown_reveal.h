#pragma once
// The revealed copy of a paragraph or heading for editing in the preview:
// the rendered text in which the Markdown markup around the caret shows
// again as plain characters (flagged 0x800), every character mapped to its
// source, and the text an input method is composing shown at the caret
// (flagged 0x100, unmapped). Away from the caret the block looks as it does
// in the preview.

#include "zand-preview/markdown/markdown_document.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace zand::preview {

// `source`: the block's source without trailing white space. `caret_in_block`
// when the caret lies within it, at byte `caret`; `preedit` only with it.
// Always a Paragraph or Heading. When `steps` is given, the work done is
// added to it (for tests that hold it against the length).
MarkdownBlock reveal_markdown_block(std::string_view source, bool caret_in_block, uint64_t caret,
                                    std::optional<std::string_view> preedit, uint64_t* steps = nullptr);

} // namespace zand::preview
