#pragma once
// Rasterised glyphs, once per font slot, glyph, quarter-pixel size,
// quarter-pixel phase and synthetic style, kept in two generations: a
// rotation drops the older one whole and starts a new one, so what recent
// frames drew stays and nothing keeps a per-entry order. Part of a window's
// `FontSet`; main thread only.

#include "zand-render/font_scaler.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <unordered_map>

namespace zand::render {

class FontSet;

struct GlyphKey {
    // The font slot that holds the glyph.
    uint8_t font = 0;
    uint16_t glyph = 0;
    // Pixel size × 4, truncated and saturated (`quarter_units`).
    uint32_t size_q = 0;
    // Horizontal phase in quarter pixels, 0..3.
    uint8_t phase = 0;
    bool italic = false;
    bool bold = false;
    // The coverage curve applied to the mask (`coverage_curve_tag`); 0 for
    // the coverage as rasterised.
    uint32_t curve = 0;
    bool operator==(const GlyphKey&) const = default;
};

struct GlyphKeyHash {
    size_t operator()(const GlyphKey& k) const {
        uint64_t v = uint64_t(k.font) | uint64_t(k.glyph) << 8 | uint64_t(k.phase) << 24 |
                     uint64_t(k.italic) << 26 | uint64_t(k.bold) << 27 | uint64_t(k.size_q) << 32;
        // A multiplicative mix (the fields sit in separate bits already).
        v ^= uint64_t(k.curve) * 0xC2B2AE3D27D4EB4Full;
        v *= 0x9E3779B97F4A7C15ull;
        return size_t(v ^ (v >> 29));
    }
};

// v × 4 truncated toward zero, saturated to 0..4,294,967,295; NaN gives 0.
uint32_t quarter_units(float v);

// Synthetic styles.
inline constexpr float BOLD_STRENGTH_PER_PX = 0.041666668f * 0.5f; // 1/48 of the pixel size
inline constexpr float ITALIC_SLANT = 0.17632699f;                 // tan 10°

class GlyphCache {
  public:
    static constexpr uint64_t SOFT_LIMIT = 2097152;
    static constexpr uint64_t HARD_LIMIT = 8388608;
    // Charged per entry beside its bytes.
    static constexpr uint64_t ENTRY_COST = 48;

    // Steps 1 to 3 of a request: rotates when more than HARD_LIMIT bytes were
    // charged; then the image in `current`, or the one in `previous` moved to
    // `current` (charged again). Null when neither holds the key. The image
    // may be empty.
    const GlyphImage* find(const GlyphKey& key) {
        // A warm frame's lookups end here, without a call.
        if (m_bytes <= HARD_LIMIT) {
            const Recent& recent = recent_slot(key);
            if (recent.image && recent.key == key) return recent.image;
        }
        return find_in_maps(key);
    }
    // Stores a new image in `current` and charges it.
    const GlyphImage& insert(const GlyphKey& key, GlyphImage image);
    // Rotates when more than SOFT_LIMIT bytes were charged since the last
    // rotation; the window calls it at the start of every frame.
    void trim();
    // `previous` takes `current`; the old `previous` is released.
    void rotate();
    // Both generations emptied (the fonts were replaced).
    void clear();

    uint64_t bytes() const { return m_bytes; }
    size_t current_size() const { return m_current.size(); }
    size_t previous_size() const { return m_previous.size(); }
    // Bytes of image data held in both generations.
    uint64_t held_bytes() const;

  private:
    using Map = std::unordered_map<GlyphKey, GlyphImage, GlyphKeyHash>;
    // A direct-mapped index of images in `current`, so that a warm frame's
    // lookups skip the map's bucket walk. Emptied by every rotation and
    // clear: an image that moved to `previous` must be found through the map
    // so that it moves back and is charged again.
    struct Recent {
        GlyphKey key;
        const GlyphImage* image = nullptr;
    };
    static constexpr size_t RECENT_SLOTS = 1024;
    Recent& recent_slot(const GlyphKey& key) { return m_recent[GlyphKeyHash{}(key) % RECENT_SLOTS]; }
    const GlyphImage* find_in_maps(const GlyphKey& key);
    void forget_recent();

    Map m_current;
    Map m_previous;
    uint64_t m_bytes = 0;
    std::array<Recent, RECENT_SLOTS> m_recent{};
};

// The image of `key`, rasterised at `pixel_size` (the logical size times the
// scale, from which the caller derived `size_q`) when neither generation
// holds it, a mask then mapped through `curve` (256 entries) when the key
// names one. Null when the image is empty (a blank glyph, a slot beyond the
// list or not loaded, no source). Valid until the next call that can change
// the cache.
const GlyphImage* rasterize_glyph(FontSet& fonts, const GlyphKey& key, float pixel_size,
                                  const uint8_t* curve = nullptr);

} // namespace zand::render
