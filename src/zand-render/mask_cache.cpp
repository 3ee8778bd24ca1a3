/*
 * Keeps coverage masks of shape lists so that a repeated list is rasterised once. Each request
 * builds a key of integers from the list, hashes it, and looks in the current generation, then the
 * previous one, before rasterising. The maps are indexed by the hash alone, so each mask carries
 * its full key for a final comparison. The key buffer is shared between calls and overwritten by
 * each.
 */
#include "zand-render/mask_cache.h"

#include "zand-platform/hash.h"
#include "zand-platform/invariant.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <string_view>

namespace zand::render {

uint64_t hash_mask_key(std::span<const int32_t> key) {
    static_assert(std::endian::native == std::endian::little, "key bytes are hashed in memory order");
    return platform::fnv1a64(
        std::string_view(reinterpret_cast<const char*>(key.data()), key.size() * sizeof(int32_t)));
}

void build_mask_key(std::span<const Shape> shapes, float width, float scale, const DeviceRect& bounds,
                    std::vector<int32_t>& key) {
    const float bx = float(bounds.x0), by = float(bounds.y0);
    // With v = 10.5, scale 2 and origin 20 this gives (21 − 20) × 64 = 64; moving the shape and
    // its bounds by the same whole pixels leaves the result as it was.
    auto position = [&](float v, float origin) { return round_saturate((v * scale - origin) * 64.0f); };
    key.clear();
    key.push_back(round_saturate(width * scale * 64.0f));
    for (const Shape& shape : shapes) {
        // The kind also fixes how many words follow (4 for a line, 3 for a circle, 5 for an arc),
        // so different lists cannot run together into one key.
        key.push_back(int32_t(shape.kind));
        switch (shape.kind) {
        case ShapeKind::line:
            key.push_back(position(shape.line.x0, bx));
            key.push_back(position(shape.line.y0, by));
            key.push_back(position(shape.line.x1, bx));
            key.push_back(position(shape.line.y1, by));
            break;
        case ShapeKind::circle:
        case ShapeKind::arc:
            key.push_back(position(shape.circle.cx, bx));
            key.push_back(position(shape.circle.cy, by));
            // A radius is a length, so it is scaled but not taken relative to the origin.
            key.push_back(round_saturate(shape.circle.r * scale * 64.0f));
            if (shape.kind == ShapeKind::arc) {
                key.push_back(round_saturate(shape.arc.start * 4096.0f));
                key.push_back(round_saturate(shape.arc.end * 4096.0f));
            }
            break;
        }
    }
}

CachedMask rasterize_shapes(std::span<const Shape> shapes, float width, float scale,
                            std::span<const int32_t> key) {
    auto prepared = prepare_shapes(shapes, width, scale);
    ZAND_INVARIANT(prepared.has_value(), "有范围的形状不为空");
    const DeviceRect& b = prepared->bounds;
    CachedMask entry;
    entry.key.assign(key.begin(), key.end());
    entry.width = int32_t(std::max<int64_t>(0, b.width_dev()));
    entry.height = int32_t(std::max<int64_t>(0, b.height_dev()));
    entry.mask.assign(size_t(entry.width) * size_t(entry.height), 0);
    for (int32_t j = 0; j < entry.height; ++j)
        shape_coverage_row(*prepared, b.y0 + j, b.x0, b.x1, entry.mask.data() + size_t(j) * entry.width);
    return entry;
}

const CachedMask& MaskCache::mask_for(std::span<const Shape> shapes, float width, float scale,
                                      const DeviceRect& bounds) {
    build_mask_key(shapes, width, scale, bounds, key);
    // Checked before the lookup, so the mask returned by this call is not dropped by its own
    // rotation. A reference from an earlier call may not survive.
    if (bytes > limit) {
        // Rotation: masks not used for a whole generation go now.
        previous = std::move(current);
        current.clear();
        bytes = 0;
    }
    uint64_t h = hash(key);
    auto found = current.find(h);
    if (found == current.end()) {
        if (auto old = previous.find(h); old != previous.end()) {
            // Moved forward by its node: no copy, no allocation of the entry.
            found = current.insert(previous.extract(old)).position;
        } else {
            ++rasterized;
            found = current.emplace(h, rasterize_shapes(shapes, width, scale, key)).first;
        }
        // Charged for new and moved masks alike; a single line has 6 key words, so with a 20 × 20
        // mask it costs 24 + 400 + 48 = 472 bytes.
        bytes += 4 * key.size() + found->second.mask.size() + 48;
    }
    CachedMask& entry = found->second;
    if (!std::ranges::equal(entry.key, key)) {
        // Two keys with one hash: the entry now serves this key.
        ++rasterized;
        entry = rasterize_shapes(shapes, width, scale, key);
    }
    return entry;
}

} // namespace zand::render
