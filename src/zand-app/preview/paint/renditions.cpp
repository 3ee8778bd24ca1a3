// Turning a frame's image requests into rendering jobs: one job per image
// at a time, none for an image still loading or failed, none for a size
// that is already there.

#include "zand-app/preview/paint/renditions.h"

#include "zand-app/app/app.h"
#include "zand-app/app/state/result_channels.h"
#include "zand-app/editor/state/find_state.h"
#include "zand-app/preview/preview_jobs.h"
#include "zand-app/preview/state/preview_panes.h"
#include "zand-config/app_state.h"
#include "zand-platform/background_pool.h"

#include <algorithm>
#include <cmath>
#include <variant>

namespace zand::app {

namespace {

uint32_t device_side(float logical, float scale) {
    const double d = std::round(double(logical) * double(scale));
    // NaN and negative sides fail the comparison and count as empty.
    if (!(d >= 1)) return 1;
    return d >= double(UINT32_MAX) ? UINT32_MAX : uint32_t(d);
}

// A decode that failed is kept as its error form: nothing to render.
bool renderable(const preview::PreviewImage& image) {
    if (std::holds_alternative<preview::RasterPreview>(image)) return true;
    const auto* svg = std::get_if<preview::SvgPreview>(&image);
    return svg && svg->document;
}

} // namespace

std::pair<uint32_t, uint32_t> image_device_size(float width, float height, float scale) {
    return {device_side(width, scale), device_side(height, scale)};
}

const RenderedRgba* find_image_rendition(const PreviewImageMap& images, std::string_view path, uint32_t width,
                                         uint32_t height) {
    auto it = images.find(std::string(path));
    if (it == images.end()) return nullptr;
    const auto* loaded = std::get_if<PreviewImageEntry::Loaded>(&it->second.state);
    if (!loaded) return nullptr;
    for (const RenderedRgba& r : loaded->rendered)
        if (r.width == width && r.height == height && r.image) return &r;
    return nullptr;
}

void submit_image_renditions(App& app, std::span<const ImageRenditionRequest> requests) {
    submit_image_renditions(app, requests,
                            [](platform::Job job) { platform::submit_background_job(std::move(job)); });
}

void submit_image_renditions(App& app, std::span<const ImageRenditionRequest> requests,
                             const PoolSubmit& submit) {
    if (!app.proxy) return;
    PreviewImageMap& images = app.previews->markdown_preview.images;
    for (const ImageRenditionRequest& request : requests) {
        auto it = images.find(request.path);
        if (it == images.end()) continue;
        auto* loaded = std::get_if<PreviewImageEntry::Loaded>(&it->second.state);
        if (!loaded || !loaded->source || !renderable(*loaded->source)) continue;
        if (find_image_rendition(images, request.path, request.width, request.height)) continue;
        // A size asked for meanwhile is asked again once this job reports.
        if (!loaded->rendering.empty()) continue;
        loaded->rendering.emplace_back(request.width, request.height);
        MarkdownImageRenderJob job{{app.results.markdown.sender, *app.proxy, EventTarget::of(app.window_id)},
                                   request.path,
                                   loaded->source,
                                   request.width,
                                   request.height};
        submit([job = std::move(job)]() mutable { markdown_image_render_job(std::move(job)); });
    }
}

} // namespace zand::app
