// The filter run: the device region, the source image, the primitives in
// order with their inputs, named results and subregions, the memory guard
// and the write-back into 8-bit premultiplied words.

#include "zand-preview/svg/filter/primitives/filter_primitives.h"
#include "zand-preview/svg/paint/blend_mode.h"
#include "zand-preview/svg/syntax/svg_numbers.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <unordered_map>

namespace zand::preview {

namespace filter_detail {
// Runs a converted filter over one layer. The filter region is mapped to a box of device pixels,
// that part of the layer is copied into a float image, and each primitive then runs in list order
// on inputs that are looked up and colour-converted on demand. The run state holds the source, the
// previous result, the named results and the conversions made for the current step. An earlier
// pass finds the last reader of each name, so that a named result is dropped once nothing reads it
// again. A run that stores too much returns the layer unfiltered.
extern thread_local FilterRunStats run_stats;
}

namespace {

using SharedImage = std::shared_ptr<const FilterImage>;

// Half-open pixel rectangle in layer coordinates: x1 and y1 lie just outside, and x0 >= x1 or y0
// >= y1 means empty.
struct DeviceBox {
    int64_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// Maps all four corners, since under rotation or skew any of them can be an extreme, and rounds
// the bounds outward. A region from 10.2 to 19.5 under the identity becomes pixels 10 to 20.
DeviceBox device_box(const FilterRegion& r, const Transform& m, uint32_t width, uint32_t height) {
    float xs[4], ys[4];
    m.apply(r.x, r.y, xs[0], ys[0]);
    m.apply(r.x + r.width, r.y, xs[1], ys[1]);
    m.apply(r.x, r.y + r.height, xs[2], ys[2]);
    m.apply(r.x + r.width, r.y + r.height, xs[3], ys[3]);
    float min_x = INFINITY, min_y = INFINITY, max_x = -INFINITY, max_y = -INFINITY;
    // fmin and fmax ignore a NaN operand, so one bad corner does not spoil the box. If all are NaN
    // the bounds stay at their infinities and clamp to an empty box.
    for (int i = 0; i < 4; ++i) {
        min_x = std::fmin(min_x, xs[i]);
        max_x = std::fmax(max_x, xs[i]);
        min_y = std::fmin(min_y, ys[i]);
        max_y = std::fmax(max_y, ys[i]);
    }
    // Clamping happens before the integer cast, which is undefined for NaN and for values out of
    // range. A region wholly beside the layer collapses onto one edge and so is empty.
    auto clamp_to = [](float v, uint32_t side) {
        if (std::isnan(v)) return int64_t(0);
        return int64_t(std::clamp(v, 0.0f, float(side)));
    };
    return {clamp_to(std::floor(min_x), width), clamp_to(std::floor(min_y), height),
            clamp_to(std::ceil(max_x), width), clamp_to(std::ceil(max_y), height)};
}

// State of one run. Its images all have the size of the region, with pixel 0 at the region's top
// left corner.
struct FilterRun {
    DeviceBox region;
    uint32_t width = 0, height = 0;
    // Device pixels per user unit along each axis, multiplied into deviations, offsets and radii.
    float sx = 1, sy = 1;
    SharedImage source;
    SharedImage source_alpha;
    SharedImage previous;
    std::unordered_map<std::string, SharedImage> named;
    // Keyed by image address, so an entry is valid only while the image it was made from is alive.
    std::map<std::pair<const FilterImage*, FilterColorSpace>, SharedImage> conversions;
};

// Returns the input in the wanted colour space, sharing the stored image when it is already in
// that space.
SharedImage resolve_filter_input(FilterRun& run, const FilterInput& input, FilterColorSpace space) {
    SharedImage picked;
    if (std::holds_alternative<FilterSourceGraphic>(input)) {
        picked = run.source;
    } else if (std::holds_alternative<FilterSourceAlpha>(input)) {
        // Built on first use and kept for the rest of the run: black pixels carrying the alpha of
        // the source.
        if (!run.source_alpha) {
            auto alpha = std::make_shared<FilterImage>(run.width, run.height, run.source->color_space);
            for (size_t i = 0; i < alpha->pixels.size(); ++i)
                alpha->pixels[i] = {0, 0, 0, run.source->pixels[i][3]};
            run.source_alpha = std::move(alpha);
        }
        picked = run.source_alpha;
    } else if (const FilterNamed* named = std::get_if<FilterNamed>(&input)) {
        auto it = run.named.find(named->name);
        // A name that is not stored, such as one defined only by a later primitive, reads like an
        // absent input: the previous result, or the source for the first primitive.
        picked = it != run.named.end() ? it->second : run.previous ? run.previous : run.source;
    } else if (std::holds_alternative<FilterTransparent>(input)) {
        return std::make_shared<FilterImage>(run.width, run.height, space);
    } else {
        picked = run.previous ? run.previous : run.source;
    }
    if (picked->color_space == space) return picked;
    // A blend whose two inputs are the same image converts it once and finds it here the second
    // time.
    auto key = std::make_pair(picked.get(), space);
    auto it = run.conversions.find(key);
    if (it != run.conversions.end()) return it->second;
    SharedImage converted = std::make_shared<FilterImage>(convert_filter_color_space(*picked, space));
    run.conversions.emplace(key, converted);
    return converted;
}

// Produces a new image in the primitive's colour space. Inputs are shared and const, so the kinds
// that work in place copy theirs first.
FilterImage run_primitive(FilterRun& run, const SvgFilterPrimitive& p) {
    FilterColorSpace space = p.color_space;
    auto input = [&](const FilterInput& in) { return resolve_filter_input(run, in, space); };
    return std::visit(
        [&](const auto& kind) -> FilterImage {
            using K = std::decay_t<decltype(kind)>;
            if constexpr (std::is_same_v<K, BlurKind>) {
                return blur_filter_image(*input(p.in), kind.deviation_x * run.sx, kind.deviation_y * run.sy);
            } else if constexpr (std::is_same_v<K, OffsetKind>) {
                return offset_filter_image(*input(p.in), kind.dx * run.sx, kind.dy * run.sy);
            } else if constexpr (std::is_same_v<K, FloodKind>) {
                FilterImage out(run.width, run.height, space);
                std::fill(out.pixels.begin(), out.pixels.end(), flood_pixel(kind.color, space));
                return out;
            } else if constexpr (std::is_same_v<K, MergeKind>) {
                FilterImage out(run.width, run.height, space);
                // Nodes are laid down in order, the first at the bottom, each composited onto what
                // has gathered in out.
                for (const FilterInput& node : kind.inputs)
                    composite_filter_rows(out, *input(node), CompositeKind{});
                return out;
            } else if constexpr (std::is_same_v<K, BlendKind>) {
                SharedImage s = input(p.in), b = input(p.in2);
                FilterImage out(run.width, run.height, space);
                // Each call writes only the rows it was handed, so the bands need no locking as
                // long as they do not overlap.
                parallel_filter_rows(run.width, run.height, [&](size_t, size_t first, size_t rows) {
                    size_t end = (first + rows) * run.width;
                    for (size_t i = first * run.width; i < end; ++i)
                        out.pixels[i] = blend_pixel(s->pixels[i], b->pixels[i], kind.mode);
                });
                return out;
            } else if constexpr (std::is_same_v<K, CompositeKind>) {
                SharedImage a = input(p.in);
                // in2 is the operand that composite_filter_rows overwrites, so it is the one
                // copied.
                FilterImage out = *input(p.in2);
                composite_filter_rows(out, *a, kind);
                return out;
            } else if constexpr (std::is_same_v<K, ColorMatrixKind>) {
                FilterImage out = *input(p.in);
                parallel_filter_rows(out.width, out.height, [&](size_t, size_t first, size_t rows) {
                    color_matrix_pixels(kind.matrix,
                                        std::span(out.pixels).subspan(first * out.width, rows * out.width));
                });
                return out;
            } else if constexpr (std::is_same_v<K, ComponentTransferKind>) {
                FilterImage out = *input(p.in);
                parallel_filter_rows(out.width, out.height, [&](size_t, size_t first, size_t rows) {
                    component_transfer_pixels(kind.functions,
                                              std::span(out.pixels).subspan(first * out.width, rows * out.width));
                });
                return out;
            } else if constexpr (std::is_same_v<K, DropShadowKind>) {
                SharedImage in = input(p.in);
                // The shadow is made in a fixed order: keep alpha only, blur, offset, tint, then
                // put the untouched input on top.
                FilterImage shadow = *in;
                for (FilterPixel& px : shadow.pixels)
                    px = {0, 0, 0, px[3]};
                shadow = blur_filter_image(shadow, kind.deviation_x * run.sx, kind.deviation_y * run.sy);
                shadow = offset_filter_image(shadow, kind.dx * run.sx, kind.dy * run.sy);
                FilterPixel flood = flood_pixel(kind.color, space);
                // The blurred alpha acts as coverage for all four flood channels: a flood alpha of
                // 0.5 under coverage 0.4 gives 0.2.
                for (FilterPixel& px : shadow.pixels) {
                    float s = px[3];
                    px = {flood[0] * s, flood[1] * s, flood[2] * s, flood[3] * s};
                }
                composite_filter_rows(shadow, *in, CompositeKind{});
                return shadow;
            } else {
                // Takes whatever kind is left, which is morphology; a kind added to the variant
                // needs its own branch above.
                FilterImage out = *input(p.in);
                morphology_pixels(out, kind.dilate, morphology_radius(kind.radius_x, run.sx, out.width),
                                  morphology_radius(kind.radius_y, run.sy, out.height));
                return out;
            }
        },
        p.kind);
}

// Overwrites the earlier index, so callers must go through the primitives in ascending order.
void note_last_use(std::unordered_map<std::string, size_t>& last_use, const FilterInput& in, size_t p) {
    if (const FilterNamed* named = std::get_if<FilterNamed>(&in)) last_use[named->name] = p;
}

} // namespace

// Counts two images on top of the named ones: three names over 1,000,000 pixels count as
// 5,000,000. Reaching the limit exactly still passes.
bool filter_run_exceeds_guard(uint64_t stored_results, uint64_t region_pixels) {
    return (stored_results + 2) * region_pixels > MAX_FILTER_RUN_PIXELS;
}

// Takes the layer by value and only reads its pixels, so it can be handed back intact when the
// guard trips.
SvgPixmap apply_svg_filter(SvgPixmap layer, const SvgFilter& filter, const Transform& base) {
    ++filter_detail::run_stats.runs;
    Transform m = filter.transform.then(base);
    DeviceBox box = device_box(filter.region, m, layer.width, layer.height);
    SvgPixmap out(layer.width, layer.height);
    if (box.x0 >= box.x1 || box.y0 >= box.y1) return out;

    FilterRun run;
    run.region = box;
    run.width = uint32_t(box.x1 - box.x0);
    run.height = uint32_t(box.y1 - box.y0);
    // Length of the transformed unit vector, so rotation keeps the scale: a = 0, b = 2 gives 2,
    // where a alone would give 0.
    run.sx = std::sqrt(m.a * m.a + m.b * m.b);
    run.sy = std::sqrt(m.c * m.c + m.d * m.d);
    uint64_t n = uint64_t(run.width) * run.height;
    {
        auto source = std::make_shared<FilterImage>(run.width, run.height, FilterColorSpace::SRGB);
        for (uint32_t j = 0; j < run.height; ++j) {
            const uint32_t* row = layer.pixels.data() + size_t(box.y0 + j) * layer.width + box.x0;
            FilterPixel* dst = source->pixels.data() + size_t(j) * run.width;
            for (uint32_t i = 0; i < run.width; ++i)
                for (int c = 0; c < 4; ++c)
                    dst[i][c] = float(channel(row[i], c)) / 255.0f;
        }
        run.source = std::move(source);
    }

    std::unordered_map<std::string, size_t> last_use;
    for (size_t p = 0; p < filter.primitives.size(); ++p) {
        const SvgFilterPrimitive& prim = filter.primitives[p];
        // A merge reads only its nodes, so its in and in2 must not prolong the life of a name.
        if (const MergeKind* merge = std::get_if<MergeKind>(&prim.kind)) {
            for (const FilterInput& in : merge->inputs)
                note_last_use(last_use, in, p);
        } else {
            note_last_use(last_use, prim.in, p);
            note_last_use(last_use, prim.in2, p);
        }
    }

    for (size_t p = 0; p < filter.primitives.size(); ++p) {
        const SvgFilterPrimitive& prim = filter.primitives[p];
        auto result = std::make_shared<FilterImage>(run_primitive(run, prim));
        if (prim.subregion) {
            // The primitive has already run over the whole region; its subregion only clears
            // pixels afterwards. Both boxes are in layer coordinates, hence the added region
            // origin.
            DeviceBox sub = device_box(*prim.subregion, m, layer.width, layer.height);
            for (uint32_t j = 0; j < run.height; ++j) {
                int64_t y = box.y0 + j;
                for (uint32_t i = 0; i < run.width; ++i) {
                    int64_t x = box.x0 + i;
                    if (x < sub.x0 || x >= sub.x1 || y < sub.y0 || y >= sub.y1)
                        result->pixels[size_t(j) * run.width + i] = {0, 0, 0, 0};
                }
            }
        }
        // Stored only if a later primitive reads the name. With a last use at index 3, a result
        // from index 1 is kept and one from index 3 is not.
        if (prim.result) {
            auto it = last_use.find(*prim.result);
            if (it != last_use.end() && p < it->second) run.named[*prim.result] = result;
        }
        // Runs after the primitive, because its own inputs had to be available until now.
        std::erase_if(run.named, [&](const auto& entry) {
            auto it = last_use.find(entry.first);
            return it == last_use.end() || it->second <= p;
        });
        // Images released in this step may have their addresses reused, and a stale key would then
        // return the wrong conversion.
        run.conversions.clear();
        run.previous = std::move(result);
        FilterRunStats& stats = filter_detail::run_stats;
        stats.stored_result_steps += run.named.size();
        stats.peak_stored_pixels = std::max(stats.peak_stored_pixels, (uint64_t(run.named.size()) + 2) * n);
        // Checked even with no names stored, so a large region can trip it after the first
        // primitive.
        if (filter_run_exceeds_guard(run.named.size(), n)) {
            ++filter_detail::run_stats.runs_given_up;
            return layer;
        }
    }

    SharedImage final_image = run.previous ? run.previous : run.source;
    if (final_image->color_space == FilterColorSpace::LinearRGB)
        final_image = std::make_shared<FilterImage>(convert_filter_color_space(*final_image, FilterColorSpace::SRGB));
    for (uint32_t j = 0; j < run.height; ++j) {
        uint32_t* row = out.pixels.data() + size_t(box.y0 + j) * out.width + box.x0;
        const FilterPixel* src = final_image->pixels.data() + size_t(j) * run.width;
        for (uint32_t i = 0; i < run.width; ++i) {
            // Colour is capped at alpha to keep the words premultiplied: colour 0.8 with alpha 0.5
            // is written as 128, like the alpha. NaN in either becomes 0.
            float a = std::isnan(src[i][3]) ? 0.0f : std::clamp(src[i][3], 0.0f, 1.0f);
            uint32_t word = 0;
            for (int c = 0; c < 3; ++c) {
                float v = round_half_away(std::fmin(a, std::fmax(0.0f, src[i][c])) * 255.0f);
                word |= std::min<uint32_t>(255, uint32_t(v)) << (8 * c);
            }
            word |= std::min<uint32_t>(255, uint32_t(round_half_away(a * 255.0f))) << 24;
            row[i] = word;
        }
    }
    out.dirty = {int32_t(box.x0), int32_t(box.y0), int32_t(box.x1), int32_t(box.y1)};
    return out;
}

} // namespace zand::preview
