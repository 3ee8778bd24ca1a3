// App::draw_frame: the whole window, every frame, in a fixed order of layers.
// Each layer logs its name while logging is on, so the order stays checkable.

#include "zand-app/app/app.h"
#include "zand-app/app/state/window_state.h"
#include "zand-app/frame/state/dialog.h"
#include "zand-app/frame/state/start_page.h"
#include "zand-app/frame/paint/tooltips.h"
#include "zand-app/frame/state/top_bar.h"
#include "zand-app/input/state/pointer_state.h"
#include "zand-app/kit/controls.h"
#include "zand-app/kit/theme_slot.h"
#include "zand-app/settings/state/layout.h"
#include "zand-app/settings/paint.h"
#include "zand-app/sidebar/paint/sidebar.h"
#include "zand-app/sidebar/state/sidebar_state.h"
#include "zand-app/terminal/paint/panel_view.h"

#include <algorithm>

namespace zand::app {

namespace {
bool right_edge_visible(const Rect& rect) {
    return rect.x + rect.width > 0;
}

// Header tools that were not painted stop fading where they were heading,
// so they do not animate in from stale values when they show again.
void settle_tool_fade(TreeToolFade& fade) {
    fade.values = fade.targets;
    fade.fading = false;
}
} // namespace

void App::log_painter(std::string_view painter) {
    if (log_painters) painter_log.push_back(painter);
}

void App::draw_frame(render::Canvas& canvas) {
    const render::Theme& t = *theme;
    // 1. While the settings page opens or closes, the pictures its first
    // frame took are all there is to paint, as long as they still fit.
    if (settings_page.transition.running()) {
        const SettingsLayout settings_geometry = settings_layout();
        if (settings_transition_snapshots_fit(*this, canvas, settings_geometry)) {
            log_painter("settings transition");
            settings_page_transition(*this, canvas, settings_geometry);
            return;
        }
    }
    // 2. Hover pre-pass: the overflow labels.
    log_painter("hover pre-pass");
    overflow_label_prepass(canvas.fonts);
    // 3. Per-frame resets.
    sidebar_hits.clear();
    hits.sidebar_title = {};
    hits.branch_pill = {};
    hits.tree_tools.clear();
    hits.more_actions.reset();
    hits.conflict_actions.clear();
    hits.fold_placeholders.clear();
    // No bar is painted until its view paints it again.
    for (ScrollbarFade& bar : scrollbars)
        bar.bar_shown = false;
    // 4. Sidebar, painted once its right edge is inside the window.
    const bool sidebar_painted = right_edge_visible(layout.sidebar);
    if (sidebar_painted) {
        log_painter("sidebar");
        draw_sidebar(*this, canvas);
    }
    if (!sidebar_painted || (sidebar_hits.empty() && hits.tree_tools.empty() && !hits.more_actions))
        settle_tool_fade(sidebar.tool_fade);
    // 5. Top bar.
    canvas.fill_rect_in_clip(layout.top_bar, t.color(ThemeSlot::EditorBackground), {}, canvas.clip);
    // 6.
    log_painter("tab strip");
    draw_tab_strip(canvas);
    log_painter("top-bar buttons");
    draw_top_bar_buttons(canvas);
    // 7. Editor area background; its views' lists start empty.
    canvas.fill_rect_in_clip(layout.editor_area, t.color(ThemeSlot::EditorBackground), {}, canvas.clip);
    editor_hits.clear();
    start_page.items.clear();
    // 8.
    draw_editor_area_by_kind(canvas);
    // 9 to 11.
    log_painter("terminal panel");
    terminal_panel_view(*this, canvas);
    if (layout.window_controls.width > 0) {
        log_painter("window controls");
        draw_window_controls(canvas);
    }
    log_painter("status bar");
    draw_status_bar(canvas);
    // 12. Panel finishing: rounded panels on the window background.
    const render::Color& background = t.color(ThemeSlot::Background);
    if (right_edge_visible(layout.sidebar)) canvas.round_corners(layout.sidebar, background);
    Rect main_panel{layout.top_bar.x, layout.top_bar.y, layout.top_bar.width,
                    layout.editor_area.y + layout.editor_area.height - layout.top_bar.y};
    canvas.round_corners(main_panel, background);
    if (layout.terminal_panel.height > 0) canvas.round_corners(layout.terminal_panel, background);
    if (hovered_file) {
        // The terminal panel becomes a drop target with the terminal panel.
        Rect target = main_panel;
        Rect inset{target.x + 6, target.y + 6, std::max(target.width - 12, 0.0f),
                   std::max(target.height - 12, 0.0f)};
        canvas.fill_rect_in_clip(inset, t.color(ThemeSlot::DropHighlight), {6, 6, 6, 6}, target);
    }
    // 13 to 20.
    log_painter("overflow labels");
    draw_overflow_labels(canvas);
    log_painter("change popup");
    draw_hunk_popup(canvas);
    log_painter("find bar");
    draw_find_bar(canvas);
    log_painter("caret hint");
    draw_caret_hint(canvas);
    log_painter("conflict bar");
    draw_disk_conflict_bar(canvas);
    draw_merge_card(canvas);
    log_painter("notices");
    draw_notices(canvas);
    // The prompt and quick open float above the bars and notices that
    // share the editor area's top: what the user types into stays whole.
    log_painter("overlay layer");
    draw_overlay_layer(canvas);
    log_painter("tree drag ghost");
    draw_tree_drag_ghost(canvas);
    // 21. Modal transition, the closing dialog, and 23: the open dialog.
    log_painter("modal transition");
    if (draw_modal_layer(canvas)) {
        log_painter("modal dialog");
        log_painter("popup layer");
        draw_popup_layer(canvas);
        return;
    }
    // 22. The pop-up layer is topmost; tooltips never cover a dialog, the
    // settings page or a menu.
    if (frame.settings_page_open || settings_page.transition.running()) {
        log_painter("settings page");
        draw_settings_page(*this, canvas);
        log_painter("popup layer");
        draw_popup_layer(canvas);
        return;
    }
    log_painter("popup layer");
    draw_popup_layer(canvas);
    if (!frame.context_menu_open && !context_menu && !frame.confirm_dialog_open && !dialog) {
        log_painter("tooltips");
        draw_tooltips(*this, canvas);
    }
}

} // namespace zand::app
