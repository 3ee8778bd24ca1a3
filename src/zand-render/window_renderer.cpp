/*
 * Builds a window's renderer and the text coverage curve that goes with its background. The
 * background colour is used twice: its luminance picks the curve, and its packed form is kept as
 * the clear colour.
 */
#include "zand-render/window_renderer.h"

#include <cmath>

namespace zand::render {

CoverageCurve coverage_curve_for(const Color& background) {
    float luminance = 0.2126f * background.r + 0.7152f * background.g + 0.0722f * background.b;
    float gamma = luminance < 0.5f ? 1.25f : 1.1f;
    CoverageCurve curve;
    for (int i = 0; i < 256; ++i) {
        // Bends the curve upwards while 0 stays 0 and 255 stays 255. Entry 128 becomes 148 with
        // exponent 1.25 and 137 with 1.1. The added 0.5 makes the cast round to nearest.
        float v = (1.0f - std::pow(1.0f - float(i) / 255.0f, gamma)) * 255.0f + 0.5f;
        curve[i] = uint8_t(v > 0.0f ? (v < 255.0f ? v : 255.0f) : 0.0f);
    }
    return curve;
}

const CoverageCurve& identity_curve() {
    static const CoverageCurve curve = [] {
        CoverageCurve c;
        for (int i = 0; i < 256; ++i)
            c[i] = uint8_t(i);
        return c;
    }();
    return curve;
}

uint32_t coverage_curve_tag(const CoverageCurve& curve) {
    // FNV-1a over the entries.
    uint32_t h = 2166136261u;
    for (uint8_t v : curve)
        h = (h ^ v) * 16777619u;
    // Zero is kept out of the range of tags, so a hash of 0 becomes 1.
    return h == 0 ? 1 : h;
}

WindowRenderer::WindowRenderer(std::shared_ptr<Window> window_, std::unique_ptr<PresenterSurface> surface_,
                               FontSetRef fonts_, const CoverageCurve& curve, float scale_, uint32_t background_)
    : window(std::move(window_)), surface(std::move(surface_)), fonts(std::move(fonts_)), coverage_curve(curve),
      scale(scale_), background(background_) {
    paint_bands.threads = default_paint_threads();
}

ErrorOr<WindowRenderer> WindowRenderer::create(std::shared_ptr<Window> window, const Color& background,
                                               FontSetRef fonts) {
    // On failure `window` and `fonts` go out of scope here, which releases
    // both references.
    auto surface = TRY(window->create_surface());
    CoverageCurve curve = coverage_curve_for(background);
    // Must be read before the return below, which moves `window` away.
    float scale = float(window->scale_factor());
    return WindowRenderer(std::move(window), std::move(surface), std::move(fonts), curve, scale,
                          pack_color(background));
}

} // namespace zand::render
