#pragma once
// What the files of the repository share of the window, and no other room
// calls.

#include "zand-app/app/app.h"
#include "zand-app/git/state/git_form.h"
#include "zand-app/git/state/git_state.h"
#include "zand-app/git/state/git_log_tab.h"
#include "zand-app/input/state/menu_action.h"
#include "zand-git/commit.h"
#include "zand-git/operations.h"

namespace zand::app {

// Fills an empty commit message from MERGE_MSG during a merge,
// cherry-pick or revert.
void prefill_merge_message(App& app);
// The trust question after a status (git/trust_question.cpp).
void ask_repository_trust(App& app);
// What a new status asks of the history views: their tabs reload.
void reload_history_tabs(App& app);
// The first half of `App::start_git_operation` for starters that run
// their job themselves: the request of the operation now marked busy,
// none when refused.
std::optional<git::OperationRequest> begin_git_operation(App& app, std::string label);
// Continue and abort of the operation in progress, already marked busy.
void start_git_continue(App& app, git::OperationRequest request, git::GitOperation operation);
void start_git_abort(App& app, git::OperationRequest request, git::GitOperation operation);
void git_form_activate(App& app, GitFormTarget element);
WorktreeNameMatch classify_worktree_name(const App& app, std::string_view name);
void confirm_worktree_elsewhere(App& app, std::string name, std::filesystem::path folder);
void checkout_in_new_worktree(App& app, git::GitBranchRef branch, std::filesystem::path folder,
                              std::vector<std::string> patterns, bool new_window);
void checkout_in_default_worktree(App& app, git::GitBranchRef branch);
void apply_git_follow_up(App& app, git::GitFollowUp follow_up);
// The comparison of two revisions, older first, in the active history
// tab (git/log/compare.cpp).
void start_git_commit_files(App& app, std::string from, std::string to);
void commit_list_extend_to_path(App& app, const std::string& path);
void commit_list_reveal_selected(App& app);
// The commit and what goes with it (git/commit_actions.cpp).
void start_git_commit(App& app, git::CommitRequest request);
void start_undo_commit(App& app);
// Operations the panel starts (git/operations.cpp) and the last-commit
// read after HEAD moved (git/status_results.cpp).
void start_git_rebase_continue(App& app, std::string label, std::vector<std::string> paths);
void start_git_last_commit_info(App& app);
// What blame asks of the history tab (git/log/model.cpp,
// git/log/selection.cpp): the index of a loaded commit, selecting it, the
// whole history with a commit to select once loaded, its first page.
std::optional<size_t> git_log_loaded_commit(const App& app, uint64_t log, std::string_view oid);
void show_whole_git_log(App& app, uint64_t log, std::string select);
// The active history tab's rectangles in the editor area, and the
// commit rows its list shows.
GitLogLayout active_git_log_layout(const App& app);
size_t git_log_visible_row_count(const App& app);
// The "uncommitted changes" row shows above the commits: an empty
// filter and a status with changes.
bool git_log_shows_uncommitted_row(const App& app, const GitLogTab& tab);
void apply_git_commit_file_diff(App& app, git::GitCommitFileDiffResult result);
void start_git_commit_details(App& app, uint64_t tab, std::string oid, std::optional<std::string> parent);
void compare_git_commits(App& app, size_t a, size_t b);
void clear_git_log_compare(App& app);
// A changed file's menu action, with its row in the details pane and
// its absolute path.
void commit_file_menu_action(App& app, MenuActionTag action, size_t file, const std::filesystem::path& path);
void revert_change(App& app, size_t hunk);
// A press on an overview mark: scrolls to that change.
void goto_change_index(App& app, size_t hunk);

} // namespace zand::app
