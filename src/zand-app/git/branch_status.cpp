// The branch segment of the status bar and the sidebar title, read from the
// window's last Git status without copying it (they ask every frame).

#include "zand-app/app/app.h"
#include "zand-app/frame/paint/status_bar.h"
#include "zand-app/git/state/git_state.h"

namespace zand::app {

std::optional<GitBranchStatus> git_branch_status(const App& app) {
    if (!app.git.repository_root || !app.git.status) return std::nullopt;
    const git::GitStatus& status = *app.git.status;
    if (status.head.kind == git::GitHead::Kind::Unknown || status.head.name.empty()) return std::nullopt;
    GitBranchStatus branch;
    branch.name = status.head.name;
    branch.detached = status.head.kind == git::GitHead::Kind::Detached;
    branch.ahead = status.ahead;
    branch.behind = status.behind;
    if (app.git.busy_operation) branch.running_task = &*app.git.busy_operation;
    branch.operation = status.operation;
    return branch;
}

} // namespace zand::app
