// What opening and closing a folder calls of subsystems still to come:
// each records its call (app/stand_ins.h).

#include "zand-app/app/app.h"

namespace zand::app {

void App::start_folder_watch() {
    stand_ins.record("start_folder_watch");
}
void App::set_sidebar_search_shown(SidebarView view) {
    stand_ins.record("set_sidebar_search_shown", {int64_t(view)});
    if (sidebar.view == view) return;
    sidebar.previous_view = sidebar.view;
    sidebar.view = view;
    sidebar.view_switch = start_animation(*this, SIDEBAR_VIEW_SWITCH);
    needs_redraw = true;
}
void App::close_windows_of_removed_worktrees() {
    stand_ins.record("close_windows_of_removed_worktrees");
}
void App::refresh_git_status() {
    stand_ins.record("refresh_git_status", {git_view.trust_changed});
    git_view.trust_changed = false;
}

} // namespace zand::app
