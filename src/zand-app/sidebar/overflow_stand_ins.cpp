// What the overflow label asks of the tree's workspace state still to come:
// the pinned rows a test sets (none), and rows 24 px apart from the tree's top.

#include "zand-app/app/app.h"
#include "zand-app/sidebar/overflow_label.h"

#include <cmath>

namespace zand::app {

std::vector<PinnedTreeRow> App::tree_pinned_rows() const {
    return stand_ins.tree_pinned_rows;
}

std::optional<size_t> App::tree_row_at(float y) const {
    const float offset = y - layout.file_tree.y + tree_view.scroll_y;
    if (!(offset >= 0 && offset < 1e12f)) return std::nullopt;
    return size_t(std::floor(offset / TREE_ROW_HEIGHT));
}

} // namespace zand::app
