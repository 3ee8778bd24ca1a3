#pragma once
// The commit panel's painter (`App::draw_commit_panel`) and the message it
// shows in place of the change list while the status loads or failed.

#include "zand-app/git/commit_panel.h"
#include "zand-render/canvas.h"

#include <string_view>

namespace zand::app {

struct App;

// The loading or problem text in the change-list area, broken between
// chars; a problem in the warning colour behind a warning icon.
void draw_commit_panel_message(App& app, render::Canvas& canvas, const CommitPanelLayout& layout,
                               std::string_view text, bool problem);

} // namespace zand::app
