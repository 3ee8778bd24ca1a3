// Keeping a row of the file tree's list in view.

#include "zand-app/app/app.h"
#include "zand-app/layout/state/layout.h"
#include "zand-app/sidebar/state/tree_view_state.h"

#include <algorithm>
#include <cmath>

namespace zand::app {

void App::tree_scroll_row_into_view(size_t row) {
    if (!file_tree || row >= file_tree->rows.size()) return;
    // The inline row of a new entry pushes the rows from its place down.
    std::optional<size_t> new_entry = tree_new_entry_row();
    float shown = float(new_entry && *new_entry <= row ? row + 1 : row);
    float y = TREE_ROW_HEIGHT * shown;
    float h = layout.file_tree.height;
    // Room for the ancestors pinned at the top, up to 7 of them and never
    // more than 40 % of the list.
    float pinned =
        std::min({float(file_tree->rows[row].depth), 7.0f, std::floor(0.4f * h / TREE_ROW_HEIGHT)});
    float margin = TREE_ROW_HEIGHT * pinned;
    float& s = tree_view.scroll_y;
    if (y >= s + margin && y + TREE_ROW_HEIGHT <= s + h) {
        // Already in view.
    } else if (s > y - margin) {
        s = std::max(y - margin, 0.0f);
    } else if (y + TREE_ROW_HEIGHT > s + h) {
        s = std::max(y + TREE_ROW_HEIGHT - h, 0.0f);
    }
    needs_redraw = true;
}

} // namespace zand::app
