// PNG to RGBA8 at the preview size. A large image never exists at full size:
// rows are folded into target-sized sums as they arrive, one row at a time,
// or for an interlaced image pass by pass into a grid of sums.

#include "zand-i18n/cached_message.h"
#include "zand-platform/codecs/png_reader.h"
#include "zand-preview/image/image_decode.h"
#include "zand-preview/image/image_preview.h"
#include "zand-preview/image/image_scale.h"

#include <limits>

namespace zand::preview {

using platform::ErrorOr;
using platform::PngReader;
using platform::PngRowFormat;
using platform::PngRowOrder;

namespace {

platform::Error truncated() { return preview_message_error(ZAND_CACHED_MESSAGE("preview-image-truncated")); }
platform::Error size_mismatch() { return preview_message_error(ZAND_CACHED_MESSAGE("preview-image-size-mismatch")); }

// Converts the first `pixels` samples of `raw` into `rgba` (cleared first).
ErrorOr<void> convert_row(const PngRowFormat& format, std::span<const uint8_t> raw, uint32_t pixels,
                          std::vector<uint8_t>& rgba) {
    // `raw` may be longer than the row: interlaced passes reuse a buffer of format.row_bytes, and
    // only the first `pixels` × channels bytes count.
    rgba.clear();
    TRY(append_rgba_row(format.color_type, raw.first(size_t(pixels) * format.channels), rgba));
    if (rgba.size() != size_t(pixels) * 4) return std::unexpected(size_mismatch());
    return {};
}

// The seven Adam7 passes: x start, y start, x step, y step.
struct Pass {
    uint32_t x0, y0, dx, dy;
};
constexpr Pass ADAM7[7] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                           {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};

// Counts the positions start, start + step and so on that lie below size, rounding up: size 10,
// start 4, step 8 gives (10 - 4 + 7) / 8 = 1, position 4 alone. A start at or past the size gives
// 0 before the subtraction could wrap.
uint32_t pass_extent(uint32_t size, uint32_t start, uint32_t step) {
    return size <= start ? 0 : uint32_t((uint64_t(size) - start + step - 1) / step);
}

// The pixels of one target box can be spread over several passes, so no row of sums can be closed
// early. The whole target-sized grid stays open until the last pass, and the two maps lead each
// pixel to its cell.
ErrorOr<RgbaImage> read_interlaced_scaled(PngReader& reader, PreviewSize target) {
    const uint32_t w = reader.width();
    const uint32_t h = reader.height();
    PngRowFormat format = TRY(reader.start(PngRowOrder::Passes));
    std::vector<uint32_t> column_map = box_index_map(target.width, w);
    std::vector<uint32_t> row_map = box_index_map(target.height, h);
    std::vector<BoxCell> grid(size_t(target.width) * target.height, BoxCell{0, 0, 0, 0});
    std::vector<uint8_t> raw(format.row_bytes);
    std::vector<uint8_t> rgba;
    rgba.reserve(size_t(w) * 4);
    for (const Pass& pass : ADAM7) {
        uint32_t pass_width = pass_extent(w, pass.x0, pass.dx);
        uint32_t pass_height = pass_extent(h, pass.y0, pass.dy);
        // A pass without columns or rows has no data in a PNG, so no row may be asked for here.
        // Images up to 4 pixels wide, for example, have no second pass.
        if (pass_width == 0 || pass_height == 0) continue;
        for (uint32_t i = 0; i < pass_height; ++i) {
            if (!TRY(reader.read_row(raw))) return std::unexpected(truncated());
            TRY(convert_row(format, raw, pass_width, rgba));
            BoxCell* cells = grid.data() + size_t(row_map[pass.y0 + uint64_t(i) * pass.dy]) * target.width;
            const uint8_t* p = rgba.data();
            for (uint32_t k = 0, x = pass.x0; k < pass_width; ++k, x += pass.dx, p += 4) {
                BoxCell& cell = cells[column_map[x]];
                uint32_t alpha = p[3];
                // 32 bits are enough: 100000000 × 1 pixels shrunk to 2560 columns put at most
                // 39063 pixels in a cell, and 39063 × 255 × 255 = 2540071575 is below 2^32.
                cell.r += p[0] * alpha;
                cell.g += p[1] * alpha;
                cell.b += p[2] * alpha;
                cell.a += alpha;
            }
        }
    }
    return finish_box_grid(grid, w, h, target.width, target.height);
}

ErrorOr<RgbaImage> read_rows_scaled(PngReader& reader, PreviewSize target) {
    const uint32_t w = reader.width();
    const uint32_t h = reader.height();
    PngRowFormat format = TRY(reader.start(PngRowOrder::Passes));
    RowDownscaler scaler(w, h, target.width, target.height);
    std::vector<uint8_t> raw(format.row_bytes);
    std::vector<uint8_t> rgba;
    rgba.reserve(size_t(w) * 4);
    for (uint32_t y = 0; y < h; ++y) {
        // Stopping early needs no error here: the scaler is then short of rows, and finish()
        // reports it.
        if (!TRY(reader.read_row(raw))) break;
        TRY(convert_row(format, raw, w, rgba));
        scaler.push_row(rgba);
    }
    return std::move(scaler).finish();
}

ErrorOr<RgbaImage> read_whole(PngReader& reader) {
    const uint32_t w = reader.width();
    const uint32_t h = reader.height();
    PngRowFormat format = TRY(reader.start(PngRowOrder::Deinterlaced));
    // A 64-bit row length times a 32-bit height may not fit in 64 bits, so the product is checked
    // in 128 before the frame is allocated.
    unsigned __int128 size = (unsigned __int128)format.row_bytes * h;
    if (size > uint64_t(std::numeric_limits<int64_t>::max()))
        return std::unexpected(preview_message_error(ZAND_CACHED_MESSAGE("preview-image-too-large")));
    std::vector<uint8_t> frame(static_cast<size_t>(size));
    TRY(reader.read_image(frame));
    // A frame already in packed RGBA is handed over without a copy. The row length is compared
    // too, since RgbaImage allows no gaps between rows.
    if (format.color_type == PNG_RGBA && format.row_bytes == size_t(w) * 4) return RgbaImage{std::move(frame), w, h};
    RgbaImage image{{}, w, h};
    image.pixels.reserve(size_t(w) * h * 4);
    std::vector<uint8_t> rgba;
    for (uint32_t y = 0; y < h; ++y) {
        TRY(convert_row(format, std::span<const uint8_t>(frame).subspan(size_t(y) * format.row_bytes, format.row_bytes), w, rgba));
        image.pixels.insert(image.pixels.end(), rgba.begin(), rgba.end());
    }
    return image;
}

} // namespace

ErrorOr<DecodedImage> decode_png(std::span<const uint8_t> bytes) {
    PngReader reader = TRY(PngReader::open(bytes));
    const uint32_t w = reader.width();
    const uint32_t h = reader.height();
    TRY(check_image_dimensions(w, h));
    PreviewSize target = preview_size(w, h);
    RgbaImage image;
    // An image that keeps its size is read whole, interlaced or not. The other two paths hold sums
    // of the target's size and at most a row of source pixels.
    if (target == PreviewSize{w, h})
        image = fit_to_preview_side(TRY(read_whole(reader)));
    else if (reader.interlaced())
        image = TRY(read_interlaced_scaled(reader, target));
    else
        image = TRY(read_rows_scaled(reader, target));
    return DecodedImage{std::move(image), w, h};
}

} // namespace zand::preview
