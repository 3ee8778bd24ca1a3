#pragma once
// Loading an image file for a preview: recognising its format by extension
// and by magic bytes, the file-size and dimension limits, and the texts of
// failures. Runs on whatever thread calls it (preview jobs use worker
// threads); the only shared state is the message catalogue's slots.

#include "zand-platform/error.h"
#include "zand-preview/image/rgba_image.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace zand::preview {

// Raster (fitted pixels) or Error (a message in the user's language); never
// Svg, and no other way to fail.
PreviewImage load_image_preview(const std::filesystem::path& path);

// The format label the leading bytes show, if any.
std::optional<std::string_view> sniff_image_format(std::span<const uint8_t> bytes);

// The fitted pixels of an image embedded in another document, recognised by
// its bytes alone; failures are bare decoder texts.
platform::ErrorOr<RgbaImage> decode_image_bytes(std::span<const uint8_t> bytes);

// Every decoder calls this once it knows the size, before it reserves pixel
// memory: an empty image, or one over MAX_IMAGE_PIXELS, is an error text.
platform::ErrorOr<void> check_image_dimensions(uint32_t width, uint32_t height);

// The text shown for a decoder's error text.
std::string image_decode_failed_message(std::string error);

// An error whose text is the message `id` (no arguments) in the current
// language.
platform::Error preview_message_error(std::string_view text);

} // namespace zand::preview
