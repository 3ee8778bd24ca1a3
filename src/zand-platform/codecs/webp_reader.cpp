/*
 * Turns WebP bytes into packed RGB or RGBA pixels with libwebp. The caller first gets the size and
 * flags from read_webp_info(), then passes them to decode_webp() with a buffer sized from them. An
 * animation is composed by the demux library's decoder in its own memory and copied out, while a
 * still image is decoded straight into the caller's buffer.
 */
#include "zand-platform/codecs/webp_reader.h"

#include <webp/decode.h>
#include <webp/demux.h>

#include <cstring>
#include <memory>

namespace zand::platform {

namespace {

// VP8_STATUS_OK and values not listed here end at the general text below.
Error status_error(VP8StatusCode status) {
    switch (status) {
    case VP8_STATUS_OUT_OF_MEMORY: return Error::from_string("WebP decoder ran out of memory");
    case VP8_STATUS_INVALID_PARAM: return Error::from_string("invalid WebP decoding parameter");
    case VP8_STATUS_BITSTREAM_ERROR: return Error::from_string("WebP bitstream error");
    case VP8_STATUS_UNSUPPORTED_FEATURE: return Error::from_string("unsupported WebP feature");
    case VP8_STATUS_SUSPENDED: return Error::from_string("WebP decoding suspended");
    case VP8_STATUS_USER_ABORT: return Error::from_string("WebP decoding aborted");
    case VP8_STATUS_NOT_ENOUGH_DATA: return Error::from_string("not enough WebP data");
    case VP8_STATUS_OK: break;
    }
    return Error::from_string("WebP decoding failed");
}

struct AnimDecoderDeleter {
    void operator()(WebPAnimDecoder* d) const { WebPAnimDecoderDelete(d); }
};

} // namespace

ErrorOr<WebpInfo> read_webp_info(std::span<const uint8_t> bytes) {
    WebPBitstreamFeatures features;
    VP8StatusCode status = WebPGetFeatures(bytes.data(), bytes.size(), &features);
    if (status != VP8_STATUS_OK) return std::unexpected(status_error(status));
    return WebpInfo{uint32_t(features.width), uint32_t(features.height), features.has_alpha != 0,
                    features.has_animation != 0};
}

ErrorOr<void> decode_webp(std::span<const uint8_t> bytes, const WebpInfo& info, unsigned channels,
                          std::span<uint8_t> out) {
    size_t stride = size_t(info.width) * channels;
    if (info.animated) {
        WebPAnimDecoderOptions options;
        if (!WebPAnimDecoderOptionsInit(&options)) return std::unexpected(status_error(VP8_STATUS_INVALID_PARAM));
        options.color_mode = MODE_RGBA;
        options.use_threads = 0;
        WebPData data{bytes.data(), bytes.size()};
        std::unique_ptr<WebPAnimDecoder, AnimDecoderDeleter> decoder(WebPAnimDecoderNew(&data, &options));
        if (!decoder) return std::unexpected(Error::from_string("invalid WebP animation"));
        WebPAnimInfo anim;
        // The copy below takes its size from info but reads a frame of the canvas's size, so the
        // two must agree or it would run past the frame.
        if (!WebPAnimDecoderGetInfo(decoder.get(), &anim) || anim.canvas_width != info.width ||
            anim.canvas_height != info.height)
            return std::unexpected(Error::from_string("invalid WebP animation"));
        uint8_t* frame = nullptr;
        int timestamp = 0;
        // The frame belongs to the decoder and goes away with it, so the pixels are copied before
        // returning.
        if (!WebPAnimDecoderGetNext(decoder.get(), &frame, &timestamp))
            return std::unexpected(Error::from_string("WebP animation frame cannot be decoded"));
        // The decoder composes in RGBA; RGB output drops the alpha bytes.
        size_t pixels = size_t(info.width) * info.height;
        if (channels == 4) {
            std::memcpy(out.data(), frame, pixels * 4);
        } else {
            // Pixel 2, for example, is read from byte 8 and written to byte 6.
            for (size_t i = 0; i < pixels; ++i) std::memcpy(out.data() + i * 3, frame + i * 4, 3);
        }
        return {};
    }
    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config)) return std::unexpected(status_error(VP8_STATUS_INVALID_PARAM));
    config.output.colorspace = channels == 4 ? MODE_RGBA : MODE_RGB;
    // libwebp writes into out and does not own it; WebPFreeDecBuffer below leaves such memory
    // alone.
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = out.data();
    config.output.u.RGBA.stride = int(stride);
    // Lets libwebp check that the rows fit, so a buffer that is too small gives an error status.
    config.output.u.RGBA.size = out.size();
    VP8StatusCode status = WebPDecode(bytes.data(), bytes.size(), &config);
    WebPFreeDecBuffer(&config.output);
    if (status != VP8_STATUS_OK) return std::unexpected(status_error(status));
    return {};
}

} // namespace zand::platform
