#pragma once
// A GIF decoder over giflib that reads up to the first image frame and no
// further (never the whole animation), giving the frame's position and its
// pixels as RGBA: colours from the frame's own table or the screen's, alpha
// 0 for the transparent index of the graphic control extension before it.
// A frame over 50,000,000 bytes of RGBA is refused before its pixels are
// reserved. Errors are giflib's texts. One reader is used by one thread.

#include "zand-platform/error.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace zand::platform {

struct GifFrame {
    uint32_t left = 0;
    uint32_t top = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> rgba; // width × height × 4, rows top to bottom
};

class GifReader {
  public:
    // Reads the header and the logical screen descriptor.
    static ErrorOr<GifReader> open(std::span<const uint8_t> bytes);
    GifReader(GifReader&&) noexcept;
    GifReader& operator=(GifReader&&) noexcept;
    ~GifReader();

    uint32_t screen_width() const;
    uint32_t screen_height() const;

    // The first image frame; nothing when the stream ends before one.
    ErrorOr<std::optional<GifFrame>> first_frame();

    // The decoder's state, named here for its C callbacks in the source.
    struct State;

  private:
    explicit GifReader(std::unique_ptr<State> state);
    std::unique_ptr<State> m_state;
};

} // namespace zand::platform
