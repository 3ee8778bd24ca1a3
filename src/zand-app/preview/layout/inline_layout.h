#pragma once
// Inline layout: the inline content of one block or table cell broken into
// lines of positioned text runs, decorations, link areas, images and math.

#include "zand-app/preview/layout/layout_context.h"
#include "zand-preview/markdown/markdown_document.h"

#include <utility>
#include <vector>

namespace zand::app {

struct InlineLayoutResult {
    bool has_baseline = true;
    float baseline = 0; // the first line's baseline, absolute
    float height = 0;   // bottom of the last line minus the start y
};

// Lays `text` out with its left edge at x, its first line's top at y and
// lines at most `width` wide; appends its pieces and its plain text.
InlineLayoutResult layout_inline_text(MarkdownLayoutContext& context, const preview::InlineText& text,
                                      const InlineStyle& style, std::vector<PreviewPiece>& pieces, float x, float y,
                                      float width);

// The (min-content, max-content) widths of `text`.
std::pair<float, float> measure_inline_text(MarkdownLayoutContext& context, const preview::InlineText& text,
                                            const InlineStyle& style);

} // namespace zand::app
