// The active HTML document opened in the desktop's web browser.

#include "zand-app/app/app.h"
#include "zand-config/app_state.h"
#include "zand-config/json.h"
#include "zand-editor/backup_store.h"
#include "zand-editor/document.h"
#include "zand-editor/find/search_matcher.h"
#include "zand-i18n/format_message.h"
#include "zand-platform/child_process.h"
#include "zand-platform/detached_task.h"

namespace zand::app {

void App::open_preview_in_browser() {
    std::optional<std::filesystem::path> path = active_html_path();
    if (!path) return;
    // The browser reads the file, not the buffer: unsaved edits are missing.
    const editor::Document* doc = active_document();
    const bool unsaved = doc && doc->history().is_modified();
    platform::ProcessCommand command;
    command.program = "xdg-open";
    command.args = {path->string()};
    if (platform::ErrorOr<void> started = platform::spawn_detached_task(command); !started) {
        show_notice_owned(i18n::format_message_current(
            "preview-browser-failed", i18n::MessageArgs().set("error", started.error().text())));
        needs_redraw = true;
        return;
    }
    if (unsaved) show_notice_owned(i18n::format_message_current("preview-browser-unsaved"));
}

} // namespace zand::app
