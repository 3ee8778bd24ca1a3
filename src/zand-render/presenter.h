#pragma once
// What the renderer needs of the window system: a window with a scale factor,
// and the presenter's surface that shows a CPU-drawn 32-bit buffer in it. The
// real ones live with the window-system shell; the in-memory ones below serve
// tests and benchmarks, and can be told to fail.

#include "zand-platform/error.h"
#include "zand-render/geometry.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace zand::render {

using platform::Error;
using platform::ErrorOr;

// The pixels of the window's current size, borrowed until the next present.
struct FrameBuffer {
    std::span<uint32_t> pixels;
    uint32_t width_dev = 0;
    uint32_t height_dev = 0;
};

// The presenter's surface for one window. Main thread only.
class PresenterSurface {
  public:
    virtual ~PresenterSurface() = default;
    // Follows a resize of the window.
    virtual ErrorOr<void> resize(uint32_t width_dev, uint32_t height_dev) = 0;
    // The buffer of the window's current size, rows without gaps.
    virtual ErrorOr<FrameBuffer> buffer() = 0;
    // Shows the buffer; an empty damage list means the whole frame changed.
    virtual ErrorOr<void> present(std::span<const DeviceRect> damage) = 0;
};

// A window as the renderer sees it. Shared (atomic count): the window-system
// layer holds it too.
class Window {
  public:
    virtual ~Window() = default;
    // Device pixels per logical unit.
    virtual double scale_factor() const = 0;
    virtual ErrorOr<std::unique_ptr<PresenterSurface>> create_surface() = 0;
};

// A surface over a vector of pixels.
class MemorySurface final : public PresenterSurface {
  public:
    MemorySurface(uint32_t width_dev, uint32_t height_dev);
    ErrorOr<void> resize(uint32_t width_dev, uint32_t height_dev) override;
    ErrorOr<FrameBuffer> buffer() override;
    ErrorOr<void> present(std::span<const DeviceRect> damage) override;

    // Set to make the next calls of that kind fail with this error.
    std::optional<Error> resize_error;
    std::optional<Error> buffer_error;
    std::optional<Error> present_error;

    std::vector<uint32_t> pixels;
    uint32_t width_dev;
    uint32_t height_dev;
    uint32_t presented = 0;
};

// A window of a given size and scale whose surfaces are `MemorySurface`s.
class MemoryWindow final : public Window {
  public:
    MemoryWindow(uint32_t width_dev_, uint32_t height_dev_, double scale_)
        : width_dev(width_dev_), height_dev(height_dev_), scale(scale_) {}
    double scale_factor() const override { return scale; }
    ErrorOr<std::unique_ptr<PresenterSurface>> create_surface() override;

    uint32_t width_dev;
    uint32_t height_dev;
    double scale;
    // Set to make surface creation fail with this error.
    std::optional<Error> surface_error;
};

} // namespace zand::render
