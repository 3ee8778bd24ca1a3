/*
 * Sends image bytes to the decoder for their format label and brings the pixels down to preview
 * size. decode_image is the way in. The GIF path builds its canvas row by row and feeds a
 * RowDownscaler when the canvas is too large, while JPEG, WebP, BMP and icon images are decoded
 * first and then pass through fit_to_preview_side. Each result also carries the source size from
 * before scaling, so callers can report the real dimensions.
 */
#include "zand-preview/image/image_decode.h"

#include "zand-i18n/cached_message.h"
#include "zand-platform/codecs/gif_reader.h"
#include "zand-platform/codecs/jpeg_reader.h"
#include "zand-platform/codecs/webp_reader.h"
#include "zand-preview/image/bitmap_decode.h"
#include "zand-preview/image/image_preview.h"
#include "zand-preview/image/image_scale.h"

#include <algorithm>
#include <cstring>

namespace zand::preview {

using platform::ErrorOr;

PreviewSize preview_size(uint32_t width, uint32_t height) {
    uint64_t longest = std::max(width, height);
    if (longest <= MAX_PREVIEW_SIDE) return {width, height};
    // The product is taken in 64 bits before dividing. If the limit were 1000, an image of 4000 ×
    // 2 would become 1000 × 1: 2 * 1000 / 4000 is 0, and the max lifts it to 1.
    return {uint32_t(std::max<uint64_t>(1, uint64_t(width) * MAX_PREVIEW_SIDE / longest)),
            uint32_t(std::max<uint64_t>(1, uint64_t(height) * MAX_PREVIEW_SIDE / longest))};
}

RgbaImage fit_to_preview_side(RgbaImage image) {
    PreviewSize target = preview_size(image.width, image.height);
    if (target == PreviewSize{image.width, image.height}) return image;
    RgbaImage scaled = scale_image_rgba(image, target.width, target.height);
    return scaled;
}

ErrorOr<void> append_rgba_row(uint8_t color_type, std::span<const uint8_t> samples, std::vector<uint8_t>& out) {
    const uint8_t* p = samples.data();
    // Handles only whole pixels: 7 bytes of RGB give 2 pixels and the last byte is dropped. The
    // output pointer is taken after the resize, which may move the storage.
    auto append = [&](size_t bytes_per_pixel, auto&& put) {
        size_t count = samples.size() / bytes_per_pixel;
        size_t at = out.size();
        out.resize(at + count * 4);
        uint8_t* o = out.data() + at;
        for (size_t i = 0; i < count; ++i, p += bytes_per_pixel, o += 4) put(p, o);
    };
    switch (color_type) {
    case PNG_GREY:
        append(1, [](const uint8_t* s, uint8_t* o) { o[0] = o[1] = o[2] = s[0], o[3] = 255; });
        return {};
    case PNG_RGB:
        append(3, [](const uint8_t* s, uint8_t* o) { o[0] = s[0], o[1] = s[1], o[2] = s[2], o[3] = 255; });
        return {};
    case PNG_GREY_ALPHA:
        append(2, [](const uint8_t* s, uint8_t* o) { o[0] = o[1] = o[2] = s[0], o[3] = s[1]; });
        return {};
    case PNG_RGBA:
        out.insert(out.end(), samples.begin(), samples.begin() + samples.size() / 4 * 4);
        return {};
    // Palette indices and unknown colour types end here, with out unchanged.
    default: break;
    }
    return std::unexpected(preview_message_error(ZAND_CACHED_MESSAGE("preview-image-palette-unexpanded")));
}

namespace {

ErrorOr<DecodedImage> decode_gif(std::span<const uint8_t> bytes) {
    platform::GifReader reader = TRY(platform::GifReader::open(bytes));
    const uint32_t w = reader.screen_width();
    const uint32_t h = reader.screen_height();
    // Checked before the first frame is decoded, so an oversized canvas is refused early.
    TRY(check_image_dimensions(w, h));
    auto frame = TRY(reader.first_frame());
    // A reader failure has already returned through TRY; an empty frame means the file opened but
    // holds no picture.
    if (!frame) return std::unexpected(preview_message_error(ZAND_CACHED_MESSAGE("preview-image-no-frames")));
    // The part of the frame on the screen; the rest is dropped.
    uint32_t visible_width = frame->left >= w ? 0 : std::min(frame->width, w - frame->left);
    // With a screen 100 high, a frame 20 high at top 90 shows 10 rows. Testing top >= h first
    // keeps h - top from wrapping.
    uint32_t visible_height = frame->top >= h ? 0 : std::min(frame->height, h - frame->top);
    // Writes only the frame's part of a canvas row and leaves the rest alone, so the caller must
    // pass a zeroed row for the surroundings to be transparent. Source rows are stepped by the
    // full frame width, not the visible one.
    auto fill_row = [&](uint32_t y, uint8_t* row) {
        if (y < frame->top || y - frame->top >= visible_height || visible_width == 0) return;
        const uint8_t* src = frame->rgba.data() + size_t(y - frame->top) * frame->width * 4;
        std::memcpy(row + size_t(frame->left) * 4, src, size_t(visible_width) * 4);
    };
    PreviewSize target = preview_size(w, h);
    DecodedImage out;
    out.source_width = w;
    out.source_height = h;
    if (target == PreviewSize{w, h}) {
        out.image = RgbaImage{std::vector<uint8_t>(size_t(w) * h * 4, 0), w, h};
        for (uint32_t y = 0; y < h; ++y) fill_row(y, out.image.pixels.data() + size_t(y) * w * 4);
        return out;
    }
    RowDownscaler scaler(w, h, target.width, target.height);
    std::vector<uint8_t> row(size_t(w) * 4);
    for (uint32_t y = 0; y < h; ++y) {
        // The row buffer is reused; without clearing it, rows below the frame would repeat the
        // frame's last row.
        std::fill(row.begin(), row.end(), 0);
        fill_row(y, row.data());
        // All h rows are pushed, top to bottom, including those the frame does not touch, before
        // finish is called.
        scaler.push_row(row);
    }
    out.image = TRY(std::move(scaler).finish());
    return out;
}

ErrorOr<DecodedImage> decode_jpeg(std::span<const uint8_t> bytes) {
    platform::JpegReader reader = TRY(platform::JpegReader::open(bytes));
    // Opening can succeed without an image, so this comes before the width and height are used.
    if (!reader.has_image())
        return std::unexpected(preview_message_error(ZAND_CACHED_MESSAGE("preview-image-size-unreadable")));
    const uint32_t w = reader.width();
    const uint32_t h = reader.height();
    TRY(check_image_dimensions(w, h));
    RgbaImage image{std::vector<uint8_t>(size_t(w) * h * 4), w, h};
    size_t written = TRY(reader.decode_rgba(image.pixels));
    // The decoder must fill the buffer exactly; a different count would mean that the pixels do
    // not match the announced size.
    if (written != image.pixels.size())
        return std::unexpected(preview_message_error(ZAND_CACHED_MESSAGE("preview-image-size-mismatch")));
    return DecodedImage{fit_to_preview_side(std::move(image)), w, h};
}

ErrorOr<DecodedImage> decode_webp(std::span<const uint8_t> bytes) {
    platform::WebpInfo info = TRY(platform::read_webp_info(bytes));
    TRY(check_image_dimensions(info.width, info.height));
    unsigned channels = info.has_alpha ? 4 : 3;
    unsigned __int128 size = (unsigned __int128)info.width * info.height * channels;
    // The 128-bit size is compared before it is narrowed, so the cast below cannot cut it.
    if (size > UINT64_MAX || size > SIZE_MAX)
        return std::unexpected(preview_message_error(ZAND_CACHED_MESSAGE("preview-image-too-large")));
    std::vector<uint8_t> buffer(static_cast<size_t>(size));
    TRY(platform::decode_webp(bytes, info, channels, buffer));
    RgbaImage image{{}, info.width, info.height};
    if (channels == 4) {
        // Four channels are already RGBA, so the buffer is moved and not copied.
        image.pixels = std::move(buffer);
    } else {
        image.pixels.reserve(size_t(info.width) * info.height * 4);
        // The whole image goes in as one long row, which works because append_rgba_row only counts
        // pixels. The reservation above saves it from reallocating.
        TRY(append_rgba_row(PNG_RGB, buffer, image.pixels));
        buffer = {};
    }
    return DecodedImage{fit_to_preview_side(std::move(image)), info.width, info.height};
}

ErrorOr<DecodedImage> decode_bmp_file(std::span<const uint8_t> bytes) {
    // Bytes 10 to 13 must exist for the offset. A file of exactly 14 bytes passes, and decode_bmp
    // then reports the empty DIB as truncated.
    if (bytes.size() <= 13) return std::unexpected(preview_message_error(ZAND_CACHED_MESSAGE("preview-image-truncated")));
    uint32_t offset = uint32_t(bytes[10]) | uint32_t(bytes[11]) << 8 | uint32_t(bytes[12]) << 16 | uint32_t(bytes[13]) << 24;
    // The file counts from its own start, decode_bmp from the DIB at byte 14: 54 becomes 40.
    // Offsets below 14 become 0 and do not wrap.
    uint64_t pixel_offset = offset < 14 ? 0 : offset - 14;
    RgbaImage image = TRY(decode_bmp(bytes.subspan(14), BmpFileHeader::Present, pixel_offset, BmpKind::Bitmap));
    uint32_t w = image.width;
    uint32_t h = image.height;
    return DecodedImage{fit_to_preview_side(std::move(image)), w, h};
}

} // namespace

ErrorOr<DecodedImage> decode_image(std::string_view format, std::span<const uint8_t> bytes) {
    if (format == IMAGE_FORMAT_PNG) return decode_png(bytes);
    if (format == IMAGE_FORMAT_GIF) return decode_gif(bytes);
    if (format == IMAGE_FORMAT_JPEG) return decode_jpeg(bytes);
    if (format == IMAGE_FORMAT_WEBP) return decode_webp(bytes);
    if (format == IMAGE_FORMAT_BMP) return decode_bmp_file(bytes);
    // Any other label is read as an icon, which covers both ICO and CUR.
    DecodedImage icon = TRY(decode_ico(bytes));
    // Only the pixels are replaced; the source size from decode_ico stays. Pixels that already fit
    // come back unchanged.
    icon.image = fit_to_preview_side(std::move(icon.image));
    return icon;
}

} // namespace zand::preview
