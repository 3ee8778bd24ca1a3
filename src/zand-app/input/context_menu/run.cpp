// Carrying a chosen menu action out, by the open menu's kind. The open menu
// is taken out first, so that a chosen entry always closes it, also when
// nothing runs; the action must be one the menu offered enabled.

#include "zand-app/app/app.h"
#include "zand-app/desktop/state/file_dialog.h"
#include "zand-app/editor/state/find_state.h"
#include "zand-app/git/state/git_menu_view.h"
#include "zand-app/git/state/git_state.h"
#include "zand-app/input/context_menu/menu_builders.h"
#include "zand-app/input/internal.h"
#include "zand-app/input/state/press_kinds.h"
#include "zand-app/settings/state/model.h"
#include "zand-app/sidebar/state/sidebar_state.h"
#include "zand-app/terminal/state/terminal_panel.h"
#include "zand-editor/document_list.h"
#include "zand-editor/files/text_encoding.h"
#include "zand-platform/open_folder.h"
#include "zand-platform/utf8.h"
#include "zand-syntax/language.h"

namespace zand::app {

namespace fs = std::filesystem;

namespace {

// The codes of the tree header's tools.
// Index 0 stands for none (all branches, all authors, the current branch),
// and so does one past the list the menu showed.
std::optional<std::string> name_or_none(std::span<const std::string> names, uint64_t n) {
    // Zero is tested first because n is unsigned and n - 1 would wrap. With three names, 1 gives
    // the first and 3 the third, while 0 and 4 give none.
    if (n == 0 || n - 1 >= names.size()) return std::nullopt;
    return names[n - 1];
}

std::vector<std::string> branch_names(std::span<const git::GitBranchRef> branches) {
    std::vector<std::string> names;
    names.reserve(branches.size());
    for (const git::GitBranchRef& branch : branches)
        names.push_back(branch.name);
    return names;
}

std::optional<TreeTool> tree_tool_code(MenuActionTag tag) {
    switch (tag) {
    case MenuActionTag::NewFile:
        return TreeTool::NewFile;
    case MenuActionTag::NewFolder:
        return TreeTool::NewFolder;
    case MenuActionTag::TreeRefresh:
        return TreeTool::Refresh;
    case MenuActionTag::TreeCollapseAll:
        return TreeTool::CollapseAll;
    case MenuActionTag::TreeRevealActive:
        return TreeTool::RevealActive;
    default:
        return std::nullopt;
    }
}

void run_preview_menu_item(App& app, const MenuAction& action) {
    switch (action.tag) {
    case MenuActionTag::Cut:
        app.copy_selection(true);
        break;
    case MenuActionTag::Copy:
        app.copy_selection(false);
        break;
    case MenuActionTag::Paste:
        app.paste();
        break;
    case MenuActionTag::SelectAllText:
        // Edited in place, the preview's text is the document's.
        if (app.markdown_preview_focused())
            app.apply_edit_action(editor::EditAction::of(editor::EditActionKind::SelectAll));
        else
            app.preview_select_all();
        break;
    case MenuActionTag::RevealSource:
        app.reveal_preview_in_source();
        break;
    case MenuActionTag::TableEdit:
        app.edit_markdown_table(action.text);
        break;
    default:
        break;
    }
}

void run_folders_menu_item(App& app, const MenuAction& action) {
    // Recent-folder and worktree indexes count in the window's live lists.
    const auto& worktrees = app.git_state().worktrees;
    // Gives no index when there is no worktree list or the index lies past its end, as can happen
    // when the list changes while the menu is open. The lambda after it reads the list without a
    // check, so it may be called only with an index from here.
    auto worktree_index = [&]() -> std::optional<size_t> {
        if (!worktrees || action.index >= worktrees->size()) return std::nullopt;
        return size_t(action.index);
    };
    auto is_current_worktree = [&](size_t index) {
        const std::optional<fs::path>& own = app.git_state().repository;
        return own && fs::path((*worktrees)[index].path) == *own;
    };
    switch (action.tag) {
    case MenuActionTag::OpenRecentFolder:
        // The recent folders are counted again at this moment, so an index from a list that has
        // since become shorter does nothing.
        if (action.index < recent_folders(app).size()) app.start_page_action(START_PAGE_RECENT, action.index);
        break;
    case MenuActionTag::OpenRecentFolderInNewWindow:
        if (action.index < recent_folders(app).size()) app.open_recent_in_new_window(action.index);
        break;
    case MenuActionTag::OpenFolder:
        app.show_file_dialog(FileDialogKind::OpenFolder, std::nullopt);
        break;
    case MenuActionTag::CloseFolder:
        app.request_close_folder();
        break;
    case MenuActionTag::SwitchToWorktree:
    case MenuActionTag::OpenWorktreeHere: {
        std::optional<size_t> index = worktree_index();
        // The worktree this window already shows is not opened a second time, neither here nor in
        // a new window.
        if (!index || is_current_worktree(*index)) break;
        // Both entries share this path and differ only in the window: SwitchToWorktree opens a new
        // one, OpenWorktreeHere reuses this one.
        app.open_worktree(*index, action.tag == MenuActionTag::SwitchToWorktree ? App::WorktreeWindow::New
                                                                                : App::WorktreeWindow::This);
        break;
    }
    case MenuActionTag::NewWorktree:
        app.open_git_form(GitFormKind::NewWorktree);
        break;
    case MenuActionTag::RemoveWorktree:
        if (std::optional<size_t> index = worktree_index()) app.check_worktree(*index);
        break;
    case MenuActionTag::PruneWorktrees:
        app.prune_worktrees();
        break;
    default:
        break;
    }
}

void run_document_settings_item(App& app, const MenuAction& action, uint64_t document) {
    editor::Document* doc = app.active_document();
    // Most calls below act on the active document without naming it. If another tab has become
    // active since the menu was built, the action is dropped, so that it does not change the wrong
    // document.
    if (!doc || doc->id != document) return;
    std::span<const editor::EncodingRow> encodings = editor::encoding_rows();
    switch (action.tag) {
    case MenuActionTag::IndentUsingSpaces:
        app.set_indent_style(false);
        break;
    case MenuActionTag::IndentUsingTabs:
        app.set_indent_style(true);
        break;
    case MenuActionTag::TabSize:
        // Here the index is the size itself and not a place in a list: an index of 4 asks for an
        // indent of 4. The layout is redone because the width of tabs may have changed.
        doc->set_indent_size(action.index);
        app.relayout();
        break;
    case MenuActionTag::ConvertIndentationToSpaces:
        app.convert_indentation(false);
        break;
    case MenuActionTag::ConvertIndentationToTabs:
        app.convert_indentation(true);
        break;
    case MenuActionTag::DetectIndentation:
        app.detect_indentation();
        break;
    case MenuActionTag::SetLineEnding:
        // The byte is cast to the enum only up to Cr, the last value accepted here; a larger one
        // does nothing. The encoding and language cases below guard their tables by size in the
        // same way.
        if (action.byte <= uint8_t(core::LineEnding::Cr))
            app.change_line_endings(core::LineEnding(action.byte));
        break;
    case MenuActionTag::ReopenWithEncoding:
        if (action.index < encodings.size())
            app.confirm_reopen_with_encoding(document, encodings[action.index].text_encoding());
        break;
    case MenuActionTag::SaveWithEncoding:
        if (action.index < encodings.size()) app.save_with_encoding(encodings[action.index].text_encoding());
        break;
    case MenuActionTag::SetLanguage:
        if (action.index < syntax::LANGUAGE_COUNT) app.set_document_language(syntax::LANGUAGES[action.index]);
        break;
    case MenuActionTag::SetPlainText:
        app.set_document_language(syntax::language_for_file_name(""));
        break;
    case MenuActionTag::DetectLanguage: {
        // Detection goes by the file's name alone, so a document without a path has nothing to go
        // by and keeps its language. So does one whose name is empty or not valid UTF-8.
        if (!doc->path) break;
        std::string name = doc->path->filename().string();
        if (name.empty() || !platform::utf8_is_valid(name)) break;
        app.set_document_language(syntax::language_for_file_name(name));
        break;
    }
    default:
        break;
    }
}

} // namespace

// Takes the open menu over, closes it, checks that it offered the action enabled, and then hands
// the action to the runner for the menu's kind. The data saved when the menu was built, such as
// its document, path, row or lists, is read from the local copy.
void App::run_menu_action(const MenuAction& action) {
    if (!context_menu) return;
    // Moving out of the optional leaves it engaged, so close_context_menu still finds a menu and
    // does its full work. The local copy also lets an action open a new menu without overwriting
    // what is being read here.
    OpenMenu menu = std::move(*context_menu);
    close_context_menu();
    if (!menu_has_enabled_action(menu.entries, action)) return;

    const MenuKind& kind = menu.kind;
    switch (kind.tag) {
    case MenuKindTag::TreeMenu:
        run_tree_item_action(action, kind.path);
        break;
    case MenuKindTag::TabMenu:
        run_tab_item_action(action, kind.document);
        break;
    case MenuKindTag::EditorMenu:
        run_editor_menu_item(action, kind.document);
        break;
    case MenuKindTag::PreviewMenu:
        run_preview_menu_item(*this, action);
        break;
    case MenuKindTag::DiffMenu: {
        const editor::Document* doc = active_document();
        // The command runs on whatever is active, so the diff tab the menu was opened on must
        // still be the active one.
        if (!doc || doc->id != kind.document) break;
        if (std::optional<Command> command = menu_item_command(action.tag)) run_command(*command);
        break;
    }
    case MenuKindTag::FoldersMenu:
        run_folders_menu_item(*this, action);
        break;
    case MenuKindTag::AddToolLanguageMenu:
        // The index counts in the table of all languages, not in the entries shown. A row kind of
        // 1 is passed on as true, and any other as false.
        if (action.tag == MenuActionTag::AddToolLanguage && action.index < syntax::LANGUAGE_COUNT)
            add_formatter_language(kind.row_kind == 1, syntax::LANGUAGES[action.index].id);
        break;
    case MenuKindTag::ToolLanguagesMenu:
        if (action.tag == MenuActionTag::ToolLanguage && action.index < syntax::LANGUAGE_COUNT)
            toggle_format_exclusion(syntax::LANGUAGES[action.index].id);
        break;
    case MenuKindTag::UiLanguageMenu:
        if (action.tag == MenuActionTag::ChooseUiLanguage && action.index < LANGUAGE_CHOICES.size())
            set_language(LANGUAGE_CHOICES[action.index]);
        break;
    case MenuKindTag::ToolChoiceMenu:
        settings_row_command({kind.row_kind == 1 ? SettingsRowId::Fixer : SettingsRowId::Formatter, kind.text},
                             action.tag, size_t(action.index));
        break;
    case MenuKindTag::IndentationMenu:
    case MenuKindTag::LineEndingMenu:
    case MenuKindTag::EncodingMenu:
    case MenuKindTag::LanguageMenu:
        // The four menus share one runner because the action's tag alone tells what to do; all of
        // them carry the document they were opened for.
        run_document_settings_item(*this, action, kind.document);
        break;
    case MenuKindTag::GitBranchesMenu:
        if (action.tag == MenuActionTag::GitBranchOp) {
            // Branch and stash indexes count in the lists kept with the menu, so they name what
            // the user saw even if the repository has changed since. The byte is checked against
            // the last operation before the cast. Any tag other than these two is passed on as a
            // remote operation.
            if (action.index < menu.branches.size() && action.byte <= uint8_t(BranchOp::Compare))
                start_branch_op(BranchOp(action.byte), menu.branches[action.index]);
        } else if (action.tag == MenuActionTag::StashOp) {
            if (action.index < menu.stashes.size() && action.byte <= uint8_t(StashOpCode::Drop))
                start_stash_op(StashOpCode(action.byte), menu.stashes[action.index]);
        } else {
            start_git_remote_op(action.tag);
        }
        break;
    case MenuKindTag::CommitPanelMenu:
        commit_panel_menu_action(action.tag);
        break;
    case MenuKindTag::CommitOptionsMenu:
        commit_options_menu_action(action.tag);
        break;
    case MenuKindTag::TreeToolsMenu:
        if (std::optional<TreeTool> code = tree_tool_code(action.tag)) run_tree_tool(*code);
        break;
    case MenuKindTag::TabListMenu:
        // The index counts in the documents open now; one past their end activates nothing.
        if (action.tag == MenuActionTag::ShowTab && action.index < documents.documents.size())
            activate_tab(action.index);
        break;
    case MenuKindTag::ChangeListMenu:
        commit_list_menu_action(action, kind.path);
        break;
    case MenuKindTag::LogBranchFilterMenu:
        if (action.tag == MenuActionTag::LogBranchFilter)
            set_git_log_branch_filter(name_or_none(branch_names(menu.branches), action.index));
        break;
    case MenuKindTag::FormBaseBranchMenu:
        if (action.tag == MenuActionTag::FormBaseBranch)
            set_git_form_base_branch(name_or_none(branch_names(menu.branches), action.index));
        break;
    case MenuKindTag::LogAuthorFilterMenu:
        if (action.tag == MenuActionTag::LogAuthorFilter)
            set_git_log_author_filter(name_or_none(git_state().authors, action.index));
        break;
    case MenuKindTag::LogCommitMenu:
        git_log_command(action.tag, kind.text);
        break;
    case MenuKindTag::CommitDetailsFileMenu:
        commit_details_file_action(action.tag, kind.path);
        break;
    case MenuKindTag::TerminalTabMenu: {
        const auto& tabs = terminal.tabs;
        // The menu holds the terminal's id because tabs can move or close while it is open. The
        // position is worked out only now: if the id is found third, the index is 2. If it is
        // gone, nothing runs.
        auto tab = std::ranges::find(tabs, kind.terminal, &TerminalTab::id);
        if (tab == tabs.end()) break;
        size_t index = size_t(tab - tabs.begin());
        if (action.tag == MenuActionTag::TerminalClose)
            confirm_close_terminal_tab(index);
        else if (action.tag == MenuActionTag::TerminalRename)
            start_terminal_tab_rename(index);
        break;
    }
    case MenuKindTag::TerminalMenu:
        run_terminal_item_action(action, kind.flag, kind.block);
        break;
    case MenuKindTag::SearchResultMenu:
        // The row and the file flag are those search_result_press stored when the menu was opened.
        search_result_menu_action(action, kind.row, kind.flag);
        break;
    case MenuKindTag::BreadcrumbMenu:
        // Its popup runs its own entries.
        break;
    }
    needs_redraw = true;
}

} // namespace zand::app
