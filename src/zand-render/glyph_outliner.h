#pragma once
// Glyph outlines for the text of SVG images: the outline and advance of a
// char, and the line metrics of a font, named by the element's font-family
// list, weight and style. One outliner serves the whole process, so its font
// and outline caches outlive single renders.
//
// Concurrency: every method of `SvgGlyphOutliner` takes its one lock for the
// whole call, so any thread may call any of them. Outlines are shared
// read-only arrays that stay valid after the cache drops them.

#include "zand-render/font_index.h"
#include "zand-render/font_scaler.h"
#include "zand-render/svg_fonts.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace zand::render {

using OutlineCommands = std::vector<OutlineCommand>;

// In em units, y pointing down.
struct GlyphOutline {
    std::shared_ptr<const OutlineCommands> commands;
    float advance = 0;
};

// In em units; descent is a positive distance below the baseline.
struct LineMetrics {
    float ascent = 0;
    float descent = 0;
    float x_height = 0;
    bool operator==(const LineMetrics&) const = default;
};

class GlyphOutliner {
  public:
    virtual ~GlyphOutliner() = default;
    // The first family of the expanded list whose font has the char (a
    // symbol font also at U+F000 + c below U+0100) and an outline for it.
    // Bold means weight 600 or more.
    virtual std::optional<GlyphOutline> outline_glyph(std::span<const std::string> families, uint16_t weight,
                                                      bool italic, char32_t c) = 0;
    // The metrics of the first family that has a font; 0.8, 0.2 and 0.5
    // without any.
    virtual LineMetrics line_metrics(std::span<const std::string> families, uint16_t weight, bool italic) = 0;
};

struct OutlineKey {
    // Index into the font cache's fonts.
    uint64_t font = 0;
    uint16_t glyph = 0;
    // The requested weight for a face with a "wght" axis, else 0.
    uint16_t weight = 0;
    bool operator==(const OutlineKey&) const = default;
};

struct OutlineKeyHash {
    size_t operator()(const OutlineKey& k) const {
        uint64_t v = (k.font * 0x9E3779B97F4A7C15ull) ^ (uint64_t(k.glyph) << 16 | k.weight);
        return size_t(v ^ (v >> 31));
    }
};

struct OutlineEntry {
    // None when the font has no outline for the glyph.
    std::shared_ptr<const OutlineCommands> commands;
    float advance = 0;
};

class SvgGlyphOutliner final : public GlyphOutliner {
  public:
    explicit SvgGlyphOutliner(FontIndex& index);

    std::optional<GlyphOutline> outline_glyph(std::span<const std::string> families, uint16_t weight,
                                              bool italic, char32_t c) override;
    LineMetrics line_metrics(std::span<const std::string> families, uint16_t weight, bool italic) override;

    // An entry costs 24 bytes plus 28 per command; past this budget the
    // outlines are emptied whole.
    static constexpr uint64_t OUTLINE_BUDGET = 8388608;
    static constexpr uint64_t ENTRY_COST = 24;
    static constexpr uint64_t COMMAND_COST = 28;

    size_t outline_count();
    uint64_t outline_bytes();
    size_t family_count();

  private:
    // Under the lock. The scaler face of the family's font in the style that
    // the weight and italic ask for, and the font's index; a null face when
    // the family has none or FreeType refuses it.
    std::pair<FontFace*, size_t> face_for(const std::string& family, uint16_t weight, bool italic);
    const OutlineEntry& entry_for(size_t font_index, uint16_t glyph, uint16_t weight);
    void forget_outlines_if_fonts_emptied();

    std::mutex m_mutex;
    SvgFontCache m_fonts;
    std::optional<ScalerContext> m_scaler;
    std::unordered_map<OutlineKey, OutlineEntry, OutlineKeyHash> m_outlines;
    uint64_t m_outline_bytes = 0;
    uint64_t m_font_empties_seen = 0;
};

// The process's outliner over the real font folders, created on first use.
std::shared_ptr<GlyphOutliner> svg_glyph_outliner();

} // namespace zand::render
