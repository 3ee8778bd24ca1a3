#pragma once
// A JPEG decoder over libjpeg-turbo that writes RGBA (alpha 255) for every
// colour space it can convert from (grey and YCbCr; CMYK is refused with the
// decoder's text). It refuses images over 16,384 pixels a side, lets the
// decoder's working memory reach 1 GiB, and stops a progressive stream after
// 1,000 scans, so that a hostile file fails with a text instead of holding
// a job thread. Errors are libjpeg's texts. One reader is used by one thread.

#include "zand-platform/error.h"

#include <cstdint>
#include <memory>
#include <span>

namespace zand::platform {

class JpegReader {
  public:
    // Reads the headers. A stream of tables without an image opens, with
    // has_image() false.
    static ErrorOr<JpegReader> open(std::span<const uint8_t> bytes);
    JpegReader(JpegReader&&) noexcept;
    JpegReader& operator=(JpegReader&&) noexcept;
    ~JpegReader();

    bool has_image() const;
    uint32_t width() const;
    uint32_t height() const;

    // Decodes into `out`, width × 4 bytes a row; gives the bytes written,
    // which is less than width × height × 4 when the decoder's output size
    // differs from the header's.
    ErrorOr<size_t> decode_rgba(std::span<uint8_t> out);

    // The decoder's state, named here for its C callbacks in the source.
    struct State;

  private:
    explicit JpegReader(std::unique_ptr<State> state);
    std::unique_ptr<State> m_state;
};

} // namespace zand::platform
