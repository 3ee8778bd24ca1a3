// Edit requests carried out on the active document, and saving it: the
// window's side of editing, which keeps the caret in view and says why a
// request was refused.

#include "zand-app/app/app.h"
#include "zand-app/editor/multi_cursor_edit.h"
#include "zand-app/layout/state/layout.h"
#include "zand-config/app_state.h"
#include "zand-config/json.h"
#include "zand-editor/backup_store.h"
#include "zand-editor/document.h"
#include "zand-editor/find/search_matcher.h"
#include "zand-i18n/format_message.h"

#include <algorithm>
#include <cmath>

namespace zand::app {

uint64_t App::document_tab_width(const editor::Document& doc) const {
    return std::max<uint64_t>(doc.tab_width(tab_width_in_effect), 1);
}

void App::apply_edit_action(editor::EditAction action) {
    editor::Document* doc = active_document();
    // Tabs that show something other than their text take no edits.
    if (!doc || !doc->text_is_interactive()) return;
    if (auto refusal = doc->edit_refusal(action.kind)) {
        show_notice(std::move(*refusal));
        return;
    }
    uint64_t lines = doc->text().len_lines();
    if (editor::moves_only(action.kind)) doc->push_selection_history();
    // A page keeps one row of the previous one in view.
    float row_height = fonts.editor_line_height;
    float visible = row_height > 0 ? std::floor(layout.text_area.height / row_height) : 1;
    uint64_t page_rows = uint64_t(std::max(std::max(visible, 1.0f) - 1, 1.0f));
    const uint64_t tab_width = document_tab_width(*doc);
    // Undo and redo replay whole steps, which carry their own cursors.
    const bool history =
        action.kind == editor::EditActionKind::Undo || action.kind == editor::EditActionKind::Redo;
    platform::ErrorOr<void> ran;
    if (history || !has_secondary_cursors(*doc))
        ran = doc->run_edit_action(std::move(action), page_rows, tab_width);
    else if (editor::moves_only(action.kind))
        ran = move_at_every_cursor(*doc, action, page_rows, tab_width);
    else
        ran = edit_at_every_cursor(*doc, std::move(action), tab_width);
    if (!ran) show_error_notice(ran.error().text());
    // The gutter's width follows the number of lines.
    if (doc->text().len_lines() != lines) relayout();
    float shown = doc->scroll_y;
    reveal_caret();
    if (doc->scroll_y != shown) animated_scroll_y(shown);
    restart_caret_blink();
    needs_redraw = true;
}

} // namespace zand::app
