// What the sidebar asks of the Git panels until they land: a changes
// count, and a commit view that records its call.

#include "zand-app/app/app.h"

namespace zand::app {

std::optional<std::string> App::git_change_count_badge() const {
    if (!git.repository_root || stand_ins.git_change_count == 0) return std::nullopt;
    if (stand_ins.git_change_count > 99) return std::string("99+");
    return std::to_string(stand_ins.git_change_count);
}

void App::draw_commit_panel(render::Canvas&) {
    stand_ins.record("draw_commit_panel");
}

} // namespace zand::app
