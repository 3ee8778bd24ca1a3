// The other worktrees of the window's repository: where a new one goes,
// switching and pruning, checking a branch out into a new worktree, and
// removal as a chain that re-validates at every step (check operation →
// question → folder to the trash → git's record). A worktree another window
// shows is never removed from here.

#include "zand-app/app/app.h"
#include "zand-app/app/state/app_shared.h"
#include "zand-app/frame/state/dialog.h"
#include "zand-app/frame/state/dialog_answers.h"
#include "zand-app/git/state/git_form.h"
#include "zand-app/git/state/git_state.h"
#include "zand-app/git/internal.h"
#include "zand-app/git/operations.h"
#include "zand-app/workspace/state/tree_commands.h"
#include "zand-config/app_state.h"
#include "zand-config/settings.h"
#include "zand-editor/backup_store.h"
#include "zand-editor/find/search_matcher.h"
#include "zand-git/operations.h"
#include "zand-git/worktrees.h"
#include "zand-i18n/format_message.h"
#include "zand-platform/path_components.h"
#include "zand-platform/path_display.h"
#include "zand-platform/utf8.h"
#include "zand-workspace/worktree_paths.h"

#include <algorithm>
#include <system_error>
#include <utility>

namespace zand::app {

namespace {

using git::OperationRequest;

// Turns worktree commands into a notice, a question or a git job, working from the worktree list,
// branch list and busy state kept in the window's `git` member. What a job needs is gathered here
// into an action struct and moved into its lambda, so the lambdas themselves read no window state.
// For removal, check_worktree starts the check, confirm_worktree_removal turns a check's facts
// into a dialog, and remove_worktree acts on the worktree and branch it is given. Entry 0 of the
// list counts as the main worktree and is never a candidate for removal.
std::string message(std::string_view id) {
    return i18n::format_message_current(id);
}

// The name may come from a path or a git ref, which are plain bytes that need not be valid UTF-8,
// so it is made printable before it enters the message.
std::string message_named(std::string_view id, std::string_view name) {
    return i18n::format_message_current(id, i18n::MessageArgs().set("name", platform::utf8_lossy(name)));
}

// The folder that holds the repository's worktrees: the first listed (the
// main worktree), else the window's repository root.
std::optional<std::string> main_folder(const GitState& git) {
    // The list is asked first because the window may itself show a linked worktree. Its repository
    // root is then that linked folder, and a new worktree would be placed relative to it instead
    // of the main one.
    if (!git.worktrees.empty()) return git.worktrees.front().path;
    if (git.repository_root) return git.repository_root->native();
    return std::nullopt;
}

// False when the window has no repository root. Callers use it to refuse the removal of the folder
// this window is showing.
bool is_own_worktree(const GitState& git, const git::GitWorktree& worktree) {
    return git.repository_root && platform::paths_equal(worktree.path, git.repository_root->native());
}

std::string text_of(const std::filesystem::path& path) {
    return platform::utf8_lossy(path.native());
}

// "2 modified files and 1 untracked file", either part alone when the
// other count is 0.
std::string uncommitted_files(uint64_t modified, uint64_t untracked) {
    std::string files;
    if (modified > 0)
        files = i18n::format_message_current("git-worktree-modified-files",
                                             i18n::MessageArgs().set("count", modified));
    if (untracked > 0) {
        if (!files.empty()) files += message("git-worktree-files-separator");
        files += i18n::format_message_current("git-worktree-untracked-files",
                                              i18n::MessageArgs().set("count", untracked));
    }
    // Empty when both counts are 0; confirm_worktree_removal calls this only when their sum is
    // above 0.
    return files;
}

} // namespace

std::optional<std::filesystem::path> App::new_worktree_folder(std::string_view branch,
                                                              const std::optional<std::string>& parent) const {
    // An explicit parent wins over the worktree root setting and needs no known repository. Only
    // the default location below depends on the main folder.
    if (parent) return workspace::worktree_dir_for_branch(*parent, branch);
    std::optional<std::string> main = main_folder(git);
    if (!main) return std::nullopt;
    const std::optional<std::string>& root = settings.git.worktree_root;
    // The setting is passed as a view into `settings`, so nothing is copied; an unset root stays
    // nullopt and leaves the choice to new_worktree_path.
    return workspace::new_worktree_path(*main, root ? std::optional<std::string_view>(*root) : std::nullopt,
                                        branch);
}

std::string App::worktree_location_label(std::string_view name) const {
    std::optional<std::filesystem::path> location =
        new_worktree_folder(name.empty() ? std::string_view("…") : name, std::nullopt);
    if (!location) return {};
    std::optional<std::filesystem::path> relative_to;
    // With a worktree root set, relative_to stays empty and the location is not shortened against
    // the main worktree's parent.
    if (!settings.git.worktree_root) {
        // main_folder has a value here: no parent was passed above, so without a main folder
        // new_worktree_folder would have returned nullopt and this function would have ended. For
        // a main worktree /src/app the parent is /src.
        std::filesystem::path parent = std::filesystem::path(*main_folder(git)).parent_path();
        std::error_code error;
        // The error_code overload makes an unreadable parent count as missing instead of throwing
        // while a label is being built.
        if (!parent.empty() && std::filesystem::exists(parent, error)) relative_to = std::move(parent);
    }
    return platform::path_for_display(*location, relative_to);
}

void App::switch_worktree() {
    // Fewer than two entries covers both a repository with only its main worktree and a list that
    // is still empty.
    if (git.worktrees.size() < 2) {
        show_notice(message("git-worktree-only-one"));
        return;
    }
    if (!sidebar_visible) {
        // The menu opens under the sidebar's label, which has its place only
        // once a frame with the sidebar was painted.
        set_sidebar_visible(true);
        relayout();
        redraw();
    }
    open_sidebar_menu_primary();
    needs_redraw = true;
}

void App::prune_worktrees() {
    (void)start_git_operation(message("git-op-prune-worktrees"),
                              [](OperationRequest r) { git::git_worktree_prune_job(std::move(r)); });
}

void App::check_worktree(size_t index) {
    // Entry 0 is the main worktree, which git cannot remove. The upper bound also covers an empty
    // list and an index taken from an older, longer one.
    if (index == 0 || index >= git.worktrees.size()) return;
    const git::GitWorktree& worktree = git.worktrees[index];
    // The window's own folder and locked worktrees are passed over without a notice;
    // remove_worktree repeats both tests later, because either may change in between.
    if (is_own_worktree(git, worktree) || worktree.locked) return;
    const std::string name = workspace::repo_name_from_path(worktree.path);
    if (find_window_with_folder(*shared, worktree.path, window_id)) {
        confirm_worktree_elsewhere(*this, name, worktree.path);
        return;
    }
    // Head and path are copied, since `worktree` refers into git.worktrees and the job must not
    // depend on that list staying as it is.
    git::WorktreeCheckAction action{worktree.head, worktree.path};
    (void)start_git_operation(message_named("git-op-check-worktree", name),
                              [action = std::move(action)](OperationRequest r) mutable {
                                  // The lambda is mutable so that the captured action can be moved
                                  // out, which makes it good for a single run.
                                  git::git_worktree_check_job(std::move(r), std::move(action));
                              });
}

void App::confirm_worktree_removal(git::WorktreeCheckFacts facts) {
    // Git deletes only a merged branch, so only such a branch is offered.
    std::optional<std::string> offered;
    if (facts.merged) offered = std::move(facts.branch);
    // Removal trashes a folder and may delete a branch: it never runs
    // without an answer, and a window that cannot ask answers Cancel.
    if (!native_window) return;
    // Another dialog may have opened while the check was running. The facts are then dropped, and
    // the removal has to be requested again.
    if (dialog) {
        show_notice(message("git-worktree-close-dialog-first"));
        return;
    }
    const std::string name = workspace::repo_name_from_path(facts.path);
    ConfirmDialog question;
    question.title = message_named("git-worktree-remove-confirm", name);
    question.detail = message("git-worktree-remove-confirm-detail");
    // Each kind of possible loss adds its own paragraph; a count of 0 adds nothing.
    if (facts.unreachable > 0)
        question.detail += "\n\n" + i18n::format_message_current("git-worktree-remove-unreachable",
                                                                 i18n::MessageArgs().set("count", facts.unreachable));
    if (facts.modified + facts.untracked > 0)
        question.detail +=
            "\n\n" + i18n::format_message_current(
                         "git-worktree-remove-uncommitted",
                         i18n::MessageArgs().set("files", uncommitted_files(facts.modified, facts.untracked)));
    // Enter stays with Remove and Escape with Cancel whichever button comes first, as the keys
    // belong to the buttons and not to their positions.
    DialogButton remove{message("git-worktree-remove-button"), DIALOG_KEY_ENTER, true};
    DialogButton cancel{message("common-cancel"), DIALOG_KEY_ESCAPE};
    // What cannot be recovered puts Cancel first.
    const bool at_risk = facts.unreachable + facts.modified + facts.untracked > 0;
    if (at_risk)
        question.buttons = {std::move(cancel), std::move(remove)};
    else
        question.buttons = {std::move(remove), std::move(cancel)};
    // Without an offered branch no check box text is set, and the answer handler receives an empty
    // branch.
    if (offered) {
        question.check_label = i18n::format_message_current("git-worktree-remove-delete-branch",
                                                            i18n::MessageArgs().set("branch", *offered));
        question.check_state = true;
    }
    // The last argument is the position of Remove in `buttons`: 1 when at risk, otherwise 0. It
    // must change together with the order chosen above, or an answer of Cancel would be taken for
    // Remove.
    question.on_answer = remove_worktree_answer(std::filesystem::path(facts.path), std::move(offered), at_risk ? 1 : 0);
    (void)open_dialog(std::move(question));
}

// Used before the check and again before the removal. When no question can be asked, because there
// is no native window or a dialog is already open, a notice naming the worktree takes its place.
// Neither path removes anything.
void confirm_worktree_elsewhere(App& app, std::string name, std::filesystem::path shown) {
    if (!app.native_window || app.dialog) {
        app.show_error_notice(message_named("git-worktree-close-window-first", name));
        return;
    }
    ConfirmDialog question;
    question.title = message_named("git-worktree-open-elsewhere", name);
    question.detail = message("git-worktree-open-elsewhere-detail");
    question.buttons = {{message("git-worktree-switch-to-window"), DIALOG_KEY_ENTER},
                        {message("common-cancel"), DIALOG_KEY_ESCAPE}};
    question.on_answer = worktree_elsewhere_answer(std::move(shown));
    (void)app.open_dialog(std::move(question));
}

// Works from a path, not an index, because positions in the list may have shifted since the
// question. An entry that is gone, is now the main or own worktree, or has been locked ends the
// removal silently.
void App::remove_worktree(std::filesystem::path worktree, std::optional<std::string> branch) {
    // The list may have changed since the question: the entry is found anew.
    auto found = std::ranges::find_if(
        git.worktrees, [&](const git::GitWorktree& w) { return platform::paths_equal(w.path, worktree.native()); });
    // The end() test has to come first, as the later ones dereference `found`.
    if (found == git.worktrees.end() || found == git.worktrees.begin() || is_own_worktree(git, *found) ||
        found->locked)
        return;
    // Checked before anything moves: a refused operation must leave the
    // folder where it is.
    if (git.busy_operation) {
        show_notice(message("git-op-busy"));
        return;
    }
    const std::string name = workspace::repo_name_from_path(found->path);
    // Asked again because another window may have opened this folder after check_worktree looked.
    if (find_window_with_folder(*shared, worktree, window_id)) {
        confirm_worktree_elsewhere(*this, name, std::move(worktree));
        return;
    }
    // The folder goes to the trash first, so git never deletes files itself.
    platform::ErrorOr<void> moved = tree_commands.trash ? tree_commands.trash(worktree) : trash_with_desktop(worktree);
    // A failed move ends the chain before git is involved, so git's record and the branch stay as
    // they were.
    if (!moved) {
        show_error_notice(i18n::format_message_current(
            "git-worktree-trash-failed", i18n::MessageArgs().set("name", name).set("error", moved.error().text())));
        return;
    }
    git::WorktreeRemoveAction action{text_of(worktree), std::move(branch)};
    (void)start_git_operation(message_named("git-op-remove-worktree", name),
                              [action = std::move(action)](OperationRequest r) mutable {
                                  git::git_worktree_remove_job(std::move(r), std::move(action));
                              });
}

// Fills the action for a checkout of a local or remote branch into `target`. The branch is taken
// by value because its name is moved into the action at the end.
void checkout_in_new_worktree(App& app, git::GitBranchRef branch, std::filesystem::path target,
                              std::vector<std::string> patterns, bool new_window) {
    // An own copy, because branch.name is moved out below while this text is still needed for the
    // operation's title.
    const std::string local(ref_short_name(branch));
    git::WorktreeAddTrackingAction action;
    action.folder = text_of(target);
    action.local_branch = local;
    // A local branch exists by definition, so the list is searched only for a remote one. If the
    // short name is "fix", the result is true only when a non-remote branch named exactly "fix" is
    // listed.
    action.local_exists =
        !branch.is_remote || std::ranges::any_of(app.git.branches, [&](const git::GitBranchRef& b) {
            return !b.is_remote && b.name == local;
        });
    // Comes after the last use of the branch's name, since the move leaves it unspecified.
    action.listed_branch = std::move(branch.name);
    action.copy_patterns = std::move(patterns);
    action.new_window = new_window;
    (void)app.start_git_operation(message_named("git-op-checkout-new-worktree", local),
                                  [action = std::move(action)](OperationRequest r) mutable {
                                      git::git_worktree_add_tracking_job(std::move(r), std::move(action));
                                  });
}

void checkout_in_default_worktree(App& app, git::GitBranchRef branch) {
    std::optional<std::filesystem::path> target =
        app.new_worktree_folder(ref_short_name(branch), std::nullopt);
    // No folder can be proposed when neither the worktree list nor the repository root is known;
    // the request then ends without a notice.
    if (!target) return;
    // The target was computed first because the branch is moved away here. The copy patterns come
    // from the settings, and the last argument asks for a new window.
    checkout_in_new_worktree(app, std::move(branch), std::move(*target), app.settings.git.worktree_copy,
                             true);
}

std::optional<git::GitBranchRef> App::local_branch_for_new_worktree(std::string_view name) const {
    WorktreeNameMatch match = classify_worktree_name(*this, name);
    // A name that matches only a remote branch also yields nullopt, so callers get a value for
    // existing local branches alone.
    if (match.kind != WorktreeNameMatch::Kind::ExistingBranch || match.branch.is_remote) return std::nullopt;
    // The explicit move is needed: returning a member of a local object would otherwise copy it.
    return std::move(match.branch);
}

void App::update_window_title() {
    if (!folder) return;
    std::string title = platform::path_file_name_lossy(*folder);
    if (git.repository_root && git.worktrees.size() > 1) {
        // Starting at the second entry leaves out the main worktree, so a window on it keeps the
        // plain folder name. The size test above guarantees that begin() + 1 is valid. A window on
        // /src/app-fix whose main worktree is /src/app gets the title "app-fix — app".
        auto linked = std::find_if(git.worktrees.begin() + 1, git.worktrees.end(), [&](const git::GitWorktree& w) {
            return platform::paths_equal(w.path, git.repository_root->native());
        });
        if (linked != git.worktrees.end())
            title += " — " + workspace::repo_name_from_path(git.worktrees.front().path);
    }
    set_window_title(native_window.get(), title);
}

} // namespace zand::app
