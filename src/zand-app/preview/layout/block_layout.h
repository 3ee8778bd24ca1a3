#pragma once
// Block layout of the Markdown preview: one block (and its children) into
// positioned pieces, with the caret's block shown as editable source.

#include "zand-app/preview/layout/layout_context.h"
#include "zand-preview/markdown/markdown_document.h"

namespace zand::app {

// The colour and size a block is laid out in.
struct BlockStyle {
    Color color;
    float size = 16;
};

BlockMetrics layout_markdown_blocks(const preview::MarkdownBlock& block, const BlockStyle& style, LayoutOutput& output,
                                    float x, float y, float width, MarkdownLayoutContext& context);

} // namespace zand::app
