// Where menus open from: the sidebar's buttons and the secondary press (its
// cases between the file tree and the editor text: press_orders.cpp).

#include "zand-app/app/app.h"
#include "zand-app/app/state/window_state.h"
#include "zand-app/frame/state/dialog.h"
#include "zand-app/frame/state/overlay_layer.h"
#include "zand-app/git/state/change_popup_view.h"
#include "zand-app/git/state/git_form.h"
#include "zand-app/input/context_menu/press_orders.h"
#include "zand-app/input/state/input_state.h"
#include "zand-app/input/internal.h"
#include "zand-app/input/state/pointer_state.h"
#include "zand-app/settings/state/layout.h"
#include "zand-app/sidebar/state/overflow_label.h"
#include "zand-app/sidebar/state/sidebar_state.h"
#include "zand-app/sidebar/state/tree_view_state.h"
#include "zand-app/workspace/state/prompt.h"
#include "zand-app/workspace/state/tree_rows.h"
#include "zand-editor/document_list.h"

#include <algorithm>
#include <cmath>

namespace zand::app {

namespace {

// Below a header button: its left edge, 9 units under its bottom.
constexpr float BUTTON_MENU_GAP = 4 + 5;

bool shown(const Rect& r) {
    return r.width > 0 && r.height > 0;
}

// The settings page, a modal dialog or an overlay takes every press.
bool press_is_covered(const App& app) {
    return app.frame.settings_page_open || app.dialog || app.git_form || app.quick_open.visible ||
           app.quick_open.places_open();
}

bool in_tree_name_box(const App& app, float x, float y) {
    std::optional<size_t> row = app.tree_name_edit_row();
    if (!row) return false;
    const Rect& list = app.layout.file_tree;
    // The row's place in the list less the scroll offset: with row 10 edited and the list scrolled
    // by two row heights, the box starts eight row heights below the list's top.
    const Rect box{list.x, list.y + float(*row) * TREE_ROW_HEIGHT - app.tree_view.scroll_y, list.width,
                   TREE_ROW_HEIGHT};
    return rect_holds(box, x, y);
}

void open_below(App& app, uint8_t opener, MenuKindTag tag, const Rect& button) {
    // The opener is marked before the menu is built and unmarked when the build leaves no menu, so
    // a button does not stay marked as open with nothing under it.
    app.sidebar.menu_opener = opener;
    app.build_context_menu(MenuKind::of(tag), button.x, button.y + button.height + BUTTON_MENU_GAP);
    if (!app.context_menu) app.sidebar.menu_opener = MENU_OPENER_NONE;
    app.needs_redraw = true;
}

// Order 2: a press in the file tree, on a row or its empty area.
bool tree_context_press(App& app, float x, float y) {
    if (!app.sidebar_visible || !shown(app.layout.sidebar) || app.sidebar.view != SidebarView::Files)
        return false;
    std::optional<size_t> row;
    bool on_tree = rect_holds(app.layout.file_tree, x, y);
    const size_t rows = app.file_tree ? app.file_tree->rows.size() : 0;
    // A pinned row settles the press before the lookup by y, which runs only while no row is
    // known. Its rect counts as part of the tree even where it lies outside the list's own rect.
    // An index past the current rows is not taken.
    for (const PinnedTreeRow& pinned : app.tree_pinned_rows())
        if (rect_holds(pinned.rect, x, y)) {
            on_tree = true;
            if (pinned.row < rows) row = pinned.row;
            break;
        }
    if (!on_tree) return false;
    if (!row && app.file_tree)
        if (std::optional<size_t> at = app.tree_row_at(y).row_index(); at && *at < rows) row = at;
    std::optional<std::filesystem::path> path;
    if (app.file_tree) {
        workspace::FileTree& tree = *app.file_tree;
        if (row) {
            // A press on a row that is already selected leaves the selection as it is for the
            // menu; on another row the cursor moves there first. The empty area clears the cursor,
            // and the menu is then built without a path.
            if (!workspace::tree_is_selected(tree, *row)) workspace::tree_set_cursor(tree, *row);
            path = std::filesystem::path(tree.rows[*row].path());
        } else {
            workspace::tree_set_cursor(tree, std::nullopt);
        }
    }
    app.focus = Focus::FileTree;
    app.needs_redraw = true;
    app.build_context_menu(MenuKind::tree(std::move(path)), x, y);
    return true;
}

// The editor's own handling of presses covers plain text only: diffs,
// history logs, the merge view and preview-only layouts have their own.
bool plain_text_tab(const App& app, const editor::Document* doc) {
    return doc && doc->text_is_interactive() && !doc->markdown_preview_only && !app.diff_view_shown() &&
           !app.history_log_shown() && !app.merge_view_active();
}

} // namespace

void App::open_sidebar_menu_primary() {
    open_below(*this, MENU_OPENER_TITLE, MenuKindTag::FoldersMenu, hits.sidebar_title);
}

void App::open_sidebar_menu_secondary() {
    open_below(*this, MENU_OPENER_BRANCH, MenuKindTag::GitBranchesMenu, hits.branch_pill);
}

// Tries the tab bar, the file tree, the regions between and last the editor text. The first case
// that takes the press ends the search, so the earlier one wins where two overlap.
void App::open_context_menu_at_pointer(float x, float y) {
    if (!std::isfinite(x) || !std::isfinite(y) || press_is_covered(*this)) return;
    // Runs before any tab or row is looked up, so that the cases below read the tree as it stands
    // after the edit is committed. A press inside the name box leaves the edit open.
    if (tree_view.name_edit && !in_tree_name_box(*this, x, y)) commit_tree_edit();
    if (std::optional<size_t> tab = tab_bar_hit_test(x, y); tab && *tab < documents.documents.size()) {
        build_context_menu(MenuKind::for_document(MenuKindTag::TabMenu, documents.documents[*tab].id), x, y);
        return;
    }
    if (tree_context_press(*this, x, y)) return;
    if (open_context_menu_by_region(*this, x, y)) return;

    if (editor_context_press(*this, x, y)) {
        if (const editor::Document* doc = active_document())
            build_context_menu(MenuKind::for_document(MenuKindTag::EditorMenu, doc->id), x, y);
    }
}

// True when the press belongs to the editor text and focus and caret are ready; the caller then
// opens the menu. The find bar, the prompt and the change popup are ruled out first, because they
// can lie over the text.
bool editor_context_press(App& app, float x, float y) {
    if (shown(app.layout.find_bar) && rect_holds(app.layout.find_bar, x, y)) return false;
    if (app.prompt_field && rect_holds(top_bar_prompt_rect(app.layout.editor_area, app.prompt_kind), x, y))
        return false;
    if (app.change_popup_view.shown && rect_holds(app.change_popup_view.rect, x, y)) return false;
    if (!rect_holds(app.layout.editor_area, x, y)) return false;
    editor::Document* doc = app.active_document();
    if (!plain_text_tab(app, doc)) return false;
    // A press left of the text is looked up as if it were on the text's left edge.
    std::optional<uint64_t> offset = app.editor_offset_at_point(std::max(x, app.editor_text_rect().x), y);
    if (!offset) return false;
    const uint64_t at = std::min(*offset, doc->text().len_chars());
    // The anchor may lie after the head, so the two are sorted. With anchor 20 and head 8 the
    // range is 8 to 20: a press at 20 keeps the selection, one at 21 puts the caret there.
    const uint64_t start = std::min(doc->primary_anchor, doc->primary_head);
    const uint64_t end = std::max(doc->primary_anchor, doc->primary_head);
    // A press inside the selection keeps it for the menu's Cut and Copy.
    if (at < start || at > end) {
        doc->pending_selection.reset();
        doc->primary_anchor = doc->primary_head = at;
        doc->primary_goal_column = std::nullopt;
    }
    app.focus = Focus::Editor;
    app.input_state.preedit_editor.clear();
    app.input_state.preedit_field.clear();
    app.needs_redraw = true;
    return true;
}

} // namespace zand::app
