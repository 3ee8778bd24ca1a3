#pragma once
// Whether the active tab shows a document's own text: not a placeholder,
// an image, a preview shown alone, a comparison or a history log.

#include "zand-app/app/app.h"

namespace zand::app {

inline bool tab_shows_text(const App& app, const editor::Document& doc) {
    return !doc.unsupported && !doc.image_preview && !doc.markdown_preview_only &&
           !(doc.table_preview && !doc.preview_split) && !doc.diff_tab && !doc.log_tab &&
           !app.diff_view_shown() && !app.active_tab_shows_history_log();
}

} // namespace zand::app
