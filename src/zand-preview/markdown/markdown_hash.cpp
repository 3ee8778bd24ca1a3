/*
 * Feeds a block tree into SipHash-1-3 so that equal content gives equal hashes and differing
 * content is told apart. hash_markdown_block and feed_blocks call each other to walk nested
 * children, and hash_inline_text serves each piece of styled text on the way. Sequences are
 * preceded by their count, strings end in a marker byte, and optional values follow a 0 or 1, so
 * neighbouring fields cannot run together. document_block_hash adds a digest of the block's source
 * text, taken after the range has been checked. The order and width of the writes are part of the
 * result: changing either changes the hashes.
 */
#include "zand-preview/markdown/markdown_hash.h"

#include "zand-platform/utf8.h"

namespace zand::preview {
namespace {

using platform::SipHasher13;

void feed_u64(SipHasher13& h, uint64_t v) {
    h.write_u64_le(v);
}
// The closing 0xFF cannot occur in UTF-8 text, so it marks where a string ends: "ab" then "c"
// feeds other bytes than "a" then "bc".
void feed_string(SipHasher13& h, std::string_view s) {
    h.write(s);
    h.write_u8(0xFF);
}
void feed_runs(SipHasher13& h, const std::vector<SourceRun>& runs) {
    feed_u64(h, runs.size());
    for (const SourceRun& r : runs) {
        h.write_u32_le(r.text_offset);
        h.write_u32_le(r.source_offset);
        h.write_u32_le(r.len);
    }
}
void feed_blocks(SipHasher13& h, const MarkdownBlocks& blocks) {
    feed_u64(h, blocks.size());
    for (const MarkdownBlock& b : blocks)
        hash_markdown_block(b, h);
}

// The start and end of the text are accepted without a look at the bytes. `pos` must not exceed
// the size, which source_range_is_valid has checked by the time it calls this.
bool on_boundary(std::string_view s, uint64_t pos) {
    return pos == 0 || pos == s.size() || platform::utf8_floor_char_boundary(s, size_t(pos)) == pos;
}

} // namespace

void hash_inline_text(const InlineText& t, SipHasher13& h) {
    feed_string(h, t.text);
    feed_u64(h, t.spans.size());
    for (const StyleSpan& s : t.spans) {
        feed_u64(h, s.end);
        h.write_u16_le(s.flags);
        h.write_u16_le(s.link);
    }
    feed_u64(h, t.links.size());
    for (const std::string& l : t.links)
        feed_string(h, l);
    feed_u64(h, t.images.size());
    for (const InlineImage& img : t.images) {
        feed_string(h, img.source);
        feed_string(h, img.alternative_text);
        // An absent width feeds a single 0; a present one feeds 1, then 0 for pixels or 1 for the
        // other kind, then the number. So 50 pixels and 50 of the other kind hash differently.
        feed_u64(h, img.width.kind == ImageWidth::Kind::None ? 0 : 1);
        if (img.width.kind != ImageWidth::Kind::None) {
            feed_u64(h, img.width.kind == ImageWidth::Kind::Pixels ? 0 : 1);
            h.write_u32_le(img.width.value);
        }
        feed_u64(h, img.height ? 1 : 0);
        if (img.height) h.write_u32_le(*img.height);
        feed_u64(h, img.dark_source ? 1 : 0);
        if (img.dark_source) feed_string(h, *img.dark_source);
    }
    feed_u64(h, uint64_t(t.align));
    feed_runs(h, t.source_map);
}

// The tag goes in first because different kinds may feed alike fields, and a Rule feeds nothing
// besides it. The chain below has no final else: a block type added without a branch would still
// compile, but its fields would not affect the hash.
void hash_markdown_block(const MarkdownBlock& b, SipHasher13& h) {
    feed_u64(h, b.tag());
    std::visit(
        [&](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, block::Paragraph>) {
                hash_inline_text(v.text, h);
            } else if constexpr (std::is_same_v<T, block::Heading>) {
                h.write_u8(v.level);
                hash_inline_text(v.text, h);
            } else if constexpr (std::is_same_v<T, block::CodeBlock>) {
                feed_string(h, v.language);
                feed_string(h, v.code);
                feed_runs(h, v.source_map);
            } else if constexpr (std::is_same_v<T, block::Quote>) {
                feed_u64(h, v.alert ? 1 : 0);
                if (v.alert) feed_u64(h, uint64_t(*v.alert));
                feed_blocks(h, v.children);
            } else if constexpr (std::is_same_v<T, block::List>) {
                feed_u64(h, v.start_number ? 1 : 0);
                if (v.start_number) feed_u64(h, *v.start_number);
                feed_u64(h, v.items.size());
                for (const ListItem& item : v.items) {
                    // Three states in two steps: no task feeds 0, an open task feeds 1 and 0, a
                    // checked one 1 and 1.
                    feed_u64(h, item.task == TaskState::None ? 0 : 1);
                    if (item.task != TaskState::None) h.write_u8(item.task == TaskState::Checked ? 1 : 0);
                    feed_u64(h, item.task_offset);
                    feed_blocks(h, item.children);
                }
            } else if constexpr (std::is_same_v<T, block::Table>) {
                feed_u64(h, v.alignments.size());
                for (BlockAlignment a : v.alignments)
                    feed_u64(h, uint64_t(a));
                feed_u64(h, v.rows.size());
                for (const auto& row : v.rows) {
                    feed_u64(h, row.size());
                    for (const InlineText& cell : row)
                        hash_inline_text(cell, h);
                }
                h.write_u8(v.header ? 1 : 0);
            } else if constexpr (std::is_same_v<T, block::Math>) {
                feed_string(h, v.tex);
            } else if constexpr (std::is_same_v<T, block::Rule>) {
            } else if constexpr (std::is_same_v<T, block::FootnoteDefinition>) {
                feed_string(h, v.label);
                feed_blocks(h, v.children);
            } else if constexpr (std::is_same_v<T, block::Details>) {
                h.write_u8(v.open ? 1 : 0);
                hash_inline_text(v.summary, h);
                feed_blocks(h, v.children);
            }
        },
        b.value);
}

// The order of the tests matters: the bounds are settled before on_boundary looks into the text.
// An empty range such as {3, 3} is valid when 3 is a boundary.
bool source_range_is_valid(std::string_view source, SourceRange range) {
    return range.start <= range.end && range.end <= source.size() && on_boundary(source, range.start) &&
           on_boundary(source, range.end);
}

// An empty valid range still yields a digest, that of no bytes, which document_block_hash keeps
// apart from the absent digest of an invalid range.
std::optional<uint64_t> source_text_digest(std::string_view source, SourceRange range) {
    if (!source_range_is_valid(source, range)) return std::nullopt;
    SipHasher13 h;
    h.write(source.substr(size_t(range.start), size_t(range.end - range.start)));
    return h.finish();
}

uint64_t document_block_hash(const MarkdownBlock& block, std::optional<uint64_t> source_digest) {
    SipHasher13 h;
    hash_markdown_block(block, h);
    feed_u64(h, source_digest ? 1 : 0);
    if (source_digest) feed_u64(h, *source_digest);
    return h.finish();
}

uint64_t document_block_hash(const MarkdownBlock& block, std::string_view source, SourceRange range) {
    return document_block_hash(block, source_text_digest(source, range));
}

} // namespace zand::preview
