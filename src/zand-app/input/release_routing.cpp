// A pointer button's release ends what its press began: a tree press
// becomes a click on its row or a drop of the dragged entries, a pressed
// tab close box closes its tab, terminal selections and mouse drags end, a
// dragged terminal tab settles into its slot, and the pointer drag ends.

#include "zand-app/app/app.h"
#include "zand-app/app/state/close_request.h"
#include "zand-app/app/state/window_state.h"
#include "zand-app/frame/state/dialog.h"
#include "zand-app/frame/state/dialog_answers.h"
#include "zand-app/frame/state/tab_strip_state.h"
#include "zand-app/input/state/input_state.h"
#include "zand-app/input/state/pointer_state.h"
#include "zand-app/input/state/press_kinds.h"
#include "zand-app/preview/state/table_cursor_state.h"
#include "zand-app/sidebar/state/tree_view_state.h"
#include "zand-app/terminal/selection_text.h"
#include "zand-app/terminal/state/mouse_report.h"
#include "zand-app/terminal/state/terminal_ops.h"
#include "zand-app/terminal/state/terminal_panel.h"
#include "zand-app/workspace/state/tree_rows.h"
#include "zand-config/settings.h"
#include "zand-editor/document_list.h"
#include "zand-i18n/format_message.h"
#include "zand-platform/path_display.h"

#include <algorithm>

namespace zand::app {

namespace {

namespace fs = std::filesystem;

// Tree moves ask first unless the user turned the question off.
void ask_tree_move(App& app, std::vector<fs::path> paths, fs::path target) {
    i18n::MessageArgs args;
    std::string question;
    std::string folder = platform::path_file_name_lossy(target);
    if (paths.size() == 1) {
        args.set("name", platform::path_file_name_lossy(paths.front())).set("folder", folder);
        question = i18n::format_message_current("workspace-tree-move-confirm-one", args);
    } else {
        args.set("count", double(paths.size())).set("folder", folder);
        question = i18n::format_message_current("workspace-tree-move-confirm-many", args);
    }
    ConfirmDialog dialog;
    dialog.title = std::move(question);
    dialog.buttons = {{i18n::format_message_current("workspace-tree-move"), DIALOG_KEY_ENTER},
                      {i18n::format_message_current("common-cancel"), DIALOG_KEY_ESCAPE}};
    dialog.check_label = i18n::format_message_current("workspace-tree-dont-ask");
    dialog.on_answer = tree_drop_answer(std::move(paths), std::move(target));
    // With a dialog already open this shows why nothing moved.
    (void)app.open_dialog(std::move(dialog));
}

void tree_drop_release(App& app, TreePress& press) {
    float x = app.frame.pointer_x, y = app.frame.pointer_y;
    if (rect_holds(app.layout.terminal_panel, x, y)) {
        // Typed into the terminal; without one nothing is dropped.
        if (app.terminal_has_active_tab())
            for (const fs::path& path : press.dragged)
                app.insert_quoted_paths(path);
    } else if (app.input_state.modifiers.alt) {
        // Copies never ask: nothing is lost.
        if (std::optional<TreeCopyPlan> plan = app.plan_tree_copy(press.dragged, true, x, y))
            app.apply_tree_copy(std::move(plan->paths), std::move(plan->target));
    } else if (press.drop_target) {
        if (app.settings.tree.confirm_drag_and_drop.value_or(true) && app.native_window)
            ask_tree_move(app, std::move(press.dragged), std::move(*press.drop_target));
        else
            app.tree_drop(std::move(press.dragged), std::move(*press.drop_target));
    }
    app.refresh_hover();
    app.needs_redraw = true;
}

// A press on a row without a drag: a click on that row.
void tree_click_release(App& app, const TreePress& press) {
    if (!app.file_tree) return;
    workspace::FileTree& tree = *app.file_tree;
    std::optional<size_t> row;
    for (size_t r = 0; r < tree.rows.size(); ++r)
        if (fs::path(tree.rows[r].path()) == press.pressed) {
            row = r;
            break;
        }
    if (tree.selection.size() > 1) workspace::tree_set_cursor(tree, row);
    if (!row) return;
    if (press.select_on_release) {
        float top = app.layout.file_tree.y;
        float drawn = app.tree_row_y(*row).y;
        app.tree_view.scroll_y =
            std::max(0.0f, drawn + app.tree_view.scroll_y - (float(*row) * TREE_ROW_HEIGHT + top));
    }
    if (tree.rows[*row].entry().is_file) {
        app.open_path(tree.rows[*row].path());
        app.focus = Focus::FileTree;
    } else {
        app.set_tree_folder_expanded(*row, FolderExpand::Toggle);
    }
}

void tree_release(App& app) {
    std::optional<TreePress> press = std::move(app.input_state.tree_press);
    app.input_state.tree_press.reset();
    app.tree_view.drag.reset();
    if (!press) return;
    if (press->drag_started)
        tree_drop_release(app, *press);
    else
        tree_click_release(app, *press);
}

// A close box or middle press closes its tab when released over that tab;
// moving off it cancels.
void tab_close_release(App& app) {
    std::optional<uint64_t> pending = app.input_state.pending_tab_close;
    app.input_state.pending_tab_close.reset();
    if (!pending) return;
    std::optional<size_t> index = app.tab_bar_hit_test(app.frame.pointer_x, app.frame.pointer_y);
    if (!index || *index >= app.documents.documents.size() || app.documents.documents[*index].id != *pending)
        return;
    app.keep_tab_width(*index);
    app.confirm_close_unsaved(CloseRequest{CloseKind::Tabs, {*pending}, std::nullopt});
}

void end_drags(App& app, const PointerDrag& drag, bool tab_drag) {
    using K = PointerDrag::Kind;
    K ended = drag.kind;
    float x = app.frame.pointer_x, y = app.frame.pointer_y;
    if (ended == K::TerminalMouseReport) {
        app.send_mouse_report(MouseReportButton(drag.unit), MouseReportKind::Release, x, y);
    } else if (ended == K::TerminalSelect) {
        // A drag that selected nothing leaves no selection behind.
        const TerminalTab* tab = app.terminal.active_tab();
        if (tab && !terminal_selection_range(*tab))
            app.clear_terminal_selection();
        else if (app.settings.terminal.copy_on_select.value_or(false))
            app.copy_terminal_selection();
        app.needs_redraw = true;
    }
    app.drop_terminal_tab();
    if (ended == K::TerminalResize)
        if (TerminalTab* tab = app.terminal.active_tab()) tab->resizing = false;
    app.input_state.pointer_drag = PointerDrag{};
    // The next text drag's auto-scroll starts afresh.
    app.pointer.autoscroll_at.reset();
    // Only these drags change the frame's layout as they end.
    if (ended == K::SidebarResize || ended == K::TerminalResize || ended == K::PreviewSplit)
        app.needs_redraw = true;
    if (ended == K::ScrollbarThumb || tab_drag) app.refresh_hover();
    app.apply_cursor_icon();
}

} // namespace

void App::handle_release(PointerButton button) {
    bool tab_drag = tab_strip.drag && documents.find_by_id(tab_strip.drag->tab);
    input_state.editor_drag_row.reset();
    PointerDrag drag = input_state.pointer_drag;
    if (button == PointerButton::Left) {
        input_state.pointer_drag = PointerDrag{};
        table_cursor.pressed = false;
        tree_release(*this);
        tab_drag_end();
        // The press of a tab ends with its release, dragged or not.
        tab_strip.drag.reset();
        tab_close_release(*this);
    } else if (button == PointerButton::Middle) {
        tab_close_release(*this);
    }
    end_drags(*this, drag, tab_drag);
}

} // namespace zand::app
