/*
 * Shrinks and enlarges RGBA images, either from a whole image in memory, split by rows over
 * threads, or from rows handed over one by one. When shrinking, both ways gather alpha-weighted
 * sums with add_weighted and turn them into bytes with put_average. box_index_map and
 * finish_box_grid serve callers that fill a grid of sums themselves, in whatever pixel order. Sums
 * must be complete before they are averaged, because the divisor comes from the box's size and not
 * from a count of pixels added.
 */
#include "zand-preview/image/image_scale.h"

#include "zand-i18n/cached_message.h"
#include "zand-platform/thread.h"

#include <algorithm>
#include <system_error>
#include <thread>

namespace zand::preview {

namespace {

struct Box {
    uint32_t begin;
    uint32_t end;
};

// The box of output position o for n positions onto c.
Box box_of(uint64_t o, uint64_t n, uint64_t c) {
    // 64-bit products of two 32-bit values cannot overflow. With n = 10 and c = 4 the boxes are
    // [0,2), [2,5), [5,7) and [7,10), without gap or overlap. With n = 2 and c = 4, position 0
    // would end at 0, and the b0 + 1 term widens it to one pixel.
    uint64_t b0 = o * n / c;
    uint64_t b1 = std::min(n, std::max((o + 1) * n / c, b0 + 1));
    return {uint32_t(b0), uint32_t(b1)};
}

std::vector<Box> boxes(uint32_t n, uint32_t c) {
    std::vector<Box> out(c);
    for (uint32_t o = 0; o < c; ++o)
        out[o] = box_of(o, n, c);
    return out;
}

// Writes the average of sums over `count` source pixels.
inline void put_average(uint8_t* out, uint64_t r, uint64_t g, uint64_t b, uint64_t a, uint64_t count) {
    // The colour sums carry alpha as a factor, so they are divided by the alpha sum; only alpha is
    // averaged over `count`, which must not be 0. Opaque red beside a transparent pixel gives r =
    // 65025 and a = 255, hence red 255 and alpha 255 / 2 = 127.
    if (a == 0) {
        out[0] = out[1] = out[2] = 0;
    } else {
        out[0] = uint8_t(r / a);
        out[1] = uint8_t(g / a);
        out[2] = uint8_t(b / a);
    }
    out[3] = uint8_t(a / count);
}

// Alpha-weighted sums of the pixels from `p` up to `end`, added to `sums`
// (Sr, Sg, Sb, Sa).
inline void add_weighted(const uint8_t* p, const uint8_t* end, uint64_t* sums) {
    uint64_t r = 0, g = 0, b = 0, a = 0;
    for (; p < end; p += 4) {
        uint32_t alpha = p[3];
        r += uint32_t(p[0]) * alpha;
        g += uint32_t(p[1]) * alpha;
        b += uint32_t(p[2]) * alpha;
        a += alpha;
    }
    sums[0] += r;
    sums[1] += g;
    sums[2] += b;
    sums[3] += a;
}

} // namespace

size_t scale_worker_count(uint32_t source_width, uint32_t source_height, uint32_t target_width,
                          uint32_t target_height, std::optional<size_t> parallelism) {
    uint64_t w = std::max<uint32_t>(target_width, 1);
    uint64_t h = std::max<uint32_t>(target_height, 1);
    // The larger of the two images decides, so a big source shrunk to a thumbnail is still split.
    // A 512 × 512 source just reaches the threshold and gets 8 workers at a parallelism of 16.
    uint64_t largest = std::max(uint64_t(source_width) * source_height, w * h);
    if (largest < PARALLEL_SCALE_PIXELS) return 1;
    return std::clamp<size_t>(parallelism.value_or(1), 1, MAX_SCALE_THREADS);
}

void scale_image_rows(const RgbaImage& source, uint32_t target_width, uint32_t target_height,
                      uint32_t first_row, std::span<uint8_t> chunk) {
    const uint32_t sw = source.width;
    const uint32_t sh = source.height;
    const uint32_t w = target_width;
    const uint32_t h = target_height;
    const size_t row_bytes = size_t(w) * 4;
    const uint32_t rows = uint32_t(chunk.size() / row_bytes);
    const uint8_t* src = source.pixels.data();
    // An empty source leaves the chunk as it was; scale_image_rgba zeroes it beforehand, so its
    // result is then transparent.
    if (sw == 0 || sh == 0) return;

    if (w >= sw && h >= sh) {
        // Nearest source pixel.
        std::vector<uint32_t> columns(w);
        for (uint32_t x = 0; x < w; ++x)
            columns[x] = uint32_t(uint64_t(x) * sw / w);
        for (uint32_t i = 0; i < rows; ++i) {
            // Rows are numbered within the whole target, not the chunk, so the split into chunks
            // does not change the pixels.
            uint32_t y = first_row + i;
            const uint8_t* src_row = src + size_t(uint64_t(sh) * y / h) * sw * 4;
            uint8_t* out = chunk.data() + size_t(i) * row_bytes;
            for (uint32_t x = 0; x < w; ++x, out += 4)
                std::copy_n(src_row + size_t(columns[x]) * 4, 4, out);
        }
        return;
    }

    // Box averages; in a direction that does not shrink the boxes are one
    // pixel wide, which samples like the nearest rule.
    std::vector<Box> column_boxes = boxes(sw, w);
    std::vector<uint64_t> sums(size_t(w) * 4);
    for (uint32_t i = 0; i < rows; ++i) {
        uint32_t y = first_row + i;
        Box row_box = box_of(y, sh, h);
        std::fill(sums.begin(), sums.end(), 0);
        for (uint32_t sy = row_box.begin; sy < row_box.end; ++sy) {
            const uint8_t* src_row = src + size_t(sy) * sw * 4;
            uint64_t* s = sums.data();
            for (uint32_t x = 0; x < w; ++x, s += 4)
                add_weighted(src_row + size_t(column_boxes[x].begin) * 4,
                             src_row + size_t(column_boxes[x].end) * 4, s);
        }
        uint8_t* out = chunk.data() + size_t(i) * row_bytes;
        uint64_t box_rows = row_box.end - row_box.begin;
        const uint64_t* s = sums.data();
        for (uint32_t x = 0; x < w; ++x, s += 4, out += 4)
            put_average(out, s[0], s[1], s[2], s[3],
                        box_rows * (column_boxes[x].end - column_boxes[x].begin));
    }
}

RgbaImage scale_image_rgba(const RgbaImage& source, uint32_t target_width, uint32_t target_height) {
    return scale_image_rgba(source, target_width, target_height, platform::available_parallelism());
}

RgbaImage scale_image_rgba(const RgbaImage& source, uint32_t target_width, uint32_t target_height,
                           std::optional<size_t> parallelism) {
    RgbaImage out;
    out.width = std::max<uint32_t>(target_width, 1);
    out.height = std::max<uint32_t>(target_height, 1);
    out.pixels.assign(size_t(out.width) * out.height * 4, 0);
    size_t workers = scale_worker_count(source.width, source.height, out.width, out.height, parallelism);
    // Rounded up so that the chunks cover every row: 10 rows for 4 workers make chunks of 3, 3, 3
    // and 1. With fewer rows than workers, fewer threads start.
    uint32_t rows_per_chunk = uint32_t((uint64_t(out.height) + workers - 1) / workers);
    size_t row_bytes = size_t(out.width) * 4;
    auto chunk_of = [&](uint32_t first) {
        uint32_t rows = std::min(rows_per_chunk, out.height - first);
        return std::span<uint8_t>(out.pixels.data() + size_t(first) * row_bytes, size_t(rows) * row_bytes);
    };
    if (workers == 1) {
        scale_image_rows(source, out.width, out.height, 0, out.pixels);
        return out;
    }
    {
        // Each thread writes its own span of `out` and only reads `source`. The jthread
        // destructors join at the end of this block, so no thread still writes when `out` is
        // returned.
        std::vector<std::jthread> threads;
        threads.reserve(workers);
        for (uint32_t first = 0; first < out.height; first += rows_per_chunk) {
            auto chunk = chunk_of(first);
            try {
                threads.emplace_back([&source, &out, first, chunk] {
                    scale_image_rows(source, out.width, out.height, first, chunk);
                });
            } catch (const std::system_error&) {
                // No thread to be had: this chunk is done here.
                scale_image_rows(source, out.width, out.height, first, chunk);
            }
        }
    } // joined
    return out;
}

RowDownscaler::RowDownscaler(uint32_t source_width, uint32_t source_height, uint32_t target_width,
                             uint32_t target_height)
    : m_source_width(source_width), m_source_height(source_height), m_target_width(target_width),
      m_target_height(target_height), m_sums(size_t(target_width) * 4, 0) {
    // When the target is no wider than the source, each box ends where the next begins, so one
    // list of edges is enough: 10 columns onto 4 give 0, 2, 5, 7, 10.
    m_column_starts.resize(size_t(target_width) + 1);
    for (uint32_t x = 0; x < target_width; ++x) {
        Box b = box_of(x, source_width, target_width);
        m_column_starts[x] = b.begin;
        m_column_starts[x + 1] = b.end;
    }
    m_pixels.reserve(size_t(target_width) * target_height * 4);
}

void RowDownscaler::push_row(std::span<const uint8_t> row) {
    if (m_rows_made >= m_target_height) return;
    uint64_t* sums = m_sums.data();
    for (uint32_t x = 0; x < m_target_width; ++x, sums += 4)
        add_weighted(row.data() + size_t(m_column_starts[x]) * 4,
                     row.data() + size_t(m_column_starts[x + 1]) * 4, sums);
    ++m_rows_taken;
    // m_rows_taken already includes this row, so it equals the box's end once the box is full.
    // Shrinking 10 rows to 4 completes an output row after source rows 2, 5, 7 and 10.
    Box row_box = box_of(m_rows_made, m_source_height, m_target_height);
    if (m_rows_taken == std::min<uint64_t>(m_source_height, row_box.end)) {
        uint64_t box_rows = m_rows_taken - row_box.begin;
        size_t at = m_pixels.size();
        m_pixels.resize(at + size_t(m_target_width) * 4);
        uint8_t* out = m_pixels.data() + at;
        const uint64_t* s = m_sums.data();
        for (uint32_t x = 0; x < m_target_width; ++x, out += 4, s += 4)
            put_average(out, s[0], s[1], s[2], s[3],
                        box_rows * (m_column_starts[x + 1] - m_column_starts[x]));
        std::fill(m_sums.begin(), m_sums.end(), 0);
        ++m_rows_made;
    }
}

// The last box ends at the source height, so even one missing source row leaves an output row
// unmade and gives the error.
platform::ErrorOr<RgbaImage> RowDownscaler::finish() && {
    if (m_rows_made < m_target_height)
        return std::unexpected(
            platform::Error::from_string(std::string(ZAND_CACHED_MESSAGE("preview-image-truncated"))));
    return RgbaImage{std::move(m_pixels), m_target_width, m_target_height};
}

std::vector<uint32_t> box_index_map(uint32_t c, uint32_t n) {
    // Inverts box_of: 10 positions onto 4 give 0 0 1 1 1 2 2 3 3 3. With c at most n the boxes
    // cover the range, and each entry is written once.
    std::vector<uint32_t> map(n, 0);
    for (uint32_t o = 0; o < c; ++o) {
        Box b = box_of(o, n, c);
        std::fill(map.begin() + b.begin, map.begin() + b.end, o);
    }
    return map;
}

// The grid is walked by a bare pointer and must hold a cell for each target pixel. Averages come
// out right only if every source pixel was added exactly once.
RgbaImage finish_box_grid(std::span<const BoxCell> grid, uint32_t source_width, uint32_t source_height,
                          uint32_t target_width, uint32_t target_height) {
    RgbaImage out{std::vector<uint8_t>(size_t(target_width) * target_height * 4), target_width,
                  target_height};
    std::vector<Box> column_boxes = boxes(source_width, target_width);
    uint8_t* p = out.pixels.data();
    const BoxCell* cell = grid.data();
    for (uint32_t y = 0; y < target_height; ++y) {
        Box row_box = box_of(y, source_height, target_height);
        uint64_t box_rows = row_box.end - row_box.begin;
        for (uint32_t x = 0; x < target_width; ++x, ++cell, p += 4)
            put_average(p, cell->r, cell->g, cell->b, cell->a,
                        box_rows * (column_boxes[x].end - column_boxes[x].begin));
    }
    return out;
}

} // namespace zand::preview
