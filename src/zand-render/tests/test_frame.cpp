/*
 * Keeps a pixel buffer together with an in-memory window and its renderer, and saves the buffer as
 * a picture if the test fails. The constructor builds the window, then the renderer on it, then
 * the buffer. Canvases draw into that buffer until the destructor, which looks at the test's
 * result so far.
 */
#include "test_frame.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <filesystem>
#include <random>

namespace zand::render::test {

bool write_png(const std::string& path, const uint32_t* pixels, uint32_t width, uint32_t height, uint64_t stride) {
    std::vector<uint8_t> rgb_bytes;
    rgb_bytes.reserve(size_t(width) * height * 3);
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            // Rows start `stride` pixels apart but only `width` of them are copied, so padding
            // never reaches the picture.
            uint32_t p = pixels[size_t(y) * stride + x];
            rgb_bytes.push_back(uint8_t(p >> 16));
            rgb_bytes.push_back(uint8_t(p >> 8));
            rgb_bytes.push_back(uint8_t(p));
        }
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    image.format = PNG_FORMAT_RGB;
    int ok = png_image_write_to_file(&image, path.c_str(), 0, rgb_bytes.data(), int(width * 3), nullptr);
    png_image_free(&image);
    return ok != 0;
}

namespace {
WindowRenderer make_renderer(const std::shared_ptr<MemoryWindow>& window, std::optional<FontSetRef> fonts) {
    auto renderer = WindowRenderer::create(window, rgba8(0x15171cff), fonts ? std::move(*fonts) : FontSet::create());
    EXPECT_TRUE(renderer.has_value());
    return std::move(renderer).value();
}
} // namespace

// A stride of 0 means rows without padding. Members initialise in declaration order, so `window`
// is ready for the renderer and `stride` for the buffer: width 10, stride 16 and height 4 give 64
// pixels.
TestFrame::TestFrame(uint32_t width_, uint32_t height_, float scale, uint64_t stride_, std::optional<FontSetRef> fonts)
    : window(std::make_shared<MemoryWindow>(width_, height_, scale)), renderer(make_renderer(window, std::move(fonts))),
      width(width_), height(height_), stride(stride_ ? stride_ : width_), pixels(size_t(stride) * height_) {}

TestFrame::~TestFrame() {
    if (!::testing::Test::HasFailure() || width == 0 || height == 0) return;
    // Shared by all frames of the process, so two frames of one test get different file names.
    static int serial = 0;
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::filesystem::path dir = "render-test-failures";
    std::error_code ignored;
    std::filesystem::create_directories(dir, ignored);
    std::string name = info ? std::string(info->test_suite_name()) + "." + info->name() : "frame";
    // Names of parameterised tests contain slashes, which would otherwise be taken for folders.
    for (char& c : name)
        if (c == '/') c = '_';
    std::filesystem::path path = dir / (name + "-" + std::to_string(++serial) + ".png");
    if (write_png(path.string(), pixels.data(), width, height, stride))
        std::fprintf(stderr, "frame of the failed test written to %s\n",
                     std::filesystem::absolute(path).string().c_str());
}

Canvas TestFrame::canvas() { return Canvas(pixels, width, height, stride, renderer); }

void TestFrame::scramble(uint32_t seed) {
    std::mt19937 rng(seed);
    for (uint32_t& p : pixels)
        p = uint32_t(rng());
}

// Padding pixels count too. `other` must hold at least as many pixels as this buffer, usually a
// copy taken earlier.
size_t TestFrame::count_changed(const std::vector<uint32_t>& other) const {
    size_t n = 0;
    for (size_t i = 0; i < pixels.size(); ++i)
        n += pixels[i] != other[i];
    return n;
}

} // namespace zand::render::test
