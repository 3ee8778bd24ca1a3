// Which tab is active and how another becomes active: a click, next and
// previous tab, a new untitled tab, the tab-list menu; and the slot width
// kept after a close-box click.

#include "zand-app/app/app.h"
#include "zand-app/frame/state/tab_strip_state.h"
#include "zand-app/input/state/menu_kind.h"
#include "zand-app/input/state/input_state.h"
#include "zand-app/layout/state/layout.h"
#include "zand-app/settings/state/layout.h"
#include "zand-editor/document_list.h"

#include <utility>

namespace zand::app {

namespace {

// Where the tab-list menu opens below its button.
constexpr float TAB_LIST_MENU_GAP = 9;

} // namespace

void App::activate_tab(size_t index) {
    auto& docs = documents.documents;
    if (index >= docs.size()) return;
    // The tab being left gets its automatic save.
    if (documents.active && *documents.active != index && *documents.active < docs.size()) {
        const uint64_t left = docs[*documents.active].id;
        on_deleted_on_disk(std::span(&left, 1));
    }
    documents.active = index;
    load_active_tab_if_pending();
    focus = Focus::Editor;
    note_recent_file();
    relayout();
    tree_follow_active_tab();
    needs_redraw = true;
}

void App::cycle_tab(bool forward) {
    const size_t n = documents.documents.size();
    if (n == 0) return;
    // With tabs but none active, the count starts from the first.
    const size_t current = documents.active && *documents.active < n ? *documents.active : 0;
    activate_tab(forward ? (current + 1) % n : (current + n - 1) % n);
}

void App::new_untitled_tab_command() {
    documents.new_untitled();
    focus = Focus::Editor;
    relayout();
    needs_redraw = true;
}

bool App::active_tab_is_pristine() const {
    const editor::Document* doc = active_document();
    if (!doc || doc->unsupported || doc->diff_tab || doc->log_tab || doc->image_preview) return false;
    // A previewable file counts as text only while it shows its source alone.
    return doc->preview_mode() == editor::PreviewMode::Source && !doc->table_preview &&
           !doc->markdown_preview_only;
}

void App::tab_context_menu() {
    if (!tab_strip.overflow) return;
    const Rect& button = tab_strip.all_tabs_button;
    tab_strip.list_menu_owner = true;
    build_context_menu(MenuKind::of(MenuKindTag::TabListMenu), button.x + button.width,
                       button.y + button.height + TAB_LIST_MENU_GAP);
    if (!context_menu) tab_strip.list_menu_owner = false;
    needs_redraw = true;
}

void App::keep_tab_width(size_t index) {
    const std::vector<float>& widths = tab_strip.tab_widths;
    input_state.tab_width_freeze =
        TabWidthFreeze{index, index < widths.size() ? std::optional(widths[index]) : std::nullopt};
    needs_redraw = true;
}

} // namespace zand::app
