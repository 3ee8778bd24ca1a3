#pragma once
// Small helpers the block and code layouts share.

#include "zand-app/preview/layout/layout_context.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <string_view>
#include <vector>

namespace zand::app::block_detail {

// Rounds halves away from zero.
inline float round_half_away(float v) {
    return std::round(v);
}

inline uint32_t float_bits(float v) {
    return std::bit_cast<uint32_t>(v);
}

// A block-relative offset as a piece stores it; past 32 bits it is unknown.
inline uint32_t offset32(uint64_t offset, uint32_t unknown) {
    return offset > 0xFFFFFFFFull ? unknown : uint32_t(offset);
}

// The reveal target's source range; empty when it does not lie on char
// boundaries of the text.
inline std::string_view reveal_range_text(const RevealTarget& target) {
    if (!target.text) return {};
    std::string_view text = *target.text;
    const uint64_t start = std::min<uint64_t>(target.source_start, text.size());
    const uint64_t end = std::clamp<uint64_t>(target.source_end, start, text.size());
    auto boundary = [&](uint64_t at) { return at == text.size() || (uint8_t(text[at]) & 0xC0) != 0x80; };
    if (!boundary(start) || !boundary(end)) return {};
    return text.substr(start, end - start);
}

// Room for `more` pieces, grown geometrically so that many small appends
// to one block stay linear.
inline void reserve_pieces(std::vector<PreviewPiece>& pieces, size_t more) {
    const size_t needed = pieces.size() + more;
    if (needed > pieces.capacity()) pieces.reserve(std::max(needed, 2 * pieces.capacity()));
}

} // namespace zand::app::block_detail
