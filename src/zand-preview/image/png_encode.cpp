/*
 * Encodes through libpng, with append_bytes as the write callback that collects the output in a
 * string. encode_png checks the pixel buffer, sets the jump target for errors, then writes header,
 * rows and end, an order libpng requires.
 */
#include "zand-preview/image/png_encode.h"

#include <png.h>

namespace zand::preview {

namespace {

void append_bytes(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::string*>(png_get_io_ptr(png));
    out->append(reinterpret_cast<const char*>(data), length);
}

// The bytes go straight into the string, so there is nothing to flush.
void flush_nothing(png_structp) {}

} // namespace

platform::ErrorOr<std::string> encode_png(const RgbaImage& image) {
    // Rows are passed to libpng as bare pointers, so the buffer must hold width × 4 bytes for each
    // of them.
    if (image.width == 0 || image.height == 0 ||
        image.pixels.size() != size_t(image.width) * image.height * 4)
        return std::unexpected(platform::Error::from_string("The image has no pixels to encode"));
    std::string out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // libpng reports its errors by a long jump back here; nothing with a
    // destructor may be created between this point and the end.
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return std::unexpected(platform::Error::from_string("The PNG encoder failed"));
    }
    png_set_write_fn(png, &out, append_bytes, flush_nothing);
    png_set_compression_level(png, 1);
    png_set_IHDR(png, info, image.width, image.height, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (uint32_t y = 0; y < image.height; ++y)
        png_write_row(png, const_cast<png_bytep>(image.pixels.data() + size_t(y) * image.width * 4));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

} // namespace zand::preview
