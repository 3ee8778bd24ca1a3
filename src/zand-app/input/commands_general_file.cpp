// The actions of the General and File commands.

#include "zand-app/app/app.h"
#include "zand-app/app/state/app_shared.h"
#include "zand-app/app/state/close_request.h"
#include "zand-app/app/state/window_state.h"
#include "zand-app/desktop/state/file_dialog.h"
#include "zand-app/editor/state/navigation_state.h"
#include "zand-app/input/command_groups.h"
#include "zand-app/input/state/input_state.h"
#include "zand-app/settings/state/model.h"
#include "zand-editor/document_list.h"
#include "zand-i18n/format_message.h"
#include "zand-platform/open_folder.h"

namespace zand::app {

namespace {

// Takes a message id, not text; the message is formatted in the current UI language.
void notice(App& app, std::string_view id) {
    app.show_notice(i18n::format_message_current(id));
}

// The active tab's document path, when it has one.
std::optional<std::filesystem::path> active_path(App& app) {
    // Looks only at the active document. CopyPath and RevealInFileExplorer ask focused_item_path()
    // instead, so the two kinds of command can name different files.
    const editor::Document* doc = app.active_document();
    if (!doc) return std::nullopt;
    return doc->path_clone();
}

// Lists the ids of the open documents in their list order, leaving out one if given. With ids 4, 7
// and 9, excluding 7 gives 4 and 9. An empty optional equals no id, so passing none lists every
// document.
std::vector<uint64_t> tab_ids(const App& app, std::optional<uint64_t> except) {
    std::vector<uint64_t> ids;
    for (const editor::Document& doc : app.documents.documents)
        if (doc.id != except) ids.push_back(doc.id);
    return ids;
}

} // namespace

// Returns true once a command is taken, whatever came of it. RecordKeys is the one General command
// here that can be declined.
bool run_general_command(App& app, Command command) {
    QuickOpenState& qo = app.quick_open;
    switch (command) {
    case Command::ShowAllCommands:
        app.open_command_palette();
        break;
    case Command::GoToFile:
        // Go to File closes quick open unless it shows the palette or symbols.
        if (qo.visible && (qo.places_open() || qo.query.text.empty() ||
                           !(qo.query.text.starts_with(">") || qo.query.text.starts_with("@"))))
            app.close_quick_open();
        else
            app.open_quick_open();
        break;
    case Command::GoToSymbolInEditor:
        // Closes quick open only when it is showing the editor's symbols: the text starts with
        // "@", the places list is not open, and no preview scroll position is saved. In any other
        // state, even with quick open visible, the symbol picker is opened, so the command toggles
        // only its own view.
        if (qo.visible && !qo.places_open() && !app.navigation.saved_preview_scroll &&
            qo.query.text.starts_with("@"))
            app.close_quick_open();
        else
            app.open_symbol_picker();
        break;
    case Command::GoToLine:
        app.open_go_to_line();
        break;
    case Command::GoToDefinition:
        app.go_to_definition();
        break;
    case Command::FindAllReferences:
        app.find_references();
        break;
    case Command::GoBack:
    case Command::GoForward:
        // The Git log has a history of its own and is asked first. The editor's navigation moves
        // only when the log did not take the step, so one press never moves both. True means
        // forward.
        if (!app.git_log_history_step(command == Command::GoForward))
            app.navigate_history(command == Command::GoForward);
        break;
    case Command::Settings:
        app.open_settings_page();
        break;
    case Command::KeyboardShortcuts:
        // The settings page is opened first, then switched to its Keys page.
        app.open_settings_page();
        app.select_settings_page(SettingsPage::Keys);
        break;
    case Command::RecordKeys:
        // Only the open page records keys; elsewhere the key stays free.
        if (!app.frame.settings_page_open) return false;
        app.toggle_key_recording();
        break;
    default:
        return false;
    }
    return true;
}

bool run_file_command(App& app, Command command) {
    const editor::Document* doc = app.active_document();
    // The id stays empty without an active tab. The cases that need a tab test it and then do
    // nothing, but the command still counts as taken.
    std::optional<uint64_t> active_id = doc ? std::optional<uint64_t>(doc->id) : std::nullopt;
    switch (command) {
    case Command::NewFile:
        app.new_untitled_tab_command();
        break;
    case Command::NewWindow:
        // A window without a folder: an empty path would be a folder to open.
        app.shared->requests.borrow_mut()->push_back(OpenInNewWindowRequest{});
        break;
    case Command::OpenFile:
        // Opening belongs to no tab, so no id is passed; SaveAs passes the id of the tab to be
        // saved.
        app.show_file_dialog(FileDialogKind::OpenFile, std::nullopt);
        break;
    case Command::OpenFolder:
        app.show_file_dialog(FileDialogKind::OpenFolder, std::nullopt);
        break;
    case Command::Save:
        // A held Ctrl+S saves once: its repeats must not answer the question
        // its first press asked.
        if (!app.input_state.key_repeat) app.save_command();
        break;
    case Command::SaveAs:
        if (active_id) app.show_file_dialog(FileDialogKind::SaveAs, active_id);
        break;
    case Command::CloseEditor:
        if (active_id) app.request_close_tab(*active_id);
        break;
    case Command::CloseOtherEditors:
        // The active tab is left out of the list and so stays open. All the others go into a
        // single request, so unsaved changes are handled for them together and not tab by tab.
        if (active_id)
            app.confirm_close_unsaved(CloseRequest{CloseKind::Tabs, tab_ids(app, active_id), std::nullopt});
        break;
    case Command::CloseAllEditors:
        // With nothing excluded the request covers every tab, and no active tab is needed.
        app.confirm_close_unsaved(CloseRequest{CloseKind::Tabs, tab_ids(app, std::nullopt), std::nullopt});
        break;
    case Command::ReopenClosedEditor:
        app.reopen_closed_tab();
        break;
    case Command::OpenNextEditor:
        app.cycle_tab(true);
        break;
    case Command::OpenPreviousEditor:
        app.cycle_tab(false);
        break;
    case Command::CloseFolder:
        app.request_close_folder();
        break;
    case Command::CloseWindow:
        app.request_close_window();
        break;
    case Command::CopyPath:
    case Command::CopyRelativePath:
        // The flag asks for a relative path. If the focus yields no path, a notice tells the user
        // why nothing was copied.
        if (auto path = app.focused_item_path())
            app.copy_one_path(*path, command == Command::CopyRelativePath);
        else
            notice(app, "cmd-no-selected-file");
        break;
    case Command::CopyReference:
        // False copies the ordinary reference, true the one with an absolute path.
        app.copy_reference(false);
        break;
    case Command::CopyAbsoluteReference:
        app.copy_reference(true);
        break;
    case Command::RevealInFileExplorer:
        if (auto path = app.focused_item_path())
            app.reveal_in_folder(*path);
        else
            notice(app, "cmd-no-selected-file");
        break;
    case Command::CopyPathOfActiveFile:
        // Uses the active tab whatever has the focus, and always copies the full path: the
        // relative flag is false. A tab without a path gets a notice.
        if (auto path = active_path(app))
            app.copy_one_path(*path, false);
        else
            notice(app, "cmd-no-file-for-tab");
        break;
    case Command::CopyKeyPath:
        app.copy_key_path();
        break;
    case Command::RevealActiveFile:
        if (auto path = active_path(app))
            app.reveal_in_folder(*path);
        else
            notice(app, "cmd-no-file-for-tab");
        break;
    case Command::OpenInExternalTerminal:
        // The path is passed on even when empty, so unlike the copy and reveal commands this one
        // shows no notice here.
        app.open_terminal_app_at(app.focused_item_path());
        break;
    case Command::Quit: {
        // A held Ctrl+Q asks once.
        if (app.input_state.key_repeat) break;
        // Quit is sent as a CloseWindow event to the window's event handler, while the CloseWindow
        // command above calls request_close_window() directly.
        UserEvent quit(UserEvent::CloseWindow{});
        app.handle_user_event(quit);
        break;
    }
    default:
        // Not a File command, so it is left for the caller.
        return false;
    }
    return true;
}

} // namespace zand::app
