#include "zand-render/presenter.h"

namespace zand::render {

MemorySurface::MemorySurface(uint32_t width, uint32_t height)
    : pixels(size_t(width) * height), width_dev(width), height_dev(height) {}

ErrorOr<void> MemorySurface::resize(uint32_t width, uint32_t height) {
    if (resize_error) return std::unexpected(*resize_error);
    pixels.assign(size_t(width) * height, 0);
    width_dev = width;
    height_dev = height;
    return {};
}

ErrorOr<FrameBuffer> MemorySurface::buffer() {
    if (buffer_error) return std::unexpected(*buffer_error);
    return FrameBuffer{pixels, width_dev, height_dev};
}

ErrorOr<void> MemorySurface::present(std::span<const DeviceRect>) {
    if (present_error) return std::unexpected(*present_error);
    ++presented;
    return {};
}

ErrorOr<std::unique_ptr<PresenterSurface>> MemoryWindow::create_surface() {
    if (surface_error) return std::unexpected(*surface_error);
    return std::unique_ptr<PresenterSurface>(std::make_unique<MemorySurface>(width_dev, height_dev));
}

} // namespace zand::render
