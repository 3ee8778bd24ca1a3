// Row placement of a diff tab's sides.

#include "zand-app/diff/paint/diff_rows.h"

#include <algorithm>
#include <cmath>

namespace zand::app {

float diff_scroll_of(float scroll) {
    return std::isfinite(scroll) ? std::max(scroll, 0.0f) : 0.0f;
}

DiffSideRows diff_side_rows(const editor::DiffView& view, editor::DiffSide side, const render::Rect& body,
                            float scroll, float row_height) {
    DiffSideRows rows;
    rows.body_top = body.y;
    rows.row_height = row_height;
    if (!(row_height > 0) || !std::isfinite(row_height)) return rows;
    const float height = std::isfinite(body.height) ? std::max(body.height, 0.0f) : 0.0f;
    const float visible = height / row_height;
    rows.first = view.side_scroll(side, diff_scroll_of(scroll), visible);
    if (!std::isfinite(rows.first)) rows.first = 0;
    const uint64_t count = view.rows(side).size();
    // side_scroll keeps the first row within [0, count].
    rows.begin = std::min<uint64_t>(uint64_t(std::floor(rows.first)), count);
    // One more than the body holds, so that a part-row at either end shows;
    // a body shorter than a row still shows one.
    const double shown = std::ceil(double(visible)) + 1;
    rows.end = std::min<double>(double(count), double(rows.begin) + shown) >= double(count)
                   ? count
                   : rows.begin + uint64_t(shown);
    return rows;
}

float diff_text_x(const render::Rect& text_column, float scroll_x) {
    return text_column.x + DIFF_TEXT_INSET - (std::isfinite(scroll_x) ? scroll_x : 0.0f);
}

} // namespace zand::app
