#pragma once
// What the history tab's selection, keys and pointer share: the changed
// files its details pane lists, and the text lines of that pane under a
// point. Main thread only.

#include "zand-app/git/state/git_log_tab.h"

#include <optional>
#include <span>
#include <string>
#include <vector>

namespace zand::app {

// The comparison's files while comparing, else the selected commit's once
// its details are loaded; none otherwise.
const std::vector<git::GitChangedFile>* git_log_shown_files(const GitLogTab& tab);

// The (line, column) of the pane's text under a point. Without `clamp` only
// a point on a line's text (2 before its first char to 4 after its last)
// hits; with it, a point above the lines gives the start, below them the
// end, between them the end of the line above.
std::optional<DetailsTextPosition> git_details_hit(std::span<const DetailsTextLine> lines, float x, float y,
                                                   bool clamp);

// The text between two positions: wrapped pieces of one paragraph joined
// without a line feed, a wholly selected line by its copy text.
std::string git_details_selected_text(std::span<const DetailsTextLine> lines, DetailsTextPosition from,
                                      DetailsTextPosition to);

} // namespace zand::app
