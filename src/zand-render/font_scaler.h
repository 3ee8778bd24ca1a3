#pragma once
// The font reader and glyph scaler: a small layer over FreeType. A
// `ScalerContext` owns one FreeType library and the faces made from font
// files, cached by `FontFile::key`; a `FontFace` answers char maps, unscaled
// advances and metrics at its variation coordinates, outlines, and renders
// one glyph into an 8-bit coverage mask or a straight-alpha RGBA image.
// Hinting is never on.
//
// Concurrency: a context and its faces belong to one thread at a time (the
// window's on the main thread, the SVG outliner's under its lock).

#include "zand-render/font_file.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace zand::render {

// One rasterised glyph.
struct GlyphImage {
    // A mask: width × height coverage bytes, rows top to bottom. A colour
    // image: width × height pixels of R, G, B, A (straight alpha).
    std::vector<uint8_t> data;
    uint16_t width = 0;
    uint16_t height = 0;
    // From the pen position to the left column, positive to the right.
    int16_t left = 0;
    // From the baseline up to the top row, positive upward.
    int16_t top = 0;
    bool color = false;

    bool empty() const { return width == 0 || height == 0; }
};

struct OutlinePoint {
    float x = 0;
    float y = 0;
    bool operator==(const OutlinePoint&) const = default;
};

// One command of a glyph outline; `points` holds 1 (move, line), 2
// (quadratic: control, end) or 3 (cubic: two controls, end) points, and none
// for close.
struct OutlineCommand {
    enum class Kind : uint8_t { MoveTo, LineTo, QuadTo, CubicTo, Close };
    Kind kind = Kind::Close;
    OutlinePoint points[3];
    // How many of `points` the kind uses.
    int point_count() const {
        switch (kind) {
        case Kind::MoveTo:
        case Kind::LineTo:
            return 1;
        case Kind::QuadTo:
            return 2;
        case Kind::CubicTo:
            return 3;
        case Kind::Close:
            return 0;
        }
        return 0;
    }
    bool operator==(const OutlineCommand&) const = default;
};

// Vertical metrics in font units: descent is a positive distance below the
// baseline; x-height and cap height are 0 when the font gives none.
struct FaceMetrics {
    float ascent = 0;
    float descent = 0;
    float x_height = 0;
    float cap_height = 0;
};

// How one glyph is rendered.
struct RenderRequest {
    // Device pixels; negative or NaN counts as 0 (nothing is drawn).
    float pixel_size = 0;
    // The outline moves right by phase × 0.25 px before scan conversion.
    uint8_t phase = 0;
    // Emboldening strength in pixels, both ways; 0 for none.
    float embolden_px = 0;
    // Shear x' = x + slant × y (y up); 0 for none.
    float slant = 0;
};

class FontFace {
  public:
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;
    ~FontFace();

    // 0 when the font says 0.
    uint16_t units_per_em() const;
    uint32_t glyph_count() const;
    // Whether the char map in use is in the Windows symbol encoding.
    bool symbol_char_map() const;
    // The glyph of `c` through the char map; with a symbol map, a char up to
    // U+00FF that has none is tried again at U+F000 + c. 0 for none.
    uint16_t glyph_for_char(char32_t c);

    // Variation coordinates (F2Dot14) for the calls below; empty for the
    // default instance. Ignored by a face without variations.
    void set_coords(std::span<const int16_t> coords);

    // The horizontal advance in font units.
    float unscaled_advance(uint16_t glyph);
    FaceMetrics unscaled_metrics();
    // The outline in font units (y up); none without one.
    bool unscaled_outline(uint16_t glyph, std::vector<OutlineCommand>& out);
    // The highest point of the glyph's outline at `pixel_size` (y up), 0
    // without an outline.
    float outline_top(uint16_t glyph, float pixel_size);
    // Sources in order: layered colour outlines (palette 0), colour bitmap
    // strikes (the best-fitting strike scaled to the size), plain outlines.
    // An empty image when none yields one.
    GlyphImage render(uint16_t glyph, const RenderRequest& request);

  private:
    friend class ScalerContext;
    struct Impl;
    explicit FontFace(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m;
};

class ScalerContext {
  public:
    ScalerContext();
    ~ScalerContext();
    ScalerContext(ScalerContext&&) noexcept;
    ScalerContext& operator=(ScalerContext&&) noexcept;

    // The face of `font`, made on first use (at the font's own coordinates)
    // and kept until `clear`; null when FreeType refuses the face.
    FontFace* face(const FontFile& font);
    // Drops every face (their fonts may go with them).
    void clear();
    size_t face_count() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> m;
};

// Whether FreeType opens face `face_index` of `data` (checked once when a
// font file is opened, so that a font the scaler would refuse is never
// taken).
bool scaler_accepts(std::span<const uint8_t> data, uint32_t face_index);

} // namespace zand::render
