#pragma once
// The window's cache of stroke masks: the same small icons are drawn in every
// frame, so a stroke whose bounds hold at most 4,096 device pixels is
// rasterised once and blended from its mask afterwards. Two generations: a
// call that finds the current one over its limit makes it the previous one;
// masks used again are moved forward, the rest go with their generation.

#include "zand-render/geometry.h"
#include "zand-render/shape.h"

#include <cstdint>
#include <span>
#include <unordered_map>
#include <vector>

namespace zand::render {

// A coverage mask over a list's device bounds, row-major, one byte per pixel,
// with the key it was made for.
struct CachedMask {
    std::vector<int32_t> key;
    std::vector<uint8_t> mask;
    int32_t width = 0;
    int32_t height = 0;
};

inline constexpr uint64_t MASK_CACHE_LIMIT = 524'288;
// Largest bounds (in device pixels) that take the cached path.
inline constexpr int64_t MASK_CACHE_MAX_AREA = 4'096;

using MaskKeyHash = uint64_t (*)(std::span<const int32_t> key);
// FNV-1a 64 over the key words' little-endian bytes.
uint64_t hash_mask_key(std::span<const int32_t> key);

// The key of a shape list: the width, then per shape its kind and geometry,
// positions in 1/64 device pixel relative to the top-left of `bounds`, angles
// in 1/4096 radian. Moving a list by whole device pixels keeps its key.
void build_mask_key(std::span<const Shape> shapes, float width, float scale, const DeviceRect& bounds,
                    std::vector<int32_t>& key);

// Rasterises a non-empty list into a mask over its bounds.
CachedMask rasterize_shapes(std::span<const Shape> shapes, float width, float scale,
                            std::span<const int32_t> key);

struct MaskCache {
    // The key of the current call, rebuilt by every cached call.
    std::vector<int32_t> key;
    std::unordered_map<uint64_t, CachedMask> current;
    std::unordered_map<uint64_t, CachedMask> previous;
    // Bytes charged to `current` since the last rotation.
    uint64_t bytes = 0;
    uint64_t limit = MASK_CACHE_LIMIT;
    // Replaceable so that collisions can be tested.
    MaskKeyHash hash = hash_mask_key;
    // Masks rasterised so far: tells whether a call reused one.
    uint64_t rasterized = 0;

    // The mask of a non-empty list whose bounds are `bounds`, from the cache
    // or rasterised into it.
    const CachedMask& mask_for(std::span<const Shape> shapes, float width, float scale, const DeviceRect& bounds);
};

} // namespace zand::render
