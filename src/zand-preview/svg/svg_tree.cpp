/*
 * Adds converted children to a node list with as few groups as possible, and measures paths. A
 * group survives only when a filter, mask, clip path, blend mode or opacity cannot be expressed on
 * the children themselves. Each extra group is one more level for the renderer to walk.
 */
#include "zand-preview/svg/svg_tree.h"

#include "zand-preview/svg/syntax/svg_numbers.h"

#include <algorithm>
#include <cmath>

namespace zand::preview {

void push_svg_group(std::vector<SvgNode>& out, uint8_t blend_mode,
                    std::shared_ptr<const SvgClipPath> clip_path, std::shared_ptr<const SvgMask> mask,
                    std::shared_ptr<const SvgFilter> filter, std::vector<SvgNode> children, float opacity) {
    // A filter can paint without any input, a flood for instance, so only an unfiltered empty
    // group may be dropped.
    if (!filter && children.empty()) return;
    if (!filter && !mask && !clip_path && blend_mode == 0) {
        if (opacity >= 1) {
            for (SvgNode& child : children)
                out.push_back(std::move(child));
            return;
        }
        if (children.size() == 1) {
            // Exactly one of fill and stroke must be present. With both, fading each on its own
            // would let the fill show through the stroke where they overlap.
            if (SvgPathNode* path = std::get_if<SvgPathNode>(&children[0].value);
                path && (path->fill.has_value() != path->stroke.has_value())) {
                SvgPaint& paint = path->fill ? path->fill->paint : path->stroke->paint;
                if (SvgColor* color = std::get_if<SvgColor>(&paint)) {
                    float o = std::isnan(opacity) ? 0.0f : std::clamp(opacity, 0.0f, 1.0f);
                    // Alpha 128 at opacity 0.5 becomes 64. A NaN opacity was turned into 0 above.
                    color->a = uint8_t(std::clamp(round_half_away(float(color->a) * o), 0.0f, 255.0f));
                    out.push_back(std::move(children[0]));
                    return;
                }
            }
        }
    }
    out.push_back(SvgNode{SvgGroupNode{std::move(children), std::move(clip_path), std::move(mask),
                                       std::move(filter), opacity, blend_mode}});
}

PathBounds path_bounding_box(const PathData& segments) {
    // Inverted infinities let the first point set all four limits. Without any points they would
    // give an infinite box, hence the any flag.
    float min_x = INFINITY, min_y = INFINITY, max_x = -INFINITY, max_y = -INFINITY;
    bool any = false;
    for (const PathSegment& s : segments) {
        int n = s.point_count();
        for (int p = 0; p < n; ++p) {
            min_x = std::min(min_x, s.v[2 * p]);
            max_x = std::max(max_x, s.v[2 * p]);
            min_y = std::min(min_y, s.v[2 * p + 1]);
            max_y = std::max(max_y, s.v[2 * p + 1]);
            any = true;
        }
    }
    if (!any) return {};
    return {min_x, min_y, max_x - min_x, max_y - min_y};
}

} // namespace zand::preview
