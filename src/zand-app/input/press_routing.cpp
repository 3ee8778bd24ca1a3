// A pointer button's press: the dialog and an open context menu take it
// first; back and forward step the location history; right and middle
// presses go to a terminal program that reports the mouse, to context
// menus and to the middle-button close of a tab; a left press goes by what
// `App::window_region_at` finds under it. Presses only start drags; the
// pointer's moves carry them and the release ends them.

#include "zand-app/app/app.h"
#include "zand-app/app/state/window_button.h"
#include "zand-app/app/state/window_state.h"
#include "zand-app/diff/state/diff_pointer.h"
#include "zand-app/diff/state/diff_tabs.h"
#include "zand-app/editor/state/editor_pane.h"
#include "zand-app/editor/state/navigation_state.h"
#include "zand-app/editor/state/editor_area_kind.h"
#include "zand-app/frame/state/dialog.h"
#include "zand-app/frame/state/notices.h"
#include "zand-app/frame/state/start_page.h"
#include "zand-app/frame/paint/status_items.h"
#include "zand-app/frame/state/status_segment.h"
#include "zand-app/git/state/change_popup_view.h"
#include "zand-app/git/state/changes.h"
#include "zand-app/git/state/commit_panel.h"
#include "zand-app/git/state/git_form.h"
#include "zand-app/git/state/git_log_tab.h"
#include "zand-app/input/state/popup.h"
#include "zand-app/input/state/input_state.h"
#include "zand-app/input/internal.h"
#include "zand-app/input/state/press_kinds.h"
#include "zand-app/input/state/window_region.h"
#include "zand-app/kit/terminal_palette.h"
#include "zand-app/preview/state/preview_panes.h"
#include "zand-app/preview/state/table_cursor_state.h"
#include "zand-app/settings/state/layout.h"
#include "zand-app/sidebar/state/sidebar_state.h"
#include "zand-app/sidebar/state/tree_view_state.h"
#include "zand-app/terminal/state/terminal_chrome_region.h"
#include "zand-app/terminal/state/terminal_ops.h"
#include "zand-app/terminal/state/terminal_panel.h"
#include "zand-app/workspace/state/disk_conflict_action.h"
#include "zand-app/workspace/state/tab_shows.h"
#include "zand-editor/document_list.h"
#include "zand-workspace/search_results.h"

#include <algorithm>

namespace zand::app {

namespace {

// Pages that cover the window take every press themselves.
bool covering_page_shown(const App& app) {
    return app.frame.settings_page_open || app.git_form.has_value();
}

// The grid with the block gutter left of it.
bool over_terminal_grid(const App& app, float x, float y) {
    const render::Rect& panel = app.layout.terminal_panel;
    if (panel.width <= 0 || panel.height <= 0) return false;
    render::Rect grid = terminal_grid_rect(panel, app.fonts.editor_line_height);
    grid.width += grid.x - panel.x;
    grid.x = panel.x;
    return rect_holds(grid, x, y);
}

// A press anywhere but on the rename field ends a terminal tab rename.
void terminal_rename_rule(App& app, float x, float y) {
    if (app.terminal.rename && app.chrome_region_at(x, y) != TerminalChromeRegion::RenameField)
        app.commit_terminal_tab_rename();
}

void note_input(App& app) {
    app.restart_caret_blink();
    app.needs_redraw = true;
}

void start_drag(App& app, PointerDrag::Kind kind, float start, float value) {
    PointerDrag& drag = app.input_state.pointer_drag;
    drag = PointerDrag{};
    drag.kind = kind;
    drag.press = start;
    drag.value = value;
}

// The modal dialog answers a press on one of its buttons and flips its
// check box; nothing behind it is reached.
void dialog_press(App& app, float x, float y) {
    ConfirmDialog& dialog = *app.dialog;
    size_t buttons = std::min(dialog.buttons.size(), dialog.button_rects.size());
    for (size_t i = 0; i < buttons; ++i)
        if (rect_holds(dialog.button_rects[i], x, y)) {
            app.answer_dialog(i);
            return;
        }
    if (dialog.check_box_rect && rect_holds(*dialog.check_box_rect, x, y)) {
        dialog.check_state = !dialog.check_state;
        app.needs_redraw = true;
    }
}

// With a menu open a press on one of its levels is the menu's; one beside
// it closes the menu. True when the press was the menu's.
bool menu_press(App& app, float x, float y) {
    if (!app.menu_contains(x, y)) {
        app.close_context_menu();
        return false;
    }
    app.on_menu_choice(app.menu_click(x, y));
    return true;
}

void middle_press(App& app, float x, float y) {
    if (!covering_page_shown(app) && !app.quick_open.visible) {
        if (rect_holds(app.layout.text_area, x, y) && app.active_tab_is_pristine() &&
            app.active_tab_shows() != TabShows::Diff) {
            editor_middle_press(app, x, y);
            return;
        }
        // A column selection in the followed document, without modifiers.
        if (app.diff_over_right_text(x, y)) {
            app.diff_start_right_box(x, y);
            return;
        }
    }
    // The tab closes on the release, when that lands on the same tab.
    std::optional<size_t> tab = app.tab_bar_hit_test(x, y);
    if (tab && *tab < app.documents.documents.size())
        app.input_state.pending_tab_close = app.documents.documents[*tab].id;
    else
        app.input_state.pending_tab_close.reset();
}

void other_press(App& app, PointerButton button, float x, float y) {
    if (app.dialog) return;
    if (app.frame.context_menu_open) {
        menu_press(app, x, y);
        return;
    }
    if (button == PointerButton::Back || button == PointerButton::Forward) {
        if (!covering_page_shown(app)) app.navigate_history(button == PointerButton::Forward);
        return;
    }
    terminal_rename_rule(app, x, y);
    if (button != PointerButton::Right && button != PointerButton::Middle) return;
    // Shift lets the user select in a terminal whose program takes the mouse.
    if (!covering_page_shown(app) && over_terminal_grid(app, x, y) && app.terminal_has_active_tab() &&
        app.terminal_reports_mouse() && !app.input_state.modifiers.shift) {
        app.press_terminal_grid(button, x, y);
        return;
    }
    if (button == PointerButton::Right)
        app.open_context_menu_at_pointer(x, y);
    else
        middle_press(app, x, y);
}

void terminal_strip_press(App& app, const WindowRegion& target, float x, float y) {
    if (app.field_focus_at(x, y) == Focus::TerminalTabRename) {
        app.focus = Focus::TerminalTabRename;
        TextField::click_at(app, x, y);
        return;
    }
    app.focus = Focus::Terminal;
    size_t tab = size_t(target.b);
    switch (TerminalStripKind(target.a)) {
    case TerminalStripKind::Tab:
        if (app.note_click(x, y) == 2) {
            app.activate_terminal_tab(tab);
            app.start_terminal_tab_rename();
        } else {
            app.press_terminal_tab(tab, x);
        }
        break;
    case TerminalStripKind::Close:
        app.confirm_close_terminal_tab(tab);
        break;
    case TerminalStripKind::NewTerminal:
        app.open_terminal_tab();
        break;
    case TerminalStripKind::RestartHelper:
        app.restart_terminal_helper();
        break;
    case TerminalStripKind::SwitchDock:
        app.toggle_terminal_dock();
        break;
    case TerminalStripKind::HidePanel:
        app.toggle_terminal_panel();
        break;
    }
}

// The history tab: the divider restores its width on a double press and
// is dragged otherwise; other items take the key and open a file on a
// double press of a file row.
void log_item_press(App& app, const GitLogTarget& target, float x, float y) {
    uint8_t count = app.note_click(x, y);
    if (target.kind == GIT_LOG_DIVIDER) {
        if (count == 2) {
            app.git_log.git_log_details_width.reset();
            app.relayout();
            app.needs_redraw = true;
        } else {
            start_drag(app, PointerDrag::Kind::LogDivider, x,
                       git_log_details_width(app.layout.editor_area.width, app.git_log.git_log_details_width));
        }
        return;
    }
    app.git_log_action(target);
    // A double press on a commit row opens its first changed file.
    const auto kind = GitLogTargetKind(target.kind);
    if ((kind == GitLogTargetKind::CommitRow || kind == GitLogTargetKind::AuthorAvatar) && count == 2)
        app.open_first_file_of_commit(size_t(target.value));
}

// A table preview takes presses on its grid itself; Shift keeps the anchor.
bool table_preview_press(App& app, float x, float y) {
    std::optional<std::pair<uint64_t, uint64_t>> cell = app.table_preview_cell_at(x, y);
    if (!cell) return false;
    std::pair<uint64_t, uint64_t> anchor =
        app.input_state.modifiers.shift ? app.table_selection_anchor() : *cell;
    app.set_table_selection(anchor.first, anchor.second, cell->first, cell->second, false);
    // The press lasts until the release: moves extend the selection.
    app.table_cursor.pressed = true;
    return true;
}

void terminal_resize_press(App& app, float x, float y) {
    // The strip's drag sizes the panel from where it stands now.
    app.terminal.maximized = false;
    app.terminal.maximize_animation = Animation{};
    bool right = app.terminal_panel_animation().side == TerminalSide::Right;
    const render::Rect& panel = app.layout.terminal_panel;
    if (TerminalTab* tab = app.terminal.active_tab()) tab->resizing = true;
    app.request_visible_terminal_rows();
    start_drag(app, PointerDrag::Kind::TerminalResize, right ? x : y, right ? panel.width : panel.height);
}

void scrollbar_press(App& app, const WindowRegion& region) {
    // The search and commit lists keep a tree name edit open; the other
    // bars end it and do nothing more.
    ScrollbarId id = ScrollbarId(region.a);
    if (id != ScrollbarId::SearchResults && id != ScrollbarId::CommitList && app.tree_view.name_edit) {
        app.commit_tree_edit();
        return;
    }
    PointerDrag& drag = app.input_state.pointer_drag;
    drag = PointerDrag{};
    drag.kind = PointerDrag::Kind::ScrollbarThumb;
    drag.unit = uint8_t(region.a);
    drag.value = region.f;
    // One step at once, so that the thumb jumps under the pointer.
    app.handle_pointer_move(app.frame.pointer_x, app.frame.pointer_y);
}

void left_press(App& app, float x, float y) {
    if (app.dialog) {
        dialog_press(app, x, y);
        return;
    }
    // Beside the menu the primary button also acts on what it pressed.
    if (app.frame.context_menu_open && menu_press(app, x, y)) return;
    terminal_rename_rule(app, x, y);
    note_input(app);
    const ChangePopupView& popup = app.change_popup_view;
    if (popup.shown) {
        for (const ChangePopupButton& button : popup.buttons)
            if (rect_holds(button.rect, x, y)) {
                app.change_popup_button(ChangePopupAction(button.kind));
                return;
            }
        if (rect_holds(popup.rect, x, y)) return;
        app.close_change_popup();
    }
    if (app.frame.settings_page_open) {
        app.settings_page_press(x, y);
        return;
    }
    if (app.git_form) {
        app.git_form_pointer(x, y);
        return;
    }
    app.press_region(app.window_region_at(x, y), x, y);
}

} // namespace

void App::press_region(const WindowRegion& region, float x, float y) {
    RegionKind kind = region.kind;
    // A press anywhere else takes the keys from a preview beside the source.
    if (kind != RegionKind::PreviewPane && kind != RegionKind::PreviewRegion && previews)
        previews->markdown_preview.focused = false;
    if (kind == RegionKind::Swallowed || kind == RegionKind::Nothing) return;
    // The overlays above the window act at once; any other press first
    // closes quick open, or ends the tree's name edit, and does only that.
    if (kind > RegionKind::QuickOpen) {
        if (quick_open.visible) {
            close_quick_open();
            return;
        }
        bool edit_aware = kind == RegionKind::Scrollbar || kind == RegionKind::SidebarTarget ||
                          kind == RegionKind::FieldBox;
        if (!edit_aware && tree_view.name_edit) {
            commit_tree_edit();
            return;
        }
    }
    uint64_t a = region.a, b = region.b;
    switch (kind) {
    case RegionKind::Swallowed:
    case RegionKind::Nothing:
        break;
    case RegionKind::NoticeAction:
        open_format_output();
        break;
    case RegionKind::ChangePopupButton:
        change_popup_button(ChangePopupAction(uint8_t(a)));
        break;
    case RegionKind::ConflictAction:
        run_conflict_action(region.target.conflict_ref());
        break;
    case RegionKind::DiskConflictButton:
        disk_conflict_action(DiskConflictAction(uint8_t(a)));
        break;
    case RegionKind::QuickOpen:
        quick_open_press(x, y);
        break;
    case RegionKind::MoreActions:
        open_tree_tools_menu();
        break;
    case RegionKind::Scrollbar:
        scrollbar_press(*this, region);
        break;
    case RegionKind::SidebarTarget:
        sidebar_panel_press(x, y);
        break;
    case RegionKind::FieldBox:
        focus = Focus::Prompt;
        TextField::click_at(*this, x, y);
        break;
    case RegionKind::FindBar:
        find_bar_press(x, y);
        break;
    case RegionKind::SidebarSplitter:
        // The width a double press restores is not clamped to the window:
        // only dragging clamps.
        if (note_click(x, y) == 2) {
            sidebar_width = DEFAULT_SIDEBAR_WIDTH;
            relayout();
        } else {
            start_drag(*this, PointerDrag::Kind::SidebarResize, x, sidebar_width);
        }
        break;
    case RegionKind::TreeTool:
        run_tree_tool(TreeTool(uint8_t(a)));
        break;
    case RegionKind::SidebarTitle:
        open_sidebar_menu_primary();
        break;
    case RegionKind::BranchPill:
        open_sidebar_menu_secondary();
        break;
    case RegionKind::SidebarToggle:
        toggle_sidebar();
        break;
    case RegionKind::NewTabButton:
        new_untitled_tab_command();
        break;
    case RegionKind::AllTabsButton:
        tab_context_menu();
        break;
    case RegionKind::PreviewModeSegment:
        set_preview_mode(editor::PreviewMode(a));
        break;
    case RegionKind::OpenInBrowser:
        open_preview_in_browser();
        break;
    case RegionKind::PreviewRegion:
        markdown_preview_click(a);
        break;
    case RegionKind::PreviewPane:
        press_in_markdown_preview(x, y);
        break;
    case RegionKind::Tab:
        if (b != 0) {
            // The close box closes on the release, over the same box.
            if (a < documents.documents.size())
                input_state.pending_tab_close = documents.documents[a].id;
            else
                input_state.pending_tab_close.reset();
        } else {
            tab_click(a, x);
        }
        break;
    case RegionKind::ChangeOverviewMark:
        press_overview_mark(a);
        break;
    case RegionKind::BreadcrumbSegment:
        open_breadcrumb_menu(a);
        break;
    case RegionKind::StatusItem:
        open_status_bar_menu(StatusSegment(uint8_t(a)));
        break;
    case RegionKind::TopBand:
        title_bar_press(x, y);
        break;
    case RegionKind::WindowButton:
        on_close_requested(WindowButton(uint8_t(a)));
        break;
    case RegionKind::ResizeEdge:
        if (native_window) native_window->start_interactive_resize(uint8_t(a));
        break;
    case RegionKind::FileTree:
        tree_press(x, y);
        break;
    case RegionKind::MessagePanelButton:
        message_panel_action(*this, PanelAction(uint8_t(a)));
        break;
    case RegionKind::DiffControl:
        if (a <= uint64_t(DiffTabActionKind::ToggleHunkIncluded))
            diff_tab_event(DiffTabAction{DiffTabActionKind(a), b});
        break;
    case RegionKind::GitLogItem:
        log_item_press(*this, region.target.git_log_target(), x, y);
        break;
    case RegionKind::StartPageItem:
        if (a == START_PAGE_RECENT && input_state.modifiers.alt)
            open_recent_in_new_window(b);
        else
            start_page_action(a, b);
        break;
    case RegionKind::StickyRow:
        press_sticky_row(a, b, x);
        break;
    case RegionKind::FoldPlaceholder:
        unfold_line(a);
        break;
    case RegionKind::BlameAnnotation:
        open_log_at_blame_line(a);
        break;
    case RegionKind::ChangeMarker:
        press_change_marker(x, y);
        break;
    case RegionKind::Gutter:
        if (std::optional<uint64_t> line = gutter_fold_marker_at(x, y))
            toggle_fold_at_line(*line);
        else
            editor_press(x, y);
        break;
    case RegionKind::LogDetails:
        if (git_details_press(note_click(x, y), x, y))
            input_state.pointer_drag = PointerDrag{PointerDrag::Kind::LogDetails};
        break;
    case RegionKind::EditorArea:
        if (!table_preview_press(*this, x, y)) editor_press(x, y);
        break;
    case RegionKind::TerminalPanel:
        if (over_terminal_grid(*this, x, y)) {
            press_terminal_grid(PointerButton::Left, x, y);
        } else {
            focus = Focus::Terminal;
            note_input(*this);
        }
        break;
    case RegionKind::TerminalResize:
        terminal_resize_press(*this, x, y);
        break;
    case RegionKind::PreviewSplitter:
        // A third quick press restores the even split too.
        if (note_click(x, y) >= 2) {
            split_ratio.reset();
            relayout();
        } else {
            start_drag(*this, PointerDrag::Kind::PreviewSplit, x, layout.editor_area.width);
        }
        break;
    case RegionKind::TerminalStripItem:
        terminal_strip_press(*this, region, x, y);
        break;
    case RegionKind::TerminalLink:
        press_terminal_grid(PointerButton::Left, x, y);
        break;
    }
}

void App::handle_button(const shell::Button& event) {
    if (!event.pressed) {
        handle_release(PointerButton(event.button));
        return;
    }
    float x = frame.pointer_x, y = frame.pointer_y;
    // Every press ends a running fold animation and closes the hint.
    pane.row_map_animation.reset();
    close_editor_hint();
    if (PointerButton(event.button) == PointerButton::Left)
        left_press(*this, x, y);
    else
        other_press(*this, PointerButton(event.button), x, y);
}

} // namespace zand::app
