// Frames, pieces and glyph runs of math layout.

#include "zand-app/preview/layout/math_layouter.h"

#include "zand-platform/utf8.h"
#include "zand-render/font_set.h"
#include "zand-render/glyph_cache.h"

#include <algorithm>

namespace zand::app::math {

// Turns nested boxes into one flat list of drawable pieces. While a formula is built, placing a
// child only records its parent frame and offset and grows the parent's extents, so no piece moves
// yet. Each piece is stored with the index of its frame. At the end finish adds up the offsets,
// drops what is hidden or not attached to the root, and empties the lists, so earlier boxes must
// not be used after it. Heights count up from the baseline, while y runs downward.
float style_factor(MathLayoutStyle style) {
    switch (style) {
    case MathLayoutStyle::Display:
    case MathLayoutStyle::Text:
        return 1.0f;
    case MathLayoutStyle::Script:
        return 0.7f;
    case MathLayoutStyle::ScriptScript:
        return 0.5f;
    }
    return 1.0f;
}

// Everything below Text goes to ScriptScript, which maps to itself, so deeper nesting stops
// shrinking.
MathLayoutStyle script_style(MathLayoutStyle style) {
    return style == MathLayoutStyle::Display || style == MathLayoutStyle::Text
               ? MathLayoutStyle::Script
               : MathLayoutStyle::ScriptScript;
}

// A display scale of zero or less becomes 1, since glyph_ink divides by it.
Layouter::Layouter(MarkdownLayoutContext& context, float base_size, MathLayoutCost* cost)
    : m_context(context), m_fonts(context.fonts), m_base_size(base_size),
      m_scale(context.display_scale > 0 ? context.display_scale : 1.0f), m_cost(cost ? *cost : m_own_cost) {}

Box Layouter::new_box(AtomClass math_class) {
    m_frames.push_back({});
    return Box{uint32_t(m_frames.size() - 1), 0, 0, 0, math_class};
}

// Links child under parent and grows the parent to cover it: a child of height 5 and depth 2 at dy
// = -10 needs height 15 and no depth. Extents never shrink here, so callers that need an exact
// width set it afterwards.
void Layouter::place(Box& parent, const Box& child, float dx, float dy) {
    ++m_cost.placements;
    Frame& f = m_frames[child.frame];
    f.parent = parent.frame;
    f.dx = dx;
    f.dy = dy;
    parent.width = std::max(parent.width, child.width + dx);
    parent.height = std::max(parent.height, child.height - dy);
    parent.depth = std::max(parent.depth, child.depth + dy);
}

// The two lists run in parallel and must grow together. The box's extents stay as they are, so the
// caller has to cover the ink itself.
void Layouter::add_piece(const Box& box, PreviewPiece piece) {
    ++m_cost.pieces;
    m_pieces.push_back(std::move(piece));
    m_piece_frames.push_back(box.frame);
}

void Layouter::add_shapes(const Box& box, std::vector<render::Shape> shapes, Color color, float width) {
    add_piece(box, stroke_shapes_piece(std::move(shapes), color, width));
}

void Layouter::add_rect(const Box& box, float x, float y, float width, float height, Color color,
                        float radius) {
    add_piece(box, PreviewPiece{PieceTag::Rect, RectPiece{x, y, width, height, color, radius}});
}

Box Layouter::adopt(MathBox box) {
    Box b = new_box(box.math_class);
    b.width = box.width, b.height = box.height, b.depth = box.depth;
    for (PreviewPiece& piece : box.pieces)
        add_piece(b, std::move(piece));
    return b;
}

MathBox Layouter::finish(const Box& root) {
    // Each frame's offset from the root, found once: a walk up to the first
    // frame already resolved, then back down.
    enum : uint8_t { Unresolved = 0, Shown = 1, Dropped = 2 };
    std::vector<uint8_t> state(m_frames.size(), Unresolved);
    std::vector<std::pair<float, float>> offset(m_frames.size());
    // The root is resolved first, at offset zero. If it is hidden, every piece is dropped but the
    // returned extents stay.
    state[root.frame] = m_frames[root.frame].hidden ? Dropped : Shown;
    std::vector<uint32_t> path;
    for (uint32_t i = 0; i < m_frames.size(); ++i) {
        uint32_t f = i;
        while (state[f] == Unresolved) {
            path.push_back(f);
            ++m_cost.placements;
            // A hidden or parentless frame ends the walk unresolved; it then counts as Dropped,
            // and so does the path below it.
            if (m_frames[f].parent == NO_FRAME || m_frames[f].hidden) break;
            f = m_frames[f].parent;
        }
        uint8_t above = state[f] == Unresolved ? uint8_t(Dropped) : state[f];
        while (!path.empty()) {
            uint32_t g = path.back();
            path.pop_back();
            const Frame& frame = m_frames[g];
            if (state[g] != Unresolved) continue;
            if (above == Shown && !frame.hidden && frame.parent != NO_FRAME) {
                // Parents leave the path before their children, so the parent's offset is final: a
                // child at (3, -2) in a frame at (10, 4) lands at (13, 2).
                offset[g] = {offset[frame.parent].first + frame.dx, offset[frame.parent].second + frame.dy};
                state[g] = Shown;
            } else {
                state[g] = Dropped;
            }
            above = state[g];
        }
    }
    MathBox out;
    out.width = root.width, out.height = root.height, out.depth = root.depth,
    out.math_class = root.math_class;
    out.pieces.reserve(m_pieces.size());
    for (size_t i = 0; i < m_pieces.size(); ++i) {
        uint32_t f = m_piece_frames[i];
        if (state[f] != Shown) continue;
        auto [dx, dy] = offset[f];
        if (dx == 0 && dy == 0)
            out.pieces.push_back(std::move(m_pieces[i]));
        else
            out.pieces.push_back(translate_piece(m_pieces[i], 0, dx, dy));
    }
    m_pieces.clear();
    m_piece_frames.clear();
    m_frames.clear();
    return out;
}

// Maps characters to Unicode's mathematical alphabets by offset, so italic B becomes U+1D435.
// Characters without a mapping come back unchanged, which text uses to tell whether anything was
// mapped.
char32_t map_math_char(char32_t c, preview::MathStyle variant) {
    using preview::MathStyle;
    bool upper = c >= 'A' && c <= 'Z', lower = c >= 'a' && c <= 'z', digit = c >= '0' && c <= '9';
    switch (variant) {
    case MathStyle::Italic:
        if (c == 'h') return 0x210E; // Planck's constant fills the alphabet's hole
        if (upper) return 0x1D434 + (c - 'A');
        if (lower) return 0x1D44E + (c - 'a');
        if (c >= 0x03B1 && c <= 0x03C9) return 0x1D6FC + (c - 0x03B1);
        // These variants stand in another order in the target block, so no single offset fits
        // them.
        switch (c) {
        case 0x03D1:
            return 0x1D717;
        case 0x03D5:
            return 0x1D719;
        case 0x03D6:
            return 0x1D71B;
        case 0x03F0:
            return 0x1D718;
        case 0x03F1:
            return 0x1D71A;
        case 0x03F5:
            return 0x1D716;
        default:
            return c;
        }
    case MathStyle::Bold:
        if (upper) return 0x1D400 + (c - 'A');
        if (lower) return 0x1D41A + (c - 'a');
        if (digit) return 0x1D7CE + (c - '0');
        return c;
    case MathStyle::BoldItalic:
        if (upper) return 0x1D468 + (c - 'A');
        if (lower) return 0x1D482 + (c - 'a');
        // Unicode has no bold italic digits, so the bold ones serve.
        if (digit) return 0x1D7CE + (c - '0');
        return c;
    case MathStyle::Monospace:
        if (upper) return 0x1D670 + (c - 'A');
        if (lower) return 0x1D68A + (c - 'a');
        if (digit) return 0x1D7F6 + (c - '0');
        return c;
    case MathStyle::Upright:
    case MathStyle::Sans:
        return c;
    }
    return c;
}

// Measures how far a glyph's ink reaches from the baseline. An image with top 12 and height 15 at
// scale 2 gives 6 above and 1.5 below. m_fonts must not be null.
Layouter::Ink Layouter::glyph_ink(uint8_t font, uint16_t glyph, float size, bool bold) {
    float pixel_size = size * m_scale;
    uint32_t size_q = render::quarter_units(pixel_size);
    // The 32-bit size stays below bit 39, so the fields do not overlap. Sizes with the same size_q
    // share the first measurement.
    uint64_t key = uint64_t(font) << 56 | uint64_t(glyph) << 40 | uint64_t(bold) << 39 | size_q;
    if (auto it = m_ink.find(key); it != m_ink.end()) return it->second;
    ++m_cost.glyphs_measured;
    Ink ink;
    render::GlyphKey glyph_key{font, glyph, size_q, 0, false, bold};
    if (const render::GlyphImage* image = render::rasterize_glyph(*m_fonts, glyph_key, pixel_size);
        image && !image->empty()) {
        ink.above = float(image->top) / m_scale;
        ink.below = float(int(image->height) - image->top) / m_scale;
    }
    m_ink.emplace(key, ink);
    return ink;
}

Box Layouter::text(std::string_view text, preview::MathStyle variant, Color color, float size) {
    using preview::MathStyle;
    bool text_family = variant == MathStyle::Sans;
    uint8_t slot = text_family ? render::SLOT_INTERFACE : render::SLOT_MATH;
    std::string drawn;
    drawn.reserve(text.size());
    std::u32string chars;
    chars.reserve(text.size());
    bool changed = false;
    for (size_t i = 0; i < text.size();) {
        platform::Utf8Step step = platform::utf8_decode(text, i);
        // At least one byte is consumed, so a decoded length of 0 cannot stall the loop.
        i += std::max<size_t>(step.len, 1);
        char32_t c = map_math_char(step.cp, variant);
        // One mapped character turns off the bold weight for the whole run: in bold "a+" the +
        // stays regular, while a bold "+" alone is drawn heavy.
        changed = changed || c != step.cp;
        chars.push_back(c);
    }
    // Symbols without bold forms (+, =, ...) are drawn bold instead.
    bool bold = (variant == MathStyle::Bold || variant == MathStyle::BoldItalic) && !changed;
    Box box = new_box();
    for (char32_t c : chars) {
        platform::utf8_append(drawn, c);
        // Without fonts the run is still built, but its box keeps zero extents.
        if (!m_fonts) continue;
        render::GlyphHandle handle = m_fonts->glyph_advance(slot, bold, c, size);
        box.width += handle.advance;
        if (handle.glyph == 0) continue;
        Ink ink = glyph_ink(handle.font, handle.glyph, size, bold);
        box.height = std::max(box.height, ink.above);
        box.depth = std::max(box.depth, ink.below);
    }
    if (drawn.empty()) return box;
    TextRunPiece run;
    run.text = std::make_shared<const std::string>(std::move(drawn));
    run.color = color;
    run.size = size;
    run.weight = bold ? 1 : 0;
    run.family = slot;
    add_piece(box, PreviewPiece{PieceTag::Label, std::move(run)});
    return box;
}

} // namespace zand::app::math
