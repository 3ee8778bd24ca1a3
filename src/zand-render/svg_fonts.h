#pragma once
// Fonts for the text of SVG images: a text element's font-family list made
// concrete, the font of one family in one of four styles found by name in
// the font folder index (never through `fc-match`) and kept, and glyph
// outline commands mapped to the em units of SVG layout. Independent of the
// window's `FontSet`.
//
// Concurrency: an `SvgFontCache` is used only under its outliner's lock.

#include "zand-render/font_file.h"
#include "zand-render/font_index.h"
#include "zand-render/font_scaler.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zand::render {

// The families to try, in order and without duplicates: generic families
// (serif, sans-serif, monospace and their ui- forms, cursive, fantasy; any
// ASCII case) replaced by installed families, the rest as given, then the
// fallbacks "DejaVu Sans", "Noto Sans", "Noto Sans CJK SC" and "WenQuanYi
// Micro Hei".
std::vector<std::string> expand_font_families(std::span<const std::string> families);

struct SvgFont {
    // Opened at its default instance.
    FontFile font;
    // The outliner sets the requested weight on a face with a "wght" axis.
    bool has_weight_axis = false;
    // Italic was asked for but the file is not an italic face: slanted.
    bool synthetic_italic = false;
};

// One style slot of a family: not yet resolved, no font, or a font.
struct SvgStyleSlot {
    enum class State : uint8_t { Unresolved, NoFont, Font };
    State state = State::Unresolved;
    size_t font = 0;
};

struct SvgFamily {
    // As first asked.
    std::string name;
    // By bold × 2 + italic.
    std::array<SvgStyleSlot, 4> styles{};
};

struct SvgFontChoice {
    bool found = false;
    size_t index = 0;
};

class SvgFontCache {
  public:
    explicit SvgFontCache(FontIndex& index) : m_index(&index) {}

    // The font of `family` (compared ignoring ASCII case) in the style,
    // resolved once. At 64 families a new one empties the cache first.
    SvgFontChoice font_for(std::string_view family, bool bold, bool italic);

    const SvgFont& font(size_t index) const { return m_fonts[index]; }
    size_t family_count() const { return m_families.size(); }
    size_t font_count() const { return m_fonts.size(); }
    // How often the cache was emptied; indexes from before are stale.
    uint64_t empty_count() const { return m_empties; }

    static constexpr size_t FAMILY_LIMIT = 64;

  private:
    FontIndex* m_index;
    std::vector<SvgFamily> m_families;
    std::vector<SvgFont> m_fonts;
    uint64_t m_empties = 0;
};

// A command's points (font units, y up) in em units with y down:
// x' = (x + slant × y) / u, y' = -y / u.
OutlineCommand map_outline_command(const OutlineCommand& command, float slant, float units_per_em);

} // namespace zand::render
