#pragma once
// Block layout of the Markdown preview: one block (and its children) into
// positioned pieces, with the caret's block shown as editable source.

#include "zand-app/preview/layout/layout_context.h"
#include "zand-app/preview/layout/math_layout.h"
#include "zand-preview/markdown/markdown_document.h"

#include <string>
#include <string_view>
#include <utility>

namespace zand::app {

// The text colour a block is laid out in and how deep in lists it stands
// (0 outside every list).
struct BlockStyle {
    Color color;
    uint64_t depth = 0;
};

BlockMetrics layout_markdown_blocks(const preview::MarkdownBlock& block, const BlockStyle& style,
                                    LayoutOutput& output, float x, float y, float width,
                                    MarkdownLayoutContext& context);

// The space a block wants above and below it; blocks stacked one under the
// other stand max(upper bottom, lower top) apart.
struct BlockMargins {
    float top = 0;
    float bottom = 0;
};
BlockMargins block_margins(const preview::MarkdownBlock& block, float base, uint64_t depth);

// An inline text through the paragraph cache (texts with images are laid
// out directly); the baseline is absolute.
BlockMetrics layout_paragraph_cached(MarkdownLayoutContext& context, const preview::InlineText& text,
                                     const InlineStyle& style, LayoutOutput& output, float x, float y,
                                     float width);
// (minimum, natural) width of an inline text through the measurement cache.
std::pair<float, float> measure_inline_cached(MarkdownLayoutContext& context, const preview::InlineText& text,
                                              const InlineStyle& style);

// A list or details marker whose right edge stands 0.4 x size left of
// `right_x`; returns the baseline it was put on.
float push_marker_text(render::FontSet& fonts, std::string_view text, bool has_baseline, float baseline,
                       Color color, LayoutOutput& output, float size, float right_x, float top);

// Children stacked from y with the gap rule.
BlockMetrics layout_details_children(MarkdownLayoutContext& context, const preview::MarkdownBlocks& children,
                                     const BlockStyle& style, LayoutOutput& output, float x, float y,
                                     float width);

// Display math at 1.1 x size.
MathBox layout_math_block_at(MarkdownLayoutContext& context, std::string_view tex, Color color, float size);

// A mermaid fence as a diagram; tag 2 when it is not one (nothing appended).
struct DiagramLayoutResult;
DiagramLayoutResult mermaid_block_layout_closure(MarkdownLayoutContext& context, std::string_view source,
                                                 const BlockStyle& style, LayoutOutput& output, float x,
                                                 float y, float width);

// The anchor name of a heading: letters and digits lower-cased, spaces as
// "-", "-" and "_" kept, everything else dropped.
std::string heading_slug(std::string_view text);

// The title and colour of an alert kind (0 Note … 4 Caution).
std::string_view alert_title(preview::AlertKind kind);
Color alert_color(preview::AlertKind kind, bool dark);

} // namespace zand::app
