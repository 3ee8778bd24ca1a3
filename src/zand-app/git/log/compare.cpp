// Two commits of the history tab compared, and a changed file of a commit
// or of a comparison opened as a diff in the one commit file diff tab, with
// that tab's next and previous file.

#include "zand-app/app/app.h"
#include "zand-app/app/state/result_channels.h"
#include "zand-app/git/state/git_state.h"
#include "zand-app/git/internal.h"
#include "zand-app/git/log/details_text.h"
#include "zand-app/git/state/git_log_tab.h"
#include "zand-app/git/log/log_jobs.h"
#include "zand-app/git/operations.h"
#include "zand-i18n/format_message.h"
#include "zand-platform/path_display.h"

#include <algorithm>
#include <chrono>
#include <utility>

namespace zand::app {

namespace {


} // namespace

// Decides which changed files the history tab lists, and starts the jobs that load a comparison or
// one file's diff. Comparing and opening a diff both fill a request on the main thread and move it
// into a job, which reports through the history channel. An opened diff leaves its tab id and file
// index behind, from which step_commit_file_diff finds the neighbouring file. File indices refer
// to the list git_log_shown_files returns at that moment, so they are checked again on each use.
const std::vector<git::GitChangedFile>* git_log_shown_files(const GitLogTab& tab) {
    // A comparison still loading gives null rather than the selected commit's files, which would
    // be the wrong list.
    if (tab.compare) return tab.compare->files ? &*tab.compare->files : nullptr;
    if (!tab.selected || *tab.selected >= tab.log.rows.size() || !tab.details || !tab.details->files) return nullptr;
    // The loaded details may still belong to the commit selected before; comparing ids keeps its
    // files from passing for the new one's.
    if (tab.details->oid != tab.log.rows[*tab.selected].oid) return nullptr;
    return &*tab.details->files;
}

// Takes two row indices in either order: rows 2 and 5 compare from row 5's commit to row 2's.
void compare_git_commits(App& app, size_t a, size_t b) {
    const GitLogTab* tab = app.active_git_log_tab();
    if (!tab || a >= tab->log.rows.size() || b >= tab->log.rows.size()) return;
    // Rows run newest first: the larger index is the older commit.
    const size_t older = std::max(a, b), newer = std::min(a, b);
    start_git_commit_files(app, tab->log.rows[older].oid, tab->log.rows[newer].oid);
}

// Puts the tab into comparison at once, with no files yet, then starts the job that lists them.
// The focus on the file list is dropped even when no tab or repository lets the job start.
void start_git_commit_files(App& app, std::string from, std::string to) {
    app.git_log.git_details_file_focus = false;
    editor::Document* doc = app.active_document();
    GitLogTab* tab = doc ? git_log_tab(*doc) : nullptr;
    if (!app.git.repository_root || !tab) return;
    // Copies both ids, which are moved into the request further down, so this must come first.
    tab->compare = GitLogCompare{from, to, std::nullopt, std::nullopt};
    tab->details_scroll = 0;
    app.git_log.git_details_deadline = shell::monotonic_now() + LOADING_TEXT_DELAY;

    git::GitCommitFilesRequest request;
    request.sender = app.results.history.sender;
    request.root = app.git.repository_root->native();
    request.base = std::move(from);
    request.commit = std::move(to);
    // The document id travels with the request to tell which tab it was made for.
    request.tag = doc->id;
    request.slot = app.git.context_slot;
    request.environment = app.git_job_environment();
    start_git_log_job(
        app, [request = std::move(request)]() mutable { git::git_commit_files_job(std::move(request)); });
    app.needs_redraw = true;
}

// Leaves the comparison, after which git_log_shown_files goes back to the selected commit's
// details.
void clear_git_log_compare(App& app) {
    app.git_log.git_details_file_focus = false;
    GitLogTab* tab = app.active_git_log_tab();
    if (!tab || !tab->compare) return;
    tab->compare.reset();
    tab->details_scroll = 0;
    app.needs_redraw = true;
}

// Opens the file at this index of the tab's shown files; an index past the end, or a list not
// loaded, does nothing.
void App::start_git_commit_file_diff(uint64_t id, size_t file) {
    GitLogTab* tab = git_log_tab_by_id(id);
    if (!git.repository_root || !tab) return;
    const std::vector<git::GitChangedFile>* files = git_log_shown_files(*tab);
    if (!files || file >= files->size()) return;
    const git::GitChangedFile& changed = (*files)[file];
    const std::string name = platform::path_file_name_lossy(changed.path);

    git::GitCommitFileDiffRequest request;
    if (tab->compare) {
        // The pair is held older first, so the older commit is the base and the newer one the
        // commit.
        request.commit = tab->compare->second;
        request.base = tab->compare->first;
        request.label = name + " · " + std::string(short_oid(tab->compare->first)) + "…" +
                        std::string(short_oid(tab->compare->second));
    } else {
        // No check of the selection is needed here: outside a comparison, git_log_shown_files
        // returned a list only because the selected row exists.
        const git::GitLogCommit& commit = tab->log.rows[*tab->selected];
        request.commit = commit.oid;
        // A merge is compared with its first parent; a commit without parents leaves the base
        // unset.
        if (!commit.parents.empty()) request.base = commit.parents.front();
        request.label = name + " · " + std::string(short_oid(commit.oid));
    }
    git_log.git_commit_file_diff_source = std::pair(id, file);

    request.file = changed;
    request.sender = results.history.sender;
    request.root = git.repository_root->native();
    request.slot = git.context_slot;
    request.environment = git_job_environment();
    start_git_log_job(*this, [request = std::move(request)]() mutable {
        git::git_commit_file_diff_job(std::move(request));
    });
}

void App::open_first_commit_file_diff() {
    const editor::Document* doc = active_document();
    if (doc && doc->log_tab) start_git_commit_file_diff(doc->id, 0);
}

void App::open_first_file_of_commit(size_t row) {
    const editor::Document* doc = active_document();
    const GitLogTab* tab = doc ? git_log_tab(*doc) : nullptr;
    if (!tab || row >= tab->log.rows.size()) return;
    // The selected row's own files, or the comparison's.
    const std::vector<git::GitChangedFile>* files = git_log_shown_files(*tab);
    // While comparing, the row is not looked at: the comparison's first file opens whichever row
    // was asked for.
    const bool for_row = tab->compare || tab->selected == row;
    if (files && for_row && !files->empty()) {
        start_git_commit_file_diff(doc->id, 0);
        return;
    }
    // Remembers the commit by id, not by row index, since rows can shift when the log reloads. An
    // empty file list ends up here too.
    git_log.git_pending_first_file = tab->log.rows[row].oid;
}

// Returns true only when a neighbouring file was requested. The active document must be the commit
// file diff tab, while the list comes from the history tab the diff was opened from.
bool App::step_commit_file_diff(bool forward) {
    const editor::Document* doc = active_document();
    const std::optional<std::pair<uint64_t, size_t>> source = git_log.git_commit_file_diff_source;
    if (!doc || !source || diff_tabs.commit_file_tab != doc->id) return false;
    const GitLogTab* tab = git_log_tab_by_id(source->first);
    const std::vector<git::GitChangedFile>* files = tab ? git_log_shown_files(*tab) : nullptr;
    if (!files) return false;
    const size_t at = source->second;
    // Steps stop at both ends without wrapping: with three files, forward from index 2 and back
    // from index 0 return false. The list may have shrunk since, so going back checks the upper
    // bound as well.
    size_t next = 0;
    if (forward && at + 1 < files->size())
        next = at + 1;
    else if (!forward && at > 0 && at - 1 < files->size())
        next = at - 1;
    else
        return false;
    const std::string name = platform::path_file_name_lossy((*files)[next].path);
    const size_t total = files->size();
    start_git_commit_file_diff(source->first, next);
    // The notice counts from one: index 1 of three files shows as 2 of 3.
    show_notice_owned(i18n::format_message_current(forward ? "git-log-next-file" : "git-log-previous-file",
                                                   i18n::MessageArgs()
                                                       .set("name", name)
                                                       .set("index", double(next + 1))
                                                       .set("total", double(total))));
    return true;
}

} // namespace zand::app
