// A diff tab's rows and columns on screen.

#include "zand-app/diff/diff_geometry.h"

#include "zand-app/app/app.h"
#include "zand-app/layout/state/layout.h"
#include "zand-app/settings/state/layout.h"

#include <algorithm>
#include <cmath>

namespace zand::app {

render::Rect diff_tab_area(const App& app) {
    return app.layout.editor_area;
}

std::optional<uint64_t> diff_row_at(float first_row, float body_top, float row_height, float y) {
    if (!(row_height > 0)) return std::nullopt;
    const double row = std::floor(double(y - body_top) / double(row_height) + double(first_row));
    if (std::isnan(row)) return std::nullopt;
    if (row <= 0) return 0;
    // Far below every list: any index past the end says so.
    if (row >= 1e18) return uint64_t(1e18);
    return uint64_t(row);
}

uint64_t diff_column_at(float text_x, float scroll_x, float advance, float x) {
    if (!(advance > 0)) return 0;
    const double column = std::round(double(x - text_x - DIFF_TEXT_INSET + scroll_x) / double(advance));
    if (!(column > 0)) return 0;
    return column >= 1e18 ? uint64_t(1e18) : uint64_t(column);
}

} // namespace zand::app
