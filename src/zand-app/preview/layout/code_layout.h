#pragma once
// Code in the Markdown preview: syntax-coloured code lines (cached by
// content), rendered code blocks, the caret block shown as its source, and
// empty lines the caret can stand on.

#include "zand-app/kit/theme_slot.h"
#include "zand-app/preview/layout/block_layout.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace zand::syntax {
struct Language;
}

namespace zand::app {

struct CodeLineStyle {
    float content_width = 0;
    float font_size = 0;
    float line_height = 0;
    float ascent = 0;
    float descent = 0;
};

// One source line laid out at (0, 0) in the monospace font, wrapped at the
// content width and coloured by `language`'s lexer from `lexer_state`,
// which is set to the state after the line. `source_offset` is the line's
// block-relative source offset. Cached by content, state, width and size.
std::shared_ptr<const CachedInlineLayout> layout_code_line(MarkdownLayoutContext& context,
                                                           std::string_view line, uint64_t source_offset,
                                                           std::string_view language_name,
                                                           const syntax::Language* language,
                                                           uint32_t& lexer_state, const CodeLineStyle& style);

// One empty caret line per source offset, stacked from y; the total height.
float layout_blank_caret_lines(MarkdownLayoutContext& context, std::span<const uint64_t> offsets,
                               LayoutOutput& output, float x, float y, float width);

// The caret block shown as its source (with, for some blocks, the rendered
// form below it).
void layout_revealed_source(BlockMetrics& metrics, MarkdownLayoutContext& context,
                            const preview::MarkdownBlock& block, const BlockStyle& style,
                            LayoutOutput& output, float x, float y, float width);

// The caret block's source range in a code frame: fence lines muted, the
// lines between in `language_name` (HTML blocks: "html" throughout).
BlockMetrics layout_fenced_source(MarkdownLayoutContext& context, std::string_view language_name,
                                  LayoutOutput& output, float x, float y, float width);

// What the first line of a block's source says it is.
struct BlockSourceKind {
    uint8_t kind = RevealTarget::OtherSource;
    std::string language; // Fenced only
};
BlockSourceKind classify_block_source(std::string_view source);

// A code block: with a language, rendered as a framed, coloured block with
// a copy button (mermaid fences first try to draw their diagram); with no
// language, the context's reveal target's source is shown, its kind taken
// from the source's first line.
BlockMetrics layout_code_block(MarkdownLayoutContext& context, const preview::MarkdownBlock& block,
                               const BlockStyle& style, LayoutOutput& output, float x, float y, float width,
                               std::optional<std::string_view> language);

// The run a code line is building: ended by `markdown_layout_push_run`.
struct CodeRunBuilder {
    std::string text;
    std::vector<float> advances;
    Color color;
    float x = 0;
    float baseline = 0;
    float size = 0;
    uint64_t text_offset = 0;
    uint32_t source_start = 0;
};
// Appends the run as a source-mapped text piece and empties it; nothing
// for an empty run.
void markdown_layout_push_run(CodeRunBuilder& run, std::vector<PreviewPiece>& pieces);

// The theme colour slot of a syntax token kind, as the editor draws it.
ThemeSlot code_token_theme_slot(uint8_t token_kind);

} // namespace zand::app
