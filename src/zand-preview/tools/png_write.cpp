/*
 * Encodes an image as PNG in memory first, so an encoding failure leaves no file behind.
 */
#include "zand-preview/image/png_encode.h"
#include "zand-preview/tools/image_compare.h"

#include <cstdio>

namespace zand::preview {

std::string write_rgba_png(const std::string& path, const RgbaImage& image) {
    auto bytes = encode_png(image);
    if (!bytes) return "cannot write " + path + ": " + bytes.error().text();
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return "cannot open " + path;
    bool written = std::fwrite(bytes->data(), 1, bytes->size(), f) == bytes->size();
    // fclose stands first so that it runs even after a short write; it also reports a failed
    // flush.
    if (std::fclose(f) != 0 || !written) return "cannot write " + path;
    return {};
}

} // namespace zand::preview
