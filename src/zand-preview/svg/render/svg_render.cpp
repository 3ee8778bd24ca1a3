/*
 * Turns a preview picture into straight-alpha pixels: a raster image is resampled, while a
 * document is walked node by node onto a premultiplied canvas that is converted once at the end.
 * The base transform goes down the walk unchanged, and paths and images put their own transform
 * before it. A group is drawn recursively on a separate layer, which is then composited on its
 * parent. Nested layers and pattern tiles share the coverage budget opened around the walk. Each
 * pixmap's dirty rectangle tells the compositing step which pixels to visit, so whatever draws
 * must widen it.
 */
#include "zand-preview/svg/render/svg_render.h"

#include "zand-preview/image/image_scale.h"
#include "zand-preview/svg/filter/svg_filter.h"
#include "zand-preview/svg/paint/blend_mode.h"
#include "zand-preview/svg/paint/clip_mask.h"
#include "zand-preview/svg/render/pattern_tiles.h"

#include <algorithm>
#include <cmath>

namespace zand::preview {

using platform::RasterSegment;
using platform::RasterStyle;

// A zero side counts as 1, matching the smallest canvas render_svg_document makes.
Transform svg_fit_transform(const SvgDocument& document, uint32_t width, uint32_t height) {
    return svg_fit_transform_to_area(document, float(std::max<uint32_t>(width, 1)),
                                     float(std::max<uint32_t>(height, 1)));
}

Transform svg_fit_transform_to_area(const SvgDocument& document, float W, float H) {
    const ViewBox& vb = document.view_box;
    BoxFit fit = fit_to_box(document.preserve_aspect_ratio, W, H, vb.width, vb.height);
    // Subtracting the scaled origin brings the view box corner to the fitted position: with a
    // scale of 2, a tx of 0 and a box starting at x = 10, the offset is -20 and x = 10 lands on 0.
    return Transform{fit.sx, 0, 0, fit.sy, fit.tx - vb.x * fit.sx, fit.ty - vb.y * fit.sy};
}

RgbaImage unpremultiply_pixmap(const SvgPixmap& pixmap) {
    RgbaImage image;
    image.width = pixmap.width;
    image.height = pixmap.height;
    image.pixels.resize(pixmap.pixels.size() * 4);
    uint8_t* out = image.pixels.data();
    for (uint32_t word : pixmap.pixels) {
        uint32_t a = channel(word, 3);
        if (a == 0) {
            out[0] = out[1] = out[2] = out[3] = 0;
        } else if (a == 255) {
            out[0] = uint8_t(channel(word, 0));
            out[1] = uint8_t(channel(word, 1));
            out[2] = uint8_t(channel(word, 2));
            out[3] = 255;
        } else {
            // Adding a / 2 rounds to nearest: a channel of 64 at alpha 128 gives (16320 + 64) /
            // 128 = 128. The cap covers a channel that exceeds its alpha.
            for (int c = 0; c < 3; ++c)
                out[c] = uint8_t(std::min<uint32_t>(255, (channel(word, c) * 255 + a / 2) / a));
            out[3] = uint8_t(a);
        }
        out += 4;
    }
    return image;
}

RgbaImage render_preview_image(PreviewPicture picture, uint32_t width, uint32_t height) {
    if (const RgbaImage* const* raster = std::get_if<const RgbaImage*>(&picture))
        return scale_image_rgba(**raster, width, height);
    const SvgDocument& document = *std::get<const SvgDocument*>(picture);
    return render_svg_document(document, svg_fit_transform(document, width, height), width, height);
}

RgbaImage render_svg_document(const SvgDocument& document, const Transform& base, uint32_t width,
                              uint32_t height) {
    SvgPixmap canvas(std::max<uint32_t>(width, 1), std::max<uint32_t>(height, 1));
    {
        // The inner block ends the budget as soon as the walk is done, before the tiles are
        // released.
        RenderCoverageScope budget(canvas.width, canvas.height);
        render_svg_nodes(document.nodes, canvas, base);
    }
    clear_pattern_tiles();
    return unpremultiply_pixmap(canvas);
}

namespace {

// Layer and target are read at the same x and y, so they must share one origin and the layer must
// cover the region. Pixels outside the layer's dirty rectangle are not carried over.
void composite_layer(SvgPixmap& target, const SvgPixmap& layer, float opacity, uint8_t blend_mode) {
    render::DeviceRect region{std::max(layer.dirty.x0, 0), std::max(layer.dirty.y0, 0),
                              std::min<int32_t>(layer.dirty.x1, int32_t(target.width)),
                              std::min<int32_t>(layer.dirty.y1, int32_t(target.height))};
    if (region.empty()) return;
    float o = std::isnan(opacity) ? 0.0f : std::clamp(opacity, 0.0f, 1.0f);
    if (blend_mode == 0) {
        // Opacity serves as the coverage value of composite_over, which expects 1..255, so a
        // rounded 0 returns first. An opacity of 0.5 becomes 128.
        uint32_t o8 = uint32_t(std::round(o * 255.0f));
        if (o8 == 0) return;
        for (int32_t y = region.y0; y < region.y1; ++y) {
            const uint32_t* src = layer.pixels.data() + size_t(y) * layer.width;
            uint32_t* dst = target.pixels.data() + size_t(y) * target.width;
            for (int32_t x = region.x0; x < region.x1; ++x)
                if (channel(src[x], 3) != 0) dst[x] = composite_over(dst[x], src[x], o8);
        }
    } else {
        for (int32_t y = region.y0; y < region.y1; ++y) {
            const uint32_t* src = layer.pixels.data() + size_t(y) * layer.width;
            uint32_t* dst = target.pixels.data() + size_t(y) * target.width;
            for (int32_t x = region.x0; x < region.x1; ++x) {
                if (channel(src[x], 3) == 0) continue;
                PremultipliedPixel s, d;
                for (int c = 0; c < 4; ++c) {
                    // Scaling alpha together with the colours keeps the source premultiplied, as
                    // the blend input type requires.
                    s[c] = float(channel(src[x], c)) / 255.0f * o;
                    d[c] = float(channel(dst[x], c)) / 255.0f;
                }
                PremultipliedPixel r = blend_pixel(s, d, blend_mode);
                uint32_t word = 0;
                for (int c = 0; c < 4; ++c) {
                    float v = std::round(r[c] * 255.0f);
                    word |= uint32_t(std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 255.0f)) << (8 * c);
                }
                dst[x] = word;
            }
        }
    }
    target.widen_dirty(region);
}

// Transforms the segments once for both fill and stroke. The same m goes to the paints, so
// gradients and patterns move with the path.
void draw_path_node(const SvgPathNode& node, const Transform& base, SvgPixmap& target) {
    Transform m = node.transform.then(base);
    std::vector<RasterSegment> device = transform_path_commands(node.segments, m);
    auto fill = [&] {
        if (!node.fill) return;
        RasterStyle style;
        style.rule =
            node.fill->even_odd ? platform::RasterFillRule::EvenOdd : platform::RasterFillRule::NonZero;
        platform::CoverageMask mask = render_coverage_mask(device, style, target.width, target.height);
        paint_coverage_mask(target, mask, node.fill->paint, m);
    };
    auto stroke = [&] {
        if (node.stroke) stroke_path_node(node, m, device, target);
    };
    if (node.stroke_first) {
        stroke();
        fill();
    } else {
        fill();
        stroke();
    }
}

} // namespace

// Nodes are drawn in list order, later ones over earlier ones. Calls itself for groups, so nesting
// depth costs one full-size layer per level.
void render_svg_nodes(std::span<const SvgNode> nodes, SvgPixmap& target, const Transform& base) {
    for (const SvgNode& node : nodes) {
        if (const SvgPathNode* path = std::get_if<SvgPathNode>(&node.value)) {
            draw_path_node(*path, base, target);
        } else if (const SvgImageNode* image = std::get_if<SvgImageNode>(&node.value)) {
            draw_image_node(*image, image->transform.then(base), target);
        } else {
            const SvgGroupNode& group = std::get<SvgGroupNode>(node.value);
            // The layer starts transparent and has the target's size, so device coordinates mean
            // the same in both and base needs no shift.
            SvgPixmap layer(target.width, target.height);
            ++svg_render_stats_mut().layers_created;
            render_svg_nodes(group.children, layer, base);
            // The order counts: the filter works on unclipped pixels, then clip and mask cut its
            // result, and opacity and blending come last.
            if (group.filter) layer = apply_svg_filter(std::move(layer), *group.filter, base);
            if (group.clip_path) {
                // Checked after the filter, which replaces the layer; with nothing drawn, building
                // the clip coverage would be wasted work.
                if (layer.dirty.empty()) continue;
                multiply_layer_by_coverage(layer, build_clip_coverage(*group.clip_path, base, target.width, target.height));
            }
            if (group.mask) {
                if (layer.dirty.empty()) continue;
                multiply_layer_by_coverage(layer, build_mask_coverage(*group.mask, base, target.width, target.height));
            }
            // Opacity applies to the finished group, so overlapping children do not show through
            // one another.
            composite_layer(target, layer, group.opacity, group.blend_mode);
        }
    }
}

} // namespace zand::preview
