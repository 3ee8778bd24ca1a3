#pragma once
// The image pane: a decoded raster image or a converted SVG fitted into the
// pane with a margin, centred on whole logical pixels, over a checkerboard
// when it has transparency, and drawn from pixels made for exactly the
// device size shown. Rasters are resampled on the main thread when the size
// changes; SVGs render as one job per window, the previous rendering
// stretched to the new size shown meanwhile.
//
// The cache is the window's `PreviewPanes::rendered_preview`, the job in
// flight its `render_request`. Threads: the main thread.

#include "zand-app/preview/markdown_image_loads.h"
#include "zand-preview/image/rgba_image.h"
#include "zand-render/canvas.h"

#include <cstdint>
#include <memory>
#include <optional>

namespace zand::app {

struct App;

inline constexpr float IMAGE_PANE_MARGIN = 48;
// Small SVGs grow until their longer side is this long.
inline constexpr float IMAGE_PANE_SVG_GROWTH = 256;
inline constexpr float IMAGE_PANE_CHECKER = 8;

// Where an image of natural size `width` × `height` is shown in a pane.
struct ImagePaneFit {
    float x = 0, y = 0;          // logical, whole numbers
    float width = 0, height = 0; // logical shown size (before device rounding)
    uint32_t device_width = 1, device_height = 1;
};

// None when the pane leaves no room inside the margin or the image has no
// size.
std::optional<ImagePaneFit> fit_image_in_pane(uint32_t width, uint32_t height, bool svg,
                                              const render::Rect& pane, float scale);

void paint_image_preview(App& app, render::Canvas& canvas, uint64_t document,
                         const std::shared_ptr<const preview::PreviewImage>& image, const render::Rect& pane);
// The same with another way to reach the pool (tests).
void paint_image_preview(App& app, render::Canvas& canvas, uint64_t document,
                         const std::shared_ptr<const preview::PreviewImage>& image, const render::Rect& pane,
                         const PoolSubmit& submit);

} // namespace zand::app
