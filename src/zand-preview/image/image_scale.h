#pragma once
// Resampling of RGBA images by one rule: shrinking averages the box of source
// pixels that falls on an output pixel, colour weighted by alpha (a fully
// transparent pixel lends no colour); enlarging takes the nearest source
// pixel. For n source positions onto c output positions, the box of output
// position o is [floor(o·n/c), min(n, max(floor((o+1)·n/c), b0 + 1))).
//
// scale_image_rgba splits its output rows over up to 8 scoped threads, joined
// before it returns; everything else runs on the caller's thread.

#include "zand-platform/error.h"
#include "zand-preview/image/rgba_image.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace zand::preview {

// Output positions onto which scaling runs on more than the calling thread.
inline constexpr uint64_t PARALLEL_SCALE_PIXELS = 262144;
inline constexpr size_t MAX_SCALE_THREADS = 8;

// The threads scale_image_rgba uses for these sizes, given the machine's
// parallelism (nothing when it cannot be read, which counts as 1).
size_t scale_worker_count(uint32_t source_width, uint32_t source_height, uint32_t target_width,
                          uint32_t target_height, std::optional<size_t> parallelism);

// A new image of max(target_width, 1) × max(target_height, 1) pixels. The
// overload with `parallelism` takes it in place of the machine's.
RgbaImage scale_image_rgba(const RgbaImage& source, uint32_t target_width, uint32_t target_height);
RgbaImage scale_image_rgba(const RgbaImage& source, uint32_t target_width, uint32_t target_height,
                           std::optional<size_t> parallelism);

// Fills the whole target rows of `chunk` (target_width × 4 bytes each, the
// first being `first_row`); target sizes at least 1.
void scale_image_rows(const RgbaImage& source, uint32_t target_width, uint32_t target_height,
                      uint32_t first_row, std::span<uint8_t> chunk);

// Shrinks an image whose rows arrive one at a time, holding one accumulator
// row and the output. Only for targets no larger than the source either way.
class RowDownscaler {
  public:
    RowDownscaler(uint32_t source_width, uint32_t source_height, uint32_t target_width,
                  uint32_t target_height);
    // A row of source_width × 4 bytes (callers guarantee the length). Rows
    // past the last the target needs are not used.
    void push_row(std::span<const uint8_t> row);
    // The target image, or "File is incomplete" when rows are missing.
    platform::ErrorOr<RgbaImage> finish() &&;

  private:
    uint32_t m_source_width;
    uint32_t m_source_height;
    uint32_t m_target_width;
    uint32_t m_target_height;
    std::vector<uint32_t> m_column_starts; // target_width + 1 entries
    std::vector<uint64_t> m_sums;          // Sr, Sg, Sb, Sa per target column
    std::vector<uint8_t> m_pixels;
    uint64_t m_rows_taken = 0;
    uint64_t m_rows_made = 0;
};

// For each of n source positions, the target position (of c) whose box holds
// it; for c at most n.
std::vector<uint32_t> box_index_map(uint32_t c, uint32_t n);

// One target pixel's sums of red × alpha, green × alpha, blue × alpha and
// alpha. The sources of a box grid (at most MAX_IMAGE_PIXELS fitted to
// MAX_PREVIEW_SIDE) keep every sum below 2^32.
struct BoxCell {
    uint32_t r, g, b, a;
};

// The target image of a filled grid (target_width × target_height cells,
// row by row).
RgbaImage finish_box_grid(std::span<const BoxCell> grid, uint32_t source_width, uint32_t source_height,
                          uint32_t target_width, uint32_t target_height);

} // namespace zand::preview
