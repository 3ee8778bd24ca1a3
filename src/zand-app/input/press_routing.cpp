// A pointer button's press: the dialog and an open context menu take it
// first; back and forward step the location history; right and middle
// presses go to a terminal program that reports the mouse, to context
// menus and to the middle-button close of a tab; a left press goes by what
// `App::window_region_at` finds under it. Presses only start drags; the
// pointer's moves carry them and the release ends them.

#include "zand-app/app/app.h"
#include "zand-app/view/terminal_palette.h"

#include <algorithm>

namespace zand::app {

namespace {

// Half-open, as the painters record their rectangles.
bool holds(const render::Rect& r, float x, float y) {
    return x >= r.x && y >= r.y && x < r.x + r.width && y < r.y + r.height;
}

// Pages that cover the window take every press themselves.
bool covering_page_shown(const App& app) {
    return app.frame.settings_page_open || app.git_form.has_value();
}

bool over_terminal_grid(const App& app, float x, float y) {
    const render::Rect& panel = app.layout.terminal_panel;
    if (panel.width <= 0 || panel.height <= 0) return false;
    return holds(terminal_grid_rect(panel, app.fonts.editor_line_height), x, y);
}

// A press anywhere but on the rename field ends a terminal tab rename.
void terminal_rename_rule(App& app, float x, float y) {
    if (app.stand_ins.terminal_rename_open && app.chrome_region_at(x, y) != CHROME_REGION_RENAME_FIELD)
        app.commit_terminal_tab_rename();
}

void note_input(App& app) {
    app.caret_blink_start = shell::monotonic_now();
    app.caret_visible = true;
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
        if (holds(dialog.button_rects[i], x, y)) {
            app.answer_dialog(i);
            return;
        }
    if (dialog.check_box_rect && holds(*dialog.check_box_rect, x, y)) {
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
        if (holds(app.layout.text_area, x, y) && app.active_tab_is_pristine() && !app.diff_view_shown()) {
            app.editor_middle_press(x, y);
            return;
        }
        if (app.diff_text_hit(x, y)) {
            app.diff_middle_press(x, y);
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
        app.stand_ins.terminal_mouse_reporting && !app.input_state.modifiers.shift) {
        app.terminal_pointer_press(uint8_t(button), x, y);
        return;
    }
    if (button == PointerButton::Right)
        app.open_context_menu_at(x, y);
    else
        middle_press(app, x, y);
}

void terminal_strip_press(App& app, const WindowRegion& target, float x, float y) {
    if (app.chrome_region_at(x, y) == CHROME_REGION_RENAME_FIELD) {
        app.focus = Focus::TerminalTabRename;
        TextField::click_at(app, x, y);
        return;
    }
    app.focus = Focus::Terminal;
    size_t tab = size_t(target.b);
    switch (TerminalStripPart(target.a)) {
    case TerminalStripPart::Tab:
        if (app.note_click(x, y) == 2) {
            app.activate_terminal_tab(tab);
            app.start_terminal_tab_rename();
        } else {
            app.press_terminal_tab(tab, x);
        }
        break;
    case TerminalStripPart::CloseBox:
        app.confirm_close_terminal_tab(tab);
        break;
    case TerminalStripPart::NewTerminal:
        app.open_terminal_tab();
        break;
    case TerminalStripPart::Restart:
        app.restart_terminal_helper();
        break;
    case TerminalStripPart::Dock:
        app.toggle_terminal_dock();
        break;
    case TerminalStripPart::Hide:
        app.toggle_terminal_panel();
        break;
    }
}

void history_tab_press(App& app, uint64_t part, uint64_t value, float x, float y) {
    uint8_t count = app.note_click(x, y);
    if (part == HISTORY_PART_DIVIDER) {
        if (count == 2) {
            app.stand_ins.git_log_divider.reset();
            app.needs_redraw = true;
        } else {
            start_drag(app, PointerDrag::Kind::LogDivider, x, app.stand_ins.git_log_details_width);
        }
        return;
    }
    app.git_log_key(part, value, count);
    if (part <= 1 && count == 2) app.select_commit_file(value);
}

void run_press_target(App& app, const WindowRegion& target, float x, float y) {
    uint64_t a = target.a, b = target.b;
    switch (target.kind) {
    case RegionKind::Swallowed:
        break;
    case RegionKind::NoticeAction:
        app.open_format_output();
        break;
    case RegionKind::ChangePopupButton:
        app.change_popup_button(uint8_t(a));
        break;
    case RegionKind::ConflictAction:
        app.merge_conflict_command(a);
        break;
    case RegionKind::DiskConflictButton:
        app.keep_mine_on_conflict(uint8_t(a));
        break;
    case RegionKind::QuickOpen:
        app.quick_open_press(x, y);
        break;
    case RegionKind::MoreActions:
        app.open_button_menu();
        break;
    case RegionKind::Scrollbar:
        if (a == uint64_t(ScrollbarId::SearchResults) || a == uint64_t(ScrollbarId::CommitList) ||
            !app.tree_view.name_edit) {
            PointerDrag& drag = app.input_state.pointer_drag;
            drag = PointerDrag{};
            drag.kind = PointerDrag::Kind::ScrollbarThumb;
            drag.unit = uint8_t(a);
            drag.value = target.f;
            // One step at once, so that the thumb jumps under the pointer.
            app.handle_pointer_move(app.frame.pointer_x, app.frame.pointer_y);
        } else {
            app.commit_tree_edit();
        }
        break;
    case RegionKind::SidebarTarget:
        app.sidebar_panel_press(x, y);
        break;
    case RegionKind::FieldBox:
        app.focus = Focus::Prompt;
        TextField::click_at(app, x, y);
        break;
    case RegionKind::FindBar:
        app.find_bar_press(x, y);
        break;
    case RegionKind::SidebarSplitter:
        if (app.note_click(x, y) == 2) {
            app.sidebar_width = DEFAULT_SIDEBAR_WIDTH;
            app.relayout();
        } else {
            start_drag(app, PointerDrag::Kind::SidebarResize, x, app.sidebar_width);
        }
        break;
    case RegionKind::TreeTool:
        app.reveal_active_file(uint8_t(a));
        break;
    case RegionKind::SidebarTitle:
        app.open_sidebar_menu_primary();
        break;
    case RegionKind::BranchPill:
        app.open_sidebar_menu_secondary();
        break;
    case RegionKind::SidebarToggle:
        app.toggle_sidebar();
        break;
    case RegionKind::NewTabButton:
        app.new_untitled_tab_command();
        break;
    case RegionKind::AllTabsButton:
        app.tab_context_menu();
        break;
    case RegionKind::PreviewModeSegment:
        app.set_preview_mode(uint8_t(a));
        break;
    case RegionKind::OpenInBrowser:
        app.open_preview_in_browser();
        break;
    case RegionKind::PreviewRegion:
        app.markdown_preview_click(a);
        break;
    case RegionKind::PreviewPane:
        app.preview_pane_press(x, y);
        break;
    case RegionKind::Tab:
        if (b != 0) {
            // The close box closes on the release, over the same tab.
            if (a < app.documents.documents.size())
                app.input_state.pending_tab_close = app.documents.documents[a].id;
            else
                app.input_state.pending_tab_close.reset();
        } else {
            app.tab_click(x);
        }
        break;
    case RegionKind::ChangeOverviewMark:
        app.jump_to_change(a);
        break;
    case RegionKind::BreadcrumbSegment:
        app.open_breadcrumb_menu(a);
        break;
    case RegionKind::StatusItem:
        app.open_status_bar_menu(uint8_t(a));
        break;
    case RegionKind::TopBand:
        app.title_bar_press(x, y);
        break;
    case RegionKind::WindowButton:
        app.on_close_requested(uint8_t(a));
        break;
    case RegionKind::ResizeEdge:
        if (app.native_window) app.native_window->start_interactive_resize(uint8_t(a));
        break;
    case RegionKind::FileTree:
        app.tree_drag_start(x, y);
        break;
    case RegionKind::MessagePanelButton:
        app.open_with_default_app(uint8_t(a));
        break;
    case RegionKind::DiffControl:
        app.diff_tab_event(a, b);
        break;
    case RegionKind::GitLogItem:
        history_tab_press(app, a, b, x, y);
        break;
    case RegionKind::StartPageItem:
        if (a == START_PAGE_RECENT && app.input_state.modifiers.alt)
            app.open_recent_in_new_window(b);
        else
            app.start_page_action(a, b);
        break;
    case RegionKind::StickyRow:
        app.editor_text_press(a, b, x);
        break;
    case RegionKind::FoldPlaceholder:
        app.open_fold(a);
        break;
    case RegionKind::BlameAnnotation:
        app.open_log_at_blame_line(a);
        break;
    case RegionKind::ChangeMarker:
        app.open_change_popup_at(x, y);
        break;
    case RegionKind::Gutter:
        if (std::optional<uint64_t> line = app.gutter_fold_marker_at(x, y))
            app.toggle_fold_at_line(*line);
        else
            app.diff_view_pointer(x, y);
        break;
    case RegionKind::LogDetails:
        if (app.git_details_press(app.note_click(x, y), x, y))
            app.input_state.pointer_drag = PointerDrag{PointerDrag::Kind::LogDetails};
        break;
    case RegionKind::EditorArea:
        app.diff_view_pointer(x, y);
        break;
    case RegionKind::TerminalPanel:
        if (over_terminal_grid(app, x, y)) {
            app.terminal_pointer_press(uint8_t(PointerButton::Left), x, y);
        } else {
            app.focus = Focus::Terminal;
            note_input(app);
        }
        break;
    case RegionKind::TerminalResize: {
        bool right = terminal_panel_animation(app.terminal).side == TerminalSide::Right;
        const render::Rect& panel = app.layout.terminal_panel;
        start_drag(app, PointerDrag::Kind::TerminalResize, right ? x : y, right ? panel.width : panel.height);
        if (app.terminal_has_active_tab()) app.stand_ins.terminal_tab_resizing = true;
        app.request_visible_terminal_rows();
        break;
    }
    case RegionKind::PreviewSplitter:
        // A third quick click restores the even split too.
        if (app.note_click(x, y) >= 2) {
            app.split_ratio.reset();
            app.relayout();
        } else {
            start_drag(app, PointerDrag::Kind::PreviewSplit, x, app.layout.editor_area.width);
        }
        break;
    case RegionKind::TerminalStripItem:
        terminal_strip_press(app, target, x, y);
        break;
    case RegionKind::TerminalLink:
        app.terminal_pointer_press(uint8_t(PointerButton::Left), x, y);
        break;
    case RegionKind::Nothing:
        break;
    }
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
    if (app.change_popup_open() && app.stand_ins.change_popup_rect) {
        uint8_t id = hit_test_rects(app.stand_ins.change_popup_buttons, x, y);
        if (id != NO_HIT) {
            app.change_popup_button(id);
            return;
        }
        if (holds(*app.stand_ins.change_popup_rect, x, y)) return;
        app.close_change_popup();
    }
    if (app.frame.settings_page_open) {
        app.settings_page_press(x, y);
        return;
    }
    if (app.git_form) {
        app.git_form_press(x, y);
        return;
    }
    WindowRegion target =
        app.window_region_script ? app.window_region_script(x, y) : app.window_region_at(x, y);
    RegionKind kind = target.kind;
    if (kind != RegionKind::PreviewPane) app.stand_ins.preview_has_input = false;
    // The overlays and notices above the window act at once; any other
    // press first closes quick open or ends the tree's name edit, and does
    // only that.
    bool overlay = target.kind <= RegionKind::QuickOpen || kind == RegionKind::Nothing;
    if (!overlay) {
        if (app.quick_open.visible) {
            app.close_quick_open();
            return;
        }
        bool edit_aware = kind == RegionKind::Scrollbar || kind == RegionKind::SidebarTarget ||
                          kind == RegionKind::FieldBox;
        if (!edit_aware && app.tree_view.name_edit) {
            app.commit_tree_edit();
            return;
        }
    }
    run_press_target(app, target, x, y);
}

} // namespace

void App::handle_button(const shell::Button& event) {
    if (!event.pressed) {
        handle_release(PointerButton(event.button));
        return;
    }
    float x = frame.pointer_x, y = frame.pointer_y;
    // Every press ends a running fold animation and closes the hint.
    stand_ins.fold_animation = false;
    close_editor_hint();
    if (PointerButton(event.button) == PointerButton::Left)
        left_press(*this, x, y);
    else
        other_press(*this, PointerButton(event.button), x, y);
}

} // namespace zand::app
