/*
 * Serves glyph images from two generations of maps and rasterises one only when both miss. A
 * lookup tries the recent slot, then the current map, then moves a hit from the previous map
 * forward. The byte count grows with each entry charged and returns to zero on a rotation or
 * clear; both also empty the recent slots, because those point into the current map.
 */
#include "zand-render/glyph_cache.h"

#include "zand-render/font_set.h"

#include <cmath>

namespace zand::render {

uint32_t quarter_units(float v) {
    double q = double(v) * 4.0;
    if (!(q > 0)) return 0; // NaN and negatives
    // Converting a double beyond the target range is undefined, so the cap comes before the cast;
    // 13.3 becomes 53.2 and gives 53.
    if (q >= 4294967295.0) return 4294967295u;
    return uint32_t(q);
}

const GlyphImage* GlyphCache::find_in_maps(const GlyphKey& key) {
    if (m_bytes > HARD_LIMIT) rotate();
    Recent& recent = recent_slot(key);
    if (recent.image && recent.key == key) return recent.image;
    const GlyphImage* found = nullptr;
    if (auto it = m_current.find(key); it != m_current.end()) {
        found = &it->second;
    } else {
        // Taking the node out moves the image without a copy and keeps its address; it is charged
        // again because the rotation reset the count.
        auto node = m_previous.extract(key);
        if (node.empty()) return nullptr;
        m_bytes += node.mapped().data.size() + ENTRY_COST;
        auto inserted = m_current.insert(std::move(node));
        found = &inserted.position->second;
    }
    recent = {key, found};
    return found;
}

const GlyphImage& GlyphCache::insert(const GlyphKey& key, GlyphImage image) {
    m_bytes += image.data.size() + ENTRY_COST;
    auto [it, added] = m_current.insert_or_assign(key, std::move(image));
    (void)added;
    // The pointer stays good while the map grows, since an unordered_map does not relocate its
    // elements on a rehash.
    recent_slot(key) = {key, &it->second};
    return it->second;
}

void GlyphCache::forget_recent() {
    m_recent.fill(Recent{});
}

void GlyphCache::trim() {
    if (m_bytes > SOFT_LIMIT) rotate();
}

void GlyphCache::rotate() {
    m_previous = std::move(m_current);
    m_current = Map();
    m_bytes = 0;
    forget_recent();
}

void GlyphCache::clear() {
    m_current.clear();
    m_previous.clear();
    m_bytes = 0;
    forget_recent();
}

uint64_t GlyphCache::held_bytes() const {
    uint64_t total = 0;
    for (const Map* map : {&m_current, &m_previous})
        for (const auto& [key, image] : *map)
            total += image.data.size() + ENTRY_COST;
    return total;
}

const GlyphImage* rasterize_glyph(FontSet& fonts, const GlyphKey& key, float pixel_size,
                                  const uint8_t* curve) {
    GlyphCache& cache = fonts.glyph_cache();
    const GlyphImage* image = cache.find(key);
    if (!image) {
        GlyphImage made;
        // No font is loaded here: a pending or missing slot gives no image.
        if (FontFace* face = fonts.face(key.font)) {
            RenderRequest request;
            request.pixel_size = pixel_size > 0 ? pixel_size : 0;
            request.phase = key.phase;
            request.embolden_px = key.bold ? pixel_size * BOLD_STRENGTH_PER_PX : 0;
            request.slant = key.italic ? ITALIC_SLANT : 0;
            made = face->render(key.glyph, request);
        }
        // Once here rather than for every pixel of every frame that draws it.
        if (key.curve != 0 && curve && !made.color)
            for (uint8_t& c : made.data)
                c = curve[c];
        // Empty images are stored too, so a blank glyph is not rasterised again while its entry
        // lives.
        image = &cache.insert(key, std::move(made));
    }
    return image->empty() ? nullptr : image;
}

} // namespace zand::render
