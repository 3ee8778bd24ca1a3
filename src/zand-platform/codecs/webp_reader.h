#pragma once
// A WebP decoder over libwebp: still images (lossy, lossless, with or
// without alpha) and the first frame of an animation, composed on its canvas.
// Errors are fixed texts for libwebp's status codes. One reader is used by
// one thread.

#include "zand-platform/error.h"

#include <cstdint>
#include <span>

namespace zand::platform {

struct WebpInfo {
    uint32_t width = 0; // of the canvas for an animation
    uint32_t height = 0;
    bool has_alpha = false;
    bool animated = false;
};

// Reads the RIFF chunks that give the size and the flags.
ErrorOr<WebpInfo> read_webp_info(std::span<const uint8_t> bytes);

// Decodes the image (an animation's first frame) into `out`, `channels`
// bytes a pixel (3: RGB, 4: RGBA), rows without gaps; `out` holds exactly
// width × height × channels bytes.
ErrorOr<void> decode_webp(std::span<const uint8_t> bytes, const WebpInfo& info, unsigned channels,
                          std::span<uint8_t> out);

} // namespace zand::platform
