// The history list's scroll range.

#include "zand-app/git/state/list_scroll.h"

#include "zand-app/app/app.h"
#include "zand-app/git/internal.h"
#include "zand-app/git/state/git_log_tab.h"
#include "zand-editor/document.h"

#include <algorithm>
#include <cmath>

namespace zand::app {

// The height of everything that scrolls. A list taller than its area gets 40% of that area as
// empty space below: 100 rows of 20 in an area of 400 give 2000 + 160 plus the inset. A shorter
// list can scroll by the inset alone.
float git_log_list_content_height(size_t rows, float row_height, float list_height, bool uncommitted_row) {
    const float inset = GIT_LOG_LIST_TOP_INSET + (uncommitted_row ? row_height : 0);
    const float height = float(rows) * row_height;
    return height > list_height ? height + 0.4f * list_height + inset : list_height + inset;
}

float App::git_log_max_scroll_rows(const GitLogTab& tab) const {
    const float row = fonts.editor_line_height;
    const float list = active_git_log_layout(*this).list.height;
    // Written as a negation so that a NaN row height is refused along with zero and negative ones
    // before the division below.
    if (!(row > 0) || !std::isfinite(list)) return 0;
    const float content = git_log_list_content_height(tab.log.rows.size(), row, list,
                                                      git_log_shows_uncommitted_row(*this, tab));
    return std::max((content - list) / row, 0.0f);
}

std::optional<GitLogListScroll> App::active_git_log_list_scroll() const {
    const editor::Document* doc = active_document();
    const GitLogTab* tab = doc ? git_log_tab(*doc) : nullptr;
    if (!tab) return std::nullopt;
    GitLogListScroll s;
    s.list = active_git_log_layout(*this).list;
    s.row_height = fonts.editor_line_height;
    // `scroll_y` counts rows here, not pixels, hence the multiplication below. A non-finite value
    // counts as the top.
    const float scroll = std::isfinite(doc->scroll_y) ? std::max(doc->scroll_y, 0.0f) : 0;
    s.offset = scroll * s.row_height;
    s.content = git_log_list_content_height(tab->log.rows.size(), s.row_height, s.list.height,
                                            git_log_shows_uncommitted_row(*this, *tab));
    return s;
}

} // namespace zand::app
