// Opening a path in the window, whoever asks: a folder replaces the
// window's folder, goes to the window that shows it or to a new window, or
// asks where it should go; anything else becomes the active tab, read in the
// background when it is new. Also the window's recently opened files.

#include "zand-app/app/app.h"
#include "zand-app/app/state/app_shared.h"
#include "zand-app/frame/state/dialog.h"
#include "zand-app/frame/state/dialog_answers.h"
#include "zand-app/workspace/state/tree_rows.h"
#include "zand-config/app_state.h"
#include "zand-config/settings.h"
#include "zand-editor/document_list.h"
#include "zand-i18n/format_message.h"
#include "zand-platform/path_display.h"

#include <algorithm>
#include <span>

namespace zand::app {

namespace fs = std::filesystem;

namespace {

// Asks whether the folder opens here or in a new window; the answer comes
// back as `UserEvent::OpenFolderAnswer`.
void ask_where_to_open(App& app, const fs::path& folder) {
    ConfirmDialog dialog;
    dialog.title =
        i18n::format_message_current("workspace-open-folder-where",
                                     i18n::MessageArgs().set("name", platform::path_file_name_lossy(folder)));
    const fs::path current = app.folder.value_or(fs::path());
    dialog.detail = i18n::format_message_current(
        "workspace-open-folder-where-detail",
        i18n::MessageArgs().set("current", platform::path_file_name_lossy(current)));
    dialog.buttons = {{i18n::format_message_current("workspace-open-folder-this-window"), DIALOG_KEY_ENTER},
                      {i18n::format_message_current("workspace-open-folder-new-window"), 0},
                      {i18n::format_message_current("common-cancel"), DIALOG_KEY_ESCAPE}};
    dialog.check_label = i18n::format_message_current("workspace-tree-dont-ask");
    dialog.on_answer = open_folder_answer(folder);
    // With a dialog already open this says so and drops the request.
    (void)app.open_dialog(std::move(dialog));
}

void open_folder_path(App& app, const fs::path& path) {
    std::error_code error;
    fs::path folder = fs::canonical(path, error);
    if (error) folder = path;
    if (!app.folder || config::paths_equal(*app.folder, folder)) {
        // Its own folder brings the file tree forward.
        app.open_folder(folder);
        return;
    }
    if (app.focus_window_with_folder(folder)) return;
    const std::optional<bool> new_window = app.settings.editor.open_folder_in_new_window;
    if (new_window == false) {
        app.open_folder(folder);
        return;
    }
    if (new_window == true) {
        app.shared->queue_open_in_new_window(std::move(folder));
        return;
    }
    // A window still being built (the command line's folder) does not ask.
    if (!app.native_window) {
        app.open_folder(folder);
        return;
    }
    ask_where_to_open(app, folder);
}

} // namespace

void App::open_path(const fs::path& path) {
    std::error_code error;
    if (fs::is_directory(path, error)) {
        open_folder_path(*this, path);
        return;
    }

    // The document being left saves first when it saves automatically.
    if (const editor::Document* leaving = active_document()) {
        const uint64_t id = leaving->id;
        on_deleted_on_disk(std::span(&id, 1));
    }
    documents.active = documents.open_path(path);
    load_active_tab_if_pending();
    focus = Focus::Editor;
    note_recent_file();
    relayout();
    tree_follow_active_tab();

    editor::Document* doc = active_document();
    if (!doc) return;
    const bool own_text = !doc->pending && !doc->unsupported && !doc->image_preview && !doc->table_preview &&
                          !doc->markdown_preview_only && !doc->preview_split && !doc->diff_tab &&
                          !doc->log_tab;
    if (own_text)
        if (std::optional<std::string> reason = doc->readonly_reason()) show_notice_owned(std::move(*reason));
    const float previous_scroll = doc->scroll_y;
    reveal_caret();
    animated_scroll_y(previous_scroll);
    caret_blink_start = shell::monotonic_now();
    needs_redraw = true;
}

void App::note_recent_file() {
    const editor::Document* doc = active_document();
    if (!doc || !doc->path) return;
    const fs::path path = *doc->path;
    // Path equality compares component by component.
    std::erase(recent_paths, path);
    recent_paths.insert(recent_paths.begin(), path);
    if (recent_paths.size() > RECENT_FILES_MAX) recent_paths.resize(RECENT_FILES_MAX);
}

} // namespace zand::app
