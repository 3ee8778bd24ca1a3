/*
 * Turns markdown or hand-built blocks into laid-out pieces and picks single pieces out of the
 * result for checking. Source text passes through first_block() to lay(), and the free functions
 * then search the output by tag, text, type or colour. The context points at the fixture's own
 * fonts and caches, so cache entries and collected text build up over the lay() calls of one test.
 * Each lay() overwrites the stored metrics, so they must be read before the next call.
 */
#pragma once
// A block layout context on a font set with fixed advances (half the size
// per char) and distinct colours, and helpers to find pieces.

#include "zand-app/preview/layout/block_layout.h"
#include "zand-app/preview/layout/code_layout.h"
#include "zand-preview/markdown/markdown_document.h"
#include "zand-render/font_set.h"
#include "zand-render/theme.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace zand::app::test {

// The top byte is ignored and alpha is 1: 0x9A6700 gives 154/255, 103/255 and 0. Tests compare
// colours exactly, so the layout must arrive at the very same floats.
inline Color rgb_hex(uint32_t hex) {
    return Color{float((hex >> 16) & 0xFF) / 255.0f, float((hex >> 8) & 0xFF) / 255.0f,
                 float(hex & 0xFF) / 255.0f, 1};
}

class BlockFixture : public ::testing::Test {
  protected:
    static constexpr float BASE = 16;

    BlockFixture() {
        fonts->fixed_advance_em = 0.5f;
        context.fonts = fonts.get();
        context.caches = &caches;
        context.font_size = BASE;
        context.text_color = Color{0, 0, 0, 1};
        context.code_text = Color{0.1f, 0.1f, 0.1f, 1};
        context.muted = Color{0.5f, 0.5f, 0.5f, 1};
        context.link = Color{0, 0, 0.8f, 1};
        // This colour and the three backgrounds below are all black and differ only in alpha,
        // which is how rects_in() tells a border from a stripe.
        context.border = Color{0, 0, 0, 0.16f};
        context.inline_code_background = Color{0, 0, 0, 0.08f};
        context.code_block_background = Color{0, 0, 0, 0.04f};
        context.stripe_background = Color{0, 0, 0, 0.025f};
    }

    BlockStyle style() const { return BlockStyle{context.text_color, 0}; }

    // Lays out `block` at (0, 0) in a column `width` wide.
    LayoutOutput lay(const preview::MarkdownBlock& block, float width = 400) {
        LayoutOutput out;
        metrics = layout_markdown_blocks(block, style(), out, 0, 0, width, context);
        return out;
    }
    // The first top-level block of `markdown`.
    preview::MarkdownBlock first_block(std::string_view markdown) {
        // The parsed document stays in the fixture and the caller gets a copy of the block. With
        // no blocks the expectation fails but the test goes on, so a rule stands in for front(),
        // which needs a non-empty list.
        document = preview::build_markdown_document(markdown);
        EXPECT_FALSE(document.blocks.empty()) << markdown;
        return document.blocks.empty() ? preview::MarkdownBlock(preview::block::Rule{})
                                       : document.blocks.front();
    }
    // The metrics of a plain paragraph of `text` laid out alone.
    BlockMetrics paragraph_alone(std::string_view text) {
        // Works on a copy of the context with its own caches and empty text, so taking a reference
        // height does not disturb the cache counts and text that tests check.
        MarkdownLayoutContext copy = context;
        LayoutCaches scratch;
        copy.caches = &scratch;
        copy.text.clear();
        LayoutOutput out;
        InlineStyle s{context.text_color, BASE, 1.5f, TextAlign::None, 0};
        return layout_paragraph_cached(copy, preview::plain_inline_text(text), s, out, 0, 0, 400);
    }

    // Declared before the context, as are the caches, so both outlive the raw pointers it holds to
    // them.
    render::FontSetRef fonts = render::FontSet::create();
    LayoutCaches caches;
    MarkdownLayoutContext context;
    preview::MarkdownDocument document;
    BlockMetrics metrics;
};

// The pointers lead into out.pieces, so the output must outlive the result. Ask only for tags
// whose pieces are text runs, since run() is not checked here.
inline std::vector<const TextRunPiece*> runs_of(const LayoutOutput& out, PieceTag tag) {
    std::vector<const TextRunPiece*> runs;
    for (const PreviewPiece& p : out.pieces)
        if (p.tag == tag) runs.push_back(p.run());
    return runs;
}
// The first text or label run whose text holds `part`.
inline const TextRunPiece* run_with(const LayoutOutput& out, std::string_view part) {
    for (const PreviewPiece& p : out.pieces)
        if (const TextRunPiece* r = p.run(); r && r->text && r->text->find(part) != std::string::npos)
            return r;
    return nullptr;
}
template <class T> std::vector<const T*> pieces_of(const LayoutOutput& out) {
    std::vector<const T*> found;
    for (const PreviewPiece& p : out.pieces)
        if (const T* t = p.as<T>()) found.push_back(t);
    return found;
}
inline std::vector<const RectPiece*> rects_in(const LayoutOutput& out, Color color) {
    std::vector<const RectPiece*> found;
    for (const RectPiece* r : pieces_of<RectPiece>(out))
        if (r->color == color) found.push_back(r);
    return found;
}

} // namespace zand::app::test
