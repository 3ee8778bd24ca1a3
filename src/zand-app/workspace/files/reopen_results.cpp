// A document read again in another encoding: the result put into it.

#include "zand-app/app/app.h"
#include "zand-app/editor/state/editor_pane.h"
#include "zand-app/editor/state/find_state.h"
#include "zand-app/workspace/internal.h"
#include "zand-config/app_state.h"
#include "zand-editor/document_list.h"
#include "zand-editor/files/file_jobs.h"
#include "zand-i18n/format_message.h"
#include "zand-platform/path_components.h"

#include <algorithm>

namespace zand::app {

void apply_reopen_result(App& app, uint64_t document_id, editor::FileJobResult::Reopen reopen) {
    auto& docs = app.documents.documents;
    auto it = std::ranges::find(docs, document_id, &editor::Document::id);
    if (it == docs.end()) return;
    // Edited, renamed or saved elsewhere since the job started: the result
    // is about a text the tab no longer shows.
    if (it->version() != reopen.version || !it->path ||
        !platform::paths_equal(it->path->native(), reopen.path.native()))
        return;
    if (!reopen.outcome) {
        app.show_error_notice(i18n::format_message_current(
            "workspace-reopen-failed", i18n::MessageArgs().set("error", reopen.outcome.error().fmt())));
        app.needs_redraw = true;
        return;
    }
    const bool active = app.active_document() == &*it;
    const float previous_scroll = it->scroll_y;
    // The unsaved changes were given up when the reopen was asked for.
    it->install_discarding_history(std::move(*reopen.outcome));
    if (active) {
        // The matches were found in the text that went: searched again whole.
        app.pane.find.search.results_valid = false;
        app.relayout();
        app.clamp_active_editor_scroll();
        app.reveal_caret();
        app.animated_scroll_y(previous_scroll);
    }
    if (it->encoding.tag == editor::TextEncodingTag::Lossy)
        app.show_notice_owned(i18n::format_message_current(
            "workspace-reopen-lossy", i18n::MessageArgs().set("encoding", reopen.requested.label())));
    app.needs_redraw = true;
}

} // namespace zand::app
