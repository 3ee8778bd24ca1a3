// Until the details pane is painted: nothing.

#include "zand-app/view/git/log/details/details_paint.h"

namespace zand::app {

void update_git_details_shown(App&, const GitLogTab&) {}

void draw_git_log_details(App&, render::Canvas&, GitLogTab&, uint64_t, const render::Rect&,
                          std::vector<GitLogTargetArea>&) {}

} // namespace zand::app
