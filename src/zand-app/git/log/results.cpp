// What the history channel brings: pages of the log (the running `git log`
// kept for the next page), a commit's details, the files between two
// compared commits, and a commit file's diff for its tab.

#include "zand-app/app/app.h"
#include "zand-app/diff/state/diff_tabs.h"
#include "zand-app/git/state/git_state.h"
#include "zand-app/git/internal.h"
#include "zand-app/git/state/git_log_tab.h"
#include "zand-config/app_state.h"
#include "zand-editor/document_list.h"
#include "zand-platform/path_components.h"

#include <algorithm>
#include <utility>

namespace zand::app {

namespace {

// The file of the history's path first: the same path, else the same name.
void put_filtered_file_first(std::vector<git::GitChangedFile>& files, const std::string& path) {
    auto same_path = [&](const git::GitChangedFile& f) { return platform::paths_equal(f.path, path); };
    // The whole path is tried over the entire list before any name is, so a file of the same name
    // in another directory can't win over the exact one.
    auto found = std::ranges::find_if(files, same_path);
    if (found == files.end()) {
        const std::string name = std::filesystem::path(path).filename().native();
        found = std::ranges::find_if(
            files, [&](const git::GitChangedFile& f) { return std::filesystem::path(f.path).filename() == name; });
    }
    // Moves the one file to the front and keeps the order of the rest: [a, b, c] with c found
    // becomes [c, a, b].
    if (found != files.end()) std::rotate(files.begin(), found, found + 1);
}

} // namespace

// Each kind of result goes to its own handler and is moved out of the variant; the last branch
// takes whatever the three tests before it leave over.
void App::apply_git_log_result(git::GitLogResult result) {
    std::visit(
        [&]<class R>(R& r) {
            if constexpr (std::is_same_v<R, git::GitLogPageResult>)
                apply_git_log_page(std::move(r));
            else if constexpr (std::is_same_v<R, git::GitCommitDetailsResult>)
                apply_git_commit_details(std::move(r));
            else if constexpr (std::is_same_v<R, git::GitCommitFilesResult>)
                apply_git_compare_files(std::move(r));
            else
                apply_git_commit_file_diff(*this, std::move(r));
        },
        result.kind);
}

// Takes a page only if its tab still exists, was waiting for one, and has the page's generation. A
// page of an older generation adds nothing, but if a reload was pending it starts the load that
// had to wait for it.
void App::apply_git_log_page(git::GitLogPageResult page) {
    size_t index = 0;
    GitLogTab* tab = git_log_tab_by_id(page.tab_id, &index);
    // A closed tab's stream goes with the page, killing its git.
    if (!tab) return;
    const bool was_loading = tab->loading;
    const bool reload = tab->reload_pending;
    tab->loading = false;
    if (!was_loading) return;
    if (page.generation != tab->generation) {
        if (reload) start_git_log_page(page.tab_id);
        return;
    }

    // Worked out before the rows are cleared or added to, since both change the answer; the
    // selection at the end depends on it.
    bool first_page = tab->reset_pending || tab->log.rows.empty();
    std::unique_ptr<git::StreamedChild> stream;
    if (!page.outcome) {
        // A failed page empties the list, earlier pages included, and leaves the error text in its
        // place.
        tab->clear_log();
        tab->exhausted = true;
        tab->load_error = page.outcome.error().message;
    } else {
        git::GitLogPage& got = *page.outcome;
        // The old rows stay in the tab until the new ones are here, and go only now.
        if (tab->reset_pending) tab->clear_log();
        tab->load_error.reset();
        // A short page means the end of the log: 150 commits for 200 requested ends it, while
        // exactly 200 leaves it open and the next page has to tell.
        tab->exhausted = got.commits.size() < tab->requested;
        // A text, author or file filter leaves gaps in the history: no lines.
        const git::GraphHistory history = !tab->filter.query.empty() || tab->filter.author || tab->filter.path
                                              ? git::GraphHistory::Narrowed
                                              : git::GraphHistory::Connected;
        GitLog& log = tab->log;
        log.rows.reserve(log.rows.size() + got.commits.size());
        for (git::GitLogCommit& commit : got.commits) {
            // The row isn't pushed yet, so the current size is the index it will get. The graph
            // row also has to come before the push, which moves the commit's oid and parents away.
            if (!log.head_row && commit_carries_head(commit)) log.head_row = log.rows.size();
            log.graph.add_commit_graph_row(commit.oid, commit.parents, history);
            log.rows.push_back(std::move(commit));
        }
        if (!tab->exhausted) stream = std::move(got.stream);
    }
    // The stream is stored with its generation for the next page; without one, any stream left
    // from an earlier page of this tab is dropped.
    if (stream)
        git_log.git_log_streams[page.tab_id] = GitLogStream{page.generation, std::move(stream)};
    else
        git_log.git_log_streams.erase(page.tab_id);

    // select_git_commit works on the active document, so a first page that lands in a background
    // tab selects nothing. The commit whose details are already shown is preferred, then the HEAD
    // row, then row 0.
    if (first_page && !tab->selected && !tab->log.rows.empty() && documents.active == index) {
        std::optional<size_t> row;
        if (tab->details) row = find_log_row_by_oid(tab->log.rows, tab->details->oid);
        if (!row) row = tab->log.head_row;
        select_git_commit(row.value_or(0));
    }
    needs_redraw = true;
}

void App::apply_git_commit_details(git::GitCommitDetailsResult result) {
    // Taken off before the tab is looked up: if the tab is gone, the commit must still be free to
    // be requested again.
    git_log.git_details_in_flight.erase(result.oid);
    GitLogTab* tab = git_log_tab_by_id(result.tag);
    if (!tab) return;
    git::GitCommitDetails details;
    details.oid = std::move(result.oid);
    if (!result.message)
        details.error = result.message.error().message;
    else if (!result.files)
        details.error = result.files.error().message;
    if (result.message) details.message = std::move(*result.message);
    // Set even on failure, then to an empty list: select_git_commit takes a missing list to mean
    // that the details are still to come.
    details.files = result.files ? std::move(*result.files) : std::vector<git::GitChangedFile>{};
    if (tab->filter.path && !details.files->empty()) put_filtered_file_first(*details.files, *tab->filter.path);

    // Failed details aren't cached, so selecting the commit again later can ask again. An older
    // entry of the same commit goes first, which keeps oids unique and makes this one the newest.
    if (!details.error) {
        std::erase_if(tab->details_cache, [&](const git::GitCommitDetails& d) { return d.oid == details.oid; });
        // Leaves room for the entry pushed next: with a limit of 3 and three entries, the last two
        // stay and the push makes three again.
        if (tab->details_cache.size() >= GIT_DETAILS_CACHE_SIZE)
            tab->details_cache.erase(tab->details_cache.begin(),
                                     tab->details_cache.end() - (GIT_DETAILS_CACHE_SIZE - 1));
        tab->details_cache.push_back(details);
    }
    // Details fetched ahead for a neighbouring row end here, cached but not shown; so do those of
    // a commit the user has since moved away from.
    if (!tab->details || tab->details->oid != details.oid) return;
    tab->details = std::move(details);
    git_log.git_details_deadline.reset();
    // The request to open the first file is cleared before it is carried out, so it is served
    // once.
    if (git_log.git_pending_first_file == tab->details->oid) {
        git_log.git_pending_first_file.reset();
        open_first_commit_file_diff();
    }
    needs_redraw = true;
}

void App::apply_git_compare_files(git::GitCommitFilesResult result) {
    GitLogTab* tab = git_log_tab_by_id(result.tag);
    // Both ends must still match, as another pair may have been chosen while the job ran.
    if (!tab || !tab->compare || tab->compare->first != result.base || tab->compare->second != result.commit) return;
    git_log.git_details_deadline.reset();
    if (result.files) {
        tab->compare->files = std::move(*result.files);
        tab->compare->error.reset();
    } else {
        tab->compare->files = std::vector<git::GitChangedFile>{};
        tab->compare->error = result.files.error().message;
    }
    needs_redraw = true;
}

void apply_git_commit_file_diff(App& app, git::GitCommitFileDiffResult result) {
    // A diff that belongs to a repository other than the open one is dropped without a notice.
    if (!app.git.repository_root || !platform::paths_equal(app.git.repository_root->native(), result.root))
        return;
    if (!result.outcome) {
        app.show_notice_owned(std::move(result.outcome.error().message));
        return;
    }
    editor::DiffTabState diff{std::move(**result.outcome)};
    const size_t index =
        app.documents.show_diff_tab(app.diff_tabs.commit_file_tab, result.label, std::move(diff));
    editor::Document& tab = app.documents.documents[index];
    // Remembered so that the next commit file's diff is shown with this tab's id at hand.
    app.diff_tabs.commit_file_tab = tab.id;
    if (const editor::DiffTabState* shown = tab.diff_tab.get()) tab.scroll_y = first_change_scroll(shown->view);
    app.focus = Focus::Editor;
    app.relayout();
    app.clamp_active_editor_scroll();
    app.needs_redraw = true;
}

} // namespace zand::app
