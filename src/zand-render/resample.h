#pragma once
// Bilinear resampling of snapshot rows with weights in 256ths, in two passes
// that give exactly the one-step mix of four pixels per channel,
// ((p00·(256 − wx) + p01·wx)·(256 − wy) + (p10·(256 − wx) + p11·wx)·wy) >> 16:
// first down (two source rows into one row of 16-bit channel sums), then
// across.

#include "zand-render/snapshot.h"

#include <cstddef>
#include <cstdint>

namespace zand::render {

// out[4i + c] = top_c·(256 − wy) + bottom_c·wy for the four byte channels of
// pixel i (each sum at most 65,280).
void resample_down(const uint32_t* top, const uint32_t* bottom, size_t n, uint32_t wy, uint16_t* out);
// out[i] = per channel (v[i0]·(256 − w) + v[i1]·w) >> 16 of the tap's two
// columns of `sums`; the alpha byte is left to the caller.
void resample_across(const uint16_t* sums, const SampleTap* taps, size_t n, uint32_t* out);
// Each resampled pixel mixed into `row` with one weight (0..256), as
// `mix256_span` does, without storing the resampled row first.
void resample_across_mix256(const uint16_t* sums, const SampleTap* taps, size_t n, uint32_t* row, uint32_t weight);

} // namespace zand::render
