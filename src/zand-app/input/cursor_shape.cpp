// The cursor shape for the last pointer position: chosen from the hover
// target, the drag in progress and the open overlays, and sent to the window
// only when it changed.

#include "zand-app/app/app.h"
#include "zand-app/app/state/window_state.h"
#include "zand-app/diff/state/diff_pointer.h"
#include "zand-app/editor/state/editor_pane.h"
#include "zand-app/frame/state/floating_bars.h"
#include "zand-app/git/state/git_form.h"
#include "zand-app/git/state/git_log_tab.h"
#include "zand-app/git/state/git_form_target.h"
#include "zand-app/input/state/input_state.h"
#include "zand-app/input/state/pointer_state.h"
#include "zand-app/preview/state/preview_panes.h"
#include "zand-app/settings/state/layout.h"
#include "zand-app/sidebar/state/tree_view_state.h"
#include "zand-app/terminal/state/terminal_panel.h"
#include "zand-editor/document.h"

namespace zand::app {

namespace {

using shell::CursorIcon;
using Drag = PointerDrag::Kind;
using Target = PointerTargetKind;

// Right of this many px from the editor area's right edge lies the
// scrollbar strip, where the arrow stays.
constexpr float SCROLLBAR_STRIP_WIDTH = 12;

// Opposite directions share one two-headed icon, so thirteen shapes map to fewer icons: east and
// west both become ColResize, north-east and south-west both NeswResize.
CursorIcon icon_for(CursorShape shape) {
    switch (shape) {
    case CursorShape::Default:
        return CursorIcon::Default;
    case CursorShape::Pointer:
        return CursorIcon::Pointer;
    case CursorShape::Text:
        return CursorIcon::Text;
    case CursorShape::NotAllowed:
        return CursorIcon::NotAllowed;
    case CursorShape::ResizeEast:
    case CursorShape::ResizeWest:
    case CursorShape::ColResize:
        return CursorIcon::ColResize;
    case CursorShape::ResizeNorth:
    case CursorShape::ResizeSouth:
    case CursorShape::RowResize:
        return CursorIcon::RowResize;
    case CursorShape::ResizeNorthEast:
    case CursorShape::ResizeSouthWest:
        return CursorIcon::NeswResize;
    case CursorShape::ResizeNorthWest:
    case CursorShape::ResizeSouthEast:
        return CursorIcon::NwseResize;
    }
    // Reached only by a value outside the listed shapes. With no default case in the switch, a
    // compiler can warn when a new shape is left out.
    return CursorIcon::Default;
}

CursorShape settings_shape(const App& app, const std::optional<SettingsHit>& hit) {
    if (!hit) return CursorShape::Default;
    if (hit->kind == SettingsHit::Kind::ShortcutSearch) return CursorShape::Text;
    if (hit->kind != SettingsHit::Kind::Field) return CursorShape::Default;
    // A tool row opens its menu unless its command is being typed.
    if (!hit->row.has_language()) return CursorShape::Text;
    const std::optional<SettingsFieldEdit>& edit = app.settings_page.field_edit;
    // The edit must belong to the hovered row; while another row's command is being typed, this
    // one keeps the arrow.
    return edit && edit->row == hit->row ? CursorShape::Text : CursorShape::Default;
}

// The active tab shows its text in the editor: no diff, merge view, history
// log or preview-only layout.
bool plain_text_tab(const App& app) {
    const editor::Document* doc = app.active_document();
    if (!doc || doc->diff_tab || doc->log_tab || app.merge_view_active()) return false;
    // A table preview hides the text only when it is not split. With the split on, the text is
    // still beside it and the tab counts as plain.
    bool preview_only =
        doc->image_preview || doc->markdown_preview_only || (doc->table_preview && !doc->preview_split);
    return !preview_only;
}

bool over_text(const App& app, float x, float y) {
    const Rect& area = app.layout.editor_area;
    // Only the right edge is tested here: an area at x 200 and 800 wide ends the text at 988. The
    // test stands before the diff branch, so the strip keeps the arrow there too.
    if (!(x < area.x + area.width - SCROLLBAR_STRIP_WIDTH)) return false;
    if (!plain_text_tab(app)) return app.diff_over_text(x, y);
    // These targets rule text out by their kind, before any rectangle is compared, so a fold
    // placeholder inside the text area does not get the text shape.
    Target hovered = app.frame.hover_target.kind;
    if (hovered == Target::TreeRow || hovered == Target::StickyRow || hovered == Target::FoldPlaceholder)
        return false;
    // The text rectangle alone is not enough: the find bar, quick open and the overlays can cover
    // part of it, and a point on one of them must not count as text.
    if (!rect_holds(app.layout.text_area, x, y) || rect_holds(app.layout.find_bar, x, y)) return false;
    if (app.quick_open.visible && rect_holds(app.layout.quick_open, x, y)) return false;
    return !app.overlay_hit(x, y);
}

bool over_field(const App& app, float x, float y) {
    Drag drag = app.input_state.pointer_drag.kind;
    // A drag in progress decides before any position is looked at, so the text shape holds even
    // when the pointer leaves the area where the drag began.
    if (drag == Drag::LogDetails || drag == Drag::PreviewText) return true;
    if (app.field_focus_at(x, y)) return true;
    // Inside the visible preview this answer is final: a region the preview reacts to gives false,
    // and the log test below is not reached.
    if (app.markdown_preview_visible() && rect_holds(app.previews->markdown_preview.viewport, x, y))
        return !app.preview_region_at(x, y);
    const editor::Document* doc = app.active_document();
    if (doc && doc->log_tab)
        return std::ranges::none_of(
                   app.git_log.git_log_targets,
                   [&](const GitLogTargetArea& item) { return rect_holds(item.rect, x, y); }) &&
               app.log_details_text_at(x, y);
    return false;
}

// A press alone is not a drag. Either state must report that it has started, so a plain click on a
// row leaves the shape unchanged.
bool tree_drag_moving(const App& app) {
    const auto& press = app.input_state.tree_press;
    return (press && press->drag_started) || (app.tree_view.drag && app.tree_view.drag->started);
}

// The order of the tests is the order of precedence, as the first match returns. An open form or
// settings page answers for the whole window, so resize edges and links beneath it have no effect.
CursorShape shape_at(const App& app, float x, float y) {
    if (app.git_form)
        return app.git_form_target_at(x, y) == GitFormTarget::Name ? CursorShape::Text : CursorShape::Default;
    if (app.frame.settings_page_open) return settings_shape(app, app.settings_hit_test(x, y));

    const PointerTarget& hover = app.frame.hover_target;
    Drag drag = app.input_state.pointer_drag.kind;
    // The edge number is added to ResizeEast, so ResizeEdge and the resize shapes must keep the
    // same order: 0 gives ResizeEast, 1 the shape after it. The bound keeps a larger number from
    // becoming an unrelated shape.
    if (hover.kind == Target::ResizeEdge && hover.a <= uint64_t(ResizeEdge::West))
        return CursorShape(uint8_t(CursorShape::ResizeEast) + hover.a);
    if (tree_drag_moving(app)) {
        const auto& press = app.input_state.tree_press;
        // A drag known only from tree_view has no press and counts as having no drop target. Over
        // the tree that gives NotAllowed; outside the tree the arrow stays.
        bool no_drop_target = !press || !press->drop_target;
        return rect_holds(app.layout.file_tree, x, y) && no_drop_target ? CursorShape::NotAllowed
                                                                        : CursorShape::Default;
    }
    // The drag is tested as well as the hover, so the shape holds when the pointer runs ahead of
    // the handle. A panel on the right changes its width, hence the column shape.
    if (drag == Drag::TerminalResize || hover.kind == Target::TerminalResizeHandle)
        return app.terminal_panel_animation().side == TerminalSide::Right ? CursorShape::ColResize
                                                                          : CursorShape::RowResize;
    if (drag == Drag::SidebarResize || drag == Drag::PreviewSplit || drag == Drag::LogDivider)
        return CursorShape::ColResize;
    switch (hover.kind) {
    case Target::PreviewRegion:
    case Target::TerminalLink:
        return CursorShape::Pointer;
    case Target::SidebarSplitter:
    case Target::PreviewSplitter:
        return CursorShape::ColResize;
    case Target::GitLogItem:
        if (hover.a == GIT_LOG_DIVIDER) return CursorShape::ColResize;
        if (hover.a == GIT_LOG_COMMIT_LINK) return CursorShape::Pointer;
        break;
    default:
        break;
    }
    // Tested before the text checks, so a link lying in text gets the pointer shape instead of the
    // text one.
    if (app.terminal.hovered_link) return CursorShape::Pointer;
    if (over_text(app, x, y) || over_field(app, x, y)) return CursorShape::Text;
    return CursorShape::Default;
}

} // namespace

void App::apply_cursor_icon() {
    if (!native_window) return;
    CursorShape shape = shape_at(*this, frame.pointer_x, frame.pointer_y);
    // Shapes are compared, not icons, so a change from ResizeEast to ColResize still calls the
    // window, with the same icon. Without a window the function returns earlier and the remembered
    // shape stays untouched.
    if (pointer.cursor_applied == shape) return;
    pointer.cursor_applied = shape;
    native_window->set_cursor(icon_for(shape));
}

// Each box is tested only while its overlay is shown, because a rectangle by itself does not tell
// whether anything is drawn there. over_text relies on this to keep the text shape off the
// overlays.
bool App::overlay_hit(float x, float y) const {
    if (bars.notice && rect_holds(bars.notice->box, x, y)) return true;
    if (bars.merge_card_shown && rect_holds(bars.merge_card_box, x, y)) return true;
    if (hits.conflict_panel_shown && rect_holds(hits.conflict_panel, x, y)) return true;
    return bars.disk_conflict_buttons && rect_holds(bars.disk_conflict_box, x, y);
}

} // namespace zand::app
