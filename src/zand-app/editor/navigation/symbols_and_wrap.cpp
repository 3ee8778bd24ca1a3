// The symbol picker of the active document, and the notice that tells what
// a change of word wrap did to it.

#include "zand-app/app/app.h"
#include "zand-app/app/state/window_state.h"
#include "zand-app/editor/state/navigation_state.h"
#include "zand-app/editor/navigation/text_tab.h"
#include "zand-app/sidebar/state/tree_view_state.h"
#include "zand-config/settings.h"
#include "zand-editor/document.h"
#include "zand-i18n/format_message.h"

namespace zand::app {

void App::open_symbol_picker() {
    const editor::Document* doc = active_document();
    if (!doc || !tab_shows_text(*this, *doc)) {
        show_notice(i18n::format_message_current("editor-no-open-file"));
        return;
    }
    if (tree_view.name_edit) {
        commit_tree_edit();
        tree_view.name_edit.reset();
    }
    if (prompt_field) {
        prompt_field.reset();
        relayout();
    }
    navigation.saved_preview_scroll.reset();
    if (quick_open.query.text != "@") (void)quick_open.query.set_text("@");
    quick_open.query.caret = quick_open.query.anchor = quick_open.query.text.size();
    // Shows the picker for the active document with the symbols as its rows.
    present_quick_open();
}

void App::report_word_wrap() {
    relayout();
    reveal_caret_keep_scroll();
    const editor::Document* doc = active_document();
    std::string_view id = "editor-word-wrap-on";
    if (!settings.editor.word_wrap.value_or(false))
        id = "editor-word-wrap-off";
    else if (!doc || doc->rows().has_wrap_table())
        id = "editor-word-wrap-on";
    else if (doc->text().is_large())
        id = "editor-word-wrap-on-large";
    else
        id = "editor-word-wrap-on-table"; // a column-aligned table keeps its columns
    show_notice(i18n::format_message_current(id));
}

} // namespace zand::app
