/*
 * Walks a built document from the top down with gtest assertions. check_document takes each
 * top-level block with its byte range and hands both to check_blocks, which recurses through
 * quotes and list items and sends paragraph, heading and table cell texts to check_text. The start
 * of the range travels along as `base`, because positions in the model are relative to the
 * top-level block. A failed ASSERT leaves just the function it stands in, so the callers ask gtest
 * for fatal failures and stop themselves.
 */
#pragma once
// Checks that hold for every Markdown model: spans cover each text, images
// match their placeholders, and every source run maps bytes equal to the
// source inside its top-level block's range.

#include "zand-preview/markdown/markdown_document.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace zand::preview::testing {

inline void check_text(const InlineText& t, std::string_view source, uint64_t base, SourceRange range,
                       const std::string& label) {
    // A span stores just its end; its start is the end of the span before it. An empty text with
    // no spans passes, as 0 equals 0.
    uint64_t at = 0;
    for (const StyleSpan& s : t.spans) {
        ASSERT_GT(s.end, at) << label << ": empty span";
        at = s.end;
    }
    ASSERT_EQ(at, t.text.size()) << label << ": spans do not cover the text";
    size_t objects = 0;
    for (size_t i = t.text.find(OBJECT_REPLACEMENT); i != std::string::npos;
         i = t.text.find(OBJECT_REPLACEMENT, i + 1))
        ++objects;
    ASSERT_EQ(objects, t.images.size()) << label;
    for (const SourceRun& r : t.source_map) {
        // For "> x *y*" with base 0 and anchor 2, the run at source offset 3 gives 5, the byte of
        // "y".
        uint64_t s = base + t.source_anchor + r.source_offset;
        ASSERT_LE(r.text_offset + uint64_t(r.len), t.text.size()) << label;
        ASSERT_GE(s, range.start) << label;
        ASSERT_LE(s + r.len, range.end) << label;
        // The bounds asserted above keep both substr calls from throwing. A run of length 0
        // compares two empty strings and passes.
        ASSERT_EQ(t.text.substr(r.text_offset, r.len), source.substr(s, r.len)) << label;
    }
}

inline void check_blocks(const MarkdownBlocks& blocks, std::string_view source, uint64_t base,
                         SourceRange range, const std::string& label) {
    for (const MarkdownBlock& b : blocks) {
        if (auto* p = b.get<block::Paragraph>()) check_text(p->text, source, base, range, label);
        if (auto* h = b.get<block::Heading>()) check_text(h->text, source, base, range, label);
        if (auto* q = b.get<block::Quote>()) check_blocks(q->children, source, base, range, label);
        if (auto* l = b.get<block::List>())
            for (auto& item : l->items)
                check_blocks(item.children, source, base, range, label);
        if (auto* t = b.get<block::Table>())
            for (auto& row : t->rows)
                for (auto& cell : row)
                    check_text(cell, source, base, range, label);
        if (auto* c = b.get<block::CodeBlock>())
            for (const SourceRun& r : c->source_map) {
                // Runs of a code block have no anchor to add; they count from `base` directly.
                ASSERT_LE(r.text_offset + uint64_t(r.len), c->code.size()) << label;
                ASSERT_EQ(c->code.substr(r.text_offset, r.len), source.substr(base + r.source_offset, r.len))
                    << label;
            }
        if (::testing::Test::HasFatalFailure()) return;
    }
}

// Every top-level block of `d` (built from `source`) against the checks.
inline void check_document(const MarkdownDocument& d, std::string_view source, const std::string& label) {
    ASSERT_EQ(d.block_hashes.size(), d.blocks.size()) << label;
    ASSERT_EQ(d.block_lines.size(), d.blocks.size()) << label;
    ASSERT_EQ(d.block_ranges.size(), d.blocks.size()) << label;
    // Regions must be in order and may touch, but not overlap.
    for (size_t i = 1; i < d.source_regions.size(); ++i)
        ASSERT_GE(d.source_regions[i].start, d.source_regions[i - 1].end) << label;
    for (size_t i = 0; i < d.blocks.size(); ++i) {
        SourceRange r = d.block_ranges[i];
        ASSERT_LE(r.start, r.end) << label;
        ASSERT_LE(r.end, source.size()) << label;
        // The block is wrapped in a list of one so that its own start can serve as the base for
        // everything nested in it.
        check_blocks(MarkdownBlocks{d.blocks[i]}, source, r.start, r, label);
        if (::testing::Test::HasFatalFailure()) return;
    }
}

} // namespace zand::preview::testing
