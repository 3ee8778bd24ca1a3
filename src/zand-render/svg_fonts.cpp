/*
 * Turns a font-family list into concrete names, finds and opens the font for one name and style,
 * and maps glyph outlines to em units. The names from expand_font_families are meant to be tried
 * in order, and font_for answers for one of them, remembering failures as well as fonts. The index
 * it returns points into a list that is cleared at the family limit, so it holds only until the
 * empty count changes.
 */
#include "zand-render/svg_fonts.h"

#include "zand-platform/ascii.h"

#include <algorithm>

namespace zand::render {

namespace {

struct Generic {
    std::string_view names[2];
    std::vector<std::string_view> replacements;
};

const Generic GENERIC_FAMILIES[] = {
    {{"serif", ""}, {"DejaVu Serif", "Noto Serif", "Noto Serif CJK SC"}},
    {{"sans-serif", "ui-sans-serif"}, {"DejaVu Sans", "Noto Sans", "Noto Sans CJK SC"}},
    {{"monospace", "ui-monospace"}, {"DejaVu Sans Mono", "Noto Sans Mono", "DejaVu Sans"}},
    {{"cursive", "fantasy"}, {"DejaVu Sans"}},
};

constexpr std::string_view FALLBACK_FAMILIES[] = {"DejaVu Sans", "Noto Sans", "Noto Sans CJK SC",
                                                  "WenQuanYi Micro Hei"};

// The comparison is exact, so two spellings that differ only in case both stay.
void add(std::vector<std::string>& out, std::string_view name) {
    if (std::ranges::find(out, name) == out.end()) out.emplace_back(name);
}

} // namespace

std::vector<std::string> expand_font_families(std::span<const std::string> families) {
    std::vector<std::string> out;
    for (const std::string& family : families) {
        const Generic* generic = nullptr;
        for (const Generic& g : GENERIC_FAMILIES)
            for (std::string_view name : g.names)
                if (!name.empty() && platform::equals_ignoring_ascii_case(family, name)) generic = &g;
        if (!generic) {
            add(out, family);
            continue;
        }
        for (std::string_view r : generic->replacements)
            add(out, r);
    }
    // "Arial", "sans-serif" ends as Arial, DejaVu Sans, Noto Sans, Noto Sans CJK SC, WenQuanYi
    // Micro Hei: the first three fallbacks are already there.
    for (std::string_view f : FALLBACK_FAMILIES)
        add(out, f);
    return out;
}

SvgFontChoice SvgFontCache::font_for(std::string_view family, bool bold, bool italic) {
    auto it = std::ranges::find_if(
        m_families, [&](const SvgFamily& f) { return platform::equals_ignoring_ascii_case(f.name, family); });
    if (it == m_families.end()) {
        // Style slots hold indexes into m_fonts, so both lists must be emptied together.
        if (m_families.size() >= FAMILY_LIMIT) {
            m_families.clear();
            m_fonts.clear();
            ++m_empties;
        }
        m_families.push_back(SvgFamily{std::string(family), {}});
        it = m_families.end() - 1;
    }
    SvgStyleSlot& slot = it->styles[size_t(bold) * 2 + size_t(italic)];
    if (slot.state == SvgStyleSlot::State::Unresolved) {
        // Set before the lookup, so that a failed search or open is remembered and not repeated.
        slot.state = SvgStyleSlot::State::NoFont;
        if (auto match = m_index->find_styled_font(it->name, bold, italic)) {
            if (auto font = FontFile::open(FontCandidate{match->path}, false)) {
                bool weight_axis = has_weight_axis(font->data(), font->face_offset());
                m_fonts.push_back(SvgFont{std::move(*font), weight_axis, italic && !match->italic_found});
                slot = {SvgStyleSlot::State::Font, m_fonts.size() - 1};
            }
        }
    }
    if (slot.state == SvgStyleSlot::State::Font) return {true, slot.font};
    return {false, 0};
}

OutlineCommand map_outline_command(const OutlineCommand& command, float slant, float units_per_em) {
    OutlineCommand out = command;
    for (int i = 0; i < out.point_count(); ++i) {
        OutlinePoint& p = out.points[i];
        // With slant 0.2 and 1000 units per em, (100, 500) becomes (0.2, -0.5).
        float x = p.x, y = p.y;
        p.x = (x + slant * y) / units_per_em;
        p.y = -y / units_per_em;
    }
    return out;
}

} // namespace zand::render
