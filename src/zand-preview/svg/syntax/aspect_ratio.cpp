/*
 * Turns a preserveAspectRatio value into alignment factors and flags, then into the scale and
 * offset that place content in a box. Parsing does not fail, so fitting needs no error path.
 */
#include "zand-preview/svg/syntax/aspect_ratio.h"

#include "zand-preview/svg/syntax/svg_numbers.h"

#include <cmath>

namespace zand::preview {

namespace {

float align_factor(std::string_view part) {
    if (part.find("Min") != std::string_view::npos) return 0.0f;
    if (part.find("Max") != std::string_view::npos) return 1.0f;
    return 0.5f;
}

} // namespace

AspectRatio parse_aspect_ratio(std::optional<std::string_view> value) {
    std::vector<std::string_view> tokens = split_white_space(value.value_or(""));
    size_t i = 0;
    // A leading defer is skipped and has no effect on the result.
    if (i < tokens.size() && tokens[i] == "defer") ++i;
    std::string_view align = i < tokens.size() ? tokens[i] : std::string_view("xMidYMid");
    ++i;
    AspectRatio ratio;
    ratio.slice = i < tokens.size() && tokens[i] == "slice";
    std::string_view horizontal = align, vertical;
    // "xMidYMax" splits into "xMid", giving 0.5, and "YMax", giving 1.
    if (align.size() >= 5) {
        horizontal = align.substr(0, 4);
        vertical = align.substr(4);
    } else if (align == "none") {
        ratio.none = true;
    }
    ratio.align_x = align_factor(horizontal);
    ratio.align_y = align_factor(vertical);
    return ratio;
}

BoxFit fit_to_box(const AspectRatio& ratio, float box_width, float box_height, float width, float height) {
    BoxFit fit{box_width / width, box_height / height, 0, 0};
    if (ratio.none) return fit;
    float s = ratio.slice ? std::fmax(fit.sx, fit.sy) : std::fmin(fit.sx, fit.sy);
    fit.sx = fit.sy = s;
    // A 10 × 10 content in a 100 × 50 box with meet gets scale 5 and, at Mid, tx = (100 - 50) *
    // 0.5 = 25. With slice the scale is 10 and ty is -25, so the overflow is shared too.
    fit.tx = (box_width - width * s) * ratio.align_x;
    fit.ty = (box_height - height * s) * ratio.align_y;
    return fit;
}

} // namespace zand::preview
