#pragma once
// What the window does with the records of zand-app/git/state/commit_panel.h.

#include "zand-app/git/state/commit_panel.h"
#include "zand-app/kit/animation.h"
#include "zand-app/kit/git_pointer_targets.h"
#include "zand-app/kit/pointer_target.h"
#include "zand-git/commit.h"
#include "zand-git/status.h"
#include "zand-platform/path_set.h"
#include "zand-render/geometry.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace zand::app {

struct App;

// The last commit the undo banner offers: on a branch, not busy or amending,
// no operation in progress, HEAD still that commit, and the current branch
// without upstream or ahead of it.
const git::LastCommitInfo* undo_banner_commit(const App& app);

// Every File row's path in display order; every file below a Directory row.
std::vector<std::string> commit_list_file_paths(App& app);

std::vector<CommitStickyRow> commit_list_sticky_rows(const App& app, const CommitListModel& model);

float commit_list_max_scroll(App& app);

bool commit_list_has_multi_selection(const App& app);

// Why the commit cannot be made now, if it cannot.
std::optional<std::string> commit_blocker_text(const App& app);

// Present when the commit button is the sync button: (ahead, behind).
std::optional<std::pair<uint32_t, uint32_t>> commit_panel_sync_counts(const App& app);

// The running Git operation is the sync.
bool git_sync_running(const App& app);

} // namespace zand::app
