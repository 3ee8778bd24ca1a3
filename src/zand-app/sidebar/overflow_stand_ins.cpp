// What the overflow label asks of the tree view, until the tree view is
// painted: no pinned rows, rows 24 px apart from the tree's top, and the
// names in the theme's text colour.

#include "zand-app/app/app.h"
#include "zand-app/sidebar/overflow_label.h"

#include <cmath>

namespace zand::app {

namespace {
constexpr size_t TEXT = 12;
}

std::vector<PinnedTreeRow> App::tree_pinned_rows() const {
    return {};
}

std::optional<size_t> App::tree_row_at(float y) const {
    const float offset = y - layout.file_tree.y + tree_view.scroll_y;
    if (!(offset >= 0 && offset < 1e12f)) return std::nullopt;
    return size_t(std::floor(offset / TREE_ROW_HEIGHT));
}

render::Color tree_row_text_colour(const App& app, size_t, bool) {
    return app.theme->colors[TEXT];
}

} // namespace zand::app
