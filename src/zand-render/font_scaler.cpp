/*
 * Draws glyphs and reads metrics through FreeType, keeping one face per font key in a context that
 * owns the library. Colour fonts are tried first as stacked outline layers, then as an embedded
 * bitmap strike, and last as a plain coverage mask. A face has mutable state, its current size,
 * coordinates and glyph slot, which the calls share; the remembered size must therefore be cleared
 * whenever something other than set_size may have changed it. Each load overwrites the slot, so
 * pixels are copied out before the next one.
 */
#include "zand-render/font_scaler.h"

#include "zand-platform/invariant.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include FT_COLOR_H
#include FT_MULTIPLE_MASTERS_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>

namespace zand::render {

namespace {

// Hinting is off so that outlines are not fitted to the pixel grid, and embedded bitmaps are off
// because the users of these flags need an outline in the slot.
constexpr FT_Int32 OUTLINE_LOAD = FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP;

// The row `y` (0 at the top) of a FreeType bitmap of either flow.
const uint8_t* bitmap_row(const FT_Bitmap& b, unsigned y) {
    if (b.pitch >= 0) return b.buffer + size_t(y) * size_t(b.pitch);
    // With a negative pitch the bottom row comes first in memory. For 3 rows and a pitch of -8,
    // row 0 starts at byte 16 and row 2 at byte 0.
    return b.buffer + size_t(b.rows - 1 - y) * size_t(-b.pitch);
}

bool fits_image(unsigned width, unsigned height) {
    // Image sizes are stored in 16 bits; a larger value would wrap in the later casts.
    return width <= std::numeric_limits<uint16_t>::max() && height <= std::numeric_limits<uint16_t>::max();
}

// A coverage mask copied from the slot's gray bitmap.
struct LayerMask {
    // Rows are packed without padding, `width` bytes each, whatever the pitch of the source bitmap
    // was.
    std::vector<uint8_t> coverage;
    unsigned width = 0;
    unsigned height = 0;
    int left = 0;
    // Rows from the baseline up to the top edge, positive upwards as in FreeType.
    int top = 0;
};

bool copy_gray(const FT_GlyphSlot slot, LayerMask& out) {
    const FT_Bitmap& b = slot->bitmap;
    // The copy reads one byte per pixel, so other pixel modes are refused.
    if (b.pixel_mode != FT_PIXEL_MODE_GRAY || !fits_image(b.width, b.rows)) return false;
    out.width = b.width;
    out.height = b.rows;
    out.left = slot->bitmap_left;
    out.top = slot->bitmap_top;
    out.coverage.resize(size_t(b.width) * b.rows);
    for (unsigned y = 0; y < b.rows; ++y)
        std::copy_n(bitmap_row(b, y), b.width, out.coverage.data() + size_t(y) * b.width);
    return true;
}

// Weights of source cells [i0, i1) for each destination cell of an axis
// scaled by `f`: the overlap of source cell s with the destination cell's
// span [d / f, (d + 1) / f) (an area average; a nearest pick when enlarging).
struct AxisTaps {
    // The weight at position k of a destination cell belongs to source cell `first` + k.
    std::vector<uint32_t> first;
    std::vector<std::vector<float>> weights;
};

// Precondition: `src` is at least 1, or `src - 1` below would wrap. With 3 source cells, 2
// destination cells and f = 2/3, cell 0 spans [0, 1.5) and takes cells 0 and 1 at 2/3 and 1/3;
// cell 1 spans [1.5, 3) and takes cells 1 and 2 at 1/3 and 2/3.
AxisTaps axis_taps(unsigned src, unsigned dst, double f) {
    AxisTaps taps;
    taps.first.resize(dst);
    taps.weights.resize(dst);
    for (unsigned d = 0; d < dst; ++d) {
        double a = d / f, b = (d + 1) / f;
        a = std::clamp(a, 0.0, double(src));
        // The lower bound is `a`, so the span cannot come out negative.
        b = std::clamp(b, a, double(src));
        unsigned s0 = unsigned(std::floor(a));
        if (b - a < 1e-9) {
            // Past the source's end after rounding: take its last cell.
            s0 = std::min(s0, src - 1);
            taps.first[d] = s0;
            taps.weights[d] = {1.0f};
            continue;
        }
        taps.first[d] = s0;
        // At least 1e-9 after the check above, so the division is defined. Dividing by it makes
        // the weights of a cell add up to 1, up to rounding.
        double total = b - a;
        for (unsigned s = s0; s < src && s < b; ++s) {
            double overlap = std::min(b, double(s + 1)) - std::max(a, double(s));
            taps.weights[d].push_back(float(std::max(0.0, overlap) / total));
        }
    }
    return taps;
}

// A premultiplied BGRA bitmap scaled by `f` into straight RGBA.
GlyphImage scale_color_bitmap(const FT_GlyphSlot slot, double f) {
    const FT_Bitmap& b = slot->bitmap;
    GlyphImage image;
    unsigned dw = unsigned(std::max(1.0, std::round(b.width * f)));
    unsigned dh = unsigned(std::max(1.0, std::round(b.rows * f)));
    if (b.width == 0 || b.rows == 0 || !fits_image(dw, dh)) return image;
    // The factors are derived again from the rounded sizes so that the destination cells cover the
    // source exactly. A width of 109 at f = 0.15 gives 16 cells; 16 / 0.15 would end at column
    // 106.7 and lose the right edge, while 16 / fx ends at 109.
    double fx = double(dw) / b.width, fy = double(dh) / b.rows;
    AxisTaps across = axis_taps(b.width, dw, fx);
    AxisTaps down = axis_taps(b.rows, dh, fy);
    // First across every source row, then down.
    std::vector<float> rows(size_t(b.rows) * dw * 4);
    for (unsigned y = 0; y < b.rows; ++y) {
        const uint8_t* src = bitmap_row(b, y);
        float* out = rows.data() + size_t(y) * dw * 4;
        for (unsigned x = 0; x < dw; ++x) {
            float acc[4] = {0, 0, 0, 0};
            const auto& w = across.weights[x];
            for (size_t k = 0; k < w.size(); ++k) {
                const uint8_t* p = src + 4 * (size_t(across.first[x]) + k);
                for (int c = 0; c < 4; ++c)
                    acc[c] += w[k] * p[c];
            }
            std::copy_n(acc, 4, out + 4 * size_t(x));
        }
    }
    image.data.resize(size_t(dw) * dh * 4);
    for (unsigned y = 0; y < dh; ++y) {
        const auto& w = down.weights[y];
        for (unsigned x = 0; x < dw; ++x) {
            float acc[4] = {0, 0, 0, 0}; // B, G, R, A premultiplied
            for (size_t k = 0; k < w.size(); ++k) {
                const float* p = rows.data() + ((size_t(down.first[y]) + k) * dw + x) * 4;
                for (int c = 0; c < 4; ++c)
                    acc[c] += w[k] * p[c];
            }
            uint8_t* out = image.data.data() + (size_t(y) * dw + x) * 4;
            float a = std::clamp(acc[3], 0.0f, 255.0f);
            // Undoes the premultiplication: a value of 64 under alpha 128 gives 64 * 255 / 128 +
            // 0.5 = 128. Zero alpha yields 0 rather than a division by zero.
            auto straight = [a](float v) {
                return a > 0 ? uint8_t(std::clamp(v * 255.0f / a + 0.5f, 0.0f, 255.0f)) : uint8_t(0);
            };
            out[0] = straight(acc[2]);
            out[1] = straight(acc[1]);
            out[2] = straight(acc[0]);
            out[3] = uint8_t(a + 0.5f);
        }
    }
    image.width = uint16_t(dw);
    image.height = uint16_t(dh);
    image.left = int16_t(std::lround(slot->bitmap_left * fx));
    image.top = int16_t(std::lround(slot->bitmap_top * fy));
    image.color = true;
    return image;
}

struct DecomposeState {
    std::vector<OutlineCommand>* out;
    // FreeType reports the start of a contour but not its end. So on_move closes the contour
    // before it, and the caller has to close the last one.
    bool open = false;
};

OutlinePoint point(const FT_Vector* v) {
    // No division by 64: the only outline passed through here is loaded unscaled, in font units.
    return {float(v->x), float(v->y)};
}

int on_move(const FT_Vector* to, void* user) {
    auto* s = static_cast<DecomposeState*>(user);
    if (s->open) s->out->push_back({OutlineCommand::Kind::Close, {}});
    s->out->push_back({OutlineCommand::Kind::MoveTo, {point(to)}});
    s->open = true;
    // A nonzero return would make FreeType stop the decomposition.
    return 0;
}
int on_line(const FT_Vector* to, void* user) {
    static_cast<DecomposeState*>(user)->out->push_back({OutlineCommand::Kind::LineTo, {point(to)}});
    return 0;
}
int on_conic(const FT_Vector* control, const FT_Vector* to, void* user) {
    static_cast<DecomposeState*>(user)->out->push_back(
        {OutlineCommand::Kind::QuadTo, {point(control), point(to)}});
    return 0;
}
int on_cubic(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
    static_cast<DecomposeState*>(user)->out->push_back(
        {OutlineCommand::Kind::CubicTo, {point(c1), point(c2), point(to)}});
    return 0;
}

} // namespace

struct FontFace::Impl {
    FT_Face face = nullptr;
    // Keeps the bytes FreeType reads alive as long as the face.
    std::shared_ptr<const FontBytes> bytes;
    // Set when the face has no Unicode character map but a Microsoft symbol one; glyph_for_char
    // then tries a second code.
    bool symbol = false;
    bool variable = false;
    // The coordinates applied last, kept so that set_coords can skip a repeated request.
    std::vector<int16_t> coords;
    // The char size set last, in 26.6; 0 when unknown (after a strike was
    // selected or the coordinates changed).
    FT_F26Dot6 size26 = 0;

    ~Impl() {
        // Runs before the members are destroyed, so `bytes` is still alive while FreeType lets go
        // of the face. The library must still exist as well.
        if (face) FT_Done_Face(face);
    }

    bool set_size(float pixel_size) {
        // Written as a negation so that NaN is refused too.
        if (!(pixel_size > 0)) return false;
        double s = std::min(double(pixel_size) * 64.0, 1e9);
        FT_F26Dot6 wanted = FT_F26Dot6(std::lround(s));
        // Must come before the comparison with `size26`: a size rounded to 0 would equal the
        // "unknown" mark and pass as already set.
        if (wanted < 1) return false;
        if (wanted == size26) return true;
        // Cleared first, so a failed call leaves the size unknown and the next request tries
        // again. At 72 dpi a point is a pixel, so 12.5 pixels is passed as 800.
        size26 = 0;
        if (!FT_IS_SCALABLE(face) || FT_Set_Char_Size(face, 0, wanted, 72, 72) != 0) return false;
        size26 = wanted;
        return true;
    }

    // Emboldening, then the shear, then the phase offset.
    static void shape_outline(FT_Outline* outline, const RenderRequest& r) {
        if (r.embolden_px > 0) {
            FT_Pos strength = FT_Pos(std::lround(double(r.embolden_px) * 64.0));
            FT_Outline_EmboldenXY(outline, strength, strength);
        }
        if (r.slant != 0) {
            // A shear of x by y in 16.16: a slant of 0.2 becomes 13107, and a point 10 pixels
            // above the baseline moves about 2 pixels right.
            FT_Matrix shear{0x10000, FT_Fixed(std::lround(double(r.slant) * 65536.0)), 0, 0x10000};
            FT_Outline_Transform(outline, &shear);
        }
        // The phase counts quarter pixels: 1 moves the outline by 16 of 64 units.
        if (r.phase != 0) FT_Outline_Translate(outline, FT_Pos(r.phase) * 16, 0);
    }

    // One outline glyph rendered into a mask at the size already set.
    bool render_outline_mask(uint16_t glyph, const RenderRequest& r, LayerMask& out) {
        if (FT_Load_Glyph(face, glyph, OUTLINE_LOAD) != 0) return false;
        FT_GlyphSlot slot = face->glyph;
        if (slot->format != FT_GLYPH_FORMAT_OUTLINE || slot->outline.n_points == 0) return false;
        // Changes the slot's outline in place. That does not add up between calls because each
        // call loads the glyph anew.
        shape_outline(&slot->outline, r);
        if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) return false;
        return copy_gray(slot, out) && out.width > 0 && out.height > 0;
    }

    std::optional<GlyphImage> render_layers(uint16_t glyph, const RenderRequest& r) {
        FT_LayerIterator it{};
        FT_UInt layer_glyph = 0, color_index = 0;
        // No first layer means the glyph has no layered colour form, and render goes on to the
        // strikes. The iterator has to start zeroed.
        if (!FT_Get_Color_Glyph_Layer(face, glyph, &layer_glyph, &color_index, &it)) return std::nullopt;
        FT_Color* palette = nullptr;
        FT_Palette_Data palette_data;
        // `palette_data` is filled only when the first call succeeds. The later use tests
        // `palette` first, which is non-null only in that case.
        if (FT_Palette_Data_Get(face, &palette_data) == 0 && palette_data.num_palettes > 0)
            if (FT_Palette_Select(face, 0, &palette) != 0) palette = nullptr;
        struct Layer {
            LayerMask mask;
            FT_Color color;
        };
        std::vector<Layer> layers;
        do {
            Layer layer;
            // 0xFFFF is the text colour, which a cached image cannot know:
            // such layers are drawn black.
            layer.color = FT_Color{0, 0, 0, 255};
            // The entry count is a 16-bit number, so index 0xFFFF is never below it and keeps the
            // black set above.
            if (palette && color_index < palette_data.num_palette_entries) layer.color = palette[color_index];
            // A layer without an outline, or one that fails to render, is left out and the rest
            // are still drawn.
            if (render_outline_mask(uint16_t(layer_glyph), r, layer.mask)) layers.push_back(std::move(layer));
        } while (FT_Get_Color_Glyph_Layer(face, glyph, &layer_glyph, &color_index, &it));
        if (layers.empty()) return std::nullopt;
        // The box is in image coordinates with y downwards, hence the negated tops. Masks with top
        // 10, height 12 and top 8, height 4 span -10 to 2 and -8 to -4; the box is 12 rows high
        // and the second mask starts at row 2. The inverted start values are replaced because
        // `layers` is not empty.
        int x0 = std::numeric_limits<int>::max(), y0 = x0, x1 = std::numeric_limits<int>::min(), y1 = x1;
        for (const Layer& l : layers) {
            x0 = std::min(x0, l.mask.left);
            x1 = std::max(x1, l.mask.left + int(l.mask.width));
            y0 = std::min(y0, -l.mask.top);
            y1 = std::max(y1, -l.mask.top + int(l.mask.height));
        }
        unsigned w = unsigned(x1 - x0), h = unsigned(y1 - y0);
        if (!fits_image(w, h)) return std::nullopt;
        // Source-over in premultiplied floats, then straight bytes.
        std::vector<float> acc(size_t(w) * h * 4, 0.0f);
        // Painted in the order FreeType lists them, bottom layer first, so later layers cover
        // earlier ones.
        for (const Layer& l : layers) {
            float alpha = l.color.alpha / 255.0f;
            float rgb[3] = {l.color.red / 255.0f, l.color.green / 255.0f, l.color.blue / 255.0f};
            for (unsigned y = 0; y < l.mask.height; ++y) {
                for (unsigned x = 0; x < l.mask.width; ++x) {
                    float a = alpha * l.mask.coverage[size_t(y) * l.mask.width + x] / 255.0f;
                    if (a <= 0) continue;
                    // Both offsets are non-negative since x0 and y0 are the minima over the
                    // layers.
                    size_t at =
                        (size_t(-l.mask.top - y0 + int(y)) * w + size_t(l.mask.left - x0 + int(x))) * 4;
                    for (int c = 0; c < 3; ++c)
                        acc[at + c] = rgb[c] * a + acc[at + c] * (1 - a);
                    acc[at + 3] = a + acc[at + 3] * (1 - a);
                }
            }
        }
        GlyphImage image;
        image.data.resize(acc.size());
        for (size_t i = 0; i < acc.size(); i += 4) {
            float a = acc[i + 3];
            for (int c = 0; c < 3; ++c)
                image.data[i + c] =
                    a > 0 ? uint8_t(std::clamp(acc[i + c] / a * 255.0f + 0.5f, 0.0f, 255.0f)) : 0;
            image.data[i + 3] = uint8_t(std::clamp(a * 255.0f + 0.5f, 0.0f, 255.0f));
        }
        image.width = uint16_t(w);
        image.height = uint16_t(h);
        image.left = int16_t(x0);
        image.top = int16_t(-y0);
        image.color = true;
        return image;
    }

    // Only the pixel size is passed in: emboldening, slant and phase do not affect strikes.
    std::optional<GlyphImage> render_strike(uint16_t glyph, float pixel_size) {
        if (face->num_fixed_sizes <= 0) return std::nullopt;
        // The smallest strike at least as large as the size, else the largest.
        int best = -1;
        // In 26.6 like `y_ppem`. With strikes of 20, 40, 64 and 96 pixels, a size of 32 picks 40,
        // and a size of 128 picks 96 because none is large enough.
        FT_Pos want = FT_Pos(std::min(double(pixel_size) * 64.0, 1e9));
        for (int i = 0; i < face->num_fixed_sizes; ++i) {
            FT_Pos ppem = face->available_sizes[i].y_ppem;
            if (best < 0) {
                best = i;
                continue;
            }
            FT_Pos best_ppem = face->available_sizes[best].y_ppem;
            bool fits = ppem >= want, best_fits = best_ppem >= want;
            if ((fits && (!best_fits || ppem < best_ppem)) || (!fits && !best_fits && ppem > best_ppem))
                best = i;
        }
        // Selecting a strike replaces the face's size, so the remembered one must be dropped or a
        // later set_size could wrongly return early.
        size26 = 0;
        FT_Pos ppem = face->available_sizes[best].y_ppem;
        if (ppem <= 0 || FT_Select_Size(face, best) != 0) return std::nullopt;
        if (FT_Load_Glyph(face, glyph, FT_LOAD_COLOR) != 0) return std::nullopt;
        FT_GlyphSlot slot = face->glyph;
        // The scaling step reads four bytes per pixel, so only BGRA bitmaps may reach it.
        if (slot->format != FT_GLYPH_FORMAT_BITMAP || slot->bitmap.pixel_mode != FT_PIXEL_MODE_BGRA)
            return std::nullopt;
        GlyphImage image = scale_color_bitmap(slot, double(pixel_size) * 64.0 / double(ppem));
        if (image.empty()) return std::nullopt;
        return image;
    }
};

FontFace::FontFace(std::unique_ptr<Impl> impl) : m(std::move(impl)) {}
FontFace::~FontFace() = default;

uint16_t FontFace::units_per_em() const {
    // FreeType fills units_per_EM only for outline fonts; a colour bitmap
    // font's own is in its head table.
    if (m->face->units_per_EM != 0) return m->face->units_per_EM;
    auto* head = static_cast<const TT_Header*>(FT_Get_Sfnt_Table(m->face, FT_SFNT_HEAD));
    return head ? head->Units_Per_EM : 0;
}

uint32_t FontFace::glyph_count() const {
    return uint32_t(m->face->num_glyphs);
}

bool FontFace::symbol_char_map() const {
    return m->symbol;
}

uint16_t FontFace::glyph_for_char(char32_t c) {
    FT_UInt g = FT_Get_Char_Index(m->face, FT_ULong(c));
    // Symbol fonts commonly place their characters at 0xF000 to 0xF0FF, so "A" (0x41) is looked up
    // again as 0xF041.
    if (g == 0 && m->symbol && c <= 0xFF) g = FT_Get_Char_Index(m->face, FT_ULong(c) + 0xF000);
    return g > 0xFFFF ? 0 : uint16_t(g);
}

void FontFace::set_coords(std::span<const int16_t> coords) {
    // A newly opened face remembers no coordinates, so an empty request on it does nothing; on a
    // face that was varied, it restores the defaults.
    if (!m->variable || std::ranges::equal(coords, m->coords)) return;
    std::vector<FT_Fixed> fixed(coords.size());
    for (size_t i = 0; i < coords.size(); ++i)
        fixed[i] = FT_Fixed(coords[i]) * 4; // F2Dot14 to 16.16
    FT_Set_Var_Blend_Coordinates(m->face, FT_UInt(fixed.size()), fixed.empty() ? nullptr : fixed.data());
    m->coords.assign(coords.begin(), coords.end());
    m->size26 = 0;
}

float FontFace::unscaled_advance(uint16_t glyph) {
    FT_Fixed advance = 0;
    // Without scaling, the result is in font units rather than 16.16 pixels. A failed lookup
    // counts as an advance of 0.
    if (FT_Get_Advance(m->face, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING, &advance) != 0) return 0;
    return float(advance);
}

FaceMetrics FontFace::unscaled_metrics() {
    FaceMetrics metrics;
    metrics.ascent = float(m->face->ascender);
    // FreeType's descender is normally negative, so -200 becomes a descent of 200 below the
    // baseline.
    metrics.descent = -float(m->face->descender);
    // Only outline fonts get these from FreeType (with their variations).
    if (!FT_IS_SCALABLE(m->face)) {
        if (auto* hhea = static_cast<const TT_HoriHeader*>(FT_Get_Sfnt_Table(m->face, FT_SFNT_HHEA))) {
            metrics.ascent = float(hhea->Ascender);
            metrics.descent = -float(hhea->Descender);
        }
    }
    // The two heights exist from table version 2 on, and FreeType marks a missing table with
    // 0xFFFF. In other cases both fields keep their initial values.
    if (auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(m->face, FT_SFNT_OS2));
        os2 && os2->version != 0xFFFF && os2->version >= 2) {
        metrics.x_height = float(os2->sxHeight);
        metrics.cap_height = float(os2->sCapHeight);
    }
    return metrics;
}

bool FontFace::unscaled_outline(uint16_t glyph, std::vector<OutlineCommand>& out) {
    out.clear();
    m->size26 = 0;
    if (FT_Load_Glyph(m->face, glyph, FT_LOAD_NO_SCALE | OUTLINE_LOAD) != 0) return false;
    FT_GlyphSlot slot = m->face->glyph;
    if (slot->format != FT_GLYPH_FORMAT_OUTLINE || slot->outline.n_points == 0) return false;
    FT_Outline_Funcs funcs{on_move, on_line, on_conic, on_cubic, 0, 0};
    DecomposeState state{&out};
    if (FT_Outline_Decompose(&slot->outline, &funcs, &state) != 0) {
        // Drops the commands gathered before the failure, so the caller never gets half an
        // outline.
        out.clear();
        return false;
    }
    if (state.open) out.push_back({OutlineCommand::Kind::Close, {}});
    return !out.empty();
}

float FontFace::outline_top(uint16_t glyph, float pixel_size) {
    if (!m->set_size(pixel_size)) return 0;
    if (FT_Load_Glyph(m->face, glyph, OUTLINE_LOAD) != 0) return 0;
    FT_GlyphSlot slot = m->face->glyph;
    if (slot->format != FT_GLYPH_FORMAT_OUTLINE || slot->outline.n_points == 0) return 0;
    FT_BBox box;
    // The control box includes off-curve points, so the result can lie above the visible curve. A
    // yMax of 704 gives 11 pixels.
    FT_Outline_Get_CBox(&slot->outline, &box);
    return float(box.yMax) / 64.0f;
}

GlyphImage FontFace::render(uint16_t glyph, const RenderRequest& request) {
    if (!(request.pixel_size > 0)) return {};
    bool colour = FT_HAS_COLOR(m->face);
    if (colour && m->set_size(request.pixel_size))
        if (auto image = m->render_layers(glyph, request)) return std::move(*image);
    if (colour)
        if (auto image = m->render_strike(glyph, request.pixel_size)) return std::move(*image);
    // Needed again even after the first call: trying a strike may have left the face at that
    // strike's size. A font with bitmaps only fails here and yields an empty image.
    if (!m->set_size(request.pixel_size)) return {};
    LayerMask mask;
    if (!m->render_outline_mask(glyph, request, mask)) return {};
    GlyphImage image;
    // One coverage byte per pixel, unlike the four of a colour image.
    image.data = std::move(mask.coverage);
    image.width = uint16_t(mask.width);
    image.height = uint16_t(mask.height);
    image.left = int16_t(mask.left);
    image.top = int16_t(mask.top);
    return image;
}

struct ScalerContext::Impl {
    FT_Library library = nullptr;
    // A null entry remembers a face FreeType refused.
    std::unordered_map<uint64_t, std::unique_ptr<FontFace>> faces;

    Impl() { ZAND_INVARIANT(FT_Init_FreeType(&library) == 0, "FreeType could not start"); }
    ~Impl() {
        // The faces must go first: FT_Done_FreeType destroys the library's remaining faces, and
        // releasing them afterwards would touch freed memory.
        faces.clear();
        FT_Done_FreeType(library);
    }
};

ScalerContext::ScalerContext() : m(std::make_unique<Impl>()) {}
ScalerContext::~ScalerContext() = default;
ScalerContext::ScalerContext(ScalerContext&&) noexcept = default;
ScalerContext& ScalerContext::operator=(ScalerContext&&) noexcept = default;

FontFace* ScalerContext::face(const FontFile& font) {
    // The entry is made before the face is opened, so each early return below leaves a null that
    // later calls find at once. The returned pointer stays valid as the map grows, until clear()
    // or the context's end.
    auto [it, inserted] = m->faces.try_emplace(font.key());
    if (!inserted) return it->second.get();
    auto impl = std::make_unique<FontFace::Impl>();
    // FreeType does not copy a memory face's data, so the bytes must be held for as long as the
    // face is.
    impl->bytes = font.shared_data();
    std::span<const uint8_t> data = font.data();
    if (FT_New_Memory_Face(m->library, data.data(), FT_Long(data.size()), FT_Long(font.face_index()),
                           &impl->face) != 0) {
        impl->face = nullptr;
        return nullptr;
    }
    if (FT_Select_Charmap(impl->face, FT_ENCODING_UNICODE) != 0 &&
        FT_Select_Charmap(impl->face, FT_ENCODING_MS_SYMBOL) == 0)
        impl->symbol = true;
    impl->variable = FT_HAS_MULTIPLE_MASTERS(impl->face);
    it->second.reset(new FontFace(std::move(impl)));
    it->second->set_coords(font.coords());
    return it->second.get();
}

void ScalerContext::clear() {
    // Ends the pointers handed out by face() and also forgets refusals, so those fonts are tried
    // again.
    m->faces.clear();
}

size_t ScalerContext::face_count() const {
    // Includes the null entries of refused fonts.
    return m->faces.size();
}

bool scaler_accepts(std::span<const uint8_t> data, uint32_t face_index) {
    // A library of its own, so the check shares no FreeType state with a context and can run on
    // another thread. The face is released before the library.
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) return false;
    FT_Face face = nullptr;
    bool ok = FT_New_Memory_Face(library, data.data(), FT_Long(data.size()), FT_Long(face_index), &face) == 0;
    if (ok) FT_Done_Face(face);
    FT_Done_FreeType(library);
    return ok;
}

} // namespace zand::render
