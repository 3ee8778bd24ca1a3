/*
 * Backs a window's frame with a plain vector of pixels. A surface takes its window's size when
 * created, and resizing, borrowing and presenting then act on that one vector, each returning its
 * preset error before changing anything.
 */
#include "zand-render/presenter.h"

namespace zand::render {

MemorySurface::MemorySurface(uint32_t width_dev_, uint32_t height_dev_)
    : pixels(size_t(width_dev_) * height_dev_), width_dev(width_dev_), height_dev(height_dev_) {}

ErrorOr<void> MemorySurface::resize(uint32_t width_dev_, uint32_t height_dev_) {
    if (resize_error) return std::unexpected(*resize_error);
    // Clears the old picture and may reallocate, so a span from an earlier buffer() must not be
    // used afterwards.
    pixels.assign(size_t(width_dev_) * height_dev_, 0);
    width_dev = width_dev_;
    height_dev = height_dev_;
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
