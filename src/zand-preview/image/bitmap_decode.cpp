/*
 * Turns the bytes of Windows bitmaps and icons into RGBA8 pixels, top row first. Header fields go
 * through read_le, which checks bounds, so short data ends in an error and not in a stray read.
 * decode_bmp works in a fixed order: header, dimension check, channel masks, palette, extent of
 * the pixel rows, depth, and only then allocation and conversion. The pixel loop reads through raw
 * pointers and relies on those earlier checks. decode_ico picks one directory entry and hands its
 * data to the PNG decoder or to decode_bmp as an icon without a file header.
 */
#include "zand-preview/image/bitmap_decode.h"

#include "zand-i18n/cached_message.h"
#include "zand-i18n/format_message.h"
#include "zand-preview/image/image_decode.h"
#include "zand-preview/image/image_preview.h"

#include <bit>
#include <cstring>

namespace zand::preview {

using platform::Error;
using platform::ErrorOr;

namespace {

Error truncated() { return preview_message_error(ZAND_CACHED_MESSAGE("preview-image-truncated")); }

// Little-endian fields; nothing when the field passes the end of the data.
template <class T> std::optional<T> read_le(std::span<const uint8_t> data, uint64_t offset) {
    // The offset is compared first so that the subtraction cannot wrap; testing offset + sizeof(T)
    // could overflow for a huge offset.
    if (offset > data.size() || data.size() - offset < sizeof(T)) return std::nullopt;
    std::make_unsigned_t<T> v = 0;
    for (size_t i = 0; i < sizeof(T); ++i) v |= std::make_unsigned_t<T>(data[offset + i]) << (8 * i);
    // The value is assembled unsigned and converted last, so the bytes FF FF FF FF read as int32_t
    // give -1.
    return T(v);
}

// A statement expression, so the return inside it leaves the calling function. It fits only
// functions that return an ErrorOr.
#define READ_OR_TRUNCATED(type, data, offset)                                                                \
    ({                                                                                                       \
        auto zand_field_ = read_le<type>((data), (offset));                                                  \
        if (!zand_field_) return std::unexpected(truncated());                                               \
        *zand_field_;                                                                                        \
    })

// A channel of a masked value scaled to 0..255 with rounding; 255 for an
// empty mask.
struct Channel {
    uint32_t mask = 0;
    uint32_t shift = 0;
    uint64_t max = 0; // mask >> shift
    explicit Channel(uint32_t m = 0) : mask(m) {
        // A zero mask has no lowest set bit: countr_zero would give 32, and shifting by that is
        // undefined. max then stays 0, so operator() has to return before it divides.
        if (m) {
            shift = uint32_t(std::countr_zero(m));
            max = m >> shift;
        }
    }
    uint8_t operator()(uint32_t value) const {
        if (mask == 0) return 255;
        // Mask 0x7C00 gives shift 10 and max 31; the value 0x4000 yields 16, and (16 * 255 + 15) /
        // 31 is 132. The product is 64-bit because a wide mask times 255 exceeds 32 bits. The
        // masked value is at most max, so the result fits a byte.
        return uint8_t(((uint64_t((value & mask) >> shift) * 255) + max / 2) / max);
    }
};

struct Masks {
    Channel r, g, b, a;
};

} // namespace

ErrorOr<std::vector<BmpColor>> read_bmp_palette(std::span<const uint8_t> dib, uint64_t palette_offset,
                                                uint64_t entry_size, uint64_t count) {
    std::vector<BmpColor> colors;
    // The reservation is capped, so a large count costs no memory before the entries are known to
    // exist.
    colors.reserve(size_t(std::min<uint64_t>(count, 256)));
    for (uint64_t i = 0; i < count; ++i) {
        uint64_t at = palette_offset + i * entry_size;
        // Only the three colour bytes must be there; the fourth byte of a 4-byte entry is not
        // read, even for the last one.
        if (at > dib.size() || dib.size() - at < 3)
            return std::unexpected(preview_message_error(ZAND_CACHED_MESSAGE("preview-image-palette-incomplete")));
        colors.push_back({dib[at + 2], dib[at + 1], dib[at], 255});
    }
    return colors;
}

ErrorOr<RgbaImage> decode_bmp(std::span<const uint8_t> dib, BmpFileHeader file_header, uint64_t pixel_offset,
                              BmpKind kind) {
    if (dib.size() < 4) return std::unexpected(truncated());
    const uint32_t header_size = *read_le<uint32_t>(dib, 0);
    int64_t width;
    int64_t stored_height;
    uint16_t bits;
    uint32_t compression = 0;
    uint32_t colors_used = 0;
    bool top_down = false;
    // The 12-byte header has unsigned 16-bit sizes and no compression or colour count, so those
    // keep their zero defaults and the rows are bottom-up.
    if (header_size == 12) {
        width = READ_OR_TRUNCATED(uint16_t, dib, 4);
        stored_height = READ_OR_TRUNCATED(uint16_t, dib, 6);
        bits = READ_OR_TRUNCATED(uint16_t, dib, 10);
    } else if (header_size < 40) {
        return std::unexpected(preview_message_error(ZAND_CACHED_MESSAGE("preview-image-bitmap-header-unknown")));
    } else {
        width = READ_OR_TRUNCATED(int32_t, dib, 4);
        stored_height = READ_OR_TRUNCATED(int32_t, dib, 8);
        bits = READ_OR_TRUNCATED(uint16_t, dib, 14);
        compression = READ_OR_TRUNCATED(uint32_t, dib, 16);
        colors_used = READ_OR_TRUNCATED(uint32_t, dib, 32);
        if (width < 0) return std::unexpected(preview_message_error(ZAND_CACHED_MESSAGE("preview-image-width-invalid")));
        // A negative height means the first stored row is the top one. The sign must be noted
        // here, before the absolute value drops it.
        top_down = stored_height < 0;
    }
    // In 64 bits, -2^31 has the absolute value 2^31.
    uint64_t height = uint64_t(stored_height < 0 ? -stored_height : stored_height);
    // A 32-row icon stores the height 64. Halving comes before the dimension check, so the limit
    // applies to the real image.
    if (kind == BmpKind::Icon) height >>= 1;
    TRY(check_image_dimensions(uint32_t(width), uint32_t(std::min<uint64_t>(height, UINT32_MAX))));
    const uint32_t w = uint32_t(width);
    const uint32_t h = uint32_t(height);

    if (compression != 0 && compression != 3 && compression != 6)
        return std::unexpected(preview_message_error(ZAND_CACHED_MESSAGE("preview-image-bmp-compressed")));

    std::optional<Masks> masks;
    uint64_t mask_bytes = 0;
    // The masks are read from offset 40 on. With a 40-byte header they lie behind it and push the
    // palette and the pixels back by 12 or 16 bytes; with a longer header mask_bytes stays 0.
    if (compression == 3 || compression == 6) {
        uint32_t alpha = 0;
        uint32_t r = READ_OR_TRUNCATED(uint32_t, dib, 40);
        uint32_t g = READ_OR_TRUNCATED(uint32_t, dib, 44);
        uint32_t b = READ_OR_TRUNCATED(uint32_t, dib, 48);
        if (header_size >= 56 || compression == 6) alpha = READ_OR_TRUNCATED(uint32_t, dib, 52);
        masks = Masks{Channel(r), Channel(g), Channel(b), Channel(alpha)};
        if (header_size == 40) mask_bytes = compression == 3 ? 12 : 16;
    } else if (bits == 16) {
        // Five bits for each colour. The zero alpha mask makes Channel return 255, so these pixels
        // are opaque.
        masks = Masks{Channel(0x7C00), Channel(0x03E0), Channel(0x001F), Channel(0)};
    } else if (bits == 32 && header_size >= 56) {
        uint32_t alpha = READ_OR_TRUNCATED(uint32_t, dib, 52);
        masks = Masks{Channel(0x00FF0000), Channel(0x0000FF00), Channel(0x000000FF), Channel(alpha)};
    }

    std::vector<BmpColor> palette;
    const uint64_t entry_size = header_size == 12 ? 3 : 4;
    if (bits == 1 || bits == 4 || bits == 8) {
        uint64_t full = uint64_t(1) << bits;
        // A colour count of 0 or one beyond the depth's range means a full palette: at 4 bits, 10
        // stays 10, while 0 and 300 both become 16.
        uint64_t count = colors_used >= 1 && colors_used <= full ? colors_used : full;
        palette = TRY(read_bmp_palette(dib, header_size + mask_bytes, entry_size, count));
    }
    // Replaces the caller's pixel_offset. A 40-byte header with 256 four-byte entries puts the
    // pixels at 40 + 1024 = 1064.
    if (file_header == BmpFileHeader::Absent) pixel_offset = header_size + mask_bytes + palette.size() * entry_size;
    // Rows are padded to 4 bytes: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 is 4, so 16
    // bytes.
    const uint64_t row_size = (uint64_t(w) * bits + 31) / 32 * 4;
    // 128 bits keep the sum from wrapping for any offset or depth in the header. The test below is
    // what keeps every src read in the loop inside the data.
    const unsigned __int128 pixels_end = (unsigned __int128)pixel_offset + (unsigned __int128)row_size * h;
    if (dib.size() < pixels_end) return std::unexpected(truncated());

    // The depth is tested before any pixel memory is reserved.
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) {
        i18n::MessageArgs args;
        args.set("bits", bits);
        return std::unexpected(Error::from_string(i18n::format_message_current("preview-image-bmp-depth-unsupported", args)));
    }
    RgbaImage image{std::vector<uint8_t>(size_t(w) * h * 4, 0), w, h};

    bool any_alpha = false; // 32-bit without masks: some stored alpha byte is not 0
    for (uint32_t r = 0; r < h; ++r) {
        const uint8_t* src = dib.data() + pixel_offset + uint64_t(r) * row_size;
        // Bottom-up rows are flipped: with h = 3, stored row 0 goes to output row 2.
        uint32_t y = top_down ? r : h - 1 - r;
        uint8_t* out = image.pixels.data() + size_t(y) * w * 4;
        for (uint32_t x = 0; x < w; ++x, out += 4) {
            switch (bits) {
            case 1:
            case 4:
            case 8: {
                uint64_t bit = uint64_t(x) * bits;
                // The leftmost pixel sits in the highest bits. At 4 bits, x = 3 starts at bit 12:
                // byte 1, shift 8 - 4 - 4 = 0, the low half.
                uint32_t index = (src[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
                // A short palette leaves some indices without an entry; they become opaque black.
                BmpColor c = index < palette.size() ? palette[index] : BmpColor{0, 0, 0, 255};
                out[0] = c.r, out[1] = c.g, out[2] = c.b, out[3] = c.a;
                break;
            }
            case 16: {
                uint32_t v = uint32_t(src[x * 2]) | uint32_t(src[x * 2 + 1]) << 8;
                // masks is always set at 16 bits, either from the header or by the 5-bit default.
                out[0] = masks->r(v), out[1] = masks->g(v), out[2] = masks->b(v), out[3] = masks->a(v);
                break;
            }
            case 24: {
                const uint8_t* p = src + size_t(x) * 3;
                out[0] = p[2], out[1] = p[1], out[2] = p[0], out[3] = 255;
                break;
            }
            // Only 32 bits gets here, since the depth test refused everything else.
            default: {
                const uint8_t* p = src + size_t(x) * 4;
                if (masks) {
                    uint32_t v = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
                    out[0] = masks->r(v), out[1] = masks->g(v), out[2] = masks->b(v), out[3] = masks->a(v);
                } else {
                    out[0] = p[2], out[1] = p[1], out[2] = p[0], out[3] = p[3];
                    any_alpha |= p[3] != 0;
                }
                break;
            }
            }
        }
    }
    const bool unmasked_32 = bits == 32 && !masks;
    // If every fourth byte is 0, it is taken as unused; otherwise the whole image would be
    // invisible.
    if (unmasked_32 && !any_alpha)
        for (size_t i = 3; i < image.pixels.size(); i += 4) image.pixels[i] = 255;

    if (kind == BmpKind::Icon) {
        // Alpha from the pixels wins; the 1-bit mask is applied only when there is none.
        bool has_transparency = (unmasked_32 && any_alpha) || (masks && masks->a.mask != 0);
        uint64_t mask_row = (uint64_t(w) + 31) / 32 * 4;
        unsigned __int128 mask_end = pixels_end + (unsigned __int128)mask_row * h;
        // A mask that does not fit in the data is no error; the image just stays opaque.
        if (!has_transparency && w != 0 && h != 0 && mask_end <= dib.size()) {
            const uint8_t* mask = dib.data() + size_t(pixels_end);
            for (uint32_t r = 0; r < h; ++r, mask += mask_row) {
                uint32_t y = top_down ? r : h - 1 - r;
                uint8_t* out = image.pixels.data() + size_t(y) * w * 4;
                for (uint32_t x = 0; x < w; ++x)
                    if (mask[x / 8] & (0x80 >> (x % 8))) out[size_t(x) * 4 + 3] = 0;
            }
        }
    }
    return image;
}

ErrorOr<DecodedImage> decode_ico(std::span<const uint8_t> bytes) {
    if (bytes.size() < 6) return std::unexpected(truncated());
    const uint16_t count = *read_le<uint16_t>(bytes, 4);
    if (count == 0) return std::unexpected(preview_message_error(ZAND_CACHED_MESSAGE("preview-image-icon-empty")));
    // The number of whole 16-byte entries the data can hold: 50 bytes give 44 / 16 = 2.
    const uint64_t fitting = (bytes.size() - 6) / 16;
    if (fitting == 0) return std::unexpected(truncated());
    auto area_of = [&](uint64_t i) {
        uint64_t at = 6 + 16 * i;
        // The side is stored in one byte, where 0 stands for 256.
        uint64_t ew = bytes[at] ? bytes[at] : 256;
        uint64_t eh = bytes[at + 1] ? bytes[at + 1] : 256;
        return ew * eh;
    };
    auto rank_of = [&](uint64_t i) { return *read_le<uint16_t>(bytes, 6 + 16 * i + 6); };
    uint64_t chosen = 0;
    for (uint64_t i = 1; i < count; ++i) {
        // A directory that claims more entries than fit fails as a whole, even if an earlier entry
        // could be decoded.
        if (i >= fitting) return std::unexpected(truncated());
        uint64_t area = area_of(i);
        uint64_t best = area_of(chosen);
        // Strict comparisons keep the earlier entry on a full tie.
        if (area > best || (area == best && rank_of(i) > rank_of(chosen))) chosen = i;
    }
    const uint64_t entry = 6 + 16 * chosen;
    const uint64_t size = *read_le<uint32_t>(bytes, entry + 8);
    const uint64_t offset = *read_le<uint32_t>(bytes, entry + 12);
    if (offset > bytes.size()) return std::unexpected(truncated());
    // An entry size running past the end is cut to the data left, and the decoder decides whether
    // that is enough.
    std::span<const uint8_t> data = bytes.subspan(size_t(offset), size_t(std::min<uint64_t>(size, bytes.size() - offset)));
    static constexpr uint8_t PNG_SIGNATURE[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (data.size() >= 8 && std::memcmp(data.data(), PNG_SIGNATURE, 8) == 0) return decode_png(data);
    // The 0 is a placeholder: without a file header decode_bmp works out the pixel offset itself.
    RgbaImage image = TRY(decode_bmp(data, BmpFileHeader::Absent, 0, BmpKind::Icon));
    uint32_t w = image.width;
    uint32_t h = image.height;
    return DecodedImage{std::move(image), w, h};
}

} // namespace zand::preview
