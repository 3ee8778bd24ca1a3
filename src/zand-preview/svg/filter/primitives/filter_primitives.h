#pragma once
// The pixel work of the filter run: colour-space tables, colour matrices
// and transfer functions, blur and morphology, compositing and offset
// sampling, and the row split every heavy pass shares.

#include "zand-preview/svg/filter/svg_filter.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace zand::platform {
class BackgroundPool;
}

namespace zand::preview {

using FilterPixel = std::array<float, 4>;

// --- The row split -------------------------------------------------------

inline constexpr size_t MAX_FILTER_CHUNKS = 8;
inline constexpr size_t MIN_PARALLEL_PIXELS = 65536;

// Rows per chunk and chunk count for `rows` rows of `pixels` pixels with
// `threads` available (none: unknown). One chunk of every row means the
// calling thread runs it alone.
struct RowSplit {
    size_t rows_per_chunk = 0;
    size_t chunks = 1;
};
RowSplit split_filter_rows(size_t pixels, size_t width, std::optional<size_t> threads);

// Calls work(chunk, first row, row count) for chunks covering the rows once.
// Chunks run on the background pool's helper threads; the caller runs every
// chunk no helper took, so a thread that cannot start costs only speed.
void parallel_filter_rows(size_t width, size_t height,
                          const std::function<void(size_t chunk, size_t first_row, size_t rows)>& work);

// Tests: the thread count the split sees (none restores the machine's), and
// the pool its helpers come from (null restores the process's).
void set_filter_thread_count_for_testing(std::optional<std::optional<size_t>> threads);
void set_filter_pool_for_testing(platform::BackgroundPool* pool);

// --- Colour --------------------------------------------------------------

inline constexpr size_t COLOR_TABLE_SIZE = 4097;
using ColorTable = std::array<float, COLOR_TABLE_SIZE>;
// Built once per process on first use; concurrent first users wait.
const ColorTable& srgb_to_linear_table();
const ColorTable& linear_to_srgb_table();

void convert_pixels_through_table(std::span<FilterPixel> pixels, const ColorTable& table);
void color_matrix_pixels(const ColorMatrix& matrix, std::span<FilterPixel> pixels);
void component_transfer_pixels(const std::array<TransferFunction, 4>& functions, std::span<FilterPixel> pixels);
float transfer_value(const TransferFunction& function, float c);

FilterImage convert_filter_color_space(const FilterImage& image, FilterColorSpace target);

// --- Neighbourhood -------------------------------------------------------

// Box form: three (left, right) windows; kernel form: normalised weights of
// radius r (2r + 1 of them).
struct BlurPass {
    std::vector<std::pair<uint32_t, uint32_t>> boxes;
    std::vector<float> weights;
};
BlurPass blur_pass_for(float deviation, uint32_t width, uint32_t height);

// One box pass along a line, the outside counting as transparent.
void box_blur_line(std::span<const FilterPixel> in, std::span<FilterPixel> out, uint32_t left, uint32_t right);

enum class BlurAxis : uint8_t { Horizontal, Vertical };
void blur_axis_pass(FilterImage& image, BlurAxis axis, float deviation);
FilterImage blur_filter_image(const FilterImage& image, float dx, float dy);

// Radii already rounded and capped at the sides.
void morphology_pixels(FilterImage& image, bool dilate, uint32_t rx, uint32_t ry);
uint32_t morphology_radius(float radius, float scale, uint32_t side);

// --- Compositing ---------------------------------------------------------

void composite_pixels(std::span<FilterPixel> destination, std::span<const FilterPixel> source,
                      const CompositeKind& params);
void composite_filter_rows(FilterImage& destination, const FilterImage& source, const CompositeKind& params);

struct OffsetSplit {
    int64_t whole_x = 0, whole_y = 0;
    float fraction_x = 0, fraction_y = 0;
};
OffsetSplit split_offset(float dx, float dy, uint32_t width, uint32_t height);
FilterImage offset_filter_image(const FilterImage& image, float dx, float dy);

// Whether a run holding this many named results besides its source and
// previous result, over this many region pixels, gives up.
bool filter_run_exceeds_guard(uint64_t stored_results, uint64_t region_pixels);

// The flood colour premultiplied, linearised exactly for linearRGB.
FilterPixel flood_pixel(const FloodColor& color, FilterColorSpace space);

} // namespace zand::preview
