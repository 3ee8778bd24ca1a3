/*
 * Turns a char and a font-family list into an outline and advance in em units, and a list alone
 * into line metrics. Both queries walk the expanded families in order and take the first usable
 * face; outlines then come from a cache keyed by font index, glyph and weight. The lock spans each
 * whole call because the font cache, the scaler faces with their current coordinates and the
 * outline map are shared by all callers.
 */
#include "zand-render/glyph_outliner.h"

#include "zand-render/sfnt.h"

namespace zand::render {

namespace {

constexpr uint16_t BOLD_WEIGHT = 600;
constexpr float SYNTHETIC_ITALIC_SLANT = 0.25f;

// A font that reports zero units gets 1, so that dividing by the result stays defined.
float units_per_em(const FontFace& face) {
    return face.units_per_em() == 0 ? 1.0f : float(face.units_per_em());
}

// Coordinates for "wght" = weight with every other axis at its default.
std::vector<int16_t> weight_coords(const FontFile& font, uint16_t weight) {
    auto fvar = sfnt::read_fvar(font.data(), font.face_offset());
    if (!fvar) return {};
    // One value per axis, in the order in which the font lists its axes.
    std::vector<double> user;
    for (const sfnt::Axis& axis : fvar->axes)
        user.push_back(axis.tag == sfnt::tag("wght") ? double(float(weight)) : axis.def);
    return sfnt::normalize_coords(font.data(), font.face_offset(), *fvar, user);
}

} // namespace

SvgGlyphOutliner::SvgGlyphOutliner(FontIndex& index) : m_fonts(index) {}

// Outline keys hold font indices, which may name other fonts once the font cache has been emptied.
// A changed count therefore drops every outline and its charge.
void SvgGlyphOutliner::forget_outlines_if_fonts_emptied() {
    if (m_fonts.empty_count() == m_font_empties_seen) return;
    m_font_empties_seen = m_fonts.empty_count();
    m_outlines.clear();
    m_outline_bytes = 0;
    // The faces of the dropped fonts would only hold their bytes.
    if (m_scaler) m_scaler->clear();
}

const OutlineEntry& SvgGlyphOutliner::entry_for(size_t font_index, uint16_t glyph, uint16_t weight) {
    const SvgFont& svg_font = m_fonts.font(font_index);
    // Without a weight axis the outline is the same at any weight, so requests for 400 and 500
    // share one entry; with the axis they get two.
    OutlineKey key{font_index, glyph, uint16_t(svg_font.has_weight_axis ? weight : 0)};
    if (auto it = m_outlines.find(key); it != m_outlines.end()) return it->second;

    if (!m_scaler) m_scaler.emplace();
    OutlineEntry entry;
    uint64_t charge = ENTRY_COST;
    if (FontFace* face = m_scaler->face(svg_font.font)) {
        float u = units_per_em(*face);
        // The face keeps the coordinates of its last use, so they are set on each miss, before the
        // advance and outline are read.
        if (svg_font.has_weight_axis)
            face->set_coords(weight_coords(svg_font.font, weight));
        else
            face->set_coords(svg_font.font.coords());
        entry.advance = face->unscaled_advance(glyph) / u;
        OutlineCommands commands;
        // On failure the commands stay null and the entry is still cached, so later requests move
        // on to the next family without asking the face again.
        if (face->unscaled_outline(glyph, commands)) {
            float slant = svg_font.synthetic_italic ? SYNTHETIC_ITALIC_SLANT : 0.0f;
            for (OutlineCommand& command : commands)
                command = map_outline_command(command, slant, u);
            // Counted before the move below empties the vector; 10 commands bring the charge to 24
            // + 280 = 304 bytes.
            charge += COMMAND_COST * commands.size();
            entry.commands = std::make_shared<const OutlineCommands>(std::move(commands));
        }
    }
    // The new entry is not in the map yet, so it survives the emptying. References returned
    // earlier do not.
    if (m_outline_bytes + charge > OUTLINE_BUDGET) {
        m_outlines.clear();
        m_outline_bytes = 0;
    }
    m_outline_bytes += charge;
    return m_outlines.emplace(key, std::move(entry)).first->second;
}

std::pair<FontFace*, size_t> SvgGlyphOutliner::face_for(const std::string& family, uint16_t weight,
                                                        bool italic) {
    SvgFontChoice choice = m_fonts.font_for(family, weight >= BOLD_WEIGHT, italic);
    // Must run before the scaler is asked for a face, since it may clear the scaler and with it
    // the faces handed out before.
    forget_outlines_if_fonts_emptied();
    if (!choice.found) return {nullptr, 0};
    if (!m_scaler) m_scaler.emplace();
    return {m_scaler->face(m_fonts.font(choice.index).font), choice.index};
}

std::optional<GlyphOutline> SvgGlyphOutliner::outline_glyph(std::span<const std::string> families,
                                                            uint16_t weight, bool italic, char32_t c) {
    std::lock_guard lock(m_mutex);
    for (const std::string& family : expand_font_families(families)) {
        auto [face, index] = face_for(family, weight, italic);
        if (!face) continue;
        uint16_t glyph = face->glyph_for_char(c);
        // Glyph 0 is the font's missing-glyph shape, so the char is tried in the next family
        // instead.
        if (glyph == 0) continue;
        const OutlineEntry& entry = entry_for(index, glyph, weight);
        if (!entry.commands) continue;
        // The caller shares ownership of the commands, so they outlive a later emptying of the
        // cache.
        return GlyphOutline{entry.commands, entry.advance};
    }
    return std::nullopt;
}

LineMetrics SvgGlyphOutliner::line_metrics(std::span<const std::string> families, uint16_t weight,
                                           bool italic) {
    std::lock_guard lock(m_mutex);
    for (const std::string& family : expand_font_families(families)) {
        auto [face, index] = face_for(family, weight, italic);
        if (!face) continue;
        // The font's own instance, whatever weight an outline set last.
        face->set_coords(m_fonts.font(index).font.coords());
        float u = units_per_em(*face);
        FaceMetrics m = face->unscaled_metrics();
        // A font without a positive x-height gets half an em; an ascent of 1536 at 2048 units per
        // em gives 0.75.
        return LineMetrics{m.ascent / u, m.descent / u, m.x_height > 0 ? m.x_height / u : 0.5f};
    }
    return LineMetrics{0.8f, 0.2f, 0.5f};
}

size_t SvgGlyphOutliner::outline_count() {
    std::lock_guard lock(m_mutex);
    return m_outlines.size();
}

uint64_t SvgGlyphOutliner::outline_bytes() {
    std::lock_guard lock(m_mutex);
    return m_outline_bytes;
}

size_t SvgGlyphOutliner::family_count() {
    std::lock_guard lock(m_mutex);
    return m_fonts.family_count();
}

std::shared_ptr<GlyphOutliner> svg_glyph_outliner() {
    static std::once_flag once;
    static std::shared_ptr<GlyphOutliner> outliner;
    std::call_once(once, [] { outliner = std::make_shared<SvgGlyphOutliner>(process_font_index()); });
    return outliner;
}

} // namespace zand::render
