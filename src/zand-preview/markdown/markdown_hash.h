#pragma once
// Hashes of Markdown blocks: the preview caches each top-level block's
// layout under its hash, so after an edit only changed blocks are laid out
// again. SipHash-1-3 with a zero key over a fixed byte layout of the block.

#include "zand-preview/markdown/markdown_document.h"

#include "zand-platform/hash.h"

#include <optional>
#include <string_view>

namespace zand::preview {

// Feeds one block and, recursively, its children.
void hash_markdown_block(const MarkdownBlock& block, platform::SipHasher13& hasher);
// Feeds one text; its `source_anchor` is not fed.
void hash_inline_text(const InlineText& text, platform::SipHasher13& hasher);

// The stored hash of a top-level block: the block, then its source text as
// an optional value (absent when the range does not lie on char boundaries
// of the source). The text goes in as its own 64-bit digest, so blocks that
// share one range (all blocks an HTML block makes) read it once.
uint64_t document_block_hash(const MarkdownBlock& block, std::string_view source, SourceRange range);
uint64_t document_block_hash(const MarkdownBlock& block, std::optional<uint64_t> source_digest);
// Whether a range lies within the source and on its char boundaries.
bool source_range_is_valid(std::string_view source, SourceRange range);
// The digest of the source text of a range (SipHash-1-3 of its bytes); none
// when the range is not valid.
std::optional<uint64_t> source_text_digest(std::string_view source, SourceRange range);

} // namespace zand::preview
