#pragma once
// A frame in memory for pixel tests: a window, its renderer and a buffer. When
// the test has failed by the time the frame goes, the frame is written to a
// PNG file beside the test binary's working directory, so that there is a
// picture to look at.

#include "zand-render/canvas.h"
#include "zand-render/presenter.h"
#include "zand-render/window_renderer.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zand::render::test {

// Writes pixels (blue in the low byte) as an opaque RGB PNG; false on failure.
bool write_png(const std::string& path, const uint32_t* pixels, uint32_t width, uint32_t height, uint64_t stride);

// A colour from its 8-bit channels written as 0xRRGGBBAA.
constexpr Color rgba8(uint32_t rrggbbaa) {
    return {float(rrggbbaa >> 24) / 255.0f, float((rrggbbaa >> 16) & 0xFF) / 255.0f,
            float((rrggbbaa >> 8) & 0xFF) / 255.0f, float(rrggbbaa & 0xFF) / 255.0f};
}

// A packed opaque pixel.
constexpr uint32_t rgb(uint32_t r, uint32_t g, uint32_t b) { return 0xFF000000u | r << 16 | g << 8 | b; }

class TestFrame {
  public:
    // `fonts` defaults to a font set without fonts.
    TestFrame(uint32_t width, uint32_t height, float scale = 1.0f, uint64_t stride = 0,
              std::optional<FontSetRef> fonts = std::nullopt);
    ~TestFrame();
    TestFrame(const TestFrame&) = delete;
    TestFrame& operator=(const TestFrame&) = delete;

    // A canvas for one frame over the buffer, at the renderer's scale.
    Canvas canvas();
    void fill(uint32_t pixel) { pixels.assign(pixels.size(), pixel); }
    // Random pixels from a fixed-seed generator.
    void scramble(uint32_t seed);
    uint32_t at(int32_t x, int32_t y) const { return pixels[size_t(y) * stride + size_t(x)]; }
    // The number of pixels that differ from `other`.
    size_t count_changed(const std::vector<uint32_t>& other) const;

    std::shared_ptr<MemoryWindow> window;
    WindowRenderer renderer;
    uint32_t width;
    uint32_t height;
    uint64_t stride;
    std::vector<uint32_t> pixels;
};

} // namespace zand::render::test
