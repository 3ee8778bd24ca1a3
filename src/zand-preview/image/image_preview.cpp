/*
 * Turns a path into a raster preview or an error message, and holds the dimension check and error
 * helper that the decoders call back into. load_image_preview goes from extension to file bytes,
 * format label, decoded pixels and finally the RasterPreview. decode_image_bytes starts at the
 * label, for bytes that have no path, and returns the decoder's error without the wrapping text.
 */
#include "zand-preview/image/image_preview.h"

#include "zand-editor/preview_paths.h"
#include "zand-i18n/cached_message.h"
#include "zand-i18n/format_message.h"
#include "zand-preview/image/image_decode.h"
#include "zand-preview/preview_file.h"

#include <array>
#include <cstring>

namespace zand::preview {

using platform::Error;
using platform::ErrorOr;

Error preview_message_error(std::string_view text) { return Error::from_string(std::string(text)); }

std::optional<std::string_view> sniff_image_format(std::span<const uint8_t> bytes) {
    // The length is tested first, so memcmp never reads past short data.
    auto starts = [&](size_t offset, std::string_view magic) {
        return bytes.size() >= offset + magic.size() && std::memcmp(bytes.data() + offset, magic.data(), magic.size()) == 0;
    };
    if (starts(0, std::string_view("\x89PNG\r\n\x1a\n", 8))) return IMAGE_FORMAT_PNG;
    if (starts(0, "\xFF\xD8\xFF")) return IMAGE_FORMAT_JPEG;
    if (starts(0, "GIF8")) return IMAGE_FORMAT_GIF;
    // RIFF is a container shared with other formats such as WAV, so the type at byte 8 must match
    // too.
    if (bytes.size() >= 12 && starts(0, "RIFF") && starts(8, "WEBP")) return IMAGE_FORMAT_WEBP;
    if (starts(0, "BM")) return IMAGE_FORMAT_BMP;
    // The explicit length is needed: built from the bare literal, the view would end at the first
    // zero byte, be empty and match everything.
    if (starts(0, std::string_view("\0\0\1\0", 4))) return IMAGE_FORMAT_ICO;
    if (starts(0, std::string_view("\0\0\2\0", 4))) return IMAGE_FORMAT_CUR;
    return std::nullopt;
}

ErrorOr<void> check_image_dimensions(uint32_t width, uint32_t height) {
    if (width == 0 || height == 0) return std::unexpected(preview_message_error(ZAND_CACHED_MESSAGE("preview-image-empty")));
    // In 32 bits, 65536 × 65536 would wrap to 0 and pass the limit.
    if (uint64_t(width) * height > MAX_IMAGE_PIXELS) {
        i18n::MessageArgs args;
        args.set("width", width).set("height", height);
        return std::unexpected(
            Error::from_string(i18n::format_message_current("preview-image-dimensions-too-large", args)));
    }
    return {};
}

std::string image_decode_failed_message(std::string error) {
    i18n::MessageArgs args;
    args.set("error", std::move(error));
    return i18n::format_message_current("preview-image-decode-failed", args);
}

ErrorOr<RgbaImage> decode_image_bytes(std::span<const uint8_t> bytes) {
    auto label = sniff_image_format(bytes);
    if (!label) return std::unexpected(preview_message_error(ZAND_CACHED_MESSAGE("preview-image-format-unknown")));
    DecodedImage decoded = TRY(decode_image(*label, bytes));
    // A member is not moved implicitly on return; without the move all pixels would be copied.
    return std::move(decoded.image);
}

namespace {

bool has_transparency(const RgbaImage& image) {
    const uint8_t* p = image.pixels.data();
    const uint8_t* end = p + image.pixels.size();
    // Starts at the first alpha byte and steps one pixel at a time.
    for (p += 3; p < end; p += 4)
        if (*p != 255) return true;
    return false;
}

PreviewImage error_preview(std::string message) { return PreviewImageError{std::move(message)}; }

} // namespace

PreviewImage load_image_preview(const std::filesystem::path& path) {
    auto extension_label = editor::image_format_from_extension(path);
    // The extension decides first: an unsupported one is refused before the file is read, whatever
    // its content.
    if (!extension_label) return error_preview(std::string(ZAND_CACHED_MESSAGE("preview-image-format-unsupported")));
    auto bytes = read_preview_file(path, MAX_IMAGE_FILE_BYTES);
    if (!bytes) {
        if (auto* refusal = std::get_if<PreviewFileRefusal>(&bytes.error())) {
            return error_preview(std::string(*refusal == PreviewFileRefusal::TooLarge
                                                 ? ZAND_CACHED_MESSAGE("preview-image-too-large")
                                                 : ZAND_CACHED_MESSAGE("preview-image-not-regular-file")));
        }
        return error_preview(std::get<Error>(bytes.error()).text());
    }
    std::span<const uint8_t> data(reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size());
    // Content wins over the name, so a PNG named .jpg is decoded as PNG. The extension's label is
    // used only when no magic bytes match.
    std::string_view label = sniff_image_format(data).value_or(*extension_label);
    auto decoded = decode_image(label, data);
    // Must be taken before the bytes are cleared.
    uint64_t file_size = bytes->size();
    // The file's bytes are not needed past the decode.
    bytes->clear();
    // clear alone keeps the capacity. From here on data points at nothing valid and must not be
    // used.
    bytes->shrink_to_fit();
    if (!decoded) return error_preview(image_decode_failed_message(decoded.error().text()));
    RasterPreview raster;
    raster.format = label;
    raster.file_size = file_size;
    raster.width = decoded->source_width;
    raster.height = decoded->source_height;
    // JPEG has no alpha channel, so the scan is skipped. It has to run before the pixels are moved
    // out below.
    raster.has_alpha = label != IMAGE_FORMAT_JPEG && has_transparency(decoded->image);
    raster.image = std::move(decoded->image);
    return raster;
}

} // namespace zand::preview
