#pragma once
// The drawing target of one frame of one window. The window code builds it
// over the presenter's buffer at the start of a redraw, every view paints
// through it (immediate mode, nothing retained), and it is dropped before the
// buffer is presented.
//
// Coordinates are logical units that the canvas multiplies by its scale;
// functions named `device` take device pixels. Every operation clips itself
// to the canvas and never fails: a degenerate rectangle, a clip outside the
// frame, a NaN coordinate or a colour whose alpha times the opacity is not
// above 0 draws nothing. Only a caller's mask or image shorter than its
// rectangle is a broken invariant. No operation allocates except where noted.
// Main thread only; an operation over a large area paints bands of its rows
// on the renderer's helper threads and returns once they are done, and gives
// the same pixels as painting them on one thread. With `defer_fills` set,
// the clear and rectangle fills are held back and painted band by band
// together (each band's rows stay in the caches from the clear to the last
// fill) before any other operation, `capture_pixels`, `flush` or the
// canvas's end; code that writes `pixels` itself calls `flush` first.

#include "zand-platform/function_ref.h"
#include "zand-render/color.h"
#include "zand-render/geometry.h"
#include "zand-render/paint_bands.h"
#include "zand-render/shape.h"
#include "zand-render/snapshot.h"
#include "zand-render/window_renderer.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zand::render {

class FontSet;
struct GlyphHandle;
struct Theme;

// Corner radii in logical units, in the order top-left, top-right,
// bottom-right, bottom-left.
struct CornerRadii {
    float top_left = 0, top_right = 0, bottom_right = 0, bottom_left = 0;
};
// The same in device pixels.
struct DeviceCornerRadii {
    float top_left = 0, top_right = 0, bottom_right = 0, bottom_left = 0;
};

// One operation as a test reads it back from `Canvas::op_log`: what was
// painted, where, in which colour (before the opacity) under which opacity.
// Text ops hold the text, its pen x and baseline in `rect.x`, `rect.y`, the
// end pen x minus the start in `rect.width` and the size in `size`; strokes
// their shapes and the stroke width in `size`; shadows the blur in `size`.
struct CanvasOp {
    enum class Kind : uint8_t { Fill, Stroke, Text, Shadow };
    Kind kind = Kind::Fill;
    Rect rect;
    Color color;
    float opacity = 1;
    Rect clip;
    float radius = 0;
    float size = 0;
    std::string text;
    std::vector<Shape> shapes;
};

class Canvas {
  public:
    // A canvas over `pixels` for one frame: clip and bounds the whole frame,
    // scale the renderer's, opacity 1. The buffer must hold `height` rows of
    // `stride` pixels, the last one at least `width` long.
    Canvas(std::span<uint32_t> pixels, uint32_t width_dev, uint32_t height_dev, uint64_t stride_dev,
           WindowRenderer& renderer);
    // Paints what is held back.
    ~Canvas();
    // A copy starts with nothing held back: what `other` held is painted
    // first.
    Canvas(const Canvas& other);
    Canvas& operator=(const Canvas&) = delete;

    uint32_t* const pixels;
    const uint64_t pixel_count;
    // Compared with device edges as 32-bit signed values.
    const uint32_t width;
    const uint32_t height;
    const uint64_t stride;
    FontSet& fonts;
    WindowRenderer& renderer;
    const CoverageCurve& coverage_curve;
    // `coverage_curve_tag` of that curve: glyph masks are cached with it applied.
    const uint32_t curve_tag;
    // The whole frame in logical units.
    Rect bounds;
    Rect clip;
    float scale;
    // Multiplied into the alpha of every colour drawn.
    float opacity;
    // Tests: every visible fill, stroke, shadow and text is appended here.
    std::vector<CanvasOp>* op_log = nullptr;
    // Whether the clear and rectangle fills are held back (see above).
    bool defer_fills = false;

    // Paints the fills held back.
    void flush() const;

    // The canvas clip intersected with `clip`, widened to whole pixels.
    DeviceRect device_clip(const Rect& clip_rect) const;
    // The canvas clip alone, widened to whole pixels.
    DeviceRect device_canvas_clip() const;
    // 0, 0, width, height.
    DeviceRect frame_rect() const;

    // Primitive blends.

    // An 8-bit coverage mask over `rect` (rows of its width), through
    // `curve`, in `color` (packed, alpha in the top byte).
    void fill_mask(const DeviceRect& rect, std::span<const uint8_t> mask, uint32_t color,
                   const CoverageCurve& curve, const DeviceRect& clip_dev);
    // RGBA bytes (straight alpha) mapped 1:1 onto `rect`, under an opacity
    // byte 0..255.
    void blit_rgba(const DeviceRect& rect, std::span<const uint8_t> image, uint32_t opacity_byte,
                   const DeviceRect& clip_dev);
    // The whole frame in the colour made opaque, except the hole.
    void clear(uint32_t color, const std::optional<DeviceRoundedRect>& hole);

    // Rectangles, rounded rectangles and shadows.

    // Fills `rect` with its corners rounded by `radii`, inside the canvas
    // clip intersected with `clip`. Straight edges stay on whole pixels.
    void fill_rect_in_clip(const Rect& rect, const Color& color, const CornerRadii& radii,
                           const Rect& clip_rect);
    // Fills `rect` with one radius for all corners inside the canvas clip,
    // except the hole: with the snapped box as the hole and radius R + 1 on
    // the box grown by 1, a one-pixel ring around the box.
    void fill_rounded_rect(const Rect& rect, const Color& color, const DeviceRoundedRect& hole, float radius);
    // The device-pixel worker of both fills: radii clamped to half the
    // shorter side, coverage computed only in the corner bands.
    void fill_device_rounded_rect(const DeviceRect& rect, const DeviceCornerRadii& radii, uint32_t color,
                                  const DeviceRect& clip_dev, const std::optional<DeviceRoundedRect>& hole);
    // The worker for square corners.
    void fill_device_rect(const DeviceRect& rect, uint32_t color, const DeviceRect& clip_dev,
                          const std::optional<DeviceRoundedRect>& hole);
    // Paints the four corner areas of `rect` outside a rounded outline of
    // radius 10 (a panel's corners against the background).
    void round_corners(const Rect& rect, const Color& color);
    // The soft shadow of the rounded rectangle `rect` moved down by
    // `y_offset`: full strength from `blur` inside its outline, half on it,
    // none from `blur` outside. An empty box casts none.
    void draw_shadow(const Rect& rect, const Color& color, const std::optional<DeviceRoundedRect>& hole,
                     float radius, float blur, float y_offset);

    // Strokes of `stroke_width` along the shapes, in one colour. Small lists are
    // blended from the renderer's mask cache (rasterised and stored on first
    // use); larger ones are computed into the frame (preparing them
    // allocates).
    void stroke_shapes(std::span<const Shape> shapes, const Color& color, const Rect& clip_rect,
                       float stroke_width);

    // Images and snapshots.

    // An RGBA image (straight alpha) with its top-left at (x, y), one image
    // pixel per device pixel, under the canvas opacity. A buffer shorter than
    // width_dev × height_dev × 4 bytes draws nothing.
    void draw_image(uint32_t width_dev, uint32_t height_dev, std::span<const uint8_t> image,
                    const Rect& clip_rect, float x, float y);
    // Fills `out` (emptied first) with the pixels of `rect` clamped to the
    // frame, and returns that rectangle, also when it is empty.
    DeviceRect capture_pixels(const DeviceRect& rect, std::vector<uint32_t>& out) const;
    // Writes a snapshot back where it was captured, mixed with `tint` (whose
    // alpha times the opacity is its weight). Nothing when the scale changed.
    void draw_snapshot(const PixelSnapshot& snapshot, const Color& tint);
    // An overlay's frame (shadow and ring in the theme's colours) around
    // `rect` scaled by `factor` about its centre, and its snapshot scaled the
    // same way inside the rounded outline, all of it under
    // `overlay_opacity`. Its buffers live in the renderer and grow only for
    // a larger snapshot than before.
    void draw_snapshot_scaled(const Theme& theme, const Rect& rect, const PixelSnapshot& snapshot,
                              float radius, float overlay_opacity, float factor);

    // Text, char by char without shaping, in requested font slot `slot`
    // (0 monospace, 1 interface, 2 monospace italic, 3 math) at `size`
    // logical units; `bold` and `italic` are synthetic. Glyph images come
    // from the font set's glyph cache; nothing is allocated per char once
    // they are cached.

    // Draws the chars that start at or before the right edge of the clip,
    // measures the rest, and returns the pen x after the whole text.
    float draw_text(uint8_t slot, bool bold, bool italic, std::string_view text, float size, float x,
                    float baseline_y, const Color& color, const Rect& clip_rect);
    // One char whose handle the caller took from `FontSet::glyph_advance`
    // with the same slot, bold and size. White space and control chars draw
    // nothing.
    void draw_char(uint8_t slot, bool bold, bool italic, char32_t c, const GlyphHandle& handle, float size,
                   float x, float baseline_y, const Color& color, const Rect& clip_rect);
    // One char centred in `cells` cells of `cell_width`; a glyph wider than
    // them starts at x.
    void draw_char_centered(uint8_t slot, uint64_t cells, char32_t c, const Color& color,
                            const Rect& clip_rect, float size, float x, float baseline_y, float cell_width);

  private:
    // What every glyph of one run of text shares, worked out once a run.
    struct GlyphRun {
        bool visible = false;
        uint8_t slot = 0;
        bool bold = false;
        bool italic = false;
        float pixel_size = 0;
        uint32_t size_q = 0;
        int32_t baseline = 0;
        // Packed with the opacity in its alpha, and the opacity byte of colour glyphs.
        uint32_t mask_color = 0;
        uint32_t image_opacity = 0;
        DeviceRect clip;
    };
    GlyphRun glyph_run(uint8_t slot, bool bold, bool italic, float size, float baseline_y, const Color& color,
                       const DeviceRect& clip_dev) const;
    // One glyph of a run with its pen at x.
    void draw_glyph(const GlyphRun& run, char32_t c, const GlyphHandle& handle, float x);
    uint32_t* row(int32_t y) const { return pixels + uint64_t(y) * stride; }
    // A clear or fill painted now or held back.
    void submit_fill(const DeferredFill& fill);
    // The rows [y0, y1) of a fill, within its area.
    void paint_fill_rows(const DeferredFill& fill, int32_t y0, int32_t y1) const;
    // paint(y0, y1, slot) over bands of the rows of `area` that together
    // cover them once, on the renderer's threads when the area is large
    // (`paint_row_bands`); each call paints only its rows.
    void paint_rows(const DeviceRect& area,
                    platform::FunctionRef<void(int32_t, int32_t, uint32_t)> paint) const;
    // Prefetches the columns of `area` outside the hole in the row
    // PREFETCH_ROWS below y, and on its first row the rows before that one.
    void prefetch_row_ahead(int32_t y, const DeviceRect& area,
                            const std::optional<DeviceRoundedRect>& hole) const;
    // `rect` ∩ `clip` ∩ frame.
    DeviceRect drawn_area(const DeviceRect& rect, const DeviceRect& clip_dev) const;

    // The fills held back, in order; taken from the renderer's spare list at
    // the start (so that a warm frame allocates nothing) and given back at
    // the end.
    mutable std::vector<DeferredFill> m_deferred;
};

} // namespace zand::render

namespace zand::render {

// A box in device pixels for the three steps of a raised box: its rounded
// edges, and the radius (times the scale, clamped to half the shorter side)
// rounded up. As a hole it lies inside the box that the same radius fills.
DeviceRoundedRect snap_rounded_rect(const Rect& rect, float scale, float radius);

// Where a glyph lands horizontally: x × scale to the nearest quarter pixel
// (halves away from zero), as a device column and a phase of 0..3 quarters.
struct PenPosition {
    int32_t column = 0;
    uint8_t phase = 0;
};
PenPosition quantize_pen_x(float x, float scale);

} // namespace zand::render
