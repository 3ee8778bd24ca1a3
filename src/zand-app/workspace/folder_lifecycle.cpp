// A window's folder: opened (here, in the window that shows it, or in place
// of this window's folder once its tabs may close), loaded with its session,
// closed; and what belongs to a folder, dropped when it goes.

#include "zand-app/app/app.h"
#include "zand-app/app/state/app_shared.h"
#include "zand-app/app/state/close_request.h"
#include "zand-app/app/state/result_channels.h"
#include "zand-app/app/state/window_state.h"
#include "zand-app/editor/definition/place_search.h"
#include "zand-app/editor/state/navigation_state.h"
#include "zand-app/git/state/commit_panel.h"
#include "zand-app/git/state/git_view_state.h"
#include "zand-app/input/state/input_state.h"
#include "zand-app/sidebar/state/sidebar_state.h"
#include "zand-app/sidebar/state/tree_view_state.h"
#include "zand-app/terminal/state/terminal_ops.h"
#include "zand-app/terminal/state/terminal_panel.h"
#include "zand-app/workspace/state/backups.h"
#include "zand-app/workspace/close_flow.h"
#include "zand-app/workspace/internal.h"
#include "zand-app/workspace/state/search_fields.h"
#include "zand-app/workspace/state/search_panel.h"
#include "zand-app/workspace/state/search_restart.h"
#include "zand-config/settings.h"
#include "zand-config/state_file.h"
#include "zand-editor/backup_restore.h"
#include "zand-i18n/format_message.h"
#include "zand-platform/path_display.h"
#include "zand-platform/unique_fd.h"

#include <algorithm>
#include <fcntl.h>

namespace zand::app {

namespace fs = std::filesystem;

namespace {

void show_open_folder_failed(App& app, const fs::path& path, const platform::Error& error) {
    app.show_error_notice(i18n::format_message_current(
        "workspace-open-folder-failed",
        i18n::MessageArgs().set("name", platform::path_file_name_lossy(path)).set("error", error.text())));
}

// The folder's tree; a path that is no folder, or one that cannot be read,
// is an error rather than an empty tree.
platform::ErrorOr<workspace::FileTree> folder_tree(const fs::path& path) {
    platform::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd.valid()) return std::unexpected(platform::Error::from_last_errno("open", path.native()));
    return workspace::FileTree::create(path.native());
}

Focus focus_of_sidebar_panel(const App& app) {
    switch (app.sidebar.view) {
    case SidebarView::Files:
        return Focus::FileTree;
    case SidebarView::Search:
        return Focus::SearchQuery;
    case SidebarView::Commit:
        return Focus::GitPanelField;
    }
    return Focus::Editor;
}

std::optional<config::SessionRecord> session_of(const App& app, const fs::path& folder) {
    auto found = std::ranges::find_if(app.state.sessions, [&](const config::SessionRecord& record) {
        return config::paths_equal(record.folder, folder);
    });
    if (found == app.state.sessions.end()) return std::nullopt;
    return *found;
}

// The terminal panel as the folder's session left it. Without a session a
// shown panel gets a terminal; with one, the panel is shown or hidden as it
// was, and its tabs come back (names, the active one, the sizes) when the
// terminal is enabled and the window has none of its own yet.
void restore_terminals(App& app, const std::optional<config::SessionRecord>& session) {
    TerminalPanel& panel = app.terminal;
    if (!session) {
        if (panel.visible && panel.tabs.empty()) {
            if (panel.pending_opens.empty()) panel.pending_opens.emplace_back();
            app.start_terminal_helper();
        }
        return;
    }
    const std::optional<config::TerminalSessionRecord>& saved = session->terminal;
    const bool was_open = saved && saved->open;
    if (!was_open && panel.visible) app.hide_terminal_panel();
    if (!saved || saved->tabs.empty() || app.settings.terminal.enabled != true || !panel.tabs.empty() ||
        !panel.pending_opens.empty())
        return;
    for (size_t i = 0; i < saved->tabs.size(); ++i) {
        panel.pending_opens.push_back(saved->tabs[i].native());
        panel.pending_names.push_back(i < saved->names.size() ? saved->names[i] : std::string());
    }
    panel.restore_active = size_t(std::min<uint64_t>(saved->active, saved->tabs.size() - 1));
    if (saved->height > 0) panel.height = saved->height;
    if (saved->width > 0) panel.width = saved->width;
    if (was_open) {
        app.reveal_terminal_panel();
        app.start_terminal_helper();
    }
}

// Makes the built tree's folder the window's folder and restores its
// session: its tabs with the unsaved text of their backups, the active tab,
// the bookmarks and the terminals.
void install_folder(App& app, const fs::path& path, workspace::FileTree tree) {
    app.clear_folder_state();
    app.file_tree.emplace(std::move(tree));
    app.folder = path;
    app.update_window_title();
    app.start_folder_watch();
    app.set_sidebar_visible(true);
    if (app.sidebar.view == SidebarView::Search && !app.search_fields.query.text.empty())
        app.start_global_search();
    close_windows_of_removed_worktrees(app);
    app.record_recent_folder();
    app.focus = focus_of_sidebar_panel(app);

    // A copy: the restore below may run other state updates before it is done.
    std::optional<config::SessionRecord> session = session_of(app, path);

    auto reveal = [&app](const fs::path& file) {
        if (app.file_tree) workspace::tree_reveal(*app.file_tree, file.native());
    };
    app.apply_restored_backups(editor::restore_backups(editor::RestoreTarget{path, app.documents, reveal},
                                                       session ? &*session : nullptr, app.backups_dir));
    app.load_active_tab_if_pending();
    if (app.documents.active) {
        app.focus = Focus::Editor;
        app.note_recent_file();
    }
    restore_terminals(app, session);

    app.relayout();
    if (app.documents.active) app.reveal_caret_keep_scroll();
    app.caret_blink_start = shell::monotonic_now();
    app.needs_redraw = true;
}

} // namespace

void App::restore_folder_terminals() {
    if (folder) restore_terminals(*this, session_of(*this, *folder));
}

void App::open_folder(const fs::path& path) {
    std::error_code error;
    fs::path target = fs::canonical(path, error);
    if (error) target = path;
    if (focus_window_with_folder(target)) return;
    if (!folder) {
        load_folder(target);
        return;
    }
    if (config::paths_equal(*folder, target)) {
        set_sidebar_search_shown(SidebarView::Files);
        if (!sidebar_visible) set_sidebar_visible(true);
        focus = Focus::FileTree;
        needs_redraw = true;
        return;
    }
    // The session as it is now, so that the folder opens again as the user
    // left it, whatever the close then asks.
    save_window_state();
    CloseRequest request{CloseKind::SwitchFolder, {}, target};
    if (confirm_close_folder_terminals(*this, request)) return;
    confirm_close_unsaved(std::move(request));
}

void App::open_folder_from_prompt(fs::path path, bool new_window, bool remember) {
    if (remember) {
        settings.editor.open_folder_in_new_window = new_window;
        save_settings();
    }
    if (new_window)
        shared->queue_open_in_new_window(std::move(path));
    else
        open_folder(path);
}

bool App::focus_window_with_folder(fs::path path) {
    std::optional<uint32_t> other = find_window_with_folder(*shared, path, window_id);
    if (!other) return false;
    shared->requests.borrow_mut()->push_back(FocusWindowRequest{*other});
    return true;
}

void App::load_folder(const fs::path& path) {
    auto tree = folder_tree(path);
    if (!tree) {
        show_open_folder_failed(*this, path, tree.error());
        return;
    }
    save_window_state();
    install_folder(*this, path, std::move(*tree));
}

void App::switch_folder(const fs::path& path) {
    // Built first: a folder that cannot be read leaves the window and its
    // tabs as they were.
    auto tree = folder_tree(path);
    if (!tree) {
        show_open_folder_failed(*this, path, tree.error());
        return;
    }
    save_window_state();
    drop_folder_tabs(*this);
    folder.reset();
    window_backups.backup_lock.reset();
    install_folder(*this, path, std::move(*tree));
}

void drop_folder_tabs(App& app) {
    // Forgotten first, not deleted: the session names these backups, and the
    // folder's next opening restores them.
    app.window_backups.backups.clear();
    app.window_backups.untitled_backup_names.clear();
    app.window_backups.kept_backups.clear();
    app.window_backups.backup_deadline.reset();
    // Closed as tabs close, so that a client waiting for them (`zand -w`)
    // ends its wait.
    close_all_tabs(app);
    app.close_all_terminals();
    app.needs_redraw = true;
}

void App::close_folder() {
    if (!folder) return;
    save_window_state();
    fs::path closing = *folder;
    config::update_state_file(state_path, state, [&](config::AppState& s) {
        if (s.last && config::paths_equal(*s.last, closing)) s.last.reset();
    });
    folder.reset();
    // Closing the descriptor lets another window take the folder's backups.
    window_backups.backup_lock.reset();
    clear_folder_state();
    start_folder_watch();
    set_sidebar_visible(false);
    focus = Focus::Editor;
    set_window_title(native_window.get(), "zand");
    relayout();
    needs_redraw = true;
}

void close_windows_of_removed_worktrees(App& app) {
    // The process looks at every window once this event is handled.
    app.shared->requests.borrow_mut()->push_back(RemovedWorktreesRequest{});
}

void App::clear_folder_state() {
    prompt_field.reset();
    tree_view.name_edit.reset();
    tree_view.drag.reset();
    input_state.tree_press.reset();
    // The old folder's results, and a restart that would search it.
    workspace::cancel_project_search(*search_panel.results);
    search_panel.collapsed.clear();
    rebuild_search_rows(search_panel);
    search_panel.selection.reset();
    search_panel.scroll = 0;
    search_restart.search_deadline.reset();
    // The old folder's folds of the change list.
    commit_panel.expand_all_directories();
    commit_panel.clear_file_selection();
    // The diff view's passing state: the flash of a revert, the last
    // frame's controls, and a reply still due for the commit panel's diff.
    diff_tabs.revert_flash.reset();
    diff_targets.clear();
    ++diff_tabs.diff_request;
    commit_panel.row_cache.reset();
    // A definition or usages search of the old folder never shows its result.
    if (place_search && place_search->project) workspace::cancel_project_search(*place_search->project);
    place_search.reset();
    // A status refresh still running reports to the old state's slot, which
    // nothing reads any more.
    git_view = {};
    if (quick_open.visible) close_quick_open();
    // The old tree's rows must not slide into the new one's.
    tree_view.row_motion.reset();
    tree_view.row_animation = {};
    tree_view.scroll_y = 0;
    tree_view.scroll_x = 0;
    file_tree.reset();
    documents.bookmarks_by_path.clear();
    // Reopening a closed tab or going back must not lead into the old folder.
    closed_tabs.clear();
    navigation.location_history.clear();
    navigation.location_index = 0;
    navigation.last_recorded.reset();
    navigation.last_seen_version.reset();
}

} // namespace zand::app
