// Blur and morphology. Every line (a row, or a column for the vertical
// direction) is computed whole by one thread from a copy of itself, so the
// pixels never depend on how the lines are split over threads.

#include "zand-preview/svg/filter/primitives/filter_primitives.h"

#include <algorithm>
#include <cmath>

namespace zand::preview {

namespace {

void add(FilterPixel& s, const FilterPixel& p) {
    for (int c = 0; c < 4; ++c)
        s[c] += p[c];
}
void subtract(FilterPixel& s, const FilterPixel& p) {
    for (int c = 0; c < 4; ++c)
        s[c] -= p[c];
}

} // namespace

// Keeps a running sum of in[j - left] to in[j + right], so the cost per pixel does not grow with
// the window. The divisor stays the full window width at the ends, which makes edges fade. The two
// spans must not overlap, because in[j - left] is read again after out at that position was
// written.
void box_blur_line(std::span<const FilterPixel> in, std::span<FilterPixel> out, uint32_t left, uint32_t right) {
    size_t n = in.size();
    float inv = 1.0f / float(left + right + 1);
    FilterPixel sum{0, 0, 0, 0};
    for (size_t k = 0; k < std::min<size_t>(n, size_t(right) + 1); ++k)
        add(sum, in[k]);
    for (size_t j = 0; j < n; ++j) {
        for (int c = 0; c < 4; ++c)
            out[j][c] = sum[c] * inv;
        if (j + right + 1 < n) add(sum, in[j + right + 1]);
        if (j >= left) subtract(sum, in[j - left]);
    }
}

namespace {

void kernel_line(std::span<const FilterPixel> in, std::span<FilterPixel> out, const std::vector<float>& weights) {
    int64_t n = int64_t(in.size());
    int64_t r = int64_t(weights.size() / 2);
    for (int64_t j = 0; j < n; ++j) {
        FilterPixel s{0, 0, 0, 0};
        // The bounds skip samples outside the line. The weights are not rescaled for them, so they
        // count as transparent, as in the box form.
        for (int64_t i = std::max(-r, -j); i <= r && j + i < n; ++i) {
            float w = weights[size_t(i + r)];
            for (int c = 0; c < 4; ++c)
                s[c] += w * in[size_t(j + i)][c];
        }
        out[size_t(j)] = s;
    }
}

// Runs `line_work(line buffer)` on every line of the direction, copying each
// line out and back.
template <class F> void for_each_line(FilterImage& image, BlurAxis axis, bool parallel, F&& line_work) {
    // Stride is the distance between neighbours in a line and step the distance between line
    // starts: a row has stride 1 and step width, a column the reverse. The callback gets the line
    // in a and must leave its result there; b is scratch.
    size_t lines = axis == BlurAxis::Horizontal ? image.height : image.width;
    size_t length = axis == BlurAxis::Horizontal ? image.width : image.height;
    size_t stride = axis == BlurAxis::Horizontal ? 1 : image.width;
    size_t step = axis == BlurAxis::Horizontal ? image.width : 1;
    auto run = [&](size_t, size_t first, size_t count) {
        std::vector<FilterPixel> a(length), b(length);
        for (size_t line = first; line < first + count; ++line) {
            FilterPixel* base = image.pixels.data() + line * step;
            for (size_t k = 0; k < length; ++k)
                a[k] = base[k * stride];
            line_work(a, b);
            for (size_t k = 0; k < length; ++k)
                base[k * stride] = a[k];
        }
    };
    if (parallel)
        parallel_filter_rows(length, lines, run);
    else
        run(0, 0, lines);
}

} // namespace

// Small deviations get true Gaussian weights, larger ones three box passes that approximate them
// at a cost independent of size. The deviation must be above zero, since the weights divide by its
// square. A deviation of 1 gives radius 3 and seven weights.
BlurPass blur_pass_for(float deviation, uint32_t width, uint32_t height) {
    float s = std::fmin(deviation, float(std::max(width, height)));
    BlurPass pass;
    if (s < 2.0f) {
        float r3 = std::ceil(3.0f * s);
        int64_t r = std::isnan(r3) ? 0 : int64_t(r3);
        float sum = 0;
        for (int64_t i = -r; i <= r; ++i) {
            float w = std::exp(-float(i * i) / (2.0f * s * s));
            pass.weights.push_back(w);
            sum += w;
        }
        for (float& w : pass.weights)
            w /= sum;
    } else {
        float d = std::max(std::floor(3.0f * s * 2.5066283f * 0.25f + 0.5f), 1.0f);
        uint32_t n = uint32_t(d);
        uint32_t h = n / 2, o = n % 2;
        // For an even n the first two boxes lean half a pixel in opposite directions and cancel
        // out, and the third is one wider so that it can be centred. A deviation of 2 gives n = 4
        // and boxes of widths 4, 4 and 5; an odd n gives three equal centred boxes.
        pass.boxes = {{h, h + o - 1}, {h + o - 1, h}, {h, h}};
    }
    return pass;
}

void blur_axis_pass(FilterImage& image, BlurAxis axis, float deviation) {
    if (image.pixels.empty()) return;
    BlurPass pass = blur_pass_for(deviation, image.width, image.height);
    for_each_line(image, axis, true, [&](std::vector<FilterPixel>& a, std::vector<FilterPixel>& b) {
        if (!pass.boxes.empty()) {
            for (auto [left, right] : pass.boxes) {
                box_blur_line(a, b, left, right);
                // The swap makes this pass's output the next one's input and leaves the final
                // result in a, where it is copied back from.
                a.swap(b);
            }
        } else {
            kernel_line(a, b, pass.weights);
            a.swap(b);
        }
    });
}

FilterImage blur_filter_image(const FilterImage& image, float dx, float dy) {
    FilterImage out = image;
    // Blurring rows and then columns gives the two-dimensional blur. The test also keeps zero and
    // NaN deviations away from the division in blur_pass_for.
    if (dx > 0) blur_axis_pass(out, BlurAxis::Horizontal, dx);
    if (dy > 0) blur_axis_pass(out, BlurAxis::Vertical, dy);
    return out;
}

uint32_t morphology_radius(float radius, float scale, uint32_t side) {
    float v = std::round(radius * scale);
    // Catches NaN as well as zero and negative radii. The next test must come before the integer
    // cast, which is undefined for values too large for uint32_t.
    if (!(v > 0)) return 0;
    if (v >= float(side)) return side;
    return std::min(uint32_t(v), side);
}

void morphology_pixels(FilterImage& image, bool dilate, uint32_t rx, uint32_t ry) {
    auto extreme = [dilate](const FilterPixel& p, const FilterPixel& q) {
        FilterPixel r;
        for (int c = 0; c < 4; ++c)
            r[c] = dilate ? std::fmax(p[c], q[c]) : std::fmin(p[c], q[c]);
        return r;
    };
    // Finds each window's extreme with about three comparisons per channel, whatever the radius.
    // The padded line is cut into blocks of one window; forward holds the extreme from the block's
    // start, backward the extreme to its end. A window spans at most two blocks, so one value of
    // each covers it.
    auto filter = [&](BlurAxis axis, uint32_t radius) {
        size_t window = size_t(radius) * 2 + 1;
        std::vector<FilterPixel> buffer, forward, backward;
        // The lines run on one thread because buffer, forward and backward are shared between
        // them.
        for_each_line(image, axis, false, [&](std::vector<FilterPixel>& a, std::vector<FilterPixel>&) {
            size_t n = a.size();
            size_t total = n + 2 * size_t(radius);
            // The transparent padding lets windows run past the ends, so eroding also eats in from
            // the image edges.
            buffer.assign(total, FilterPixel{0, 0, 0, 0});
            std::copy(a.begin(), a.end(), buffer.begin() + radius);
            forward.resize(total);
            backward.resize(total);
            for (size_t i = 0; i < total; ++i)
                forward[i] = i % window == 0 ? buffer[i] : extreme(forward[i - 1], buffer[i]);
            for (size_t i = total; i-- > 0;)
                backward[i] = (i + 1) % window == 0 || i + 1 == total ? buffer[i] : extreme(backward[i + 1], buffer[i]);
            // Pixel m's window is buffer[m] to buffer[m + 2 * radius]. With radius 1 and m = 1,
            // backward[1] covers entries 1 and 2 and forward[3] covers entry 3.
            for (size_t m = 0; m < n; ++m)
                a[m] = extreme(backward[m], forward[m + 2 * radius]);
        });
    };
    if (rx > 0) filter(BlurAxis::Horizontal, rx);
    if (ry > 0) filter(BlurAxis::Vertical, ry);
}

} // namespace zand::preview
