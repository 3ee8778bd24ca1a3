#pragma once
// How far a history list scrolls: the content height its painter, its
// scrollbar, the wheel and the scroll clamp all take, so they agree.

#include "zand-render/geometry.h"

#include <cstddef>
#include <optional>

namespace zand::app {

struct App;
struct GitLogTab;

// Rows with 0.4 of the list to spare below the last when they overflow it,
// else just the list; both under the top inset and the uncommitted row.
float git_log_list_content_height(size_t rows, float row_height, float list_height, bool uncommitted_row);

// The active history tab's list: its rectangle, scroll and content in px,
// and the row height; none when the active tab shows no history.
struct GitLogListScroll {
    render::Rect list;
    float offset = 0;
    float content = 0;
    float row_height = 0;
};

} // namespace zand::app
