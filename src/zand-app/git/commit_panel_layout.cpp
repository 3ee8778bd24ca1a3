// Where the commit panel's parts lie in the sidebar: header, operation
// banner, message box, commit button, change list and undo banner.

#include "zand-app/app/app.h"
#include "zand-app/git/commit_panel.h"
#include "zand-app/git/state/git_state.h"
#include "zand-app/layout/state/layout.h"
#include "zand-app/settings/state/layout.h"
#include "zand-app/sidebar/state/sidebar_state.h"
#include "zand-pty/wire_types.h"

#include <algorithm>

namespace zand::app {

// The pointer leads into app.commit_panel.last_commit, so it must not be kept once that is
// replaced or reset.
const git::LastCommitInfo* undo_banner_commit(const App& app) {
    const CommitPanel& panel = app.commit_panel;
    const std::optional<git::GitStatus>& status = app.git.status;
    if (!status || status->head.kind != git::GitHead::Kind::Branch || !panel.last_commit) return nullptr;
    if (panel.busy || panel.amend || status->operation) return nullptr;
    // last_commit is read separately from the status and may lag behind HEAD, so the ids must
    // match.
    if (!status->head_id || *status->head_id != panel.last_commit->oid) return nullptr;
    // Undoing a pushed commit would rewrite what others have.
    const bool unpushed = std::any_of(app.git.branches.begin(), app.git.branches.end(),
                                      [&](const git::GitBranchRef& b) {
                                          // With an upstream, ahead 2 offers the undo and ahead 0
                                          // does not; without one, ahead is not consulted.
                                          return b.is_current && !b.is_remote && (!b.upstream || status->ahead > 0);
                                      });
    return unpushed ? &*panel.last_commit : nullptr;
}

CommitPanelLayout App::commit_panel_layout(Instant now) const {
    const CommitPanel& panel = commit_panel;
    const render::Rect side = layout.sidebar;
    const float X = side.x, Y = side.y, W = side.width, H = side.height;
    // B lies 46 above the sidebar's bottom edge: 554 when that edge is at 600.
    const float C = X + 8, Wc = std::max(W - 16, 0.0f), B = std::max(Y + H - 46, 0.0f);
    CommitPanelLayout out;
    out.operation_banner = git.status && git.status->operation.has_value();
    // The message box's top: 82 is the header's end at 78 plus 4, and 118 is the banner's end at
    // 110 plus 8.
    const float T = out.operation_banner ? 118 : 82;
    const float S = out.operation_banner ? 108 : 72;
    out.undo_banner = undo_banner_commit(*this) != nullptr;

    const uint32_t n = panel.message_lines;
    // Three lines want 64, and from eight lines on the height stays at 164.
    const float wanted = n == 0 ? 24.0f : float(std::min<uint32_t>(n, 8)) * 20 + 4;
    const float available = B - (S + (out.undo_banner ? 28.0f : 0.0f)) - 4 - 72;
    // The minimum of 24 is applied last, so it holds even when a short sidebar makes the available
    // height negative.
    const float target = std::max(std::min(wanted, available), 24.0f);
    float h = target;
    if (panel.message_height && panel.message_height->animation.running()) {
        const float start = panel.message_height->start;
        // Only the start is stored, while the target is computed anew on each call: from 24 to 64,
        // an eased value of 0.5 gives 44.
        h = start + (target - start) * panel.message_height->animation.eased(now);
    }

    out.header = {X, 46, W, 32};
    out.history_button = {X + W - 80, 50, 24, 24};
    out.view_mode_button = {X + W - 56, 50, 24, 24};
    out.more_button = {X + W - 32, 50, 24, 24};
    out.banner = {C, 82, Wc, 28};
    const float abort_w = std::min(Wc, 40.0f);
    out.abort_button = {C + Wc - 2 - abort_w, 84, abort_w, 24};
    out.message_box = {C, T, Wc, h};
    // Same place as message_box but with the final height, which does not move during the
    // animation.
    out.message_target = {C, T, Wc, target};
    const float options_w = std::min(Wc, 26.0f);
    out.commit_button = {C, T + h + 8, Wc - options_w, 28};
    out.options_button = {C + Wc - options_w, T + h + 8, options_w, 28};
    // The list follows the animated height: with T 82 and h 24 it starts at 146.
    const float L = T + h + 8 + 28 + 4;
    // With B at 554 the list ends at 600, or at 572 where the undo bar begins.
    const float E = B + 46 - (out.undo_banner ? 28.0f : 0.0f);
    out.change_list = {X, L, W, std::max(E - L, 0.0f)};
    if (out.undo_banner) {
        out.undo_bar = {X, B + 18, W, 28};
        const float undo_w = std::min(Wc, 40.0f);
        out.undo_button = {C + Wc - undo_w, B + 22, undo_w, 20};
    }
    return out;
}

} // namespace zand::app
