// Where a command becomes an action: the checks every command passes first,
// then the action of its group (input/commands_*.cpp); and the small
// operations of commands that have no other home.

#include "zand-app/app/app.h"
#include "zand-app/app/state/window_state.h"
#include "zand-app/git/state/git_state.h"
#include "zand-app/input/command_groups.h"
#include "zand-app/input/internal.h"
#include "zand-app/sidebar/state/sidebar_state.h"
#include "zand-app/sidebar/state/tree_view_state.h"
#include "zand-app/terminal/state/terminal_panel.h"
#include "zand-config/settings.h"
#include "zand-editor/document_list.h"
#include "zand-i18n/format_message.h"
#include "zand-workspace/project_search.h"

#include <algorithm>

namespace zand::app {

namespace {

bool module_enabled(const App& app, Command command) {
    switch (command_module(command)) {
    case CommandModule::None:
        return true;
    case CommandModule::Git:
        return app.settings.git.enabled.value_or(false);
    case CommandModule::Terminal:
        return app.settings.terminal.enabled.value_or(false);
    }
    return false;
}

// The commands that act on a document, which a comparison tab that follows
// its file hands to that file's tab: saving, the edits from Undo to Trim
// Trailing Whitespace, formatting and fixing, and selecting the find matches.
bool forwarded_from_diff(Command command) {
    return command == Command::Save ||
           (command >= Command::Undo && command <= Command::TrimTrailingWhitespace) ||
           (command >= Command::FormatDocument && command <= Command::FixAllProblems) ||
           command == Command::SelectAllMatches;
}

// The active diff tab's view while it holds a selection of its left text.
editor::DiffView* left_selecting_diff(App& app) {
    editor::Document* doc = app.active_document();
    if (!doc || !doc->diff_tab || !doc->diff_tab->view.left_selection) return nullptr;
    return &doc->diff_tab->view;
}

std::optional<size_t> tab_of_document(const App& app, uint64_t id) {
    for (size_t i = 0; i < app.documents.documents.size(); ++i)
        if (app.documents.documents[i].id == id) return i;
    return std::nullopt;
}

} // namespace

void App::edit_through_comparison(uint64_t comparison, size_t file_tab, const std::function<void()>& edit) {
    documents.active = file_tab;
    edit();
    if (std::optional<size_t> back = tab_of_document(*this, comparison)) {
        documents.active = *back;
        relayout();
        refresh_worktree_diff(*back, false);
        reveal_caret_in_diff(*back);
    }
    restart_caret_blink();
    needs_redraw = true;
}

bool App::run_command(Command command) {
    if (!is_command(command) || !module_enabled(*this, command)) return false;

    // A table preview has its own select-all and Esc.
    if (table_preview_active()) {
        if (command == Command::SelectAll) {
            table_select_all();
            return true;
        }
        if (command == Command::RemoveSecondaryCursors)
            return table_preview_key(shell::KeyEvent::Kind::Named, shell::NamedKey::Escape, false);
    }

    // A diff tab's selection of its own left text.
    if (editor::DiffView* view = left_selecting_diff(*this)) {
        const uint64_t len = view->left.text.len_chars();
        if (command == Command::SelectAll) {
            view->left_selection = std::pair<uint64_t, uint64_t>(0, len);
            needs_redraw = true;
            return true;
        }
        if (command == Command::Copy) {
            auto [a, b] = *view->left_selection;
            const uint64_t from = std::min({a, b, len});
            const uint64_t to = std::min(std::max(a, b), len);
            if (from < to) (void)set_clipboard_text(view->left.text.slice_string(from, to));
            return true;
        }
    }

    // A diff tab that follows its work-tree file edits that file.
    if (forwarded_from_diff(command)) {
        if (std::optional<FollowingDiff> diff = active_following_diff()) {
            DocumentForPath file = document_for_path(diff->path, true);
            if (file.editable && file.index) {
                bool acted = false;
                edit_through_comparison(diff->tab, *file.index, [&] { acted = run_command(command); });
                return acted;
            }
        }
    }

    // Focus rules: a terminal's own fields keep their editing keys, and a
    // terminal copies and selects its own text.
    if ((focus == Focus::TerminalFind || focus == Focus::TerminalTabRename) && command >= Command::Undo &&
        command <= Command::SelectAll)
        return false;
    if (focus == Focus::Terminal && (command == Command::Copy || command == Command::SelectAll)) {
        if (terminal_has_active_tab()) {
            if (command == Command::Copy)
                copy_terminal_selection();
            else
                terminal_select_all();
        }
        needs_redraw = true;
        return true;
    }

    bool acted = false;
    switch (command_group(command)) {
    case CommandGroup::General:
        acted = run_general_command(*this, command);
        break;
    case CommandGroup::File:
        acted = run_file_command(*this, command);
        break;
    case CommandGroup::Edit:
        acted = run_edit_command(*this, command);
        break;
    case CommandGroup::Find:
        acted = run_find_command(*this, command);
        break;
    case CommandGroup::Tree:
        acted = run_tree_command(*this, command);
        break;
    case CommandGroup::View:
        acted = run_view_command(*this, command);
        break;
    }
    if (acted) needs_redraw = true;
    return acted;
}

void App::open_command_palette() {
    // The palette command toggles it.
    if (quick_open.visible && !quick_open.places_open() && quick_open.query.text.starts_with(">")) {
        close_quick_open();
        return;
    }
    // The tree's inline name edit and the places popup come with their
    // views; an open places popup gives way to the palette.
    TextField& query = quick_open.query;
    query.select_all();
    if (query.text != ">") (void)query.replace_range(">", false);
    query.caret = query.anchor = 1;
    query.last_edit_was_typing = false;
    present_quick_open();
}

void App::focus_sidebar() {
    if (!sidebar_visible) set_sidebar_visible(true);
    switch (sidebar.view) {
    case SidebarView::Files:
        focus = Focus::FileTree;
        break;
    case SidebarView::Search:
        focus = Focus::SearchQuery;
        break;
    case SidebarView::Commit:
        focus = Focus::GitPanelField;
        break;
    }
    needs_redraw = true;
}

void tree_open_selected(App& app, bool keep_focus_in_tree) {
    if (!app.file_tree) return;
    if (app.file_tree->selection.size() > 1) {
        open_selected_tree_files(app);
        return;
    }
    if (!app.file_tree->cursor) return;
    const workspace::TreeRow& row = app.file_tree->rows[*app.file_tree->cursor];
    if (!row.entry().is_file) {
        app.set_tree_folder_expanded(*app.file_tree->cursor, FolderExpand::Toggle);
        return;
    }
    app.open_path(row.path());
    if (keep_focus_in_tree) app.focus = Focus::FileTree;
}

std::vector<std::filesystem::path> selected_tree_files(const App& app) {
    std::vector<std::filesystem::path> files;
    if (!app.file_tree) return files;
    for (size_t i = 0; i < app.file_tree->rows.size(); ++i) {
        const workspace::TreeRow& row = app.file_tree->rows[i];
        if (!row.entry().is_file) continue;
        bool selected = app.file_tree->selection.empty() ? app.file_tree->cursor == i
                                                         : workspace::tree_is_selected(*app.file_tree, i);
        if (selected) files.push_back(row.path());
    }
    return files;
}

void open_selected_tree_files(App& app) {
    if (!app.file_tree) return;
    std::vector<std::string> remembered = workspace::tree_selected_paths(*app.file_tree);
    std::vector<std::filesystem::path> files = selected_tree_files(app);
    for (const std::filesystem::path& path : files)
        app.open_path(path);
    if (!files.empty() && app.file_tree) {
        (void)workspace::tree_select_paths(*app.file_tree, remembered);
        app.focus = Focus::FileTree;
    }
}

void App::copy_one_path(const std::filesystem::path& path, bool relative) {
    copy_paths(std::span<const std::filesystem::path>(&path, 1), relative);
}


} // namespace zand::app
