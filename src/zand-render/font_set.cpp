/*
 * Turns a char, a requested slot and a size into a glyph, the slot holding it and an advance.
 * glyph_advance asks find_glyph, which reads the ASCII table, then the glyph map, then walks the
 * fallback slots, loading pending ones on the way; advance_of then scales and caches the advance.
 * The handle tables sit in front and keep copies of these results, so changing a slot or an ASCII
 * table, or emptying a map, must go with forget_ascii_handles. Tables and caches name fonts by
 * slot number only, so new fonts need them replaced or emptied too.
 */
#include "zand-render/font_set.h"

#include "zand-platform/invariant.h"
#include "zand-platform/unicode.h"
#include "zand-platform/utf8.h"
#include "zand-render/fc_match.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace zand::render {

namespace {

// The slots tried for a char of requested slot r, before 4 and 5.
std::span<const uint8_t> fallback_head(uint8_t requested) {
    // A row's unused tail is padding that `lengths` cuts off: slot 0 tries 0 then 1, while slot 2
    // tries 2, 0, 1.
    static constexpr uint8_t orders[REQUESTED_SLOT_COUNT][3] = {{0, 1, 0}, {1, 0, 0}, {2, 0, 1}, {3, 1, 0}};
    static constexpr size_t lengths[REQUESTED_SLOT_COUNT] = {2, 2, 3, 3};
    return {orders[requested], lengths[requested]};
}

// The slot sits above the 32 bits of the char, so keys can't collide: slot 2 with U+0041 gives
// 0x200000041.
uint64_t glyph_map_key(uint8_t requested, char32_t c) {
    return uint64_t(requested) << 32 | uint64_t(c);
}

// The size key fills bits 0 to 31, the glyph bits 32 to 47 and the slot the bits from 48 up, so no
// field overlaps another.
uint64_t advance_key(uint8_t font, uint16_t glyph, uint32_t size_key) {
    return uint64_t(font) << 48 | uint64_t(glyph) << 32 | size_key;
}

// The result is used as a divisor, so 0 units per em is turned into 1.
float per_unit(const FontFace& face) {
    uint16_t upem = face.units_per_em();
    return upem == 0 ? 1.0f : float(upem);
}

} // namespace

// A new set starts with a count of 1, which the returned reference takes over without adding to
// it.
FontSetRef FontSet::create() {
    return FontSetRef(new FontSet());
}

FontSetRef FontSet::create(std::vector<FontSlot> slots, std::chrono::milliseconds fc_match_limit) {
    ZAND_INVARIANT(slots.size() <= FONT_SLOT_COUNT, "a font set has at most six slots");
    auto* fonts = new FontSet();
    fonts->m_slots = std::move(slots);
    fonts->m_fc_match_limit = fc_match_limit;
    return FontSetRef(fonts);
}

void FontSet::release(FontSet* fonts) {
    ZAND_INVARIANT(fonts && fonts->m_refs > 0, "a font set released more often than it was held");
    if (--fonts->m_refs == 0) delete fonts;
}

const FontFile* FontSet::loaded_font(size_t index) const {
    if (index >= m_slots.size()) return nullptr;
    return std::get_if<FontFile>(&m_slots[index]);
}

bool FontSet::slot_pending(size_t index) const {
    return index < m_slots.size() && std::holds_alternative<PendingFont>(m_slots[index]);
}

FontFace* FontSet::face(size_t index) {
    const FontFile* font = loaded_font(index);
    return font ? m_scaler.face(*font) : nullptr;
}

// A slot that isn't pending is left alone, so a failed search, stored as MissingFont, is not
// repeated on later lookups.
void FontSet::ensure_slot_loaded(size_t index) {
    if (!slot_pending(index)) return;
    forget_ascii_handles();
    // Moved out first, because assigning the opened font to the slot destroys the PendingFont
    // whose candidates are being walked.
    PendingFont pending = std::move(std::get<PendingFont>(m_slots[index]));
    if (pending.pattern) {
        if (auto candidate = fc_match(*pending.pattern, m_fc_match_limit)) {
            if (auto font = FontFile::open(*candidate, true)) {
                m_slots[index] = std::move(*font);
                return;
            }
        }
    }
    for (const FontCandidate& candidate : pending.candidates) {
        if (auto font = FontFile::open(candidate, true)) {
            m_slots[index] = std::move(*font);
            return;
        }
    }
    m_slots[index] = MissingFont{};
}

void FontSet::fill_ascii_table(uint8_t requested) {
    ZAND_INVARIANT(requested < REQUESTED_SLOT_COUNT, "requested font slot out of range");
    size_t used = requested;
    if (requested == SLOT_ITALIC && !loaded_font(SLOT_ITALIC)) used = SLOT_MONOSPACE;
    if (requested == SLOT_MATH && !loaded_font(SLOT_MATH)) used = SLOT_INTERFACE;
    forget_ascii_handles();
    AsciiTable& table = m_ascii_tables[requested];
    // Emptied before the face is looked up, so without a face no old entry survives and each char
    // goes through find_glyph.
    table = {};
    FontFace* f = face(used);
    if (!f) return;
    for (char32_t c = 0; c < 128; ++c) {
        uint16_t glyph = f->glyph_for_char(c);
        // Chars without a glyph stay invalid, which sends them to the fallback slots instead of
        // fixing them at glyph 0.
        if (glyph != 0) table[c] = AsciiEntry{1, uint8_t(used), glyph};
    }
}

// Keeps the italic face only if its zero is about as wide as the monospace one, so that columns
// line up: 0.600 em against 0.610 em differs by 0.010, above 0.005, and drops it. The ASCII table
// is filled last, since it must see whether the slot survived.
void FontSet::check_italic_slot() {
    ensure_slot_loaded(SLOT_ITALIC);
    FontFace* regular = face(SLOT_MONOSPACE);
    FontFace* italic = face(SLOT_ITALIC);
    if (regular && italic &&
        std::fabs(zero_width_per_em(*regular) - zero_width_per_em(*italic)) > ITALIC_ZERO_TOLERANCE)
        m_slots[SLOT_ITALIC] = MissingFont{};
    fill_ascii_table(SLOT_ITALIC); // forgets the handle tables
}

FontSet::GlyphChoice FontSet::find_glyph(uint8_t requested, char32_t c) {
    if (c < 128 && m_ascii_tables[requested][c].valid) {
        const AsciiEntry& e = m_ascii_tables[requested][c];
        return {e.font, e.glyph};
    }
    uint64_t key = glyph_map_key(requested, c);
    if (auto it = m_glyph_map.find(key); it != m_glyph_map.end()) return it->second;
    if (m_glyph_map.size() > GLYPH_MAP_LIMIT) {
        m_glyph_map.clear();
        forget_ascii_handles();
    }
    // If no slot has the char, this stays: glyph 0 of the requested slot, whose advance is then
    // measured like any other. The miss is stored in the map too, so the slots are not walked
    // again for it.
    GlyphChoice choice{requested, 0};
    auto try_slot = [&](size_t slot) {
        ensure_slot_loaded(slot);
        FontFace* f = face(slot);
        if (!f) return false;
        uint16_t glyph = f->glyph_for_char(c);
        if (glyph == 0) return false;
        choice = {uint8_t(slot), glyph};
        return true;
    };
    bool found = false;
    for (uint8_t slot : fallback_head(requested))
        if ((found = try_slot(slot))) break;
    // Bounded by the slots present, so a set with fewer than six ends early; `found` stops it from
    // overriding an earlier hit.
    for (size_t slot = SLOT_CJK; !found && slot < m_slots.size(); ++slot)
        found = try_slot(slot);
    m_glyph_map.emplace(key, choice);
    return choice;
}

// Scales font units to the size: an advance of 600 at 1000 units per em and size 16 gives 600 ×
// 0.016 = 9.6. A slot without a face gives 0, which is cached as well.
float FontSet::advance_of(uint8_t font, uint16_t glyph, float size) {
    uint64_t key = advance_key(font, glyph, quarter_units(size));
    if (auto it = m_advance_cache.find(key); it != m_advance_cache.end()) return it->second;
    if (m_advance_cache.size() >= ADVANCE_CACHE_LIMIT) {
        // A size sharing a quarter-pixel key with an earlier one may now
        // measure differently.
        m_advance_cache.clear();
        forget_ascii_handles();
    }
    float advance = 0;
    if (FontFace* f = face(font)) advance = f->unscaled_advance(glyph) * (size / per_unit(*f));
    m_advance_cache.emplace(key, advance);
    return advance;
}

GlyphHandle FontSet::glyph_advance(uint8_t requested, bool bold, char32_t c, float size) {
    ZAND_INVARIANT(requested < REQUESTED_SLOT_COUNT, "requested font slot out of range");
    if (fixed_advance_em > 0) return {c < 0x20 ? 0.0f : fixed_advance_em * size, 0, 0};
    // Must come before find_glyph, which would load the pending italic slot itself without
    // comparing widths; once loaded, the slot is no longer pending and the check would be skipped.
    if (requested == SLOT_ITALIC && slot_pending(SLOT_ITALIC)) check_italic_slot();
    GlyphChoice choice = find_glyph(requested, c);
    float advance = advance_of(choice.font, choice.glyph, size);
    // Added after the cache lookup, so bold and regular text share one cached advance. At size 24
    // the extra is 1 unit.
    if (bold && !platform::is_white_space(c)) advance += size * 0.041666668f;
    return {advance, choice.glyph, choice.font};
}

AsciiHandles* FontSet::ascii_handles(uint8_t requested, bool bold, float size) {
    ZAND_INVARIANT(requested < REQUESTED_SLOT_COUNT, "requested font slot out of range");
    if (fixed_advance_em > 0) return nullptr;
    // Sizes compared bit for bit: a table answers for exactly one size.
    auto bits = std::bit_cast<uint32_t>(size);
    for (AsciiHandles& table : m_ascii_handles)
        if (table.in_use && table.requested == requested && table.bold == bold &&
            std::bit_cast<uint32_t>(table.size) == bits)
            return &table;
    // No table matches, so the next one in rotation is taken over, even if it is in use; a pointer
    // to it from eight takeovers ago now describes another style.
    AsciiHandles& table = m_ascii_handles[m_next_ascii_handles];
    m_next_ascii_handles = (m_next_ascii_handles + 1) % ASCII_HANDLE_TABLES;
    table.requested = requested;
    table.bold = bold;
    table.size = size;
    table.in_use = true;
    // The handles still belong to the previous style or size, so none may be read before it is
    // learnt again.
    table.known.fill(false);
    return &table;
}

void FontSet::learn_ascii_handle(AsciiHandles& table, char32_t c) {
    // glyph_advance may load a slot and so forget every table: the entry is
    // stored after it, under the new state.
    GlyphHandle handle = glyph_advance(table.requested, table.bold, c, table.size);
    table.handles[c] = handle;
    table.known[c] = true;
}

// Clears only the known flags. Slot, boldness and size stay, so a table a caller holds remains
// usable and refills char by char.
void FontSet::forget_ascii_handles() {
    for (AsciiHandles& table : m_ascii_handles)
        table.known.fill(false);
}

float FontSet::text_width(uint8_t requested, std::string_view text, float size) {
    float width = 0;
    for (size_t i = 0; i < text.size();) {
        auto step = platform::utf8_decode(text, i);
        width += glyph_advance(requested, false, step.cp, size).advance;
        i += step.len;
    }
    return width;
}

// Loads nothing: a slot still pending is measured through the interface font, which must therefore
// be loaded.
FontMetrics FontSet::metrics(uint8_t requested, float size) {
    if (fixed_advance_em > 0)
        return {0.8f * size, 0.2f * size, fixed_advance_em * size, 0.5f * size, 0.7f * size};
    size_t slot = requested == SLOT_ITALIC ? SLOT_MONOSPACE : requested;
    if (!loaded_font(slot)) slot = SLOT_INTERFACE;
    FontFace* f = face(slot);
    ZAND_INVARIANT(f != nullptr, "主字体总是已加载");
    float k = size / per_unit(*f);
    FaceMetrics m = f->unscaled_metrics();
    FontMetrics out;
    out.ascent = m.ascent * k;
    out.descent = m.descent * k;
    out.zero_width = f->unscaled_advance(f->glyph_for_char('0')) * k;
    // A height the font leaves at 0 is measured from the outline of a sample letter instead,
    // already in the units of `size` and so not multiplied by k.
    out.x_height = m.x_height * k > 0 ? m.x_height * k : measure_glyph_top(*f, 'x', size);
    out.cap_height = m.cap_height * k > 0 ? m.cap_height * k : measure_glyph_top(*f, 'H', size);
    return out;
}

// Leaves `discovered` without slots or map entries. Face pointers obtained from this set earlier
// must not be used afterwards, since the scaler drops its faces.
void FontSet::replace_fonts(FontSet& discovered) {
    m_slots = std::move(discovered.m_slots);
    discovered.m_slots.clear();
    m_ascii_tables = discovered.m_ascii_tables;
    m_glyph_map = std::move(discovered.m_glyph_map);
    discovered.m_glyph_map.clear();
    m_fc_match_limit = discovered.m_fc_match_limit;
    // Cached advances are keyed by slot number, so the old font's values would otherwise be
    // returned for the new font in that slot.
    m_advance_cache.clear();
    m_glyph_cache.clear();
    forget_ascii_handles();
    discovered.forget_ascii_handles();
    // The old fonts' faces would only hold their bytes.
    m_scaler.clear();
}

// Pending and missing slots add nothing to the font bytes; the two map figures count entries, not
// bytes.
FontSetMemory FontSet::memory() const {
    FontSetMemory memory;
    memory.glyph_images = m_glyph_cache.held_bytes();
    memory.glyph_map_entries = m_glyph_map.size();
    memory.advance_entries = m_advance_cache.size();
    for (const FontSlot& slot : m_slots) {
        if (const FontFile* font = std::get_if<FontFile>(&slot)) {
            (font->shared_data()->is_mapped() ? memory.font_bytes_mapped : memory.font_bytes_owned) +=
                font->data().size();
        }
    }
    return memory;
}

float zero_width_per_em(FontFace& face) {
    return face.unscaled_advance(face.glyph_for_char('0')) / per_unit(face);
}

// A negative size is raised to 0 before the outline is measured.
float measure_glyph_top(FontFace& face, char32_t c, float size) {
    return face.outline_top(face.glyph_for_char(c), std::max(size, 0.0f));
}

} // namespace zand::render
