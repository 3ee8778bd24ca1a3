#pragma once
// Small helpers the block and code layouts share.

#include "zand-app/preview/layout/layout_context.h"

#include <bit>
#include <cmath>
#include <cstdint>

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

} // namespace zand::app::block_detail
