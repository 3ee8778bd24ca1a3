// The actions of the Find, File Tree and View commands, the Git and
// terminal commands among them.

#include "zand-app/app/app.h"
#include "zand-app/editor/state/find_bar_button.h"
#include "zand-app/git/state/git_form.h"
#include "zand-app/input/command_groups.h"
#include "zand-app/input/state/commands.h"
#include "zand-app/input/internal.h"
#include "zand-app/layout/state/sidebar.h"
#include "zand-app/settings/state/commands.h"
#include "zand-app/terminal/state/terminal_panel.h"
#include "zand-editor/document.h"
#include "zand-workspace/file_tree.h"
#include "zand-workspace/search_results.h"

namespace zand::app {

namespace {

// Tests a range of Focus values, so every focus target of the search panel must stay between
// SearchQuery and SearchResults, and no other target may be put there.
bool search_panel_focused(const App& app) {
    return app.focus >= Focus::SearchQuery && app.focus <= Focus::SearchResults;
}

// The find bar's options by command: match case, whole word, expression.
constexpr SearchPanelControl SEARCH_PANEL_OPTION[] = {
    SearchPanelControl::MatchCase, SearchPanelControl::WholeWord, SearchPanelControl::Regex};
// Both tables are indexed by the distance from ToggleCaseSensitive: 0 match case, 1 whole word, 2
// expression. The three toggle commands must stay adjacent and in this order, or a toggle would
// switch the wrong option or read past the end.
constexpr FindBarButton FIND_BAR_OPTION[] = {FindBarButton::MatchCase, FindBarButton::WholeWord,
                                             FindBarButton::Regex};

// Called by run_view_command() for commands whose module is Git.
bool run_git_command(App& app, Command command) {
    switch (command) {
    case Command::GitOpenChanges:
        app.diff_active_tab();
        break;
    case Command::GitShowLog:
        app.open_git_log();
        break;
    case Command::GitSwitchWorktree:
        app.switch_worktree();
        break;
    case Command::GitNewWorktree:
        app.open_git_form(GitFormKind::NewWorktree);
        break;
    case Command::GitShowFileHistory:
        app.open_file_history_of_tab();
        break;
    case Command::GitToggleBlame:
        app.toggle_blame();
        break;
    case Command::GitCommit:
        app.focus_commit_message();
        break;
    case Command::GitRevertChange: {
        const editor::Document* doc = app.active_document();
        // A diff tab has its own revert, which works on the hunk at the caret. Any other tab, or
        // no tab at all, goes to the ordinary change revert.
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

// Called by run_view_command() for commands whose module is Terminal. Most cases count as taken
// whatever the panel's state; TerminalFind is the exception.
bool run_terminal_command(App& app, Command command) {
    size_t count = app.terminal_tab_count();
    switch (command) {
    case Command::ToggleTerminal:
        app.focus_or_toggle_terminal_panel();
        break;
    case Command::TerminalClear:
        app.clear_terminal();
        break;
    case Command::NewTerminal:
        app.open_terminal_tab();
        break;
    case Command::TerminalCloseTab:
        app.confirm_close_terminal_tab();
        break;
    case Command::TerminalNextTab:
    case Command::TerminalPreviousTab:
        // With one tab or none there is nowhere to step, and the check also keeps a count of 0 out
        // of the remainder below. The command still counts as taken.
        if (count >= 2) {
            size_t active = app.terminal_active_tab();
            // Steps wrap at both ends. With 3 tabs, next from tab 2 gives (2 + 1) % 3 = 0, and
            // previous from tab 0 gives (0 + 3 - 1) % 3 = 2. The count is added before 1 is
            // subtracted because the index is unsigned and must not go below zero.
            app.activate_terminal_tab(command == Command::TerminalNextTab ? (active + 1) % count
                                                                          : (active + count - 1) % count);
        }
        break;
    case Command::TerminalFind:
        // Without an active terminal tab there is nothing to search, so the command is declined.
        if (!app.terminal_has_active_tab()) return false;
        app.start_terminal_find();
        break;
    case Command::TerminalMaximizePanel:
        app.toggle_terminal_maximized();
        break;
    case Command::TerminalRename:
        app.start_terminal_tab_rename();
        break;
    case Command::TerminalPreviousCommand:
        // For command blocks, as for the failed commands below, true goes to the next and false to
        // the previous.
        app.focus_command_block(false);
        break;
    case Command::TerminalNextCommand:
        app.focus_command_block(true);
        break;
    case Command::TerminalFoldCommandOutput:
        // True folds the output, false unfolds it.
        app.fold_command_output(true);
        break;
    case Command::TerminalUnfoldCommandOutput:
        app.fold_command_output(false);
        break;
    case Command::TerminalNextError:
        app.goto_failed_command(true);
        break;
    case Command::TerminalPreviousError:
        app.goto_failed_command(false);
        break;
    case Command::TerminalRunSelectedText:
        app.run_selection_in_terminal();
        break;
    default:
        return false;
    }
    return true;
}

} // namespace

// Several cases return false while the find bar is hidden, which leaves the command untaken
// instead of opening the bar. Others, such as Find and Replace, open it themselves.
bool run_find_command(App& app, Command command) {
    switch (command) {
    case Command::Find:
        // A tab that shows the history log is searched through its own filter, so Find goes there.
        // Elsewhere the find bar opens; its flag asks for the replace part, which Replace sets.
        if (app.active_tab_shows_history_log())
            app.focus_history_filter();
        else
            app.open_find_bar(false);
        break;
    case Command::Replace:
        app.open_find_bar(true);
        break;
    case Command::FindNext:
        app.find_step(true);
        break;
    case Command::FindPrevious:
        app.find_step(false);
        break;
    case Command::ReplaceOne:
        // Replacing acts on the search in the visible bar. While the bar is hidden the command is
        // declined, so no text changes without the user seeing what is searched for.
        if (!app.find_bar_visible) return false;
        app.replace_one();
        break;
    case Command::ReplaceAll:
        if (!app.find_bar_visible) return false;
        app.replace_all();
        break;
    case Command::SelectAllMatches:
        // The result is passed on, so this command is taken only when select_all_matches() says
        // so.
        return app.select_all_matches();
    case Command::ToggleCaseSensitive:
    case Command::ToggleWholeWord:
    case Command::ToggleRegex:
        // The same three commands serve two places. A focused search panel takes them even while
        // the find bar is visible; otherwise they go to the bar, and are declined if it is hidden.
        // ToggleWholeWord, for example, has offset 1 and picks WholeWord from either table.
        if (search_panel_focused(app)) {
            app.search_panel_command(
                SEARCH_PANEL_OPTION[command_offset(command, Command::ToggleCaseSensitive)]);
        } else {
            if (!app.find_bar_visible) return false;
            app.find_bar_action(FIND_BAR_OPTION[command_offset(command, Command::ToggleCaseSensitive)]);
        }
        break;
    case Command::ShowOnlyMatchingLines:
        // The filter is an option of the find bar, so the bar is opened first if needed; the
        // option toggles need it open already.
        if (!app.find_bar_visible) app.open_find_bar(false);
        app.find_bar_action(FindBarButton::FilterLines);
        break;
    case Command::FindInFiles:
        // The flag asks for the replace field: false to find only, true for ReplaceInFiles.
        app.open_search_panel(false);
        break;
    case Command::ReplaceInFiles:
        app.open_search_panel(true);
        break;
    case Command::ReplaceAllInFiles:
        app.request_replace_all();
        break;
    case Command::FocusNextSearchResult:
        app.step_search_result(true);
        break;
    case Command::FocusPreviousSearchResult:
        app.step_search_result(false);
        break;
    default:
        return false;
    }
    return true;
}

bool run_tree_command(App& app, Command command) {
    switch (command) {
    case Command::RenameFile:
    case Command::DeleteFile:
    case Command::FindInFolder: {
        // All three commands need a path to act on and are declined without one. The path follows
        // the focus, so they can also run from outside the tree.
        std::optional<std::filesystem::path> path = app.focused_item_path();
        if (!path) return false;
        if (command == Command::RenameFile) {
            app.start_tree_rename(*path);
        } else if (command == Command::FindInFolder) {
            app.search_in_folder(*path);
        } else if (app.focus == Focus::FileTree) {
            // In the tree, Delete takes the whole selection, not just the focused item.
            std::vector<std::string> roots;
            if (app.file_tree) roots = workspace::tree_selected_roots(*app.file_tree);
            app.confirm_trash(roots);
        } else {
            // Outside the tree there is no multiple selection to honour, so just the focused
            // item's path is offered for the trash.
            app.confirm_trash_path(*path);
        }
        break;
    }
    case Command::OpenSelected:
        // The flag tells whether the tree keeps the focus after opening.
        tree_open_selected(app, false);
        break;
    case Command::OpenAndKeepFocus:
        tree_open_selected(app, true);
        break;
    default:
        return false;
    }
    return true;
}

bool run_view_command(App& app, Command command) {
    // The Git and terminal commands lie inside the View group's id range, so they are split off by
    // module before the switch. What their functions return is final: a command they decline is
    // not tried below.
    if (command_module(command) == CommandModule::Git) return run_git_command(app, command);
    if (command_module(command) == CommandModule::Terminal) return run_terminal_command(app, command);
    switch (command) {
    case Command::ToggleSidebar:
        app.toggle_sidebar();
        break;
    case Command::FocusSidebar:
        app.focus_sidebar();
        break;
    case Command::ShowExplorer:
        app.show_files_view();
        break;
    case Command::ZoomIn:
        app.set_zoom(ZoomKind::In);
        break;
    case Command::ZoomOut:
        app.set_zoom(ZoomKind::Out);
        break;
    case Command::ResetZoom:
        app.set_zoom(ZoomKind::Reset);
        break;
    case Command::ThemeAuto:
        app.set_theme_mode(config::ThemeMode::Auto);
        break;
    case Command::ThemeLight:
        app.set_theme_mode(config::ThemeMode::Light);
        break;
    case Command::ThemeDark:
        app.set_theme_mode(config::ThemeMode::Dark);
        break;
    case Command::ToggleEditorStickyScroll:
        // Goes through the settings row, the same way as word wrap below, so the command and the
        // settings page change one value.
        app.toggle_setting(SettingsRowId::StickyScroll);
        break;
    case Command::ToggleWordWrap:
        app.toggle_setting(SettingsRowId::WordWrap);
        break;
    case Command::TogglePreview:
        app.toggle_preview();
        break;
    case Command::GoToNextDifference:
    case Command::GoToPreviousDifference: {
        bool forward = command == Command::GoToNextDifference;
        const editor::Document* doc = app.active_document();
        // A diff tab steps through its own changes, and the command counts as taken even when
        // there is no further change. The result is dropped on purpose.
        if (doc && doc->diff_tab) {
            (void)app.goto_diff_change(forward);
            break;
        }
        // Merge conflicts come first: goto_change() runs only if no conflict was reached. If
        // neither finds a place to go, the command is declined.
        return app.goto_merge_conflict(forward) || app.goto_change(forward);
    }
    default:
        return false;
    }
    return true;
}

} // namespace zand::app
