// Links followed from the Markdown preview: files opened in the same
// preview mode at their anchor, web addresses handed to the desktop.

#include "zand-app/app/app.h"
#include "zand-app/desktop/links.h"
#include "zand-app/editor/state/find_state.h"
#include "zand-app/editor/navigation/deferred_actions.h"
#include "zand-app/preview/internal.h"
#include "zand-app/preview/layout/links.h"
#include "zand-app/preview/preview_links.h"
#include "zand-app/preview/state/preview_panes.h"
#include "zand-config/app_state.h"
#include "zand-config/json.h"
#include "zand-editor/backup_store.h"
#include "zand-editor/document.h"
#include "zand-editor/find/search_matcher.h"
#include "zand-i18n/format_message.h"

#include <system_error>

namespace zand::app {

void follow_preview_link(App& app, std::string_view target) {
    const editor::Document* doc = app.active_document();
    std::optional<std::filesystem::path> local;
    if (doc && doc->path) local = resolve_link_target(*doc->path, target);
    if (local) {
        std::error_code error;
        if (std::filesystem::is_regular_file(*local, error))
            open_linked_file(app, *local, target);
        else
            app.show_notice(i18n::format_message_current("preview-markdown-link-file-not-found"));
        return;
    }
    // Only web and mail addresses reach the desktop's opener; it refuses the rest.
    if (platform::ErrorOr<void> opened = open_link_with_xdg_open(target); !opened)
        app.show_notice_owned(i18n::format_message_current(
            "preview-markdown-link-open-failed", i18n::MessageArgs().set("error", opened.error().text())));
}

void open_linked_file(App& app, const std::filesystem::path& path, std::string_view link) {
    uint8_t mode = NO_PREVIEW_MODE;
    if (const editor::Document* doc = app.active_document())
        mode = uint8_t(doc->has_preview_kind() ? doc->preview_mode() : editor::PreviewMode::Source);
    std::optional<std::string> anchor;
    if (size_t hash = link.find('#'); hash != std::string_view::npos) anchor = std::string(link.substr(hash + 1));
    app.open_path(path);
    // Runs once the file's text is there when it is still being read.
    app.place_location_action(markdown_link_action(std::move(anchor), mode));
}

} // namespace zand::app
