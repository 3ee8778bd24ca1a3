#pragma once
// A PNG decoder over libpng that hands out rows one at a time: the image is
// expanded (palette and low-bit grey to 8-bit samples, tRNS to an alpha
// channel) and stripped to 8 bits a sample, so rows hold colour types 0
// (grey), 2 (RGB), 4 (grey and alpha) or 6 (RGBA). Without deinterlacing an
// interlaced image gives the rows of its seven Adam7 passes in order, each
// as wide as its pass (passes without pixels are left out).
//
// libpng may allocate at most 64 MiB (its row buffers and chunks) and
// accepts any size up to 2^31 - 1 a side; its own default of a million
// pixels a side would refuse images the previews allow. Errors are libpng's
// texts. One reader is used by one thread.

#include "zand-platform/error.h"

#include <cstdint>
#include <memory>
#include <span>

namespace zand::platform {

enum class PngRowOrder : uint8_t { Passes, Deinterlaced };

struct PngRowFormat {
    uint8_t color_type; // after the transformations
    uint8_t channels;
    size_t row_bytes; // of a whole row of the image
};

class PngReader {
  public:
    // Reads the signature and the chunks before the image data.
    static ErrorOr<PngReader> open(std::span<const uint8_t> bytes);
    PngReader(PngReader&&) noexcept;
    PngReader& operator=(PngReader&&) noexcept;
    ~PngReader();

    uint32_t width() const;
    uint32_t height() const;
    bool interlaced() const;

    // Settles the row order and gives the format of the rows; called once,
    // before the first row.
    ErrorOr<PngRowFormat> start(PngRowOrder order);
    // Reads the next row into `row` (at least row_bytes long): true for a
    // row, false when the data ends before it.
    ErrorOr<bool> read_row(std::span<uint8_t> row);
    // After start(Deinterlaced): the whole image into `image`, row_bytes a
    // row; data that ends early is an error here.
    ErrorOr<void> read_image(std::span<uint8_t> image);

    // The decoder's state, named here for its C callbacks in the source.
    struct State;

  private:
    explicit PngReader(std::unique_ptr<State> state);
    std::unique_ptr<State> m_state;
};

} // namespace zand::platform
