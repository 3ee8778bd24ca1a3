// Recent folders and the start page's actions: each change of the state
// file goes through its locked update, and the window's copy changes even
// when the file cannot be written.

#include "zand-app/app/app.h"
#include "zand-app/app/state/app_shared.h"
#include "zand-app/app/state/window_state.h"
#include "zand-app/desktop/state/file_dialog.h"
#include "zand-app/input/state/press_kinds.h"
#include "zand-app/workspace/internal.h"
#include "zand-config/app_state.h"
#include "zand-config/state_file.h"
#include "zand-i18n/format_message.h"
#include "zand-platform/open_folder.h"
#include "zand-platform/path_display.h"

namespace zand::app {

namespace fs = std::filesystem;

namespace {

enum StartPageAction : uint64_t {
    OPEN_SETTINGS = 0,
    NEW_UNTITLED = 1,
    OPEN_FILE_DIALOG = 2,
    OPEN_FOLDER_DIALOG = 3,
    OPEN_RECENT = START_PAGE_RECENT,
    REMOVE_RECENT = 5,
};

bool is_folder(const fs::path& path) {
    std::error_code error;
    return fs::is_directory(path, error);
}

} // namespace

void App::start_page_action(uint64_t action, uint64_t index) {
    switch (action) {
    case OPEN_SETTINGS:
        open_settings_page();
        break;
    case NEW_UNTITLED:
        new_untitled_tab_command();
        break;
    case OPEN_FILE_DIALOG:
        show_file_dialog(FileDialogKind::OpenFile, std::nullopt);
        break;
    case OPEN_FOLDER_DIALOG:
        show_file_dialog(FileDialogKind::OpenFolder, std::nullopt);
        break;
    case OPEN_RECENT: {
        // The index is of the list the page showed; a stale one does nothing.
        if (index >= state.recent.size()) return;
        fs::path entry = state.recent[index];
        if (is_folder(entry))
            open_path(entry);
        else
            forget_missing_recent(*this, entry);
        break;
    }
    case REMOVE_RECENT:
        if (index < state.recent.size()) {
            fs::path entry = state.recent[index];
            config::update_state_file(state_path, state,
                                      [&](config::AppState& s) { s.forget_folder(entry); });
        }
        break;
    default:
        return;
    }
    // The page under the pointer may have changed: nothing is hovered until
    // the pointer moves.
    if (frame.hover_target != PointerTarget{}) {
        frame.hover_target = PointerTarget{};
        frame.hover_since.reset();
        frame.hover_redrawn = false;
    }
    needs_redraw = true;
}

void forget_missing_recent(App& app, const fs::path& path) {
    config::update_state_file(app.state_path, app.state, [&](config::AppState& s) { s.forget_folder(path); });
    app.show_error_notice(i18n::format_message_current(
        "workspace-recent-missing", i18n::MessageArgs().set("path", platform::path_for_display(path))));
}

void App::open_recent_in_new_window(uint64_t index) {
    if (index >= state.recent.size()) return;
    fs::path entry = state.recent[index];
    if (is_folder(entry))
        shared->queue_open_in_new_window(std::move(entry));
    else
        forget_missing_recent(*this, entry);
}

} // namespace zand::app
