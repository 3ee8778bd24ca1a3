// What lies under a point of the window: the layers tested in the order
// they stack, so the first match is what the user sees on top. The fixed
// rectangles come from the layout, the rest from what the last frame
// recorded while painting.

#include "zand-app/app/app.h"
#include "zand-app/app/state/window_state.h"
#include "zand-app/diff/state/diff_tabs.h"
#include "zand-app/editor/state/editor_pane.h"
#include "zand-app/editor/state/navigation_state.h"
#include "zand-app/frame/state/floating_bars.h"
#include "zand-app/frame/state/notices.h"
#include "zand-app/frame/state/overlay_layer.h"
#include "zand-app/frame/state/start_page.h"
#include "zand-app/frame/state/status_bar.h"
#include "zand-app/frame/state/tab_strip_state.h"
#include "zand-app/git/state/change_popup_view.h"
#include "zand-app/git/state/git_log_tab.h"
#include "zand-app/input/state/input_state.h"
#include "zand-app/input/state/pointer_state.h"
#include "zand-app/input/state/window_region.h"
#include "zand-app/settings/state/layout.h"
#include "zand-app/sidebar/state/sidebar_state.h"
#include "zand-app/sidebar/state/tree_view_state.h"
#include "zand-app/terminal/state/terminal_panel.h"
#include "zand-app/workspace/state/prompt.h"
#include "zand-app/workspace/state/tab_shows.h"
#include "zand-app/workspace/state/tree_rows.h"
#include "zand-editor/document_list.h"
#include "zand-workspace/search_results.h"

#include <algorithm>
#include <cmath>

namespace zand::app {

namespace {

using render::Rect;

// rect_holds, inline for the lists the last frame recorded, which every
// pointer move searches to their ends.
bool holds(const Rect& r, float x, float y) {
    return r.x <= x && x < r.x + r.width && r.y <= y && y < r.y + r.height;
}

constexpr float EDGE_BAND = 4;
// The window's own buttons: three squares right of the tab strip.
constexpr float WINDOW_BUTTONS_FROM_RIGHT = 100;
constexpr float WINDOW_BUTTONS_Y = 12;
constexpr float WINDOW_BUTTONS_WIDTH = 88;
constexpr float CONTROL_SIZE = 28;
constexpr float CONTROL_STEP = 30;
constexpr uint64_t WINDOW_BUTTONS = 3;
// The view-mode switch, drawn at 92 px wide and scaled while it slides in.
constexpr float SWITCH_FULL_WIDTH = 92;
constexpr float SEGMENT_WIDTH = 28;
constexpr float SEGMENT_STEP = 32;
constexpr uint64_t SEGMENTS = 3;
// The change-overview column beside the editor's scrollbar.
constexpr float OVERVIEW_FROM_RIGHT = 13;
constexpr float OVERVIEW_WIDTH = 5;

// The merge card's button kinds, as the card records them.
constexpr uint8_t MERGE_COMPARE = 1;
constexpr uint8_t MERGE_PREVIOUS = 2;
constexpr uint8_t MERGE_NEXT = 3;
constexpr uint8_t MERGE_ACCEPT = 4;
constexpr uint8_t MERGE_RESOLVED = 5;

WindowRegion region(RegionKind kind, uint64_t a = 0, uint64_t b = 0) {
    return {kind, a, b, 0, {}};
}

// A recorded id; a record painted without one is no control.
std::optional<uint8_t> recorded_id(std::span<const HitRect> rects, float x, float y) {
    uint8_t id = hit_test_rects(rects, x, y);
    return id == NO_HIT ? std::nullopt : std::optional(id);
}

// The view-mode segment nearest to x (0 inside it), ties to the lower one.
uint64_t nearest_segment(const Rect& sw, float x) {
    float s = sw.width / SWITCH_FULL_WIDTH;
    uint64_t best = 0;
    float best_distance = 0;
    for (uint64_t k = 0; k < SEGMENTS; ++k) {
        float left = sw.x + float(k) * SEGMENT_STEP * s;
        float right = left + SEGMENT_WIDTH * s;
        float d = x < left ? left - x : x >= right ? x - right : 0;
        if (k == 0 || d < best_distance) {
            best = k;
            best_distance = d;
        }
    }
    return best;
}

// The tab painted at a point, searched from the last painted (a dragged tab
// lies above the others); none outside the visible strip.
const TabRecord* tab_at(const TabStripState& strip, float x, float y) {
    if (!rect_holds(strip.visible, x, y)) return nullptr;
    for (auto it = strip.records.rbegin(); it != strip.records.rend(); ++it)
        if (rect_holds(it->rect, x, y)) return &*it;
    return nullptr;
}

// The close box takes presses 2 px around it too.
bool on_close_box(const TabRecord& tab, float x, float y) {
    const Rect& box = tab.close_box;
    return rect_holds({box.x - 2, box.y - 2, std::max(box.width + 4, 0.0f), std::max(box.height + 4, 0.0f)},
                      x, y);
}

// The window draws its own frame: it has edges and buttons of its own (none
// before the first layout gives it a size).
bool own_frame(const App& app) {
    return app.client_decorations && app.layout.window.width > 0 && app.layout.window.height > 0;
}

std::optional<ResizeEdge> edge_at(const App& app, float x, float y) {
    if (!own_frame(app) || (app.native_window && app.native_window->is_maximized())) return std::nullopt;
    const float w = app.layout.window.width, h = app.layout.window.height;
    const bool west = x < EDGE_BAND, east = x >= w - EDGE_BAND;
    if (y < EDGE_BAND) return west ? ResizeEdge::NorthWest : east ? ResizeEdge::NorthEast : ResizeEdge::North;
    if (y >= h - EDGE_BAND)
        return west ? ResizeEdge::SouthWest : east ? ResizeEdge::SouthEast : ResizeEdge::South;
    if (west) return ResizeEdge::West;
    if (east) return ResizeEdge::East;
    return std::nullopt;
}

std::optional<uint64_t> window_button_at(const App& app, float x, float y) {
    if (!own_frame(app)) return std::nullopt;
    const Rect buttons{app.layout.window.width - WINDOW_BUTTONS_FROM_RIGHT, WINDOW_BUTTONS_Y,
                       WINDOW_BUTTONS_WIDTH, CONTROL_SIZE};
    if (!rect_holds(buttons, x, y)) return std::nullopt;
    for (uint64_t id = 0; id < WINDOW_BUTTONS; ++id)
        if (rect_holds({buttons.x + float(id) * CONTROL_STEP, buttons.y, CONTROL_SIZE, CONTROL_SIZE}, x, y))
            return id;
    return std::nullopt;
}

// The conflict action buttons over the text, then the merge card's, which
// the card records in its own kinds. A record ending the list stops the
// search.
std::optional<ConflictActionRef> conflict_action_at(const App& app, float x, float y) {
    for (const HitRectPair& hit : app.hits.conflict_actions) {
        if (!rect_holds(hit.rect, x, y)) continue;
        auto kind = ConflictActionKind(uint8_t(hit.first));
        if (kind == ConflictActionKind::EndOfList) return std::nullopt;
        return ConflictActionRef{kind, uint8_t(hit.first >> 8), hit.second};
    }
    if (!app.bars.merge_card_shown) return std::nullopt;
    for (const MergeCardButton& button : app.bars.merge_card_buttons) {
        if (!rect_holds(button.rect, x, y)) continue;
        switch (button.kind) {
        case MERGE_COMPARE:
            return ConflictActionRef{ConflictActionKind::Compare};
        case MERGE_PREVIOUS:
            return ConflictActionRef{ConflictActionKind::Previous};
        case MERGE_NEXT:
            return ConflictActionRef{ConflictActionKind::Next};
        case MERGE_ACCEPT:
            return ConflictActionRef{ConflictActionKind::TakeSideAll, button.sub_kind};
        case MERGE_RESOLVED:
            return ConflictActionRef{ConflictActionKind::MarkResolved};
        default:
            break;
        }
    }
    return std::nullopt;
}

bool prompt_box_holds(const App& app, float x, float y) {
    if (!app.prompt_field) return false;
    return rect_holds(top_bar_prompt_rect(app.layout.editor_area, app.prompt_kind), x, y);
}

bool name_edit_holds(const App& app, float x, float y) {
    if (!app.tree_view.name_edit) return false;
    std::optional<size_t> row = app.tree_name_edit_row();
    if (!row) return false;
    const Rect& list = app.layout.file_tree;
    const Rect box{list.x, list.y + float(*row) * TREE_ROW_HEIGHT - app.tree_view.scroll_y, list.width,
                   TREE_ROW_HEIGHT};
    const bool within = box.y >= list.y && box.y + box.height <= list.y + list.height;
    return within && rect_holds(box, x, y);
}

const editor::Document* active_tab(const App& app) {
    if (!app.documents.active || *app.documents.active >= app.documents.documents.size()) return nullptr;
    return &app.documents.documents[*app.documents.active];
}

// The pane a Markdown preview is painted in: the split pane, or the whole
// editor area while the preview is shown alone.
std::optional<Rect> markdown_pane(const App& app, TabShows shows) {
    if (app.layout.split_preview.width > 0) return app.layout.split_preview;
    if (is_markdown_preview_alone(shows)) return app.layout.editor_area;
    return std::nullopt;
}

} // namespace

std::optional<size_t> App::tab_bar_hit_test(float x, float y) const {
    const TabRecord* tab = tab_at(tab_strip, x, y);
    return tab ? std::optional(tab->index) : std::nullopt;
}

WindowRegion App::window_region_at(float x, float y) const {
    using R = RegionKind;
    // Points the window system reports outside the window (during a grab)
    // or broken ones lie on nothing.
    if (!std::isfinite(x) || !std::isfinite(y)) return region(R::Nothing);
    const LayoutMetrics& l = layout;
    if (l.window.width > 0 && l.window.height > 0 && !rect_holds(l.window, x, y)) return region(R::Nothing);

    if (auto edge = edge_at(*this, x, y)) return region(R::ResizeEdge, uint64_t(*edge));
    if (auto button = window_button_at(*this, x, y)) return region(R::WindowButton, *button);
    if (change_popup_view.shown && rect_holds(change_popup_view.rect, x, y)) {
        for (const ChangePopupButton& button : change_popup_view.buttons)
            if (rect_holds(button.rect, x, y)) return region(R::ChangePopupButton, button.kind);
        return region(R::Swallowed);
    }
    // The overlays are painted above the bars and notices.
    if (quick_open.visible && rect_holds(l.quick_open, x, y)) return region(R::QuickOpen);
    if (prompt_box_holds(*this, x, y)) return region(R::FieldBox);
    if (bars.notice) {
        if (bars.notice->has_button && rect_holds(bars.notice->button, x, y)) return region(R::NoticeAction);
        if (rect_holds(bars.notice->box, x, y)) return region(R::Swallowed);
    }
    if (auto action = conflict_action_at(*this, x, y)) {
        WindowRegion r = region(R::ConflictAction);
        r.target = PointerTarget::conflict_action(*action);
        return r;
    }
    if ((bars.merge_card_shown && rect_holds(bars.merge_card_box, x, y)) ||
        (hits.conflict_panel_shown && rect_holds(hits.conflict_panel, x, y)))
        return region(R::Swallowed);
    if (bars.disk_conflict_buttons && rect_holds(bars.disk_conflict_box, x, y)) {
        for (const ConflictBarButton& button : *bars.disk_conflict_buttons)
            if (rect_holds(button.rect, x, y)) return region(R::DiskConflictButton, button.kind);
        return region(R::Swallowed);
    }
    if (hits.more_actions && rect_holds(*hits.more_actions, x, y)) return region(R::MoreActions);
    const std::optional<ScrollbarHit> bar = scrollbar_hit(x, y);
    const auto scrollbar = [&] {
        WindowRegion r = region(R::Scrollbar, uint64_t(bar->id));
        r.f = bar->grab;
        return r;
    };
    if (bar && (bar->id == ScrollbarId::SearchResults || bar->id == ScrollbarId::CommitList))
        return scrollbar();
    if (std::optional<PointerTarget> target = sidebar_target_at(x, y)) {
        WindowRegion r = region(R::SidebarTarget);
        r.target = *target;
        return r;
    }
    if (prompt_box_holds(*this, x, y) || name_edit_holds(*this, x, y)) return region(R::FieldBox);
    if (l.find_bar.height > 0 && rect_holds(l.find_bar, x, y)) return region(R::FindBar);
    if (sidebar_visible && rect_holds(l.sidebar_resize_handle, x, y)) return region(R::SidebarSplitter);
    if (auto tool = recorded_id(hits.tree_tools, x, y)) return region(R::TreeTool, *tool);
    if (rect_holds(hits.sidebar_title, x, y)) return region(R::SidebarTitle);
    if (rect_holds(hits.branch_pill, x, y)) return region(R::BranchPill);
    if (rect_holds(l.sidebar_toggle, x, y)) return region(R::SidebarToggle);
    if (rect_holds(tab_strip.new_tab_button, x, y)) return region(R::NewTabButton);
    if (tab_strip.overflow && rect_holds(tab_strip.all_tabs_button, x, y)) return region(R::AllTabsButton);
    const editor::Document* active = active_tab(*this);
    const TabShows shows = active_tab_shows();
    if (active && shows_preview_switch(*active) && rect_holds(l.view_mode_switch, x, y))
        return region(R::PreviewModeSegment, nearest_segment(l.view_mode_switch, x));
    if (rect_holds(l.link_button, x, y) && active_html_path()) return region(R::OpenInBrowser);
    if (const TabRecord* tab = tab_at(tab_strip, x, y))
        return region(R::Tab, uint64_t(tab->index), on_close_box(*tab, x, y) ? 1 : 0);
    const Rect& area = l.editor_area;
    // The text in the editor, with no merge view over it.
    const bool text_tab = shows == TabShows::Text && !merge_view_active();
    if (text_tab && rect_holds(area, x, y) &&
        rect_holds({area.x + area.width - OVERVIEW_FROM_RIGHT, area.y, OVERVIEW_WIDTH, area.height}, x, y))
        if (auto mark = change_overview_mark_at(x, y)) return region(R::ChangeOverviewMark, *mark);
    if (bar) return scrollbar();
    for (const BreadcrumbHit& segment : status_bar.breadcrumbs)
        if (rect_holds(segment.rect, x, y)) return region(R::BreadcrumbSegment, uint64_t(segment.index));
    if (auto item = recorded_id(status_hits, x, y)) return region(R::StatusItem, *item);
    if (rect_holds(l.terminal_resize_handle, x, y)) return region(R::TerminalResize);
    if (rect_holds(l.split_divider, x, y)) return region(R::PreviewSplitter);
    for (const TerminalPanelHit& item : terminal.hits)
        if (rect_holds(item.rect, x, y)) return region(R::TerminalStripItem, item.kind, item.index);
    if (y < EDITOR_TOP) return region(R::TopBand);
    if (rect_holds(l.terminal_panel, x, y)) {
        if (auto link = hyperlink_at_point(x, y)) return region(R::TerminalLink, link->first, link->second);
        return region(R::TerminalPanel);
    }
    if (rect_holds(l.file_tree, x, y) || (hits.second_tree && rect_holds(*hits.second_tree, x, y))) {
        std::optional<size_t> row = tree_row_at(y).row_index();
        return region(R::FileTree, row.value_or(0), row ? 1 : 0);
    }
    if (auto button = recorded_id(hits.message_panel, x, y)) return region(R::MessagePanelButton, *button);
    for (const DiffTarget& control : diff_targets)
        if (holds(control.rect, x, y))
            return region(R::DiffControl, uint64_t(control.action.kind), control.action.index);
    for (const GitLogTargetArea& item : git_log.git_log_targets)
        if (holds(item.rect, x, y)) {
            WindowRegion r = region(R::GitLogItem);
            r.target = PointerTarget::git_log(item.target);
            return r;
        }
    for (const StartPageItem& item : start_page.items)
        if (rect_holds(item.rect, x, y)) return region(R::StartPageItem, item.kind, item.index);
    if (auto sticky = sticky_row_at(x, y)) return region(R::StickyRow, sticky->line, sticky->row);
    if (auto line = hit_test_rects_flagged(hits.fold_placeholders, x, y))
        return region(R::FoldPlaceholder, *line);
    if (auto line = blame_gutter_hit(x, y)) return region(R::BlameAnnotation, *line);
    if (auto value = change_marker_at(x, y)) return region(R::ChangeMarker, *value);
    if (active) {
        if (text_tab && rect_holds(l.gutter, x, y) && y >= l.text_area.y) return region(R::Gutter);
        if (is_history_log(shows) && rect_holds(log_details_pane(), x, y)) return region(R::LogDetails);
    }
    const std::optional<Rect> preview_pane = markdown_pane(*this, shows);
    // In a preview edited in place a plain press on a link places the
    // caret in its text; Ctrl follows it.
    if (auto found = preview_region_at(x, y)) {
        if (!markdown_preview_focused() || is_preview_action_region(*found) || input_state.modifiers.ctrl)
            return region(R::PreviewRegion, *found);
    }
    if (preview_pane && rect_holds(*preview_pane, x, y)) return region(R::PreviewPane);
    if (active && rect_holds(area, x, y)) return region(R::EditorArea);
    return region(R::Nothing);
}

} // namespace zand::app
