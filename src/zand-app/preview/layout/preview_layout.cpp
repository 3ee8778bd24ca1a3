/*
 * Turns what was laid out for one Markdown block into a layout ready for lookup, and answers
 * questions about a whole preview: where a caret stands, what plain text lies in a range, which
 * source line belongs to a height. Three measures meet here: byte offsets in the source, char
 * offsets in the plain text, and y. A caret lookup goes from source offset to block, then to
 * piece, then to char, and sums advances for x. The per-block vectors are parallel but may differ
 * in length, so lookups check their indices. Both scroll questions read the same anchor list.
 */
#include "zand-app/preview/layout/preview_layout.h"

#include "zand-platform/utf8.h"

#include <algorithm>
#include <compare>
#include <charconv>

namespace zand::app {

// A run of size 10 on baseline 20 gives top 8 and height 17, so it ends at 25. The figures follow
// from the font size alone, not from the glyphs.
std::pair<float, float> piece_extent(const PreviewPiece& piece) {
    return std::visit(
        [](const auto& p) -> std::pair<float, float> {
            using T = std::decay_t<decltype(p)>;
            if constexpr (std::is_same_v<T, TextRunPiece>)
                return {p.baseline - 1.2f * p.size, 1.7f * p.size};
            else
                return {p.y, p.height};
        },
        piece.data);
}

SharedBlockLayout make_block_layout(LayoutOutput&& output, std::string text, uint64_t chars, float height,
                                    uint8_t flag, std::vector<uint64_t> keys) {
    auto block = std::make_shared<BlockLayout>();
    block->pieces = std::move(output.pieces);
    block->anchors = std::move(output.anchors);
    // A block lives as long as the preview shows it: no growth slack.
    block->pieces.shrink_to_fit();
    block->pieces_by_top.reserve(block->pieces.size());
    for (size_t i = 0; i < block->pieces.size(); ++i) {
        auto [top, extent] = piece_extent(block->pieces[i]);
        // A piece of exactly 120 stays in the sorted list, but no taller one does. Whatever in
        // that list reaches down to some y therefore starts at most 120 above it, which bounds a
        // search by top.
        if (extent > TALL_PIECE_HEIGHT)
            block->tall_pieces.push_back(static_cast<uint32_t>(i));
        else
            block->pieces_by_top.emplace_back(top, static_cast<uint32_t>(i));
    }
    // A total order even over NaN tops, so that the sort is well defined.
    std::sort(block->pieces_by_top.begin(), block->pieces_by_top.end(), [](const auto& a, const auto& b) {
        std::strong_ordering order = std::strong_order(a.first, b.first);
        return order != 0 ? order < 0 : a.second < b.second;
    });
    block->text = std::move(text);
    block->text.shrink_to_fit();
    block->text_chars = chars;
    block->height = height;
    block->flag = flag;
    // unique drops only neighbouring duplicates, so the sort has to come first.
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    block->cache_keys = std::move(keys);
    return block;
}

// Misses are cached like hits: an offset in no block, or in one without a layout or a fitting
// piece, stores a box with found 0.
CaretBox PreviewLayout::position_of_offset(uint64_t offset) const {
    if (position_cache && position_cache->first == offset) return position_cache->second;
    ++position_searches;
    CaretBox answer;
    auto store = [&] {
        position_cache.emplace(offset, answer);
        return answer;
    };
    // Where two ranges touch, the later block holds the offset.
    size_t index = block_ranges.size();
    // Ranges include both ends. With 0 to 5 and 5 to 9, offset 5 stops at the second because the
    // scan runs backwards.
    while (index > 0 && !(block_ranges[index - 1].first <= offset && offset <= block_ranges[index - 1].second))
        --index;
    if (index == 0) return store();
    --index;
    if (index >= blocks.size() || index >= block_tops.size() || !blocks[index].second) return store();
    const BlockLayout& block = *blocks[index].second;
    uint64_t relative = offset - block_ranges[index].first;
    std::optional<PieceAtOffset> found = preview_piece_at_offset(
        block.pieces, relative, index, block_tops[index],
        index < block_text_starts.size() ? block_text_starts[index] : 0);
    if (!found) return store();
    std::optional<uint64_t> char_index = piece_char_at_source_offset(*found->piece, relative);
    if (!char_index) return store();
    const TextRunPiece& run = *found->piece->run();
    float x = run.x;
    // Each char has one advance, so the caret stands before the char found, or at the run's right
    // edge when the index equals the char count. Without advances it stays at the left edge.
    if (run.advances) {
        size_t n = std::min<uint64_t>(*char_index, run.advances->size());
        for (size_t i = 0; i < n; ++i) x += (*run.advances)[i];
    }
    answer.found = 1;
    answer.x = x;
    // Size 20 on baseline 30 gives a caret from 9 to 37 within the block, the same band that
    // paint_run_selection fills.
    answer.top = found->block_top + run.baseline - 1.05f * run.size + top_inset;
    answer.height = 1.4f * run.size;
    return store();
}

std::string PreviewLayout::text_between(uint64_t start, uint64_t end) const {
    std::string out;
    size_t count = std::min(blocks.size(), block_text_starts.size());
    if (count == 0) return out;
    // The binary search needs rising starts. With starts 0, 10 and 20, a request for 12 to 25
    // begins at char 2 of the second block and ends after five chars of the third.
    auto after = std::upper_bound(block_text_starts.begin(), block_text_starts.begin() + count, start);
    size_t b = after == block_text_starts.begin() ? 0 : size_t(after - block_text_starts.begin()) - 1;
    for (; b < count && block_text_starts[b] < end; ++b) {
        if (!blocks[b].second) continue;
        const BlockLayout& block = *blocks[b].second;
        uint64_t block_start = block_text_starts[b];
        uint64_t from = start > block_start ? start - block_start : 0;
        uint64_t to = std::min(block.text_chars, end - block_start);
        // Offsets between the end of one block's text and the start of the next belong to neither
        // and add nothing.
        if (from >= to) continue;
        size_t from_byte = platform::utf8_char_to_byte(block.text, from);
        size_t to_byte = from_byte + platform::utf8_char_to_byte(std::string_view(block.text).substr(from_byte), to - from);
        out.append(block.text, from_byte, to_byte - from_byte);
    }
    return out;
}

std::vector<std::pair<float, float>> PreviewLayout::scroll_anchors(uint64_t line_count) const {
    std::vector<std::pair<float, float>> anchors{{0.0f, 0.0f}};
    auto add = [&](float line, float y) {
        if (line > anchors.back().first && y >= anchors.back().second) anchors.emplace_back(line, y);
    };
    size_t count = std::min(block_lines.size(), block_tops.size());
    anchors.reserve(count + 2);
    for (size_t j = 0; j < count; ++j) add(static_cast<float>(block_lines[j]), top_inset + block_tops[j]);
    add(static_cast<float>(std::max<uint64_t>(line_count, 1)), 2 * top_inset + content_height);
    return anchors;
}

namespace {

// Interpolates between anchors, searching by one coordinate and answering
// the other.
template <bool ByY> float interpolate_anchors(const std::vector<std::pair<float, float>>& anchors, float value) {
    auto searched = [](const std::pair<float, float>& a) { return ByY ? a.second : a.first; };
    auto other = [](const std::pair<float, float>& a) { return ByY ? a.first : a.second; };
    auto it = std::upper_bound(anchors.begin(), anchors.end(), value,
                               [&](float v, const std::pair<float, float>& a) { return v < searched(a); });
    size_t c = size_t(it - anchors.begin());
    if (c == 0) return 0;
    const auto& before = anchors[c - 1];
    if (c < anchors.size() && searched(before) < searched(anchors[c])) {
        const auto& after = anchors[c];
        float s0 = searched(before), s1 = searched(after);
        return other(before) + (other(after) - other(before)) * (value - s0) / (s1 - s0);
    }
    return other(before);
}

} // namespace

// Where several anchors share one y, the last of them is used, so going from a line to its y and
// back need not return the same line.
float PreviewLayout::source_line_at_y(uint64_t line_count, float y) const {
    return interpolate_anchors<true>(scroll_anchors(line_count), y);
}

float PreviewLayout::y_of_source_line(uint64_t line_count, float line) const {
    return interpolate_anchors<false>(scroll_anchors(line_count), line);
}

// The mark is a string of its own because in one literal the c of copy would be read as a further
// digit of the hexadecimal escape.
std::string copy_action() { return std::string(1, PREVIEW_ACTION_MARK) + "copy:"; }

std::string task_action(uint64_t source_offset) {
    return std::string(1, PREVIEW_ACTION_MARK) + "task:" + std::to_string(source_offset);
}

std::string table_action(std::string_view name) {
    return std::string(1, PREVIEW_ACTION_MARK).append("table:").append(name);
}

std::string details_action(uint64_t block_hash) {
    char digits[16];
    // Sixteen digits hold any 64-bit value, so to_chars cannot run out of room. It writes no
    // terminating zero, hence the append by range; 255 gives ff.
    auto end = std::to_chars(digits, digits + sizeof digits, block_hash, 16).ptr;
    return std::string(1, PREVIEW_ACTION_MARK).append("details:").append(digits, end);
}

} // namespace zand::app
