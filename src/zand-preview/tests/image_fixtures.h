#pragma once
// Image files for the decoder tests, made at test time: PNGs written through
// libpng row by row (any size, beyond ImageMagick's limits too), the others
// converted from them by ImageMagick and the WebP tools; and ImageMagick's
// own decoding of a file, to hold ours against.

#include "zand-platform/testing/temp_dir.h"
#include "zand-platform/tests/run_command.h"
#include "zand-preview/image/rgba_image.h"

#include <png.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace zand::preview::test {

inline bool have_tool(const std::string& name) {
    return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

inline bool run_quietly(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

inline std::string read_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void write_bytes(const std::filesystem::path& path, std::string_view bytes) {
    std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

inline std::span<const uint8_t> as_bytes(const std::string& s) {
    return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

// A pixel of a smooth pattern with some transparency, the same for every
// writer, so that pictures can be compared across formats and sizes.
inline void pattern_pixel(uint32_t x, uint32_t y, uint8_t* out) {
    out[0] = uint8_t(x * 7 + y);
    out[1] = uint8_t(y * 5 + (x >> 2));
    out[2] = uint8_t((x ^ y) * 3);
    out[3] = uint8_t((x / 16 + y / 16) % 4 == 0 ? 0 : 255 - (x + y) % 64);
}

struct PngSpec {
    uint32_t width;
    uint32_t height;
    bool interlaced = false;
    int color_type = PNG_COLOR_TYPE_RGBA;
    int bit_depth = 8;
    int compression = 1;
};

// Writes a PNG whose row y comes from `row` (RGBA8, reduced to the colour
// type: grey takes red, 16-bit repeats each byte); false on failure.
inline bool write_png(const std::filesystem::path& path, const PngSpec& spec,
                      const std::function<void(uint32_t y, uint8_t* rgba)>& row = {}) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_set_user_limits(png, 0x7fffffff, 0x7fffffff);
    png_set_compression_level(png, spec.compression);
    png_set_IHDR(png, info, spec.width, spec.height, spec.bit_depth, spec.color_type,
                 spec.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    int passes = spec.interlaced ? png_set_interlace_handling(png) : 1;
    const int channels = spec.color_type == PNG_COLOR_TYPE_RGBA ? 4
                         : spec.color_type == PNG_COLOR_TYPE_RGB ? 3
                         : spec.color_type == PNG_COLOR_TYPE_GRAY_ALPHA ? 2
                                                                     : 1;
    const int sample_bytes = spec.bit_depth / 8;
    std::vector<uint8_t> rgba(size_t(spec.width) * 4);
    std::vector<uint8_t> out(size_t(spec.width) * channels * sample_bytes);
    for (int pass = 0; pass < passes; ++pass) {
        for (uint32_t y = 0; y < spec.height; ++y) {
            if (row)
                row(y, rgba.data());
            else
                for (uint32_t x = 0; x < spec.width; ++x) pattern_pixel(x, y, rgba.data() + size_t(x) * 4);
            uint8_t* o = out.data();
            for (uint32_t x = 0; x < spec.width; ++x) {
                const uint8_t* p = rgba.data() + size_t(x) * 4;
                uint8_t samples[4] = {p[0], p[1], p[2], p[3]};
                if (channels == 2) samples[1] = p[3];
                for (int c = 0; c < channels; ++c)
                    for (int b = 0; b < sample_bytes; ++b) *o++ = samples[c];
            }
            png_write_row(png, out.data());
        }
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return std::fclose(f) == 0;
}

// ImageMagick's RGBA8 decoding of the first frame, or empty when it failed.
inline std::string magick_rgba(const std::filesystem::path& path) {
    return platform::test::run_command_output("convert '" + path.string() + "[0]' -depth 8 rgba:- 2>/dev/null");
}

// The first position where two RGBA buffers differ by more than `tolerance`
// in a colour channel of a pixel whose alpha (in `expected`) is not 0, or in
// alpha; -1 when none does.
inline long first_difference(std::span<const uint8_t> ours, const std::string& expected, int tolerance) {
    if (ours.size() != expected.size()) return 0;
    for (size_t i = 0; i < ours.size(); i += 4) {
        uint8_t alpha = uint8_t(expected[i + 3]);
        for (size_t c = 0; c < 4; ++c) {
            if (c < 3 && alpha == 0) continue;
            if (std::abs(int(ours[i + c]) - int(uint8_t(expected[i + c]))) > tolerance) return long(i + c);
        }
    }
    return -1;
}

} // namespace zand::preview::test
