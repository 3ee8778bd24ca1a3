#pragma once
// What the Git panels and the history tab keep on the window's clock: the
// commit button's "committed" label, blame runs waiting to start and the
// loading indicators that show only after a delay. Main thread only.

#include "zand-git/context.h"
#include "zand-git/ignore_cache.h"
#include "zand-shell/shell.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace zand::app {

// The commit just made: its short id, shown on the commit button until
// `until`.
struct CommittedOid {
    std::string short_id;
    shell::Instant until{};
};

struct GitViewState {
    std::optional<CommittedOid> committed_oid;
    // Documents whose blame waits to start, and when it may.
    std::map<uint64_t, shell::Instant> blame_waiting;
    // When the history tab shows its loading indicators: the commit details
    // and the log page.
    std::optional<shell::Instant> details_loading_at;
    std::optional<shell::Instant> log_page_loading_at;
    // Where the window's jobs find the located git and the trust cache;
    // a fresh state starts with an empty one.
    std::shared_ptr<git::GitContextSlot> context_slot = std::make_shared<git::GitContextSlot>();
    // Set when the user trusted a repository: the next status refresh
    // checks the repository's trust again instead of reusing its verdict.
    bool trust_changed = false;
    // Set when the next status refresh must list everything again
    // (branches, stashes, worktrees), as after a change inside `.git`.
    bool full_refresh = false;
    // The repository's ignore rules as the folder watcher asks them.
    std::optional<git::GitIgnoreCache> ignore_cache;
};

} // namespace zand::app
