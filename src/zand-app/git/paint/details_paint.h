#pragma once
// The details pane of a history tab: the selected commit or the comparison,
// with its changed files, painted after the commit list.

#include "zand-app/git/state/git_log_tab.h"
#include "zand-render/canvas.h"
#include "zand-render/geometry.h"

#include <cstdint>
#include <vector>

namespace zand::app {

class App;

// Before the frame is painted: which commit the pane shows and its fade.
void update_git_details_shown(App& app, const GitLogTab& tab);

// Paints the pane in `pane` (the layout's details rectangle) for the history
// document `id`, appending its targets to `targets` and rewriting the
// window's details records (text lines, largest scroll, file tips).
void draw_git_log_details(App& app, render::Canvas& canvas, GitLogTab& tab, uint64_t id, const render::Rect& pane,
                          std::vector<GitLogTargetArea>& targets);

} // namespace zand::app
