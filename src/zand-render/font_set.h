#pragma once
// A window's text state: six font slots (0 the monospace font, 1 the
// interface font, 2 the monospace italic face, 3 the math font, 4 the CJK
// fallback, 5 the emoji fallback), per-slot ASCII glyph tables, the char to
// glyph map, the advance cache, the glyph cache and the scaler context.
// There is no shaping: each char maps to one glyph of one font by a fixed
// fallback order, and the pen moves by that glyph's advance. Sizes and
// advances are logical units; the scale enters only when drawing.
//
// Held through a single-thread reference count: the window state and the
// window's renderer each hold a reference, and the last release frees it.
// Main thread only: nothing in it is locked.

#include "zand-render/font_file.h"
#include "zand-render/glyph_cache.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

namespace zand::render {

class FontSetRef;

// Font slots by index.
inline constexpr uint8_t SLOT_MONOSPACE = 0;
inline constexpr uint8_t SLOT_INTERFACE = 1;
inline constexpr uint8_t SLOT_ITALIC = 2;
inline constexpr uint8_t SLOT_MATH = 3;
inline constexpr uint8_t SLOT_CJK = 4;
inline constexpr uint8_t SLOT_EMOJI = 5;
inline constexpr size_t FONT_SLOT_COUNT = 6;
// Callers request slots 0 to 3; 4 and 5 are reached only by fallback.
inline constexpr size_t REQUESTED_SLOT_COUNT = 4;

// How long one `fc-match` may take before it counts as giving nothing.
inline constexpr std::chrono::milliseconds FC_MATCH_TIME_LIMIT{2000};

// A slot resolved on first use.
struct PendingFont {
    std::vector<FontCandidate> candidates;
    // An `fc-match` pattern tried before the candidates.
    std::optional<std::string> pattern;
};

struct MissingFont {};

// Loaded, pending or missing. A slot leaves the pending state once.
using FontSlot = std::variant<FontFile, PendingFont, MissingFont>;

struct AsciiEntry {
    uint16_t valid = 0;
    uint8_t font = 0;
    uint16_t glyph = 0;
};
using AsciiTable = std::array<AsciiEntry, 128>;

struct GlyphHandle {
    // Logical units, at the size asked for.
    float advance = 0;
    // 0 when no font has the char.
    uint16_t glyph = 0;
    // The slot that holds the glyph.
    uint8_t font = 0;
};

// The handles of the ASCII chars of one requested slot, boldness and size,
// learnt as text meets them, so that a run of text costs one array read a
// char (see `FontSet::ascii_handles`).
struct AsciiHandles {
    uint8_t requested = 0;
    bool bold = false;
    float size = 0;
    bool in_use = false;
    std::array<bool, 128> known{};
    std::array<GlyphHandle, 128> handles{};
};

// In the units of the size asked for.
struct FontMetrics {
    float ascent = 0;
    // A positive distance below the baseline.
    float descent = 0;
    float zero_width = 0;
    float x_height = 0;
    float cap_height = 0;
};

// The bytes a font set holds in its caches, for budgets and benchmarks.
struct FontSetMemory {
    uint64_t glyph_images = 0;
    uint64_t glyph_map_entries = 0;
    uint64_t advance_entries = 0;
    // Loaded font files read into memory, and mapped.
    uint64_t font_bytes_owned = 0;
    uint64_t font_bytes_mapped = 0;
};

class FontSet {
  public:
    FontSet(const FontSet&) = delete;
    FontSet& operator=(const FontSet&) = delete;

    // A font set without fonts (shape drawing and tests): every slot
    // missing, every char glyph 0 with advance 0.
    static FontSetRef create();
    // A font set over `slots` (at most six; fewer leave the rest out), ASCII
    // tables unfilled, both maps empty. Slots 0 and 1 are to be loaded.
    static FontSetRef create(std::vector<FontSlot> slots,
                             std::chrono::milliseconds fc_match_limit = FC_MATCH_TIME_LIMIT);
    // Drops one reference; the last one frees the font set.
    static void release(FontSet* fonts);
    uint32_t ref_count() const { return m_refs; }
    // Tests: when above 0 every char advances this many times the size, has
    // no glyph, and the metrics are fixed fractions of the size; no font is
    // needed.
    float fixed_advance_em = 0;

    // The glyph and advance of `c` in requested slot `requested` (0..3) at
    // `size`; `bold` widens the advance by size / 24 except for White_Space.
    GlyphHandle glyph_advance(uint8_t requested, bool bold, char32_t c, float size);
    // The handle table of `requested`, `bold` and `size`: entry c, once
    // known, is what glyph_advance(requested, bold, c, size) gives (every
    // table forgets its entries whenever the fonts or the maps change). It
    // stays that table until the next call of ascii_handles. Null in the
    // fixed-advance test mode.
    AsciiHandles* ascii_handles(uint8_t requested, bool bold, float size);
    // Entry `c` (below 128) of `table`, through glyph_advance the first time.
    GlyphHandle ascii_handle(AsciiHandles& table, char32_t c) {
        if (!table.known[c]) learn_ascii_handle(table, c);
        return table.handles[c];
    }
    // The sum of the advances of the text's chars, not bold.
    float text_width(uint8_t requested, std::string_view text, float size);
    // Slot 2 measures slot 0; a slot that is not loaded measures slot 1.
    FontMetrics metrics(uint8_t requested, float size);
    // Fills the ASCII table of `requested` from its slot (2 missing: slot 0;
    // 3 missing: slot 1).
    void fill_ascii_table(uint8_t requested);
    // Resolves a pending slot: its pattern through `fc-match`, then its
    // candidates in order; missing when nothing opens.
    void ensure_slot_loaded(size_t index);

    // Takes the slots, ASCII tables and glyph map of `discovered`; empties the
    // glyph cache and the advance cache. The scaler context and the cache
    // limits stay.
    void replace_fonts(FontSet& discovered);

    // Null for an index beyond the slots.
    const FontSlot* slot(size_t index) const { return index < m_slots.size() ? &m_slots[index] : nullptr; }
    const FontFile* loaded_font(size_t index) const;
    bool slot_pending(size_t index) const;
    size_t slot_count() const { return m_slots.size(); }
    const AsciiTable& ascii_table(uint8_t requested) const { return m_ascii_tables[requested]; }
    size_t glyph_map_size() const { return m_glyph_map.size(); }
    size_t advance_cache_size() const { return m_advance_cache.size(); }
    FontSetMemory memory() const;

    GlyphCache& glyph_cache() { return m_glyph_cache; }
    ScalerContext& scaler() { return m_scaler; }
    // The scaler face of a loaded slot; null otherwise.
    FontFace* face(size_t index);

    // Bounds of the two maps: emptied on the next miss once reached.
    static constexpr size_t GLYPH_MAP_LIMIT = 65535;
    static constexpr size_t ADVANCE_CACHE_LIMIT = 65536;
    // An italic face whose zero differs from the monospace font's by more than
    // this (in ems) is dropped.
    static constexpr float ITALIC_ZERO_TOLERANCE = 0.005f;

  private:
    FontSet() = default;
    ~FontSet() = default;
    friend class FontSetRef;

    struct GlyphChoice {
        uint8_t font = 0;
        uint16_t glyph = 0;
    };
    GlyphChoice find_glyph(uint8_t requested, char32_t c);
    float advance_of(uint8_t font, uint16_t glyph, float size);
    void check_italic_slot();
    void learn_ascii_handle(AsciiHandles& table, char32_t c);
    // Called wherever a slot, an ASCII table or one of the maps changes.
    void forget_ascii_handles();

    uint32_t m_refs = 1;
    std::vector<FontSlot> m_slots;
    std::array<AsciiTable, REQUESTED_SLOT_COUNT> m_ascii_tables{};
    // (requested slot << 32 | char) to the font slot and glyph.
    std::unordered_map<uint64_t, GlyphChoice> m_glyph_map;
    // (font slot << 48 | glyph << 32 | size key) to the unscaled-then-scaled
    // advance at the first size with that key.
    std::unordered_map<uint64_t, float> m_advance_cache;
    GlyphCache m_glyph_cache;
    ScalerContext m_scaler;
    std::chrono::milliseconds m_fc_match_limit = FC_MATCH_TIME_LIMIT;
    // A text frame uses a few styles and sizes; the oldest table gives way.
    static constexpr size_t ASCII_HANDLE_TABLES = 8;
    std::array<AsciiHandles, ASCII_HANDLE_TABLES> m_ascii_handles{};
    size_t m_next_ascii_handles = 0;
};

// One counted reference to a `FontSet`; copying adds a reference and
// destruction releases it. Never null unless moved from.
class FontSetRef {
  public:
    FontSetRef(const FontSetRef& other) : m_fonts(other.m_fonts) { ++m_fonts->m_refs; }
    FontSetRef(FontSetRef&& other) noexcept : m_fonts(other.m_fonts) { other.m_fonts = nullptr; }
    FontSetRef& operator=(FontSetRef other) noexcept {
        std::swap(m_fonts, other.m_fonts);
        return *this;
    }
    ~FontSetRef() {
        if (m_fonts) FontSet::release(m_fonts);
    }

    FontSet& operator*() const { return *m_fonts; }
    FontSet* operator->() const { return m_fonts; }
    FontSet* get() const { return m_fonts; }

  private:
    friend class FontSet;
    explicit FontSetRef(FontSet* fonts) : m_fonts(fonts) {}
    FontSet* m_fonts;
};

// The advance of the digit zero in ems (units per em 0 counts as 1).
float zero_width_per_em(FontFace& face);
// The highest point of the char's outline at `size` (y up), 0 without one.
float measure_glyph_top(FontFace& face, char32_t c, float size);

} // namespace zand::render
