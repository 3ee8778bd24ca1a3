#pragma once
// Pieces of the frame captured while an overlay is painted and drawn back
// later: unchanged, tinted, or scaled about their centre for the open and
// close animations of overlays.

#include "zand-render/geometry.h"

#include <cstdint>
#include <vector>

namespace zand::render {

// Captured frame pixels, row by row without gaps, the device rectangle they
// cover and the canvas scale at capture. Valid for drawing only while the
// canvas has that scale.
struct PixelSnapshot {
    std::vector<uint32_t> pixels;
    DeviceRect rect;
    float scale = 0;
};

// One output column or row of a scaled snapshot: the two source indexes and
// the share of i1 in 256ths.
struct SampleTap {
    uint64_t i0 = 0;
    uint64_t i1 = 0;
    uint32_t w = 0;
    bool operator==(const SampleTap&) const = default;
};

// Reusable buffers of `Canvas::draw_snapshot_scaled`, kept by the window's
// renderer so that a warm frame allocates nothing.
struct SnapshotScratch {
    std::vector<SampleTap> column_taps;
    std::vector<SampleTap> row_taps;
    // One row of 16-bit channel sums between two source rows, and the
    // mixing weights of one row, for each thread that paints rows (slot s
    // at s times the row's length).
    std::vector<uint16_t> row_sums;
    std::vector<uint16_t> row_weights;
};

// The taps of output indexes start .. end − 1 for `count` source samples
// scaled by `factor` about `centre`, written to `out` (its capacity reused).
void scale_sample_table(uint64_t count, float centre, float factor, uint64_t start, uint64_t end,
                        std::vector<SampleTap>& out);

} // namespace zand::render
