#pragma once
// Decoding image bytes of a known format to RGBA8 fitted to MAX_PREVIEW_SIDE:
// PNG while its rows arrive, GIF while its canvas rows are built, JPEG, WebP,
// BMP and icons whole and then scaled down. Every branch checks the size
// with check_image_dimensions before it reserves pixel memory. Errors are
// the preview-image messages or the decoders' own texts.

#include "zand-platform/error.h"
#include "zand-preview/image/rgba_image.h"

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace zand::preview {

// The size an image of width × height is stored at: the longer side brought
// down to MAX_PREVIEW_SIDE and the other in proportion (at least 1).
struct PreviewSize {
    uint32_t width;
    uint32_t height;
    bool operator==(const PreviewSize&) const = default;
};
PreviewSize preview_size(uint32_t width, uint32_t height);

platform::ErrorOr<DecodedImage> decode_image(std::string_view format, std::span<const uint8_t> bytes);
platform::ErrorOr<DecodedImage> decode_png(std::span<const uint8_t> bytes);

// The image itself, or a copy scaled to preview_size (the input's pixels
// are released then).
RgbaImage fit_to_preview_side(RgbaImage image);

// PNG colour types of 8-bit samples, as append_rgba_row takes them.
inline constexpr uint8_t PNG_GREY = 0;
inline constexpr uint8_t PNG_RGB = 2;
inline constexpr uint8_t PNG_PALETTE = 3;
inline constexpr uint8_t PNG_GREY_ALPHA = 4;
inline constexpr uint8_t PNG_RGBA = 6;

// Appends the whole pixels of `samples` to `out` as RGBA8; palette indices
// are an error ("Palette not expanded").
platform::ErrorOr<void> append_rgba_row(uint8_t color_type, std::span<const uint8_t> samples,
                                        std::vector<uint8_t>& out);

} // namespace zand::preview
