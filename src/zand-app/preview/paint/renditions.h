#pragma once
// Pixel sets of Markdown preview images at the device sizes they are drawn
// at. Painting looks a pixel set up and notes a request when the entry has
// none of the size it needs; after the frame the requests become rendering
// jobs on the worker pool, at most one per image at a time. Until the
// pixels arrive the image's place stays empty.
//
// Threads: the main thread; the jobs own copies of what they render.

#include "zand-app/preview/layout/layout_context.h"
#include "zand-app/preview/markdown_image_loads.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace zand::app {

struct App;

// An image a frame wants at a device size, in painting order.
struct ImageRenditionRequest {
    std::string path;
    uint32_t width = 0; // device pixels
    uint32_t height = 0;
};

// The device size of a piece `width` × `height` logical pixels large at
// `scale`: each side rounded, at least 1; NaN counts as 0 and huge sides
// saturate.
std::pair<uint32_t, uint32_t> image_device_size(float width, float height, float scale);

// The entry's pixel set of exactly that size; none while the image loads,
// when it failed, or before that size was made.
const RenderedRgba* find_image_rendition(const PreviewImageMap& images, std::string_view path, uint32_t width,
                                         uint32_t height);

// Starts a rendering job for each request whose image is loaded, lacks
// that size and has no job in flight (the in-flight size is the entry's
// one `rendering` pair). Without a loop proxy nothing could report back,
// so nothing starts.
void submit_image_renditions(App& app, std::span<const ImageRenditionRequest> requests);
// The same with another way to reach the pool (tests).
void submit_image_renditions(App& app, std::span<const ImageRenditionRequest> requests,
                             const PoolSubmit& submit);

} // namespace zand::app
