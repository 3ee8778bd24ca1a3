/*
 * Keeps rendered pattern tiles per thread, so that drawing with the same pattern and transform
 * again reuses the pixels. A miss renders the tile through the caller's function, then evicts the
 * oldest entries until the new one fits the byte limit. Keys hold the pattern's address, so
 * entries are meaningful only while that pattern lives, and the cache has to be cleared before the
 * address can be reused.
 */
#include "zand-preview/svg/render/pattern_tiles.h"

#include "zand-preview/svg/render/svg_render.h"

#include <array>
#include <bit>
#include <cstring>
#include <deque>
#include <unordered_map>

namespace zand::preview {

namespace {

struct TileKey {
    const SvgPattern* pattern;
    std::array<float, 6> transform;
    bool operator==(const TileKey& o) const { return pattern == o.pattern && transform == o.transform; }
};

struct TileKeyHash {
    size_t operator()(const TileKey& k) const {
        uint64_t h = uint64_t(reinterpret_cast<uintptr_t>(k.pattern)) * 0x9E3779B97F4A7C15ull;
        for (float f : k.transform) {
            // +0 and -0 compare equal, so they hash alike.
            h = (h ^ std::bit_cast<uint32_t>(f + 0.0f)) * 0x100000001B3ull;
        }
        return size_t(h ^ (h >> 29));
    }
};

// `tiles` and `order` hold the same keys, and `cached_bytes` is the sum of the stored tiles'
// sizes; all three have to change together.
struct TileCache {
    std::unordered_map<TileKey, std::shared_ptr<const SvgPixmap>, TileKeyHash> tiles;
    std::deque<TileKey> order; // oldest first
    PatternTileStats stats;
};

thread_local TileCache cache;

} // namespace

std::shared_ptr<const SvgPixmap> pattern_tile(const SvgPattern& pattern, const Transform& t,
                                              const std::function<SvgPixmap()>& render_tile) {
    TileKey key{&pattern, {t.a, t.b, t.c, t.d, t.e, t.f}};
    auto found = cache.tiles.find(key);
    if (found != cache.tiles.end()) return found->second;
    auto tile = std::make_shared<const SvgPixmap>(render_tile());
    ++cache.stats.tiles_rendered;
    // A NaN key never finds itself again: such tiles are not kept.
    for (float f : key.transform)
        if (f != f) return tile;
    size_t bytes = tile->byte_size();
    // Eviction follows insertion order, and a hit does not renew an entry. A tile larger than the
    // limit empties the cache and is still stored. Evicted pixels live on while a caller holds
    // them.
    while (!cache.order.empty() && cache.stats.cached_bytes + bytes > MAX_TILE_CACHE_BYTES) {
        auto oldest = cache.tiles.find(cache.order.front());
        if (oldest != cache.tiles.end()) {
            cache.stats.cached_bytes -= oldest->second->byte_size();
            cache.tiles.erase(oldest);
        }
        cache.order.pop_front();
    }
    if (cache.tiles.emplace(key, tile).second) {
        cache.order.push_back(key);
        cache.stats.cached_bytes += bytes;
        cache.stats.peak_cached_bytes = std::max(cache.stats.peak_cached_bytes, cache.stats.cached_bytes);
    }
    return tile;
}

// The counts of rendered tiles and peak bytes survive clearing.
void clear_pattern_tiles() {
    cache.tiles.clear();
    cache.order.clear();
    cache.stats.cached_bytes = 0;
}

PatternTileStats pattern_tile_stats() {
    return cache.stats;
}

} // namespace zand::preview
