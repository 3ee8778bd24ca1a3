/*
 * Stacks a document's blocks from top to bottom, each looked up by a 64-bit key: its content hash,
 * or, for the block being edited, a hash that also covers its live source, caret and preedit. A
 * block found in the previous list is taken over, and any other is laid out through one shared
 * context whose text, reveal and key list are reset per block. The sub-caches are emptied before
 * the loop when the layout key changed, and pruned after it, once the keys in use are known.
 * Height and text offset run on from block to block, while image requests gather in the context
 * and become loads at the end.
 */
#include "zand-app/preview/layout/layout_pass.h"

#include "zand-app/kit/theme_slot.h"
#include "zand-app/preview/layout/block_layout.h"
#include "zand-app/preview/layout/code_layout.h"
#include "zand-app/preview/layout/links.h"
#include "zand-navigation/markdown_fence.h"
#include "zand-platform/hash.h"
#include "zand-platform/rope.h"
#include "zand-preview/markdown/markdown_document.h"
#include "zand-render/theme.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace zand::app {

namespace {

// Alphas of the text colour: border, inline-code background, code-block
// background, table stripes.
struct TintAlphas {
    float border, inline_code, code_block, stripe;
};
constexpr TintAlphas DARK_TINTS{0.2f, 0.12f, 0.05f, 0.03f};
constexpr TintAlphas LIGHT_TINTS{0.16f, 0.08f, 0.04f, 0.025f};

Color with_alpha(Color c, float alpha) {
    c.a = alpha;
    return c;
}

// The exact bits are hashed, without rounding: widths that differ in the last bit give different
// hashes, and so do 0.0 and -0.0.
void write_f32(platform::SipHasher13& h, float v) {
    h.write_u32_le(std::bit_cast<uint32_t>(v));
}

void write_color(platform::SipHasher13& h, Color c) {
    write_f32(h, c.r);
    write_f32(h, c.g);
    write_f32(h, c.b);
    write_f32(h, c.a);
}

// The block being edited in place, cut out of the live text: the source of
// its top-level block, with the revealed range, caret, anchor and preedit
// place as byte offsets from that source's start.
struct LiveReveal {
    // Covers the whole top-level block, which can be wider than `start`..`end`.
    std::shared_ptr<const std::string> text;
    uint64_t start = 0;
    uint64_t end = 0;
    uint64_t caret = 0;
    uint64_t anchor = 0;
    uint64_t preedit_offset = 0;
    std::shared_ptr<const std::string> preedit;
    uint8_t preedit_shown = 0;
};

// `byte` clamped to the text and moved back to the start of its char.
uint64_t char_start(const platform::Rope& text, uint64_t byte) {
    const uint64_t len = text.len_bytes();
    if (byte >= len) return len;
    // Going to a char index and back rounds down: in "aé", byte 2 lies inside the two-byte é and
    // gives 1.
    return text.char_to_byte(text.byte_to_char(byte));
}

// Plain unsigned subtraction would wrap, so 3 - 5 gives 0 here and not a huge offset.
uint64_t saturating_sub(uint64_t a, uint64_t b) {
    return a > b ? a - b : 0;
}

// Gives none without a text or when the block index is past the parsed ranges; the pass then lays
// the block out like any other. Each document offset goes through char_start, so the slice never
// begins or ends inside a char.
std::optional<LiveReveal> live_reveal(const LayoutPassInputs& inputs, const preview::MarkdownDocument& document,
                                      const BlockReveal& reveal) {
    if (!inputs.text || reveal.block >= document.block_ranges.size()) return std::nullopt;
    const platform::Rope& text = *inputs.text;
    const uint64_t len = text.len_bytes();
    const uint64_t start = char_start(text, reveal.source_start);
    const uint64_t end = std::max(start, char_start(text, reveal.source_end));
    // The top-level block as it stands now: where it was parsed, its end
    // moved by what the edit added or removed, and never narrower than the
    // revealed range.
    const preview::SourceRange parsed = document.block_ranges[reveal.block];
    // The whole change in length is put down to the revealed block: parsed at 20..40 in a source
    // of 100 bytes, it reaches 20..43 once the text has 103.
    const int64_t delta = int64_t(len) - int64_t(document.source_len);
    const uint64_t parsed_end = delta >= 0 ? parsed.end + uint64_t(delta) : saturating_sub(parsed.end, uint64_t(-delta));
    const uint64_t block_start = std::min(start, char_start(text, parsed.start));
    const uint64_t block_end = std::max(end, char_start(text, parsed_end));

    LiveReveal live;
    live.text = std::make_shared<const std::string>(text.slice_bytes(block_start, block_end));
    // These two cannot wrap, as block_start is at most start and start at most end. The caret,
    // anchor and preedit place are not bound to the block, so they saturate to 0 when they lie
    // before it.
    live.start = start - block_start;
    live.end = end - block_start;
    live.caret = saturating_sub(char_start(text, reveal.caret), block_start);
    live.anchor = saturating_sub(char_start(text, reveal.anchor), block_start);
    live.preedit_offset = saturating_sub(char_start(text, reveal.preedit_offset), block_start);
    live.preedit_shown = reveal.preedit_shown;
    if ((reveal.preedit_shown || reveal.preedit_active) && inputs.preedit)
        live.preedit = std::make_shared<const std::string>(*inputs.preedit);
    return live;
}

// Covers what reveal_target passes on, so even a caret move without a change of text gives a new
// key and a new layout of the block.
uint64_t revealed_block_key(uint64_t block_hash, const LiveReveal& live) {
    platform::SipHasher13 h;
    h.write_u64_le(block_hash);
    h.write(*live.text);
    // The byte 0xFF never occurs in UTF-8, so it marks where the string ends and the offsets
    // begin.
    h.write_u8(0xFF);
    h.write_u64_le(live.start);
    h.write_u64_le(live.end);
    h.write_u64_le(live.caret);
    h.write_u64_le(live.anchor);
    h.write_u64_le(live.preedit_offset);
    h.write_u8(live.preedit_shown);
    // This flag keeps an absent preedit apart from an empty one.
    h.write_u8(live.preedit ? 1 : 0);
    if (live.preedit) {
        h.write(*live.preedit);
        h.write_u8(0xFF);
    }
    return h.finish();
}

RevealTarget reveal_target(const LiveReveal& live) {
    RevealTarget target;
    // The kind is judged from the revealed range alone, not from the whole block's text.
    BlockSourceKind kind = classify_block_source(std::string_view(*live.text).substr(live.start, live.end - live.start));
    target.kind = kind.kind;
    target.language = std::move(kind.language);
    target.text = live.text;
    target.source_start = live.start;
    target.source_end = live.end;
    target.caret = live.caret;
    target.anchor = live.anchor;
    target.preedit_offset = live.preedit_offset;
    target.preedit = live.preedit;
    target.preedit_shown = live.preedit_shown;
    // The fence ranges count from the start of the block's source, as the caret and anchor do.
    // While the preedit is shown they are left unset.
    if (!live.preedit_shown) target.fences = scan_code_fences(*live.text);
    return target;
}

// Moves the text and the gathered cache keys out of the context into the block. The key list is
// assigned anew because a moved-from vector has no defined content; the text is cleared by the
// pass before the next block is laid out.
SharedBlockLayout finish_block(LayoutOutput output, MarkdownLayoutContext& context, float height) {
    std::vector<uint64_t> keys = std::move(context.caches->used_keys);
    context.caches->used_keys = {};
    return make_block_layout(std::move(output), std::move(context.text), context.text_chars, height,
                             context.preedit_shown, std::move(keys));
}

// The previous layout's blocks by key: a flat table of indices with linear
// probing (keys are hashes already), so a pass over a long document that
// changed in one place costs no allocation per block.
class PreviousBlocks {
  public:
    explicit PreviousBlocks(LaidOutBlocks blocks) : m_blocks(std::move(blocks)) {
        // The size is a power of two, so `& m_mask` acts as a modulo, and at least twice the block
        // count: 10 blocks get 32 slots. At least half the slots thus stay EMPTY, which is what
        // ends every probe.
        size_t size = 16;
        while (size < 2 * m_blocks.size())
            size *= 2;
        m_mask = size - 1;
        m_slots.assign(size, EMPTY);
        m_moved_to.assign(m_blocks.size(), EMPTY);
        for (uint32_t i = 0; i < m_blocks.size(); ++i) {
            size_t at = m_blocks[i].first & m_mask;
            // A key met twice: the later block replaces the earlier.
            while (m_slots[at] != EMPTY && m_blocks[m_slots[at]].first != m_blocks[i].first)
                at = (at + 1) & m_mask;
            m_slots[at] = i;
        }
    }
    size_t size() const { return m_blocks.size(); }
    // The block under `key`, or null. `built` is the new layout's list so
    // far: a block is moved out the first time (sparing two reference
    // count updates a block) and copied from its new place after that.
    SharedBlockLayout take(uint64_t key, const LaidOutBlocks& built) {
        for (size_t at = key & m_mask; m_slots[at] != EMPTY; at = (at + 1) & m_mask) {
            const uint32_t i = m_slots[at];
            if (m_blocks[i].first != key) continue;
            if (m_moved_to[i] != EMPTY) return built[m_moved_to[i]].second;
            // The block's place is noted before it is there, so the caller must append it to
            // `built` before the next take. A second block with the same key is then copied from
            // that place.
            m_moved_to[i] = uint32_t(built.size());
            return std::move(m_blocks[i].second);
        }
        return nullptr;
    }
    // Reused blocks tend to come in order: the one after `index` is about
    // to be read.
    void prefetch(size_t index) const {
        // A block already taken has left a null pointer here and is passed over.
        if (index < m_blocks.size() && m_blocks[index].second) __builtin_prefetch(m_blocks[index].second.get());
    }

  private:
    static constexpr uint32_t EMPTY = UINT32_MAX;
    LaidOutBlocks m_blocks;
    std::vector<uint32_t> m_slots;
    std::vector<uint32_t> m_moved_to; // each block's place in the new layout once taken
    size_t m_mask = 0;
};

struct Margins {
    float top, bottom;
};

// Space above and below a block in multiples of the font size: at 16, a heading asks for 24 above
// and 16 below, a plain paragraph for 0 and 16.
Margins stack_margins(const preview::MarkdownBlock& block, float f) {
    if (block.get<preview::block::Heading>()) return {1.5f * f, f};
    if (block.get<preview::block::Rule>()) return {1.5f * f, 1.5f * f};
    if (block.get<preview::block::FootnoteDefinition>()) return {0, 0.5f * f};
    return {0, f};
}

// Drops every sub-cache entry no block of the new layout uses, once the
// maps hold more than the limit; `used` counts the blocks' keys.
void prune_caches(LayoutCaches& caches, const LaidOutBlocks& blocks, size_t used, uint64_t& steps) {
    // With 100 keys in use nothing is dropped until the maps hold more than 1224 entries. The
    // slack keeps entries of blocks that just went away and spares most passes the walk.
    if (caches.entry_count() <= 1024 + 2 * used) return;
    std::unordered_set<uint64_t> keep;
    // Blocks taken over still carry the keys from when they were laid out, so their entries are
    // kept although this pass did not touch them.
    keep.reserve(used);
    for (const auto& [key, block] : blocks)
        keep.insert(block->cache_keys.begin(), block->cache_keys.end());
    steps += used + caches.entry_count();
    auto prune = [&](auto& map) {
        std::erase_if(map, [&](const auto& entry) { return !keep.contains(entry.first); });
        // Erasing entries does not by itself give back the bucket array, so an empty map is
        // replaced and a filled one rehashed to fit.
        if (map.empty())
            map = {};
        else
            map.rehash(0);
    };
    prune(caches.paragraphs);
    prune(caches.code_lines);
    prune(caches.measurements);
}

} // namespace

uint64_t layout_key_hash(const PreviewLayoutKey& key) {
    platform::SipHasher13 h;
    write_color(h, key.colour_a);
    write_color(h, key.colour_b);
    h.write_u64_le(key.generation);
    write_f32(h, key.column_width);
    write_f32(h, key.font_size);
    return h.finish();
}

// One fence is open at a time, and fence lines that do not close it count as its content. In
// "a\n```\nx\n```\nb" the opening line starts at 2 and the closing one ends at 11, which gives the
// range 2..11.
std::vector<std::pair<uint64_t, uint64_t>> scan_code_fences(std::string_view text) {
    std::vector<std::pair<uint64_t, uint64_t>> fences;
    std::optional<navigation::MarkdownFenceLine> open;
    uint64_t open_start = 0;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t nl = text.find('\n', pos);
        size_t end = nl == std::string_view::npos ? text.size() : nl;
        std::string_view line = text.substr(pos, end - pos);
        if (auto fence = navigation::markdown_fence_line(line)) {
            if (open) {
                if (fence->closes(*open)) {
                    size_t close_end = end;
                    // With CRLF line ends the carriage return is left out of the range as well.
                    if (close_end > pos && text[close_end - 1] == '\r') --close_end;
                    fences.emplace_back(open_start, close_end);
                    open.reset();
                }
            } else if (fence->can_open) {
                open = fence;
                open_start = pos;
            }
        }
        if (nl == std::string_view::npos) break;
        pos = nl + 1;
    }
    if (open) fences.emplace_back(open_start, text.size());
    return fences;
}

LayoutPassResult layout_markdown_preview(PreviewLayout& layout, const LayoutPassInputs& inputs,
                                         std::shared_ptr<const preview::MarkdownDocument> document,
                                         const PreviewLayoutKey& key, const std::optional<BlockReveal>& reveal,
                                         LaidOutBlocks previous) {
    LayoutPassResult result;
    // The reset comes before the null check, so a pass without a document leaves an empty layout
    // that still has its key. The old blocks outlive it only in `previous`.
    layout = PreviewLayout{};
    layout.key = key;
    layout.document = document;
    if (!document) return result;
    const preview::MarkdownDocument& doc = *document;
    LayoutCaches& caches = *inputs.caches;

    // Block keys hold nothing of the width, font size or colours, so `previous` must come from a
    // layout made under an equal layout key. No check is made here.
    PreviousBlocks reusable(std::move(previous));
    result.steps += reusable.size();

    std::optional<LiveReveal> live;
    if (reveal) live = live_reveal(inputs, doc, *reveal);

    const uint64_t key_hash = layout_key_hash(key);
    if (caches.key_hash != key_hash) {
        caches.clear();
        caches.key_hash = key_hash;
    }

    const render::Theme& theme = *inputs.theme;
    const bool dark = theme.dark != 0;
    const TintAlphas tints = dark ? DARK_TINTS : LIGHT_TINTS;
    const Color text_color = theme.color(ThemeSlot::Text);
    MarkdownLayoutContext context;
    if (inputs.path) {
        std::filesystem::path folder = inputs.path->parent_path();
        // A bare file name has an empty parent folder. It becomes ".", because the link resolver
        // refuses relative targets for an empty folder; an untitled document keeps the folder
        // empty.
        context.folder = folder.empty() ? std::filesystem::path(".") : folder;
    }
    context.fonts = inputs.fonts;
    context.theme = inputs.theme;
    context.caches = &caches;
    context.open_details = inputs.open_details;
    context.images = inputs.images;
    context.text_color = text_color;
    context.code_text = text_color;
    context.muted = theme.color(ThemeSlot::TextSecondary);
    context.link = theme.color(ThemeSlot::Accent);
    context.border = with_alpha(text_color, tints.border);
    context.inline_code_background = with_alpha(text_color, tints.inline_code);
    context.code_block_background = with_alpha(text_color, tints.code_block);
    context.stripe_background = with_alpha(text_color, tints.stripe);
    context.font_size = key.font_size;
    context.dark = dark ? 1 : 0;
    context.remote_images = inputs.remote_images ? 1 : 0;
    const BlockStyle style{text_color, 0};
    const float f = key.font_size;

    // The smaller count keeps index j valid in both lists.
    const size_t count = std::min(doc.blocks.size(), doc.block_hashes.size());
    layout.blocks.reserve(count);
    layout.block_tops.reserve(count);
    layout.block_text_starts.reserve(count);
    uint64_t text_offset = 0;
    size_t used_keys = 0;
    float height = 0;
    float previous_bottom = 0;
    for (size_t j = 0; j < count; ++j) {
        ++result.steps;
        const preview::MarkdownBlock& block = doc.blocks[j];
        const bool revealed = live && reveal->block == j;
        const uint64_t block_key = revealed ? revealed_block_key(doc.block_hashes[j], *live) : doc.block_hashes[j];
        // Looks four places ahead in the old list, on the guess that blocks kept their places. A
        // wrong guess costs no more than a useless prefetch.
        reusable.prefetch(j + 4);
        SharedBlockLayout laid = reusable.take(block_key, layout.blocks);
        if (!laid) {
            ++result.blocks_laid_out;
            // The context serves all blocks of the pass, so what the last one left must go first;
            // otherwise its text and cache keys would be counted to this block too.
            caches.used_keys.clear();
            context.text.clear();
            context.text_chars = 0;
            context.preedit_shown = 0;
            context.reveal_claimed = 0;
            context.caret_cell.reset();
            if (revealed) context.reveal = reveal_target(*live);
            const size_t requests_before = context.image_requests.size();
            LayoutOutput output;
            BlockMetrics metrics = layout_markdown_blocks(block, style, output, 0, 0, key.column_width, context);
            if (revealed && !context.reveal_claimed) {
                // No block took the caret: the whole block is shown as source.
                output = LayoutOutput{};
                context.text.clear();
                context.text_chars = 0;
                // Images asked for by the dropped layout are forgotten, while the requests of
                // earlier blocks stay.
                context.image_requests.resize(requests_before);
                metrics = layout_code_block(context, block, style, output, 0, 0, key.column_width, std::nullopt);
            }
            // Must be cleared here, or the next block laid out would still see the reveal.
            context.reveal.reset();
            laid = finish_block(std::move(output), context, metrics.height);
        }
        // Pushed before the block's own chars are added, with no separator between blocks: blocks
        // of 5, 0 and 7 chars start at 0, 5 and 5, and text_len ends at 12.
        layout.block_text_starts.push_back(text_offset);
        text_offset += laid->text_chars;
        used_keys += laid->cache_keys.size();
        const Margins margins = stack_margins(block, f);
        // Neighbouring margins do not add up, the larger one wins: at font size 16, a heading
        // after a paragraph gets max(16, 24) = 24. The first block stands at 0 whatever its top
        // margin.
        if (j > 0) height += std::isnan(margins.top) ? previous_bottom : std::max(previous_bottom, margins.top);
        layout.block_tops.push_back(height);
        height += laid->height;
        previous_bottom = margins.bottom;
        layout.blocks.emplace_back(block_key, std::move(laid));
    }

    prune_caches(caches, layout.blocks, used_keys, result.steps);

    for (ImageRequest& request : context.image_requests) {
        ++result.steps;
        // This also removes duplicates: the first request for a path enters it as loading, so a
        // second one in the same pass is skipped. Without an image map nothing is loaded.
        if (!inputs.images || inputs.images->contains(request.path)) continue;
        inputs.images->emplace(request.path, PreviewImageEntry{PreviewImageEntry::Loading{}});
        // The path is moved only now, after the map entry was made from it.
        ImageLoad load{std::move(request.path), std::nullopt};
        if (is_http_url(request.source)) load.url = std::move(request.source);
        result.image_loads.push_back(std::move(load));
    }

    // Filled from the request itself and not from `live`, so the reveal is recorded even when
    // there was no text to cut a block from.
    if (reveal) {
        LayoutReveal shown;
        shown.caret_kind = reveal->caret_kind;
        shown.caret_value = reveal->caret_value;
        shown.block = reveal->block;
        shown.caret = reveal->caret;
        shown.anchor = reveal->anchor;
        shown.extra = reveal->extra;
        // While a preedit is shown or active, its place replaces the caret kind and value set
        // above.
        if (reveal->preedit_shown || reveal->preedit_active) {
            shown.caret_kind = 1;
            shown.caret_value = reveal->preedit_offset;
            if (inputs.preedit) shown.preedit = *inputs.preedit;
        }
        layout.reveal = std::move(shown);
    }
    layout.text_len = text_offset;
    layout.block_lines = doc.block_lines;
    layout.block_ranges.reserve(doc.block_ranges.size());
    for (const preview::SourceRange& range : doc.block_ranges)
        layout.block_ranges.emplace_back(range.start, range.end);
    if (reveal && reveal->block < layout.block_ranges.size()) {
        const int64_t delta = inputs.text ? int64_t(inputs.text->len_bytes()) - int64_t(doc.source_len) : 0;
        auto moved = [delta](uint64_t at) {
            if (delta >= 0) return at + uint64_t(delta);
            return saturating_sub(at, uint64_t(-delta));
        };
        const uint64_t revealed_start = layout.block_ranges[reveal->block].first;
        // Only blocks that start after the revealed one move. With ranges 0..10, 12..20 and
        // 22..30, the second revealed and three bytes added, the third becomes 25..33 and the
        // first stays.
        for (auto& [start, end] : layout.block_ranges) {
            ++result.steps;
            if (start > revealed_start) {
                start = moved(start);
                end = moved(end);
            }
        }
        // The revealed block takes the range given by the reveal, which is already in offsets of
        // the live text and needs no shift.
        layout.block_ranges[reveal->block] = {reveal->source_start, reveal->source_end};
    }
    // The last block's bottom margin is not included, as a margin counts only towards the gap
    // before a following block.
    layout.content_height = height;
    return result;
}

} // namespace zand::app
