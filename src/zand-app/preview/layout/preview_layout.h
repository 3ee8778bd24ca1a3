#pragma once
// A laid-out Markdown document for one column width, font size and theme:
// its blocks one under the other, each with its pieces, its plain text and
// its place in the source; and the questions the window asks of it.

#include "zand-app/preview/layout/preview_piece.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zand::preview {
struct MarkdownDocument;
}

namespace zand::app {

// Pieces taller than this are kept apart from the sorted piece tops.
inline constexpr float TALL_PIECE_HEIGHT = 120;

// The finished layout of one top-level block; shared and never changed.
struct BlockLayout {
    std::vector<PreviewPiece> pieces; // drawing order
    std::vector<PreviewAnchor> anchors;
    std::vector<uint32_t> tall_pieces;
    std::vector<std::pair<float, uint32_t>> pieces_by_top; // sorted by top
    std::string text;                                      // plain text
    uint64_t text_chars = 0;
    float height = 0;
    uint8_t flag = 0; // shows the input method's preedit text
    std::vector<uint64_t> cache_keys; // sub-cache keys used, sorted, unique
};
using SharedBlockLayout = std::shared_ptr<const BlockLayout>;

// The vertical extent of a piece as (top, height): text runs from their
// ascent to their descent, everything else its rectangle.
std::pair<float, float> piece_extent(const PreviewPiece& piece);

// The finished layout of a block from what its layout appended: pieces
// taller than TALL_PIECE_HEIGHT apart, the others' tops sorted (ties in
// piece order), the cache keys sorted without duplicates.
SharedBlockLayout make_block_layout(LayoutOutput&& output, std::string text, uint64_t chars, float height,
                                    uint8_t flag, std::vector<uint64_t> keys);
using LaidOutBlocks = std::vector<std::pair<uint64_t, SharedBlockLayout>>;

// The parameters a layout was made for.
struct PreviewLayoutKey {
    Color colour_a;
    Color colour_b;
    uint64_t generation = 0;
    float column_width = 0;
    float font_size = 0;
};

// The block being edited in place. Byte offsets into the document's
// current source text.
struct BlockReveal {
    uint64_t caret_kind = 0;
    uint64_t caret_value = 0;
    uint64_t block = 0;
    uint64_t source_start = 0;
    uint64_t source_end = 0;
    uint64_t caret = 0;
    uint64_t anchor = 0;
    uint64_t extra = 0; // the document version the reveal was made at
    uint64_t preedit_offset = 0;
    uint8_t preedit_shown = 0;
    uint8_t preedit_active = 0;
};

// The reveal a layout was made with.
struct LayoutReveal {
    uint64_t caret_kind = 0;
    uint64_t caret_value = 0;
    uint64_t block = 0;
    uint64_t caret = 0;
    uint64_t anchor = 0;
    uint64_t extra = 0;
    std::string preedit;
};

struct CaretBox {
    uint32_t found = 0;
    float x = 0;
    float top = 0;
    float height = 0;
};

struct PreviewLayout {
    std::optional<LayoutReveal> reveal;
    LaidOutBlocks blocks;
    std::vector<float> block_tops;
    std::vector<uint64_t> block_text_starts;
    std::vector<uint64_t> block_lines;
    std::vector<std::pair<uint64_t, uint64_t>> block_ranges;
    PreviewLayoutKey key;
    std::shared_ptr<const preview::MarkdownDocument> document;
    uint64_t text_len = 0;
    // The last answer of `position_of_offset`: the offset and its box.
    mutable std::optional<std::pair<uint64_t, CaretBox>> position_cache;
    float content_height = 0;
    float column_left = 0; // set by the painter on every frame
    float top_inset = 0;   // set by the painter on every frame
    // How many times `position_of_offset` searched the blocks rather than
    // answering from its cache; tests read it.
    mutable uint64_t position_searches = 0;

    // Where the caret at a source byte offset is drawn.
    CaretBox position_of_offset(uint64_t offset) const;
    // The plain text between two text offsets, start not after end.
    std::string text_between(uint64_t start, uint64_t end) const;
    // (line, y) points rising in line and never falling in y.
    std::vector<std::pair<float, float>> scroll_anchors(uint64_t line_count) const;
    float source_line_at_y(uint64_t line_count, float y) const;
    float y_of_source_line(uint64_t line_count, float line) const;
};

// A clickable rectangle in window coordinates and its action: a link
// target, or an internal action starting with the byte 0x01.
struct PreviewRegion {
    float x = 0, y = 0, width = 0, height = 0;
    std::string action;
};

inline constexpr char PREVIEW_ACTION_MARK = '\x01';

// The internal actions: copy a code block, toggle the task box whose "["
// stands at a source offset, a table edit by name, toggle the details block
// of a hash (lower-case hexadecimal without leading zeros).
std::string copy_action();
std::string task_action(uint64_t source_offset);
std::string table_action(std::string_view name);
std::string details_action(uint64_t block_hash);

} // namespace zand::app
