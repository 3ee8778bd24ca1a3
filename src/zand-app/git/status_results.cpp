// What the window does with each status its refresh read: the status and
// the lists installed, the change kind of every path the file tree colours,
// the caches that belonged to the old HEAD dropped, the last commit asked
// for; then the trust question, a refresh asked for meanwhile, and the
// merge message.

#include "zand-app/app/app.h"
#include "zand-app/app/state/result_channels.h"
#include "zand-app/editor/state/find_state.h"
#include "zand-app/git/commit_panel.h"
#include "zand-app/git/state/git_state.h"
#include "zand-app/git/state/git_text_fields.h"
#include "zand-app/git/internal.h"
#include "zand-git/change_markers.h"
#include "zand-git/commit.h"
#include "zand-i18n/format_message.h"
#include "zand-platform/path_components.h"
#include "zand-platform/utf8.h"

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <utility>

namespace zand::app {

namespace {

// The change kind of every entry under its path and, unless the entry is a
// deletion, of every folder above it below the root; a folder keeps the
// strongest kind below it. The walk stops at the first folder already as
// strong, so each folder is raised at most five times in all.
void build_path_kinds(platform::PathMap<uint8_t>& kinds, const std::vector<git::GitStatusEntry>& entries,
                      std::string_view root) {
    kinds.clear();
    kinds.reserve(entries.size());
    // Entries are the root joined with git's path: the folders below the
    // root are the prefixes that end at a "/" past it.
    const size_t first = root.ends_with('/') ? root.size() : root.size() + 1;
    for (const git::GitStatusEntry& entry : entries) {
        const uint8_t kind = uint8_t(entry_display_status(entry));
        const std::string& path = entry.path;
        if (auto found = kinds.find(path); found != kinds.end())
            found->second = kind;
        else
            kinds.emplace(path, kind);
        if (kind == uint8_t(git::GitFileStatus::Deleted)) continue;
        if (path.size() <= first || !path.starts_with(root) || path[first - 1] != '/') continue;
        size_t end = path.size();
        while (true) {
            const size_t slash = path.rfind('/', end - 1);
            if (slash == std::string::npos || slash < first) break;
            end = slash;
            if (end == 0) break;
            const std::string_view folder(path.data(), end);
            auto found = kinds.find(folder);
            if (found == kinds.end()) {
                kinds.emplace(std::string(folder), kind);
            } else if (found->second < kind) {
                found->second = kind;
            } else {
                break;
            }
        }
    }
}

} // namespace

const TreeGitStates& App::tree_git_states() const {
    return git.path_states;
}

void App::apply_status_results() {
    bool applied = false, succeeded = false;
    drain_channel(results.status.receiver, [&](git::GitStatusResult result) {
        // Another repository's, or an older job's of this one: the running
        // refresh is still awaited.
        if (!repository_matches(git.repository_root, result.root) || !git.refresh_job ||
            result.refresh != git.refresh_number)
            return;
        git.refresh_job.reset();
        applied = true;
        if (!result.outcome) {
            // The lists and the ignored paths stay: a failed run says nothing
            // about them.
            git.status.reset();
            git.path_states.states.clear();
            git.status_error = std::move(result.outcome.error().message);
            ++git.status_generation;
            return;
        }
        succeeded = true;
        apply_status(std::move(*result.outcome), std::move(result.refs));
    });
    if (!applied) return;

    ask_repository_trust(*this);
    if (git.refresh_again) {
        git.refresh_again = false;
        refresh_git_status();
    }
    if (succeeded) {
        refresh_git_diff_tabs();
        prefill_merge_message(*this);
    }
    needs_redraw = true;
}

void App::apply_status(git::GitStatus status, std::optional<git::GitRefListing> refs) {
    const std::optional<std::string>& head = status.head_id;
    // A first status after discovery reloads nothing. Branch lists compare
    // entry by entry (name, upstream, commit, current and remote flags).
    const bool reload_history =
        git.status && (git.status->head_id != head || (refs && refs->branches != git.branches));

    // HEAD texts and the hunks against them belonged to the old HEAD.
    if (change_markers.head_id != head) {
        change_markers.head_id = head;
        change_markers.clear();
    }
    // Changes left out of a commit were picked against the old HEAD.
    const SeenHead seen{true, head};
    if (commit_panel.seen_head != seen) {
        commit_panel.seen_head = seen;
        if (!commit_panel.excluded_hunks.empty()) {
            commit_panel.excluded_hunks.clear();
            ++commit_panel.check_version;
        }
    }

    build_path_kinds(git.path_states.states, status.entries, git.repository_root->native());
    // The ignored paths move into the tree's set: the status keeps none.
    platform::PathSet& ignored = git.path_states.ignored;
    ignored.clear();
    ignored.reserve(status.ignored.size());
    for (std::string& path : status.ignored)
        ignored.insert(std::move(path));
    status.ignored.clear();
    status.ignored.shrink_to_fit();
    git.path_states.root = *git.repository_root;

    // A status that stays truncated is announced once.
    if (status.truncated && !(git.status && git.status->truncated))
        show_error_notice(i18n::format_message_current(
            "git-status-truncated", i18n::MessageArgs().set("count", git::GIT_STATUS_ENTRY_LIMIT)));
    git.status = std::move(status);

    if (refs) {
        git.branches = std::move(refs->branches);
        git.stashes = std::move(refs->stashes);
        // A linked worktree's title names its main repository.
        if (refs->worktrees && *refs->worktrees != git.worktrees) {
            git.worktrees = std::move(*refs->worktrees);
            update_window_title();
        }
    }
    git.status_error.reset();

    // The undo banner's last commit follows HEAD.
    if (commit_panel.last_commit_head != seen) {
        commit_panel.last_commit_head = seen;
        if (!head || (commit_panel.last_commit && commit_panel.last_commit->oid != *head))
            commit_panel.last_commit.reset();
        if (head) start_git_last_commit_info(*this);
    }

    if (reload_history) reload_history_tabs(*this);
    ++git.status_generation;
}

void start_git_last_commit_info(App& app) {
    if (!app.git.repository_root) return;
    git::CommitPanelJob job{app.results.commit.sender, app.git.repository_root->native(),
                            app.git.context_slot, app.git_job_environment()};
    app.start_git_job([job = std::move(job)]() mutable { git::git_last_commit_info_job(std::move(job)); },
                      UserEvent::CommitJobFinished{});
}

void prefill_merge_message(App& app) {
    CommitPanel& panel = app.commit_panel;
    const std::optional<git::GitOperation> operation =
        app.git.status ? app.git.status->operation : std::nullopt;
    if (!operation || *operation == git::GitOperation::Rebase) {
        panel.merge_message_prefilled = false;
        return;
    }
    // A message of the user's own is never replaced; once it is emptied a
    // later status fills it.
    TextField& field = app.git_fields.commit_message;
    if (panel.merge_message_prefilled ||
        field.text.find_first_not_of(" \t\r\n\f\v") != std::string::npos)
        return;
    if (!app.git.repository_root || !git::git_context_cached(*app.git.context_slot)) return;
    const std::optional<std::string> git_dir = git::resolve_git_dir(app.git.repository_root->native());
    if (!git_dir) return;
    std::ifstream file(platform::path_join(*git_dir, "MERGE_MSG"), std::ios::binary);
    if (!file) return;
    std::ostringstream read;
    read << file.rdbuf();
    if (file.bad()) return;
    const std::string text = std::move(read).str();
    if (!platform::utf8_is_valid(text)) return;

    // git's comment lines go; empty lines stay.
    std::string message;
    size_t start = 0;
    bool first = true;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string_view line(text.data() + start, end - start);
        if (!line.starts_with('#')) {
            if (!first) message += '\n';
            message += line;
            first = false;
        }
        start = end + 1;
    }
    const size_t begin = message.find_first_not_of(" \t\r\n\f\v");
    message = begin == std::string::npos
                  ? std::string()
                  : message.substr(begin, message.find_last_not_of(" \t\r\n\f\v") - begin + 1);
    if (field.text != message) (void)field.set_text(message);
    panel.merge_message_prefilled = true;
}

} // namespace zand::app
