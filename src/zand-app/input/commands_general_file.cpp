// The actions of the General and File commands.

#include "zand-app/app/app.h"
#include "zand-app/input/command_groups.h"
#include "zand-i18n/format_message.h"

namespace zand::app {

namespace {

void notice(App& app, std::string_view id) {
    app.show_notice(i18n::format_message_current(id));
}

// The active tab's document path, when it has one.
std::optional<std::filesystem::path> active_path(App& app) {
    const editor::Document* doc = app.active_document();
    if (!doc) return std::nullopt;
    return doc->path_clone();
}

std::vector<uint64_t> tab_ids(const App& app, std::optional<uint64_t> except) {
    std::vector<uint64_t> ids;
    for (const editor::Document& doc : app.documents.documents)
        if (doc.id != except) ids.push_back(doc.id);
    return ids;
}

} // namespace

bool run_general_command(App& app, CommandId command) {
    QuickOpenState& qo = app.quick_open;
    switch (command) {
    case 0:
        app.open_command_palette();
        break;
    case 1:
        // Go to File closes quick open unless it shows the palette or symbols.
        if (qo.visible && (qo.places_open() || qo.query.text.empty() ||
                           !(qo.query.text.starts_with(">") || qo.query.text.starts_with("@"))))
            app.close_quick_open();
        else
            app.open_quick_open();
        break;
    case 2:
        if (qo.visible && !qo.places_open() && !app.navigation.saved_preview_scroll &&
            qo.query.text.starts_with("@"))
            app.close_quick_open();
        else
            app.open_symbol_picker();
        break;
    case 3:
        app.open_go_to_line();
        break;
    case 4:
        app.go_to_definition();
        break;
    case 5:
        app.find_references();
        break;
    case 6:
    case 7:
        if (!app.git_log_history_step(command == 7)) app.navigate_history(command == 7);
        break;
    case 8:
        app.open_settings_page();
        break;
    case 9:
        app.open_settings_page();
        app.select_settings_page(SettingsPage::Keys);
        break;
    case 10:
        // Only the open page records keys; elsewhere the key stays free.
        if (!app.frame.settings_page_open) return false;
        app.toggle_key_recording();
        break;
    default:
        return false;
    }
    return true;
}

bool run_file_command(App& app, CommandId command) {
    const editor::Document* doc = app.active_document();
    std::optional<uint64_t> active_id = doc ? std::optional<uint64_t>(doc->id) : std::nullopt;
    switch (command) {
    case 11:
        app.new_untitled_tab_command();
        break;
    case 12:
        // A window without a folder: an empty path would be a folder to open.
        app.shared->requests.borrow_mut()->push_back(OpenInNewWindowRequest{});
        break;
    case 13:
        app.show_file_dialog(FileDialogKind::OpenFile, std::nullopt);
        break;
    case 14:
        app.show_file_dialog(FileDialogKind::OpenFolder, std::nullopt);
        break;
    case 15:
        // A held Ctrl+S saves once: its repeats must not answer the question
        // its first press asked.
        if (!app.input_state.key_repeat) app.save_command();
        break;
    case 16:
        if (active_id) app.show_file_dialog(FileDialogKind::SaveAs, active_id);
        break;
    case 17:
        if (active_id) app.request_close_tab(*active_id);
        break;
    case 18:
        if (active_id)
            app.confirm_close_unsaved(CloseRequest{CloseKind::Tabs, tab_ids(app, active_id), std::nullopt});
        break;
    case 19:
        app.confirm_close_unsaved(CloseRequest{CloseKind::Tabs, tab_ids(app, std::nullopt), std::nullopt});
        break;
    case 20:
        app.reopen_closed_tab();
        break;
    case 21:
        app.cycle_tab(true);
        break;
    case 22:
        app.cycle_tab(false);
        break;
    case 23:
        app.request_close_folder();
        break;
    case 24:
        app.request_close_window();
        break;
    case 25:
    case 26:
        if (auto path = app.focused_item_path())
            app.copy_one_path(*path, command == 26);
        else
            notice(app, "cmd-no-selected-file");
        break;
    case 27:
        app.copy_reference(false);
        break;
    case 28:
        app.copy_reference(true);
        break;
    case 29:
        if (auto path = app.focused_item_path())
            app.reveal_in_folder(*path);
        else
            notice(app, "cmd-no-selected-file");
        break;
    case 30:
        if (auto path = active_path(app))
            app.copy_one_path(*path, false);
        else
            notice(app, "cmd-no-file-for-tab");
        break;
    case 31:
        app.copy_key_path();
        break;
    case 32:
        if (auto path = active_path(app))
            app.reveal_in_folder(*path);
        else
            notice(app, "cmd-no-file-for-tab");
        break;
    case 33:
        app.open_terminal_app_at(app.focused_item_path());
        break;
    case 34: {
        // A held Ctrl+Q asks once.
        if (app.input_state.key_repeat) break;
        UserEvent quit(UserEvent::CloseWindow{});
        app.handle_user_event(quit);
        break;
    }
    default:
        return false;
    }
    return true;
}

} // namespace zand::app
