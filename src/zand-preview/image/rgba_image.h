#pragma once
// Images in memory and the results of loading one for a preview, with the
// limits every image reader keeps.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace zand::preview {

// Pixels as bytes red, green, blue, alpha (straight alpha), rows top to
// bottom without gaps: pixels.size() == width × height × 4.
struct RgbaImage {
    std::vector<uint8_t> pixels;
    uint32_t width = 0;
    uint32_t height = 0;
};

// A decoder's result: pixels fitted to MAX_PREVIEW_SIDE, and the size the
// file declares.
struct DecodedImage {
    RgbaImage image;
    uint32_t source_width = 0;
    uint32_t source_height = 0;
};

// Largest file read for a preview; a file of exactly this size is read.
inline constexpr uint64_t MAX_IMAGE_FILE_BYTES = 268435456;
// Largest width × height (in 64 bits) a decoder accepts, this one included.
inline constexpr uint64_t MAX_IMAGE_PIXELS = 100000000;
// Longest side of stored pixels.
inline constexpr uint32_t MAX_PREVIEW_SIDE = 2560;

// Format labels: the decoders dispatch on them, compared as texts.
inline constexpr std::string_view IMAGE_FORMAT_PNG = "PNG";
inline constexpr std::string_view IMAGE_FORMAT_JPEG = "JPEG";
inline constexpr std::string_view IMAGE_FORMAT_GIF = "GIF";
inline constexpr std::string_view IMAGE_FORMAT_BMP = "BMP";
inline constexpr std::string_view IMAGE_FORMAT_ICO = "ICO";
inline constexpr std::string_view IMAGE_FORMAT_CUR = "CUR";
inline constexpr std::string_view IMAGE_FORMAT_WEBP = "WebP";
inline constexpr std::string_view IMAGE_FORMAT_SVG = "SVG";

// A converted SVG, defined by the SVG renderer; the image previews only hold
// it.
class SvgDocument;

// What a Raster or Svg preview says about its image.
struct PreviewImageFacts {
    std::string_view format; // a label above
    uint64_t file_size = 0;
    // The image's own size (for rasters the file's, not the stored pixels').
    uint32_t width = 0;
    uint32_t height = 0;
    // Rasters: false for JPEG, else whether a stored pixel has alpha below
    // 255. Always true for SVG.
    bool has_alpha = false;
};

struct RasterPreview : PreviewImageFacts {
    RgbaImage image; // fitted to MAX_PREVIEW_SIDE
};

struct SvgPreview : PreviewImageFacts {
    std::shared_ptr<const SvgDocument> document;
};

// A load that failed: a message in the user's language, shown instead.
struct PreviewImageError {
    std::string message;
};

using PreviewImage = std::variant<RasterPreview, SvgPreview, PreviewImageError>;

} // namespace zand::preview
