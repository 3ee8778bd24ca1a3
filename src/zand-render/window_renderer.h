#pragma once
// A window's drawing state that outlives frames: the presenter surface, the
// stroke mask cache, the text coverage curve, the scale and the clear colour.
// Created with its window and kept in the window state; each frame borrows it
// through a `Canvas`. Main thread only (a canvas's helper threads read it
// while the operation that started them runs).

#include "zand-platform/error.h"
#include "zand-render/color.h"
#include "zand-render/font_set.h"
#include "zand-render/geometry.h"
#include "zand-render/mask_cache.h"
#include "zand-render/paint_bands.h"
#include "zand-render/presenter.h"
#include "zand-render/snapshot.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace zand::render {

// Maps a glyph's coverage to the coverage drawn: raised more on dark
// backgrounds, where thin light text would look too weak.
using CoverageCurve = std::array<uint8_t, 256>;

// The curve for text on `background`: exponent 1.25 when its luminance is
// below 0.5, 1.1 otherwise.
CoverageCurve coverage_curve_for(const Color& background);
// Entry i = i: stroke masks are drawn as they are.
const CoverageCurve& identity_curve();
// A 32-bit tag of a curve's entries, never 0: glyph masks are cached with
// the curve they were drawn through already applied, under this tag.
uint32_t coverage_curve_tag(const CoverageCurve& curve);

class WindowRenderer {
  public:
    // Creates the presenter surface for the window; on failure the references
    // to the window and the font set are released and the presenter's error
    // returned.
    static ErrorOr<WindowRenderer> create(std::shared_ptr<Window> window, const Color& background,
                                          FontSetRef fonts);

    WindowRenderer(WindowRenderer&&) = default;
    WindowRenderer& operator=(WindowRenderer&&) = default;

    MaskCache mask_cache;
    std::shared_ptr<Window> window;
    std::unique_ptr<PresenterSurface> surface;
    FontSetRef fonts;
    CoverageCurve coverage_curve;
    // Scratch of the window code: a rectangle the frame's clear leaves alone.
    std::optional<Rect> clear_hole;
    // The window's scale factor, refreshed on resize and scale changes.
    float scale;
    // The clear colour, packed.
    uint32_t background;
    // Buffers of scaled snapshots, reused from frame to frame.
    SnapshotScratch snapshot_scratch;
    // How large operations split their rows among threads; the CPUs the
    // process may use, at most PAINT_BANDS_DEFAULT_THREADS.
    PaintBands paint_bands;
    // The list a canvas holds its deferred fills in, lent to each canvas
    // and given back, so that its capacity is reused from frame to frame.
    std::vector<DeferredFill> deferred_fills;

  private:
    WindowRenderer(std::shared_ptr<Window> window, std::unique_ptr<PresenterSurface> surface,
                   FontSetRef fonts, const CoverageCurve& curve, float scale, uint32_t background);
};

} // namespace zand::render
