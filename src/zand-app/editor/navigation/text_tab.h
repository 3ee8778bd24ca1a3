#pragma once
// Whether the active tab shows a document's own text: not a placeholder,
// an image, a preview shown alone, a comparison or a history log; and the
// line its caret is on.

#include "zand-app/app/app.h"
#include "zand-editor/document.h"

#include <algorithm>

namespace zand::app {

inline bool tab_shows_text(const App& app, const editor::Document& doc) {
    return !doc.unsupported && !doc.image_preview && !doc.markdown_preview_only &&
           !(doc.table_preview && !doc.preview_split) && !doc.diff_tab && !doc.log_tab &&
           !app.diff_view_shown() && !app.active_tab_shows_history_log();
}

inline uint64_t caret_line(const editor::Document& doc) {
    return doc.text().char_to_line(std::min(doc.primary_head, doc.text().len_chars()));
}

} // namespace zand::app
