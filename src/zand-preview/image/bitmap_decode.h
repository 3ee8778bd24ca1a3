#pragma once
// Windows bitmaps (BMP, DIB) and icons (ICO, CUR), read here: uncompressed
// and bit-field DIBs of 1, 4, 8, 16, 24 and 32 bits, with the transparency
// mask of icon images; icon entries that hold PNG go to the PNG decoder. All
// arithmetic on sizes is 64-bit, so a height of -2^31 is the image height
// 2^31 (which the dimension check refuses), never an overflow.

#include "zand-platform/error.h"
#include "zand-preview/image/rgba_image.h"

#include <cstdint>
#include <span>
#include <vector>

namespace zand::preview {

enum class BmpFileHeader : uint8_t { Absent, Present };
enum class BmpKind : uint8_t { Bitmap, Icon };

struct BmpColor {
    uint8_t r, g, b, a;
    bool operator==(const BmpColor&) const = default;
};

// `dib` starts at the DIB header and runs to the end of the data. With a file
// header the pixel rows start at `pixel_offset` (from the DIB's start),
// without one right after the palette. An icon image's stored height counts
// the colour rows and the transparency mask together.
platform::ErrorOr<RgbaImage> decode_bmp(std::span<const uint8_t> dib, BmpFileHeader file_header,
                                        uint64_t pixel_offset, BmpKind kind);

// The largest image of an icon or cursor file (the deeper one among equals),
// with its own size as the source size; not yet fitted.
platform::ErrorOr<DecodedImage> decode_ico(std::span<const uint8_t> bytes);

// `count` entries of `entry_size` bytes (blue, green, red first) from
// `palette_offset`, each opaque; "Palette is incomplete" when one does not
// fit.
platform::ErrorOr<std::vector<BmpColor>> read_bmp_palette(std::span<const uint8_t> dib, uint64_t palette_offset,
                                                          uint64_t entry_size, uint64_t count);

} // namespace zand::preview
