#pragma once
// The change list's pure geometry, for the painter and for tests that give
// it an area of their own, and what it calls of the diff tabs.

#include "zand-app/git/commit_panel.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zand::app {

struct App;

// The rows that stay at the top of `area` scrolled by `scroll`: at most 5,
// and none that would cover more than 40 % of it.
std::vector<CommitStickyRow> commit_list_sticky_rows(const CommitListModel& model, const render::Rect& area,
                                                     float scroll);
// One empty row may show below the last once the rows overflow.
float commit_list_max_scroll(size_t rows, float height);

} // namespace zand::app
