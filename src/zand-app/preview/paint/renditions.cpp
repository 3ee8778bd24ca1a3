#include "zand-app/preview/paint/renditions.h"

namespace zand::app {

std::pair<uint32_t, uint32_t> image_device_size(float, float, float) {
    return {1, 1};
}

const RenderedRgba* find_image_rendition(const PreviewImageMap&, std::string_view, uint32_t, uint32_t) {
    return nullptr;
}

void submit_image_renditions(App&, std::span<const ImageRenditionRequest>) {}
void submit_image_renditions(App&, std::span<const ImageRenditionRequest>, const PoolSubmit&) {}

} // namespace zand::app
