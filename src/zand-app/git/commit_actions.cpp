// What the commit panel does: presses on its buttons and rows, the commit
// with its checks, the sync button, amend, undo, rollback and abort, the
// panel's three menus, opening the panel and the sidebar's changes badge.

#include "zand-app/app/app.h"
#include "zand-app/app/state/result_channels.h"
#include "zand-app/app/state/window_state.h"
#include "zand-app/editor/state/editor_pane.h"
#include "zand-app/editor/state/find_state.h"
#include "zand-app/editor/paint/area.h"
#include "zand-app/frame/state/dialog.h"
#include "zand-app/frame/state/dialog_answers.h"
#include "zand-app/git/commit_panel.h"
#include "zand-app/git/state/git_state.h"
#include "zand-app/git/state/git_text_fields.h"
#include "zand-app/git/state/git_view_state.h"
#include "zand-app/git/internal.h"
#include "zand-app/input/state/input_state.h"
#include "zand-app/settings/state/layout.h"
#include "zand-app/sidebar/state/sidebar_state.h"
#include "zand-app/workspace/state/tree_commands.h"
#include "zand-config/app_state.h"
#include "zand-config/white_space.h"
#include "zand-editor/backup_store.h"
#include "zand-editor/document_list.h"
#include "zand-editor/document_paths.h"
#include "zand-git/conflict_regions.h"
#include "zand-git/repository.h"
#include "zand-i18n/cached_message.h"
#include "zand-i18n/format_message.h"
#include "zand-platform/path_components.h"
#include "zand-platform/path_display.h"
#include "zand-workspace/file_tree.h"

#include <algorithm>
#include <filesystem>

namespace zand::app {

namespace {

namespace fs = std::filesystem;
using git::GitFileStatus;
using Kind = CommitPanelTargetKind;

// The panel stores the files that are not checked, so a file that newly appears in the status
// counts as checked without further work.
bool is_checked(const CommitPanel& panel, const git::GitStatusEntry& entry) {
    return !platform::path_set_contains(panel.unchecked, entry.path);
}

bool rebase_in_progress(const App& app) {
    return app.git.status && app.git.status->operation == git::GitOperation::Rebase;
}

// The overload with an error code makes a deleted or unreachable path give false instead of
// throwing.
bool is_plain_file(const fs::path& path) {
    std::error_code error;
    return fs::is_regular_file(path, error);
}

bool has_conflicted_side(const git::GitStatusEntry& entry) {
    return entry.index == GitFileStatus::Conflicted || entry.worktree == GitFileStatus::Conflicted;
}

// What every job of the panel gets: the panel's channel, the root, the
// window's git context and the login environment.
git::CommitPanelJob panel_job(const App& app) {
    // The root is dereferenced without a test, so callers have to make sure that there is a
    // repository before they build a job.
    return {app.results.commit.sender, app.git.repository_root->string(), app.git.context_slot,
            process_tool_environment()};
}

void full_refresh(App& app) {
    // The flag is set before the refresh is asked for, so that this very refresh can see it.
    app.git.full_refresh = true;
    app.refresh_git_status();
}

// 4. to 9. of the commit, once the checked files' documents are on disk.
void continue_commit(App& app, std::string message) {
    if (!app.git.status) return;
    const git::GitStatus& status = *app.git.status;
    CommitPanel& panel = app.commit_panel;

    // Counts checked files that the status calls conflicted and in which conflict regions can
    // still be read from disk. A file whose regions have been edited away no longer holds up the
    // commit, even if the status still lists it as conflicted.
    size_t unresolved = 0;
    for (const git::GitStatusEntry& entry : status.entries)
        if (is_checked(panel, entry) && has_conflicted_side(entry) && git::read_conflict_regions(entry.path))
            ++unresolved;
    if (unresolved > 0) {
        app.show_notice_owned(i18n::format_message_current(
            "git-commit-unresolved-conflicts", i18n::MessageArgs().set("count", double(unresolved))));
        return;
    }

    git::CommitRequest request;
    const bool operation = status.operation.has_value();
    for (const git::GitStatusEntry& entry : status.entries) {
        if (!is_checked(panel, entry)) continue;
        request.paths.push_back(entry.path);
        // A renamed file brings its old path along, so that the removal of the old name goes into
        // the commit together with the new one.
        if (entry.original_path) request.paths.push_back(*entry.original_path);
        if (entry.worktree == GitFileStatus::Untracked) request.untracked_paths.push_back(entry.path);
        // Files with some hunks left out are passed with those hunks. The continue keeps such a
        // file out of staged_paths, so it isn't described in two ways. The lookup is dereferenced
        // without a test and relies on has_partial_selection having found an entry.
        if (panel.has_partial_selection(entry.path)) {
            request.partial_files.push_back({entry.path, panel.excluded_hunks.find(entry.path)->second});
            continue;
        }
        // Staged changes with more in the work tree: the staged content
        // goes in, as the check box shows.
        const bool staged = entry.index == GitFileStatus::Added || entry.index == GitFileStatus::Renamed ||
                            entry.index == GitFileStatus::Modified;
        // A file modified in the index and again in the work tree is committed with its staged
        // content. One that is modified in the index alone has no worktree status and needs no
        // special entry. During a merge or another operation this list stays empty.
        const bool changed_after = entry.worktree && entry.worktree != GitFileStatus::Untracked &&
                                   entry.worktree != GitFileStatus::Conflicted;
        if (staged && changed_after && !operation) request.staged_paths.push_back(entry.path);
    }
    const bool rebase = status.operation == git::GitOperation::Rebase;
    // An amend may go ahead without files, to change just the message, and a rebase may continue
    // without them.
    if (request.paths.empty() && !panel.amend && !rebase) {
        app.show_notice(ZAND_CACHED_MESSAGE("git-commit-nothing-checked"));
        return;
    }
    // A rebase step goes to its own job. The typed message isn't passed on, and busy isn't set
    // here.
    if (rebase) {
        start_git_rebase_continue(app, std::string(ZAND_CACHED_MESSAGE("git-op-continue-rebase")),
                                  std::move(request.paths));
        return;
    }
    // Set once nothing can turn the commit down any more. The callers read busy afterwards to
    // learn whether a commit is under way, so the early returns above must leave it false.
    panel.busy = true;
    request.message = std::move(message);
    request.amend = panel.amend;
    start_git_commit(app, std::move(request));
}

void start_sync(App& app) {
    // One repository operation runs at a time: a press during another one gets a notice and isn't
    // queued.
    if (app.git.busy_operation) {
        app.show_notice(ZAND_CACHED_MESSAGE("git-op-busy"));
        return;
    }
    if (!app.git.repository_root) return;
    app.start_git_remote_op(GitRemoteOp::Sync);
}

void confirm_abort(App& app) {
    if (!app.git.status || !app.git.status->operation) return;
    // Nobody could confirm: a destructive step is never taken unasked.
    if (!app.native_window) return;
    const std::string operation(git::git_operation_label(*app.git.status->operation));
    const i18n::MessageArgs args = i18n::MessageArgs().set("operation", operation);
    ConfirmDialog question;
    question.title = i18n::format_message_current("git-abort-confirm", args);
    question.detail = std::string(ZAND_CACHED_MESSAGE("git-abort-confirm-detail"));
    question.buttons = {{i18n::format_message_current("git-abort-confirm-button", args), DIALOG_KEY_ENTER, true},
                        {std::string(ZAND_CACHED_MESSAGE("common-cancel")), DIALOG_KEY_ESCAPE}};
    // Nothing is aborted here. The operation is carried out by the answer handler, if the dialog
    // is confirmed.
    question.on_answer = abort_operation_answer();
    (void)app.open_dialog(std::move(question));
}

void open_panel_menu(App& app, MenuKindTag tag, uint8_t opener, float x, float y) {
    app.sidebar.menu_opener = opener;
    app.build_context_menu(MenuKind::of(tag), x, y);
    // Building may end without a menu. The opener is then cleared, so that no button stays
    // recorded as the owner of a menu that isn't there.
    if (!app.context_menu) app.sidebar.menu_opener = MENU_OPENER_NONE;
}

void toggle_group_row(App& app, ChangeGroup group) {
    // Rows are toggled by their index, so the group's header row is looked up in the current list
    // first. A group without a header row has nothing to toggle.
    std::shared_ptr<const CommitListModel> model = app.commit_list_build();
    for (size_t i = 0; i < model->rows.size(); ++i) {
        const CommitRow& row = model->rows[i];
        if (row.kind == CommitRow::Kind::Group && row.group == group) {
            app.commit_list_toggle_row(i);
            return;
        }
    }
}

// A folder row: Ctrl adds its files to the selection (or takes them out
// when all are in), Shift selects the range to it, a plain press folds it.
void directory_press(App& app, size_t row) {
    const shell::Modifiers& mods = app.input_state.modifiers;
    // A press with both Ctrl and Shift passes this test and the Shift test below, so it is handled
    // as Ctrl.
    if (!mods.ctrl && !mods.shift) {
        app.commit_list_toggle_row(row);
        return;
    }
    app.focus = Focus::GitChangeList;
    if (mods.shift && !mods.ctrl) {
        app.commit_list_select_range(row);
        return;
    }
    const std::vector<std::string> files = app.commit_list_paths_of_row(row);
    if (files.empty()) return;
    CommitPanel& panel = app.commit_panel;
    // A single selected file isn't in the multi-selection yet. It is added first, otherwise a Ctrl
    // press would drop it from the selection instead of extending it.
    if (panel.multi_selection.empty() && panel.selected)
        platform::path_set_insert(panel.multi_selection, *panel.selected);
    // A folder with some files selected and some not is filled up first. A second Ctrl press then
    // finds them all in and takes them out.
    const bool all_in = std::ranges::all_of(
        files, [&](const std::string& file) { return platform::path_set_contains(panel.multi_selection, file); });
    if (!all_in) {
        for (const std::string& file : files)
            platform::path_set_insert(panel.multi_selection, file);
        panel.selected = panel.anchor = files.front();
        return;
    }
    for (const std::string& file : files)
        platform::path_set_remove(panel.multi_selection, file);
    // The selected file may have been among those removed, so the lead and the anchor move to the
    // first path still selected, or to none.
    const std::vector<std::string> left = app.commit_list_selected_paths();
    if (left.empty())
        panel.selected = panel.anchor = std::nullopt;
    else
        panel.selected = panel.anchor = left.front();
}

void open_file_in_editor(App& app, const std::string& path) {
    app.open_path(path);
    // The focus is set after the file is opened, so that it ends up in the editor whatever opening
    // does to it.
    app.focus = Focus::Editor;
}

void file_row_press(App& app, const std::string& path) {
    app.focus = Focus::GitChangeList;
    // Ctrl goes before Shift. note_click is reached for plain presses alone, so presses with a
    // modifier don't count towards a double click. The first plain press opens the diff and the
    // second the file. If the file is no longer on disk, the second press opens the diff too.
    const shell::Modifiers& mods = app.input_state.modifiers;
    if (mods.ctrl) {
        app.commit_list_toggle_selected(path);
    } else if (mods.shift) {
        commit_list_extend_to_path(app, path);
    } else if (app.note_click(app.frame.pointer_x, app.frame.pointer_y) >= 2 && is_plain_file(path)) {
        open_file_in_editor(app, path);
    } else {
        app.commit_list_open_diff(path);
    }
}

void clamp_list_scroll(App& app) {
    // Needed after the list has become shorter, when the old position could lie beyond its end.
    app.commit_panel.scroll = std::clamp(app.commit_panel.scroll, 0.0f, commit_list_max_scroll(app));
}

std::vector<fs::path> as_paths(const std::vector<std::string>& texts) {
    return {texts.begin(), texts.end()};
}

} // namespace

// ---- Presses

void App::commit_panel_action(const GitPanelTarget& target) {
    needs_redraw = true;
    // What target.value means depends on the kind: an index into the status entries for a file, a
    // row index for a folder, a group number for a group. It has to be read according to the kind.
    const Kind kind = Kind(target.kind);
    // A row painted for an older status may now stand for another file.
    if (kind >= Kind::DirectoryRow && kind <= Kind::RevertButton &&
        commit_panel.painted_generation != git.status_generation)
        return;
    const git::GitStatusEntry* entry = nullptr;
    // The pointer is set for whichever kind has a number within the list, even where that number
    // is a row or a group. The file cases are therefore the ones that may use it, and they test it
    // for null.
    if (git.status && target.value < git.status->entries.size()) entry = &git.status->entries[target.value];
    switch (kind) {
    case Kind::HistoryButton:
        open_git_log();
        break;
    case Kind::ViewModeButton:
        toggle_commit_view_mode();
        break;
    case Kind::MoreButton: {
        // The layout is worked out at the time of the press, so the menu opens 9 px below the
        // button's present position.
        const CommitPanelLayout panel_layout = commit_panel_layout(shell::monotonic_now());
        const render::Rect& b = panel_layout.more_button;
        open_panel_menu(*this, MenuKindTag::CommitPanelMenu, MENU_OPENER_COMMIT_MENU, b.x, b.y + b.height + 9);
        break;
    }
    case Kind::GroupHeader:
        // The number is checked before it becomes a group. This relies on Conflicts having the
        // highest value in ChangeGroup.
        if (target.value <= uint64_t(ChangeGroup::Conflicts)) toggle_group_row(*this, ChangeGroup(target.value));
        break;
    case Kind::GroupCheckbox:
        if (git.status && target.value <= uint64_t(ChangeGroup::Conflicts))
            toggle_commit_group_checkbox(ChangeGroup(target.value));
        break;
    case Kind::DirectoryRow:
        directory_press(*this, size_t(target.value));
        break;
    case Kind::DirectoryCheckbox:
        toggle_commit_directory_checkbox(size_t(target.value));
        break;
    case Kind::FileCheckbox:
        if (entry) toggle_commit_entry(size_t(target.value));
        break;
    case Kind::FileRow:
        if (entry) file_row_press(*this, entry->path);
        break;
    case Kind::OpenFileButton:
        if (!entry) break;
        // A deleted file is still listed as a change but can't be opened, so a notice is shown in
        // its place.
        if (is_plain_file(entry->path))
            open_file_in_editor(*this, entry->path);
        else
            show_notice(ZAND_CACHED_MESSAGE("git-commit-open-deleted"));
        break;
    case Kind::RevertButton:
        if (entry) confirm_rollback({entry->path});
        break;
    case Kind::CommitButton:
        // One button has two roles, and the same function that yields the sync counts decides
        // between them, so the press follows the state of that moment.
        if (commit_panel_sync_counts(*this))
            start_sync(*this);
        else
            commit_checked();
        break;
    case Kind::CommitOptionsButton: {
        const CommitPanelLayout panel_layout = commit_panel_layout(shell::monotonic_now());
        const render::Rect& b = panel_layout.options_button;
        open_panel_menu(*this, MenuKindTag::CommitOptionsMenu, MENU_OPENER_COMMIT_OPTIONS, b.x + b.width,
                        b.y + b.height + 9);
        break;
    }
    case Kind::UndoCommitButton:
        start_undo_commit(*this);
        break;
    case Kind::AbortOperationButton:
        confirm_abort(*this);
        break;
    case Kind::StickyRow: {
        const uint64_t row = target.value, slot = target.second;
        // Scrolls so that the pressed row comes to lie in the list where it was shown as sticky.
        // Row 12 in slot 1 gives a scroll of 11 row heights, and the result isn't allowed below 0.
        commit_panel.scroll = std::max(COMMIT_ROW_HEIGHT * float(row) - COMMIT_ROW_HEIGHT * float(slot), 0.0f);
        std::shared_ptr<const CommitListModel> model = commit_list_build();
        // The row number comes from an earlier layout and may lie beyond the current list. From
        // here on the press acts like one on the row itself.
        if (row >= model->rows.size()) break;
        const CommitRow& pressed = model->rows[row];
        if (pressed.kind == CommitRow::Kind::Group)
            toggle_group_row(*this, pressed.group);
        else if (pressed.kind == CommitRow::Kind::Directory)
            directory_press(*this, size_t(row));
        break;
    }
    }
}

// ---- The commit

void App::commit_checked() {
    // The entry point of a commit: checks the message, saves the open documents of checked files,
    // then commits at once or leaves it to commit_after_save. While busy is set, a second press
    // does nothing.
    CommitPanel& panel = commit_panel;
    if (panel.busy) return;
    std::string message(config::trim_white_space(git_fields.commit_message.text));
    // A rebase step may go on without a typed message. In other cases the focus moves to the field
    // where the message is needed.
    if (message.empty() && !rebase_in_progress(*this)) {
        show_notice(ZAND_CACHED_MESSAGE("git-commit-message-required"));
        focus = Focus::GitPanelField;
        needs_redraw = true;
        return;
    }
    if (!git.status) return;

    // The commit reads the files from disk: open documents of checked files
    // are saved first. Only a few documents are modified, so the entries are
    // matched by file name before any path is made canonical.
    std::vector<size_t> modified;
    for (size_t i = 0; i < documents.documents.size(); ++i) {
        const editor::Document& doc = documents.documents[i];
        if (doc.path && doc.history().is_modified()) modified.push_back(i);
    }
    std::set<uint64_t> writing;
    for (const git::GitStatusEntry& entry : git.status->entries) {
        if (modified.empty()) break;
        if (!is_checked(panel, entry)) continue;
        const fs::path entry_path(entry.path);
        std::optional<fs::path> canonical;
        for (size_t i : modified) {
            // save_document runs inside this loop and may alter the document list, so the index,
            // the path and the modified state are tested again before each use. A document that is
            // no longer modified is passed over.
            if (i >= documents.documents.size()) continue;
            const editor::Document& doc = documents.documents[i];
            if (!doc.path || !doc.history().is_modified() || doc.path->filename() != entry_path.filename()) continue;
            // The canonical path is worked out once per entry at most, and not before a modified
            // document with the same file name has turned up.
            if (!canonical) canonical = editor::canonicalize_lenient(entry_path);
            if (!platform::paths_equal(doc.path->native(), canonical->native())) continue;
            const uint64_t id = doc.id;
            // A save that doesn't go through ends the commit here. Documents already written stay
            // saved.
            if (!save_document(id, std::nullopt, true, true)) return;
            // A large document is written by a job: the commit waits for it.
            if (saves_in_flight.contains(id)) writing.insert(id);
        }
    }
    // Saving may have changed the window's state, so the status is tested again before the commit
    // relies on it.
    if (!git.status) return;
    if (!writing.empty()) {
        panel.busy = true;
        // The message is kept as it was at the press, so typing in the field during the wait
        // doesn't alter this commit. Busy stays set meanwhile and holds off another one.
        panel.pending_commit = CommitPanel::PendingCommit{std::move(writing), std::move(message)};
        needs_redraw = true;
        return;
    }
    continue_commit(*this, std::move(message));
    needs_redraw = true;
}

// Takes the outcome of one save that the pending commit waits for. With documents 4 and 9
// outstanding, the success of 4 leaves 9 and returns, and the success of 9 starts the commit. A
// failure ends the wait at once, and a later report about the other document finds no pending
// commit.
void App::commit_after_save(uint64_t document, bool written) {
    CommitPanel& panel = commit_panel;
    if (!panel.pending_commit || !panel.pending_commit->documents.erase(document)) return;
    needs_redraw = true;
    if (written && !panel.pending_commit->documents.empty()) return;
    // The message is moved out before the reset, which destroys the record that holds it.
    std::string message = std::move(panel.pending_commit->message);
    panel.pending_commit.reset();
    // Cleared before the commit goes on: continue_commit sets it again if it starts the job, and
    // the test at the end depends on that.
    panel.busy = false;
    // A failed save has said why; the commit is not made without the file.
    if (!written) {
        panel.push_after_commit = false;
        return;
    }
    continue_commit(*this, std::move(message));
    // The commit was turned down, for example over unresolved conflicts, so the wish to push must
    // not carry over to a later commit.
    if (!panel.busy) panel.push_after_commit = false;
}

void start_git_commit(App& app, git::CommitRequest request) {
    if (!app.git.repository_root) {
        // The caller has already set busy. Without a job no reply will come to clear it, so it is
        // cleared here.
        app.commit_panel.busy = false;
        return;
    }
    request.job = panel_job(app);
    app.start_git_job([request = std::move(request)]() mutable { git::git_commit_job(std::move(request)); },
                      UserEvent::CommitJobFinished{});
    app.needs_redraw = true;
}

// Gives the reason that stands in the way of a commit, or none. No checked files comes first, then
// conflicts, then the message, so one reason is shown at a time. While the panel is busy no reason
// is given.
std::optional<std::string> commit_blocker_text(const App& app) {
    const CommitPanel& panel = app.commit_panel;
    if (panel.busy) return std::nullopt;
    const std::optional<git::GitStatus>& status = app.git.status;
    const bool rebase = rebase_in_progress(app);
    auto message_rule = [&]() -> std::optional<std::string> {
        if (!rebase && config::trim_white_space(app.git_fields.commit_message.text).empty())
            return std::string(ZAND_CACHED_MESSAGE("git-commit-message-required"));
        return std::nullopt;
    };
    const bool any_checked = status && std::ranges::any_of(status->entries, [&](const git::GitStatusEntry& e) {
                                 return is_checked(panel, e);
                             });
    if (!any_checked) {
        // An amend or a rebase needs no files, so the message rule is the one left to apply.
        if (rebase || panel.amend) return message_rule();
        return std::string(ZAND_CACHED_MESSAGE("git-commit-nothing-checked"));
    }
    // This counts the conflicts listed in the status and reads no files, unlike continue_commit,
    // which looks at the disk when the commit is made.
    const size_t conflicted = size_t(std::ranges::count_if(status->unresolved_conflicts, [&](const std::string& path) {
        return !platform::path_set_contains(panel.unchecked, path);
    }));
    if (conflicted > 0)
        return i18n::format_message_current("git-commit-blocker-conflicts",
                                            i18n::MessageArgs().set("count", double(conflicted)));
    return message_rule();
}

// ---- The sync button

std::optional<std::pair<uint32_t, uint32_t>> commit_panel_sync_counts(const App& app) {
    const std::optional<git::GitStatus>& status = app.git.status;
    const CommitPanel& panel = app.commit_panel;
    // Any change in the list, even an unchecked one, keeps the button a commit button, as do an
    // amend and an unfinished operation.
    if (!status || panel.busy || panel.amend || status->operation || !status->entries.empty()) return std::nullopt;
    // With 2 commits ahead and none behind the result is the pair 2 and 0. With 0 and 0 there is
    // nothing to sync.
    if (status->ahead == 0 && status->behind == 0) return std::nullopt;
    // The counts alone aren't enough: the current branch must have an upstream to sync with.
    const bool upstream = std::ranges::any_of(app.git.branches, [](const git::GitBranchRef& branch) {
        return branch.is_current && branch.upstream.has_value();
    });
    if (!upstream) return std::nullopt;
    return std::pair{status->ahead, status->behind};
}

bool git_sync_running(const App& app) {
    // The running operation is recognised by its translated label, so the sync must be started
    // under this same message.
    return app.git.busy_operation && *app.git.busy_operation == ZAND_CACHED_MESSAGE("git-op-sync");
}

// ---- Undo, rollback

void start_undo_commit(App& app) {
    const git::LastCommitInfo* offered = undo_banner_commit(app);
    if (!offered || !app.git.repository_root) return;
    // The commit is copied into the request before the two resets below, since they may clear the
    // record that the pointer refers to. With those gone, the same commit isn't offered for undo
    // again.
    git::UndoCommitRequest request{*offered, panel_job(app)};
    app.git_view.committed_oid.reset();
    app.commit_panel.last_commit.reset();
    app.start_git_job(
        [request = std::move(request)]() mutable { git::git_undo_commit_job(std::move(request)); },
        UserEvent::CommitJobFinished{});
    app.needs_redraw = true;
}

void App::confirm_rollback(std::vector<std::string> paths) {
    if (paths.empty()) return;
    // Nobody could confirm: nothing is rolled back unasked.
    if (!native_window) return;
    ConfirmDialog question;
    // A single file is named in the question, and several are given as a number.
    if (paths.size() == 1)
        question.title = i18n::format_message_current(
            "git-rollback-confirm-one", i18n::MessageArgs().set("name", platform::path_file_name_lossy(paths[0])));
    else
        question.title = i18n::format_message_current("git-rollback-confirm-many",
                                                       i18n::MessageArgs().set("count", double(paths.size())));
    question.detail = i18n::format_message_current("git-rollback-confirm-detail", {});
    question.buttons = {{std::string(ZAND_CACHED_MESSAGE("git-rollback-confirm-button")), DIALOG_KEY_ENTER, true},
                        {std::string(ZAND_CACHED_MESSAGE("common-cancel")), DIALOG_KEY_ESCAPE}};
    // The answer handler gets its own list of paths, so a selection that changes while the dialog
    // is open doesn't alter what the user agreed to.
    question.on_answer = rollback_answer(as_paths(paths));
    (void)open_dialog(std::move(question));
    needs_redraw = true;
}

void App::rollback_checked_changes(std::vector<fs::path> paths) {
    std::vector<std::string> texts;
    texts.reserve(paths.size());
    for (fs::path& path : paths)
        texts.push_back(std::move(path).string());
    rollback_paths(std::move(texts));
}

// Sorts the paths by how they have to be undone. Untracked files go to the trash, added ones are
// unstaged and go there too, and the rest are restored by a git job. The files are moved right
// here, before the job starts.
void App::rollback_paths(std::vector<std::string> paths) {
    if (!git.status) return;
    platform::PathSet asked;
    for (const std::string& path : paths)
        platform::path_set_insert(asked, path);
    std::vector<std::string> trash, unstage, restore;
    // The list is built from the current status instead of the request, so a path that has no
    // change any more by the time of the answer is left alone.
    for (const git::GitStatusEntry& entry : git.status->entries) {
        if (!platform::path_set_contains(asked, entry.path)) continue;
        if (entry.worktree == GitFileStatus::Untracked) {
            trash.push_back(entry.path);
        } else if (entry.index == GitFileStatus::Added) {
            unstage.push_back(entry.path);
            trash.push_back(entry.path);
        } else {
            restore.push_back(entry.path);
            // Undoing a rename has to bring back the old name too, so both paths are restored.
            if (entry.original_path) restore.push_back(*entry.original_path);
        }
    }
    // No save may write a file back after it went to the trash.
    if (!trash.empty()) wait_for_saves_in_flight();
    size_t failed = 0;
    for (const std::string& path : trash) {
        // A trash function set in tree_commands takes the place of the desktop's own.
        platform::ErrorOr<void> moved = tree_commands.trash ? tree_commands.trash(path) : trash_with_desktop(path);
        if (moved) continue;
        ++failed;
        // A file that can't be moved is reported on its own, and the loop goes on with the others.
        show_error_notice(i18n::format_message_current("git-rollback-file-failed",
                                                       i18n::MessageArgs()
                                                           .set("name", platform::path_file_name_lossy(path))
                                                           .set("error", moved.error().text())));
    }
    // A file that stayed is not reported as rolled back.
    const uint64_t count = paths.size() > failed ? paths.size() - failed : 0;
    needs_redraw = true;
    // With nothing for git to do there is no job to report the result, so the notice and the
    // refresh happen here. If every move failed, the count is 0 and the success notice is left
    // out.
    if (restore.empty() && unstage.empty()) {
        if (count > 0)
            show_notice_owned(
                i18n::format_message_current("git-rollback-done", i18n::MessageArgs().set("count", double(count))));
        full_refresh(*this);
        return;
    }
    if (!git.repository_root) return;
    commit_panel.busy = true;
    // The count goes along with the job, as it also covers the files that have just gone to the
    // trash.
    git::RollbackRequest request{std::move(restore), std::move(unstage), count, panel_job(*this)};
    start_git_job([request = std::move(request)]() mutable { git::git_rollback_job(std::move(request)); },
                  UserEvent::CommitJobFinished{});
}

// ---- Menus

void App::commit_panel_menu_action(MenuActionTag action) {
    needs_redraw = true;
    CommitPanel& panel = commit_panel;
    switch (action) {
    case MenuActionTag::CommitRefresh:
        full_refresh(*this);
        break;
    case MenuActionTag::CommitExpandAll:
        panel.group_collapsed = {false, false};
        panel.expand_all_directories();
        clamp_list_scroll(*this);
        break;
    case MenuActionTag::CommitCollapseAll:
        panel.group_collapsed = {true, true};
        // The flags are written directly here, so the row version is raised by hand before the
        // scroll limit is worked out from the rows.
        ++panel.row_version;
        clamp_list_scroll(*this);
        break;
    case MenuActionTag::CommitRollBack: {
        // Rolling back from this menu goes by the check marks, not by the selected rows. The
        // confirmation follows in confirm_rollback.
        std::vector<std::string> checked;
        if (git.status)
            for (const git::GitStatusEntry& entry : git.status->entries)
                if (is_checked(panel, entry)) checked.push_back(entry.path);
        if (checked.empty())
            show_notice(ZAND_CACHED_MESSAGE("git-rollback-nothing-checked"));
        else
            confirm_rollback(std::move(checked));
        break;
    }
    default:
        break;
    }
}

void App::commit_options_menu_action(MenuActionTag action) {
    needs_redraw = true;
    CommitPanel& panel = commit_panel;
    TextField& field = git_fields.commit_message;
    switch (action) {
    case MenuActionTag::CommitAndPush:
        // Set before the commit, which may start a job or wait for saves and finish long after
        // this call. If nothing is under way afterwards, the wish is dropped again.
        panel.push_after_commit = true;
        commit_checked();
        if (!panel.busy) panel.push_after_commit = false;
        break;
    case MenuActionTag::CommitAmend:
        if (!panel.amend) {
            panel.amend = true;
            // The typed text is put aside before the last commit's message is fetched, so that it
            // can come back when amend is switched off.
            panel.saved_message = field.text;
            if (git.repository_root)
                start_git_job(
                    [job = panel_job(*this)]() mutable { git::git_last_message_job(std::move(job)); },
                    UserEvent::CommitJobFinished{});
        } else {
            panel.amend = false;
            // Taking the saved text also empties its slot. With nothing saved the field is
            // cleared.
            const std::string saved = std::exchange(panel.saved_message, std::nullopt).value_or("");
            // An unchanged field isn't edited. Otherwise the whole text is selected and replaced,
            // and the caret goes to the end with no selection.
            if (field.text != saved) {
                field.select_all();
                (void)field.replace_range(saved, false);
                field.caret = field.anchor = field.text.size();
            }
        }
        break;
    default:
        break;
    }
}

void App::commit_list_menu_action(const MenuAction& action, const std::optional<fs::path>& row) {
    needs_redraw = true;
    const MenuActionTag tag = action.tag;
    // With several files selected the command applies to the selection, and the row under the menu
    // is ignored. Commands that make sense for one file, such as showing a diff, do nothing in
    // this branch.
    if (commit_list_has_multi_selection(*this)) {
        std::vector<std::string> selected = commit_list_selected_paths();
        switch (tag) {
        case MenuActionTag::CopyPath:
        case MenuActionTag::CopyRelativePath: {
            const std::vector<fs::path> paths = as_paths(selected);
            copy_paths(paths, tag == MenuActionTag::CopyRelativePath);
            break;
        }
        case MenuActionTag::GitOpenFile: {
            bool opened = false;
            for (const std::string& path : selected) {
                // Deleted files in the selection are passed over. The focus moves to the editor if
                // at least one file was opened.
                if (!is_plain_file(path)) continue;
                open_path(path);
                opened = true;
            }
            if (opened) focus = Focus::Editor;
            break;
        }
        case MenuActionTag::GitRollBack:
            confirm_rollback(std::move(selected));
            break;
        case MenuActionTag::CommitCheck: {
            if (!git.status) break;
            platform::PathSet chosen;
            for (std::string& path : selected)
                platform::path_set_insert(chosen, std::move(path));
            // Goes through the status entries, so a selected path that is no longer listed gets no
            // check state. A byte of 1 checks the files and other values uncheck them.
            for (const git::GitStatusEntry& entry : git.status->entries)
                if (platform::path_set_contains(chosen, entry.path)) commit_panel.set_checked(entry.path, action.byte == 1);
            break;
        }
        default:
            break;
        }
        return;
    }
    if (!row) return;
    switch (tag) {
    case MenuActionTag::RevealInFolder:
        reveal_in_folder(*row);
        break;
    case MenuActionTag::CopyPath:
    case MenuActionTag::CopyRelativePath:
        copy_paths(std::span(&*row, 1), tag == MenuActionTag::CopyRelativePath);
        break;
    case MenuActionTag::RevealInTree:
        // The sidebar is switched to the file tree and made visible before the file is revealed
        // there.
        set_sidebar_search_shown(SidebarView::Files);
        if (!sidebar_visible) set_sidebar_visible(true);
        focus = Focus::FileTree;
        reveal_in_tree(*row);
        break;
    case MenuActionTag::GitShowDiff:
        commit_list_open_diff(row->string());
        break;
    case MenuActionTag::GitOpenFile:
        if (is_plain_file(*row)) open_file_in_editor(*this, row->string());
        break;
    case MenuActionTag::GitRollBack:
        confirm_rollback({row->string()});
        break;
    default:
        break;
    }
}

// ---- Opening the panel

void App::show_commit_panel() {
    needs_redraw = true;
    if (!git.repository_root) {
        show_notice(ZAND_CACHED_MESSAGE("git-not-a-repository"));
        return;
    }
    // The sidebar is shown first and then switched to the commit view. The focus is set at the
    // end, after the steps that might move it.
    if (!sidebar_visible) set_sidebar_visible(true);
    set_sidebar_search_shown(SidebarView::Commit);
    full_refresh(*this);
    focus = Focus::GitPanelField;
}

void App::focus_commit_message() {
    show_commit_panel();
}

std::optional<std::string> App::git_change_count_badge() const {
    if (!git.status || git.status->entries.empty()) return std::nullopt;
    const size_t count = git.status->entries.size();
    // Keeps the badge to three characters: 99 is shown as it is and 100 becomes "99+". With no
    // changes there is no badge at all, not a zero.
    if (count > 99) return std::string("99+");
    return std::to_string(count);
}

} // namespace zand::app
