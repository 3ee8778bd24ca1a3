// The actions of the Find, File Tree and View commands, the Git and
// terminal commands among them.

#include "zand-app/app/app.h"
#include "zand-app/editor/state/find_bar_button.h"
#include "zand-app/input/command_groups.h"

namespace zand::app {

namespace {

bool search_panel_focused(const App& app) {
    return app.focus >= Focus::SearchQuery && app.focus <= Focus::SearchResults;
}

// The find bar's options by command: match case, whole word, expression.
constexpr SearchPanelControl SEARCH_PANEL_OPTION[] = {
    SearchPanelControl::MatchCase, SearchPanelControl::WholeWord, SearchPanelControl::Regex};
constexpr FindBarButton FIND_BAR_OPTION[] = {FindBarButton::MatchCase, FindBarButton::WholeWord,
                                             FindBarButton::Regex};

bool run_git_command(App& app, CommandId command) {
    switch (command) {
    case 137:
        app.diff_active_tab();
        break;
    case 138:
        app.open_git_log();
        break;
    case 139:
        app.switch_worktree();
        break;
    case 140:
        app.open_git_form(GitFormKind::NewWorktree);
        break;
    case 141:
        app.open_file_history_of_tab();
        break;
    case 142:
        app.toggle_blame();
        break;
    case 143:
        app.focus_commit_message();
        break;
    case 144: {
        const editor::Document* doc = app.active_document();
        if (doc && doc->diff_tab)
            app.revert_diff_hunk_at_caret();
        else
            app.revert_change_at_caret();
        break;
    }
    default:
        return false;
    }
    return true;
}

bool run_terminal_command(App& app, CommandId command) {
    size_t count = app.terminal_tab_count();
    switch (command) {
    case 145:
        app.focus_or_toggle_terminal_panel();
        break;
    case 146:
        app.clear_terminal();
        break;
    case 147:
        app.open_terminal_tab();
        break;
    case 148:
        app.confirm_close_terminal_tab();
        break;
    case 149:
    case 150:
        if (count >= 2) {
            size_t active = app.terminal_active_tab();
            app.activate_terminal_tab(command == 149 ? (active + 1) % count : (active + count - 1) % count);
        }
        break;
    case 151:
        if (!app.terminal_has_active_tab()) return false;
        app.start_terminal_find();
        break;
    case 152:
        app.toggle_terminal_maximized();
        break;
    case 153:
        app.start_terminal_tab_rename();
        break;
    case 154:
        app.focus_command_block(false);
        break;
    case 155:
        app.focus_command_block(true);
        break;
    case 156:
        app.fold_command_output(true);
        break;
    case 157:
        app.fold_command_output(false);
        break;
    case 158:
        app.goto_failed_command(true);
        break;
    case 159:
        app.goto_failed_command(false);
        break;
    case 160:
        app.run_selection_in_terminal();
        break;
    default:
        return false;
    }
    return true;
}

} // namespace

bool run_find_command(App& app, CommandId command) {
    switch (command) {
    case 102:
        if (app.active_tab_shows_history_log())
            app.focus_history_filter();
        else
            app.open_find_bar(false);
        break;
    case 103:
        app.open_find_bar(true);
        break;
    case 104:
        app.find_step(true);
        break;
    case 105:
        app.find_step(false);
        break;
    case 106:
        if (!app.find_bar_visible) return false;
        app.replace_one();
        break;
    case 107:
        if (!app.find_bar_visible) return false;
        app.replace_all();
        break;
    case 108:
        return app.select_all_matches();
    case 109:
    case 110:
    case 111:
        if (search_panel_focused(app)) {
            app.search_panel_command(SEARCH_PANEL_OPTION[command - 109]);
        } else {
            if (!app.find_bar_visible) return false;
            app.find_bar_action(FIND_BAR_OPTION[command - 109]);
        }
        break;
    case 112:
        if (!app.find_bar_visible) app.open_find_bar(false);
        app.find_bar_action(FindBarButton::FilterLines);
        break;
    case 113:
        app.open_search_panel(false);
        break;
    case 114:
        app.open_search_panel(true);
        break;
    case 115:
        app.request_replace_all();
        break;
    case 116:
        app.step_search_result(true);
        break;
    case 117:
        app.step_search_result(false);
        break;
    default:
        return false;
    }
    return true;
}

bool run_tree_command(App& app, CommandId command) {
    switch (command) {
    case 118:
    case 119:
    case 122: {
        std::optional<std::filesystem::path> path = app.focused_item_path();
        if (!path) return false;
        if (command == 118) {
            app.start_tree_rename(*path);
        } else if (command == 122) {
            app.search_in_folder(*path);
        } else if (app.focus == Focus::FileTree) {
            std::vector<std::string> roots;
            if (app.file_tree) roots = workspace::tree_selected_roots(*app.file_tree);
            app.confirm_trash(roots);
        } else {
            app.confirm_trash_path(*path);
        }
        break;
    }
    case 120:
        app.tree_open_selected(false);
        break;
    case 121:
        app.tree_open_selected(true);
        break;
    default:
        return false;
    }
    return true;
}

bool run_view_command(App& app, CommandId command) {
    if (command_module(command) == CommandModule::Git) return run_git_command(app, command);
    if (command_module(command) == CommandModule::Terminal) return run_terminal_command(app, command);
    switch (command) {
    case 123:
        app.toggle_sidebar();
        break;
    case 124:
        app.focus_sidebar();
        break;
    case 125:
        app.show_files_view();
        break;
    case 126:
        app.set_zoom(ZoomKind::In);
        break;
    case 127:
        app.set_zoom(ZoomKind::Out);
        break;
    case 128:
        app.set_zoom(ZoomKind::Reset);
        break;
    case 129:
        app.set_theme_mode(config::ThemeMode::Auto);
        break;
    case 130:
        app.set_theme_mode(config::ThemeMode::Light);
        break;
    case 131:
        app.set_theme_mode(config::ThemeMode::Dark);
        break;
    case 132:
        app.toggle_setting(SettingsRowId::StickyScroll);
        break;
    case 133:
        app.toggle_setting(SettingsRowId::WordWrap);
        break;
    case 134:
        app.toggle_preview();
        break;
    case 135:
    case 136: {
        bool forward = command == 135;
        const editor::Document* doc = app.active_document();
        if (doc && doc->diff_tab) {
            (void)app.goto_diff_change(forward);
            break;
        }
        return app.goto_merge_conflict(forward) || app.goto_change(forward);
    }
    default:
        return false;
    }
    return true;
}

} // namespace zand::app
