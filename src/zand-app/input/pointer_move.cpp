// A pointer move: the hovered scrollbar, then what an open dialog, menu,
// form or the settings page takes; otherwise the pressed tree row, tab or
// terminal tab may start moving, the hover follows, the cursor shape, and
// the drag in progress takes its step.

#include "zand-app/app/app.h"
#include "zand-app/app/state/window_state.h"
#include "zand-app/frame/state/dialog.h"
#include "zand-app/frame/state/tab_strip_state.h"
#include "zand-app/git/state/git_form.h"
#include "zand-app/git/state/git_form_target.h"
#include "zand-app/input/state/menu_kind.h"
#include "zand-app/input/drags.h"
#include "zand-app/input/state/input_state.h"
#include "zand-app/input/internal.h"
#include "zand-app/input/state/pointer_state.h"
#include "zand-app/input/scrollbar_geometry.h"
#include "zand-app/kit/scroll_area.h"
#include "zand-app/preview/state/table_cursor_state.h"
#include "zand-app/settings/state/layout.h"
#include "zand-app/terminal/state/terminal_ops.h"
#include "zand-app/terminal/state/terminal_panel.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace zand::app {

namespace {

// Scroll areas: the tree's sideways bar lies along its bottom edge; the
// settings page's counts only while the page is open, the others only while
// it is closed.
constexpr uint8_t SCROLLBAR_AREA_HORIZONTAL = uint8_t(ScrollArea::TreeHorizontal);
constexpr uint8_t SCROLLBAR_AREA_SETTINGS = uint8_t(ScrollArea::SettingsPage);

void hover_scroll_area(App& app, float x, float y) {
    std::optional<uint8_t> hovered;
    if (!app.git_form)
        for (uint8_t area = 0; area < SCROLLBAR_COUNT; ++area) {
            if ((area == SCROLLBAR_AREA_SETTINGS) != app.frame.settings_page_open) continue;
            if (!app.scrollbars[area].bar_shown || !(app.scrollbar_opacity(ScrollArea(area)) > 0)) continue;
            const Rect& bar = app.scrollbars[area].bar;
            bool in_strip = x >= bar.x + bar.width - SCROLLBAR_STRIP ||
                            (area == SCROLLBAR_AREA_HORIZONTAL && y >= bar.y + bar.height - SCROLLBAR_STRIP);
            if (rect_holds(bar, x, y) && in_strip) {
                hovered = area;
                break;
            }
        }
    if (hovered != app.pointer.hovered_scroll_area) {
        app.pointer.hovered_scroll_area = hovered;
        app.needs_redraw = true;
    }
}

void hover_dialog(App& app, ConfirmDialog& dialog, float x, float y) {
    DialogHover hover;
    for (size_t i = 0; i < dialog.button_rects.size(); ++i)
        if (rect_holds(dialog.button_rects[i], x, y)) {
            hover = DialogHover{DialogHover::Kind::Button, i};
            break;
        }
    if (hover.kind == DialogHover::Kind::None && dialog.check_box_rect &&
        rect_holds(*dialog.check_box_rect, x, y))
        hover.kind = DialogHover::Kind::CheckBox;
    if (hover != dialog.hover) {
        dialog.hover = hover;
        app.needs_redraw = true;
    }
}

// A pressed tab: the tab strip decides when it starts moving and where it
// goes.
void tab_press_move(App& app, float x) {
    if (app.tab_strip.drag) app.tab_drag_move(x);
}

void hover_preview(App& app, float x, float y) {
    std::optional<size_t> hovered;
    const std::vector<Rect>& rects = app.hits.preview_hover;
    for (size_t i = 0; i < rects.size(); ++i)
        if (rect_holds(rects[i], x, y)) {
            hovered = i;
            break;
        }
    if (hovered != app.pointer.preview_hover) {
        app.pointer.preview_hover = hovered;
        app.needs_redraw = true;
    }
}

} // namespace

void App::handle_pointer_move(float x, float y) {
    frame.pointer_x = x;
    frame.pointer_y = y;
    hover_scroll_area(*this, x, y);
    if (y >= EDITOR_TOP) {
        std::optional<TabWidthFreeze> held = std::exchange(input_state.tab_width_freeze, std::nullopt);
        if (held && held->width) needs_redraw = true;
    }
    // Overlays take the pointer whole.
    if (dialog) {
        hover_dialog(*this, *dialog, x, y);
        return;
    }
    if (frame.context_menu_open || context_menu) {
        popup_pointer_move(*this, x, y);
        return;
    }
    if (git_form || frame.settings_page_open) {
        if (git_form) {
            GitFormTarget hovered = git_form_target_at(x, y);
            if (hovered != git_form->hovered) {
                git_form->hovered = hovered;
                needs_redraw = true;
            }
        } else if (std::optional<SettingsHit> hovered = settings_hit_test(x, y);
                   hovered != settings_page.hovered) {
            settings_page.hovered = hovered;
            needs_redraw = true;
        }
        apply_cursor_icon();
        if (input_state.pointer_drag.kind == PointerDrag::Kind::FieldSelect)
            field_selection_step(*this, x, y);
        return;
    }
    if (input_state.tree_press) tree_drag_move(x, y);
    tab_press_move(*this, x);
    drag_terminal_tab(x);
    set_pointer_target(pointer_target_at(x, y));
    hover_preview(*this, x, y);
    if (terminal.hovered_link || rect_holds(layout.terminal_panel, x, y)) locate_output_references();
    apply_cursor_icon();
    if (table_cursor.pressed) table_preview_drag(x, y);
    drive_pointer_drag(*this, x, y);
}

} // namespace zand::app
