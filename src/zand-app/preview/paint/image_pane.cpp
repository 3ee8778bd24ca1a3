// The image pane: fitting, the checkerboard under transparent images, and
// pixels at the exact device size: rasters resampled here, SVGs rendered
// by one job per window while the previous rendering is shown stretched.

#include "zand-app/preview/paint/image_pane.h"

#include "zand-app/app/app.h"
#include "zand-app/app/state/result_channels.h"
#include "zand-app/editor/state/editor_pane.h"
#include "zand-app/kit/theme_slot.h"
#include "zand-app/layout/state/layout.h"
#include "zand-app/preview/preview_jobs.h"
#include "zand-app/preview/state/preview_panes.h"
#include "zand-app/settings/state/layout.h"
#include "zand-platform/background_pool.h"
#include "zand-preview/image/image_scale.h"
#include "zand-preview/svg/render/svg_render.h"
#include "zand-render/canvas.h"
#include "zand-render/theme.h"

#include <algorithm>
#include <cmath>
#include <variant>

namespace zand::app {

using render::Rect;

namespace {

// Paints an image preview from pixels that match the device size exactly. paint_image_preview
// checks the image, fits it into the pane, lays the checkerboard when there is alpha, then asks
// pane_pixels for something to draw. pane_pixels works on one cached rendering in `app.previews`:
// a raster refills it at once, while an SVG goes to the pool through submit_render and leaves a
// `render_request` that holds back further jobs. The device size computed by the fit is the key
// that ties fit, cache and drawing together, so they must all use the same rounded numbers.
uint32_t device_side(double logical, float scale) {
    const double d = std::round(logical * double(scale));
    // Written as a negation so that NaN lands here too. A side of 0.3 at scale 1 rounds to 0 and
    // becomes 1.
    if (!(d >= 1)) return 1;
    // Converting a double beyond the range of uint32_t is undefined, so large values saturate
    // first.
    return d >= double(UINT32_MAX) ? UINT32_MAX : uint32_t(d);
}

// The result points into `image`, so it is valid only as long as the variant lives. Null stands
// for an image that cannot be shown.
const preview::PreviewImageFacts* facts_of(const preview::PreviewImage& image) {
    if (auto* raster = std::get_if<preview::RasterPreview>(&image)) {
        // Stored pixels shorter than their size would be read past their end.
        const preview::RgbaImage& pixels = raster->image;
        // Widening before the multiplication matters: 40000 × 40000 × 4 is 6,400,000,000, which
        // does not fit 32 bits.
        if (pixels.pixels.size() < uint64_t(pixels.width) * pixels.height * 4) return nullptr;
        return raster;
    }
    if (auto* svg = std::get_if<preview::SvgPreview>(&image); svg && svg->document) return svg;
    return nullptr;
}

// Colour 21 laid over colour 23, keeping 23's alpha.
render::Color checker_mix(const render::Color& light, const render::Color& base) {
    // With a base of 0.2, a light value of 1.0 and a light alpha of 0.25 the channel becomes 0.2 +
    // 0.8 × 0.25 = 0.4.
    auto towards = [&](float b, float l) { return b + (l - b) * light.a; };
    return {towards(base.r, light.r), towards(base.g, light.g), towards(base.b, light.b), base.a};
}

// An opaque pattern is written as device pixels with the two colours mixed beforehand; otherwise
// the canvas blends the light squares over the base.
void draw_checkerboard(render::Canvas& canvas, const render::Theme& theme, const Rect& image,
                       const Rect& pane, uint32_t device_width, uint32_t device_height) {
    const render::Color light = theme.color(ThemeSlot::HoverFill);
    const render::Color base = theme.color(ThemeSlot::PressedFill);
    const render::Color mixed = checker_mix(light, base);
    // The side is a whole number of device pixels and at least 1, because it is a divisor below.
    // At scale 1.25 the 8 logical pixels become 10.
    const int64_t square = std::max<int64_t>(int64_t(std::round(IMAGE_PANE_CHECKER * canvas.scale)), 1);
    // The pattern is anchored at the image's corner, not the pane's, so clipping does not shift
    // the squares.
    const int32_t x0 = render::round_saturate(image.x * canvas.scale);
    const int32_t y0 = render::round_saturate(image.y * canvas.scale);
    const render::DeviceRect area{x0, y0, render::saturate_i32(double(x0) + device_width),
                                  render::saturate_i32(double(y0) + device_height)};
    // The frame rectangle is part of the intersection because the loop below writes to the frame's
    // memory directly.
    const render::DeviceRect drawn = area.intersect(canvas.device_clip(pane)).intersect(canvas.frame_rect());
    if (drawn.empty()) return;
    if (canvas.opacity >= 1 && base.a >= 1) {
        // Straight into the frame: no blending is needed.
        const uint32_t even = render::pack_color(mixed) | render::PIXEL_OPAQUE;
        const uint32_t odd = render::pack_color(base) | render::PIXEL_OPAQUE;
        for (int32_t y = drawn.y0; y < drawn.y1; ++y) {
            uint32_t* row = canvas.pixels + uint64_t(y) * canvas.stride;
            // `drawn` lies inside `area`, so y is never less than y0 and the division cannot meet
            // a negative number.
            const int64_t sy = (int64_t(y) - y0) / square;
            int32_t x = drawn.x0;
            while (x < drawn.x1) {
                const int64_t sx = (int64_t(x) - x0) / square;
                // A run ends at the next square's edge or at the clip. With x0 = 100 and squares
                // of 8, a row clipped to start at 103 fills 103 to 107 first, then whole squares
                // from 108.
                const int32_t end = int32_t(std::min<int64_t>(drawn.x1, x0 + (sx + 1) * square));
                std::fill(row + x, row + end, (sx + sy) % 2 == 0 ? even : odd);
                x = end;
            }
        }
        return;
    }
    // The device size is turned back into logical units, so the pattern covers the same area as
    // the image's pixels.
    const Rect full{image.x, image.y, float(device_width) / canvas.scale,
                    float(device_height) / canvas.scale};
    canvas.fill_rect_in_clip(full, base, {}, pane);
    const float step = float(square) / canvas.scale;
    // Rounded up to include a cut square: 100 pixels with squares of 8 give 107 / 8 = 13 columns,
    // the last 4 pixels wide.
    const int64_t columns = (int64_t(device_width) + square - 1) / square;
    const int64_t rows = (int64_t(device_height) + square - 1) / square;
    for (int64_t r = 0; r < rows; ++r) {
        const float top = full.y + float(r) * step;
        if (top >= pane.y + pane.height || top + step <= pane.y) continue;
        // Starting at the row's parity picks the squares where row plus column is even, the same
        // ones the direct path makes light.
        for (int64_t c = r % 2; c < columns; c += 2) {
            const float left = full.x + float(c) * step;
            if (left >= pane.x + pane.width) break;
            const Rect sq{left, top, std::min(step, full.x + full.width - left),
                          std::min(step, full.y + full.height - top)};
            canvas.fill_rect_in_clip(sq, light, {}, pane);
        }
    }
}

void submit_render(App& app, const PoolSubmit& submit, uint64_t document,
                   const std::shared_ptr<const preview::PreviewImage>& image, uint32_t width,
                   uint32_t height) {
    // Without a loop nothing could report back.
    if (!app.proxy) return;
    // The request is recorded before the job is handed over; while it is set, pane_pixels submits
    // nothing more.
    app.previews->render_request = PreviewRenderRequest{document, image, width, height};
    ImageRenderJob job{{app.results.image_renders.sender, *app.proxy, EventTarget::of(app.window_id)},
                       image,
                       document,
                       width,
                       height};
    // The job is moved out of the capture, so the closure can run only once. It shares ownership
    // of the image, which therefore outlives a change of preview.
    submit([job = std::move(job)]() mutable { image_render_job(std::move(job)); });
}

// The pixels to draw for an image shown at the fitted device size; none
// while an SVG has no rendering of its own yet.
const preview::RgbaImage* pane_pixels(App& app, const PoolSubmit& submit, uint64_t document,
                                      const std::shared_ptr<const preview::PreviewImage>& image,
                                      uint32_t width, uint32_t height) {
    PreviewPanes& panes = *app.previews;
    panes.image_painted = true;
    std::optional<RenderedPreview>& cache = panes.rendered_preview;
    // The image is compared by address, so a reloaded image misses the cache even when the
    // document is the same.
    const bool fits = cache && cache->document == document && cache->source.get() == image.get();
    const bool sized = fits && cache->width == width && cache->height == height;
    if (sized && cache->exact) return cache->pixels.get();

    if (const auto* raster = std::get_if<preview::RasterPreview>(&*image)) {
        RenderedPreview fresh;
        fresh.pixels = std::make_shared<const preview::RgbaImage>(
            preview::render_preview_image(&raster->image, width, height));
        fresh.width = width;
        fresh.height = height;
        fresh.source = image;
        fresh.document = document;
        fresh.exact = true;
        cache = std::move(fresh);
        return cache->pixels.get();
    }

    // One request at a time, whatever its size. Sizes passed through during a resize are skipped,
    // and a paint after the request is cleared asks for the size shown then.
    if (!panes.render_request) submit_render(app, submit, document, image, width, height);
    if (!fits) {
        cache.reset();
        return nullptr;
    }
    // A render that failed at this very size is not tried again, and shows
    // nothing.
    if (!cache->pixels) return nullptr;
    // The stretched copy takes the cache's place, so repainting at this size does not scale again.
    // Clearing `exact` keeps the search for a true rendering going.
    if (!sized) {
        auto stretched = std::make_shared<const preview::RgbaImage>(
            preview::scale_image_rgba(*cache->pixels, width, height));
        cache->pixels = std::move(stretched);
        cache->width = width;
        cache->height = height;
        cache->exact = false;
    }
    return cache->pixels.get();
}

} // namespace

std::optional<ImagePaneFit> fit_image_in_pane(uint32_t width, uint32_t height, bool svg, const Rect& pane,
                                              float scale) {
    // The margin is the total of both sides: a pane 848 wide leaves 800 for the image, 24 free on
    // each side.
    const double aw = std::max(double(pane.width) - IMAGE_PANE_MARGIN, 0.0);
    const double ah = std::max(double(pane.height) - IMAGE_PANE_MARGIN, 0.0);
    // NaN sizes fail the comparisons and show nothing.
    if (!(aw > 0) || !(ah > 0) || width == 0 || height == 0 || !(scale > 0)) return std::nullopt;
    const double w = width, h = height;
    // Rasters are never enlarged. An SVG of 64 × 32 may grow by 256 / 64 = 4, while one longer
    // than 256 gets a limit of 1.
    const double limit = svg ? std::max(double(IMAGE_PANE_SVG_GROWTH) / std::max(w, h), 1.0) : 1.0;
    // A raster of 1600 × 400 in a pane of 848 × 648 has the ratios 0.5 and 1.5 and the limit 1, so
    // it is shown at 800 × 200.
    const double fit = std::min({aw / w, ah / h, limit});
    // A very thin image keeps at least one logical pixel on its short side.
    const double dw = std::max(w * fit, 1.0), dh = std::max(h * fit, 1.0);
    ImagePaneFit out;
    out.width = float(dw);
    out.height = float(dh);
    out.device_width = device_side(dw, scale);
    out.device_height = device_side(dh, scale);
    out.x = float(std::round(double(pane.x) + (double(pane.width) - dw) / 2));
    out.y = float(std::round(double(pane.y) + (double(pane.height) - dh) / 2));
    return out;
}

void paint_image_preview(App& app, render::Canvas& canvas, uint64_t document,
                         const std::shared_ptr<const preview::PreviewImage>& image, const Rect& pane) {
    paint_image_preview(app, canvas, document, image, pane,
                        [](platform::Job job) { platform::submit_background_job(std::move(job)); });
}

void paint_image_preview(App& app, render::Canvas& canvas, uint64_t document,
                         const std::shared_ptr<const preview::PreviewImage>& image, const Rect& pane,
                         const PoolSubmit& submit) {
    if (!image) return;
    // An image that failed to load is the frame's to report.
    const preview::PreviewImageFacts* facts = facts_of(*image);
    if (!facts) return;
    const bool svg = std::holds_alternative<preview::SvgPreview>(*image);
    std::optional<ImagePaneFit> fit = fit_image_in_pane(facts->width, facts->height, svg, pane, canvas.scale);
    if (!fit) return;
    // Built from the device size so that checkerboard and pixels end at the same edge: at scale
    // 1.5 a width of 33.5 gives 50 device pixels, or 33.33 logical.
    const Rect shown{fit->x, fit->y, float(fit->device_width) / canvas.scale,
                     float(fit->device_height) / canvas.scale};
    // Drawn before the pixels are asked for, so a transparent SVG still being rendered shows the
    // bare pattern.
    if (facts->has_alpha)
        draw_checkerboard(canvas, *app.theme, shown, pane, fit->device_width, fit->device_height);
    const preview::RgbaImage* pixels =
        pane_pixels(app, submit, document, image, fit->device_width, fit->device_height);
    // A rendering of any other size would not line up with the checkerboard, so it is not drawn.
    if (!pixels || pixels->width != fit->device_width || pixels->height != fit->device_height) return;
    canvas.draw_image(pixels->width, pixels->height, pixels->pixels, pane, fit->x, fit->y);
}

} // namespace zand::app
