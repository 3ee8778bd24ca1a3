// Selecting a commit of the history tab: its details from the cache or a
// job, the neighbours' details fetched ahead so arrow keys rarely wait, the
// list scrolled to it; jumps along parent links and graph lines, and going
// back and forward through them.

#include "zand-app/app/app.h"
#include "zand-app/app/state/result_channels.h"
#include "zand-app/git/state/git_state.h"
#include "zand-app/git/internal.h"
#include "zand-app/git/state/git_log_tab.h"
#include "zand-app/git/log/log_jobs.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <utility>

namespace zand::app {

namespace {


// Drives selection in the history tab, with the selected row, the shown details and the back and
// forward lists as shared state. select_git_commit takes details from the tab's cache or puts up
// an empty placeholder and starts a job, whose result is later matched to the placeholder by oid.
// Jumps and history steps both end in it, and record the commit they leave by oid, since row
// numbers change on reload.
std::optional<std::string> first_parent(const git::GitLogCommit& commit) {
    if (commit.parents.empty()) return std::nullopt;
    return commit.parents.front();
}

bool cached(const GitLogTab& tab, std::string_view oid) {
    return std::ranges::any_of(tab.details_cache, [&](const git::GitCommitDetails& d) { return d.oid == oid; });
}

// A row counts only when it is wholly in view: with scroll 10 and 20 visible rows, rows 10 to 29
// do and row 30 doesn't; at scroll 10.5 row 10 is out too.
bool row_visible(float scroll, size_t row, size_t visible) {
    return !(scroll > float(row) || scroll + float(visible) < float(row + 1));
}

void push_back_oid(std::vector<std::string>& back, std::string oid) {
    back.push_back(std::move(oid));
    // Past the limit the oldest entries are dropped from the front.
    if (back.size() > GIT_LOG_BACK_LIMIT) back.erase(back.begin(), back.end() - GIT_LOG_BACK_LIMIT);
}

} // namespace

void App::select_git_commit(size_t index) {
    editor::Document* doc = active_document();
    GitLogTab* tab = doc ? git_log_tab(*doc) : nullptr;
    if (!tab || index >= tab->log.rows.size()) return;
    const git::GitLogCommit& row = tab->log.rows[index];
    const std::string oid = row.oid;
    const std::optional<std::string> parent = first_parent(row);

    git_log.git_details_file_focus = false;
    git_log.git_details_selection = {};
    tab->selected = index;

    const bool same = tab->details && tab->details->oid == oid;
    if (!same) tab->details_scroll = 0;
    // Details of this commit that already have their files stay as they are. If they are still
    // loading, the code below runs again, and the in-flight set keeps it from starting a second
    // job.
    if (!(same && tab->details->files)) {
        auto hit = std::ranges::find_if(tab->details_cache.rbegin(), tab->details_cache.rend(),
                                        [&](const git::GitCommitDetails& d) { return d.oid == oid; });
        if (hit != tab->details_cache.rend()) {
            tab->details = *hit;
        } else {
            // Only details that finished loading are worth keeping as the previous ones; a
            // placeholder is discarded.
            if (tab->details && tab->details->files)
                tab->previous_details = std::move(tab->details);
            else
                tab->previous_details.reset();
            tab->details = git::GitCommitDetails{oid, std::nullopt, std::nullopt, std::nullopt};
            git_log.git_details_deadline = shell::monotonic_now() + LOADING_TEXT_DELAY;
            start_git_commit_details(*this, doc->id, oid, parent);
        }
    }

    // Fetched ahead: the rows above and below, in that order.
    std::vector<size_t> neighbours;
    if (index > 0) neighbours.push_back(index - 1);
    if (index + 1 < tab->log.rows.size()) neighbours.push_back(index + 1);
    for (size_t n : neighbours) {
        const git::GitLogCommit& next = tab->log.rows[n];
        // Holding an arrow key passes the same rows repeatedly, so a neighbour that is cached or
        // already on its way isn't requested again.
        if (cached(*tab, next.oid) || git_log.git_details_in_flight.contains(next.oid)) continue;
        start_git_commit_details(*this, doc->id, next.oid, first_parent(next));
    }

    const size_t visible = git_log_visible_row_count(*this);
    // Scrolls no further than needed: with 20 visible rows and scroll 0, row 25 gives 26 - 20 = 6
    // and becomes the last row shown.
    if (doc->scroll_y > float(index))
        doc->scroll_y = float(index);
    else if (doc->scroll_y + float(visible) < float(index + 1))
        doc->scroll_y = std::max(float(index + 1) - float(visible), 0.0f);
    clamp_active_editor_scroll();
    needs_redraw = true;
}

void start_git_commit_details(App& app, uint64_t tab, std::string oid, std::optional<std::string> parent) {
    if (!app.git.repository_root || app.git_log.git_details_in_flight.contains(oid)) return;
    // Marked before the oid is moved into the request; apply_git_commit_details removes the mark
    // when the result arrives.
    app.git_log.git_details_in_flight.insert(oid);
    git::GitCommitDetailsRequest request;
    request.sender = app.results.history.sender;
    request.root = app.git.repository_root->native();
    request.oid = std::move(oid);
    request.base = std::move(parent);
    request.tag = tab;
    request.slot = app.git.context_slot;
    request.environment = app.git_job_environment();
    start_git_log_job(
        app, [request = std::move(request)]() mutable { git::git_commit_details_job(std::move(request)); });
}

void App::jump_to_git_commit(size_t index) {
    editor::Document* doc = active_document();
    GitLogTab* tab = doc ? git_log_tab(*doc) : nullptr;
    if (!tab || index >= tab->log.rows.size()) return;
    std::optional<std::string> before;
    // Read before select_git_commit overwrites the selection, as is the visibility below, which
    // its scrolling would change.
    if (tab->selected && *tab->selected < tab->log.rows.size()) before = tab->log.rows[*tab->selected].oid;
    const size_t visible = git_log_visible_row_count(*this);
    const bool was_visible = row_visible(doc->scroll_y, index, visible);

    select_git_commit(index);
    // Jumping to the commit already selected leaves no trace in the history; any other jump starts
    // a new branch, so the forward list no longer applies.
    if (before && *before != tab->log.rows[index].oid) {
        push_back_oid(git_log.git_log_back, std::move(*before));
        git_log.git_log_forward.clear();
    }
    if (!was_visible) {
        // The row stands a third down the list.
        doc->scroll_y = float(index - std::min(index, visible / 3));
        clamp_active_editor_scroll();
    }
    needs_redraw = true;
}

bool App::git_log_history_step(bool forward) {
    GitLogTab* tab = active_git_log_tab();
    if (!tab) return false;
    std::vector<std::string>& from = forward ? git_log.git_log_forward : git_log.git_log_back;
    std::optional<size_t> row;
    // Commits no longer loaded are skipped and forgotten.
    while (!row && !from.empty()) {
        std::string oid = std::move(from.back());
        from.pop_back();
        row = find_log_row_by_oid(tab->log.rows, oid);
    }
    if (!row) return false;
    // The commit being left goes onto the opposite list: with back [A, B] and C selected, a step
    // back selects B and leaves back [A] and forward [C]. Unlike a jump, a step keeps the forward
    // list.
    if (tab->selected && *tab->selected < tab->log.rows.size()) {
        std::string current = tab->log.rows[*tab->selected].oid;
        if (forward)
            push_back_oid(git_log.git_log_back, std::move(current));
        else
            git_log.git_log_forward.push_back(std::move(current));
    }
    git_log.git_details_file_focus = false;
    // A step shows a single commit, so a comparison in the details area is closed first.
    if (tab->compare) {
        tab->compare.reset();
        tab->details_scroll = 0;
    }
    select_git_commit(*row);
    return true;
}

} // namespace zand::app
