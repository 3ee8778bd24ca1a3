#pragma once
// RGBA pixels written as a PNG file's bytes (8-bit RGBA, no interlace), for
// images that must be handed on as PNG: a clipboard image that came in
// another format, and the test tools' renderings.
//
// Threads: any.

#include "zand-platform/error.h"
#include "zand-preview/image/rgba_image.h"

#include <string>

namespace zand::preview {

// Fails for an empty image, one whose pixels don't match its size, or when
// the encoder fails.
platform::ErrorOr<std::string> encode_png(const RgbaImage& image);

} // namespace zand::preview
