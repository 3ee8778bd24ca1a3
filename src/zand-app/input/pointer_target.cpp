// The hover target under the pointer: what the window region under it
// means to hover, tooltips and the cursor, after the captures of drags and
// menus; and when two targets are the same element.

#include "zand-app/app/app.h"
#include "zand-app/app/state/result_channels.h"
#include "zand-app/app/state/window_state.h"
#include "zand-app/editor/state/editor_pane.h"
#include "zand-app/editor/state/find_state.h"
#include "zand-app/editor/state/navigation_state.h"
#include "zand-app/editor/paint/find_bar_layout.h"
#include "zand-app/frame/state/notices.h"
#include "zand-app/frame/state/start_page.h"
#include "zand-app/frame/paint/status_items.h"
#include "zand-app/frame/state/tab_strip_state.h"
#include "zand-app/git/state/change_popup_view.h"
#include "zand-app/git/state/commit_panel.h"
#include "zand-app/git/state/git_log_tab.h"
#include "zand-app/input/state/input_state.h"
#include "zand-app/input/state/pointer_state.h"
#include "zand-app/input/state/window_region.h"
#include "zand-app/kit/git_pointer_targets.h"
#include "zand-app/layout/state/sidebar.h"
#include "zand-app/settings/state/layout.h"
#include "zand-app/sidebar/state/sidebar_state.h"
#include "zand-app/sidebar/state/tree_view_state.h"
#include "zand-app/terminal/state/terminal_panel.h"
#include "zand-editor/document_list.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zand::app {

namespace {

using K = PointerTargetKind;

// Quick open's result list below its query field.
constexpr float QUICK_OPEN_LIST_TOP = 42;
// These heights split the quick open card: the body is the card less the field, and the margins
// and any footer come off the body before rows are counted.
constexpr float QUICK_OPEN_FIELD = 36;
constexpr float QUICK_OPEN_MARGINS = 12;
constexpr float QUICK_OPEN_FOOTER = 28;
constexpr float LIST_ROW_HEIGHT = 24;
// The hovered commit-list row whose floating actions the splitter overlaps.
constexpr float COMMIT_ROW_HEIGHT = 24;

// The one status item that has_hover_effect accepts; hovering the others starts no hover time.
constexpr uint64_t STATUS_TERMINAL_ITEM = 5;

// Compares the low eight bits only, so 0x105 equals 5. It serves the targets whose value is a
// small code rather than a row or an id.
bool byte_eq(uint64_t a, uint64_t b) {
    return uint8_t(a) == uint8_t(b);
}

bool any_of(uint64_t v, std::initializer_list<uint64_t> set) {
    return std::ranges::find(set, v) != set.end();
}

// Rows are whole numbers of rows down the list; above its top is row 0 and
// a row past what an integer holds is the last one it holds.
uint64_t row_at(float offset) {
    // The offset is measured from the top of the scrolled list: 50 / 24 is 2.08, which gives row
    // 2, and -3 floors to -1, which the next test turns into row 0.
    const double row = std::floor(double(offset) / LIST_ROW_HEIGHT);
    // Written as a negation so that a NaN offset, for which every comparison is false, also ends
    // as row 0.
    if (!(row > 0)) return 0;
    // This must come before the cast, since converting a double that is out of the integer's range
    // is undefined. The largest uint64_t rounds up to 2^64 as a double, hence >= and not >.
    if (row >= double(std::numeric_limits<uint64_t>::max())) return std::numeric_limits<uint64_t>::max();
    return uint64_t(row);
}

// Works out the visible height of the list first, then turns y into a row through the scroll
// offset. Margins, the footer and the blank space after the last row give the empty target.
PointerTarget quick_open_row(const App& app, float y) {
    const render::Rect& card = app.layout.quick_open;
    const QuickOpenState& q = app.quick_open;
    const float footer = q.places_open() ? QUICK_OPEN_FOOTER : 0;
    const float body = card.height - QUICK_OPEN_FIELD;
    // The footer can take no more than the body holds, and the result is never below zero. A card
    // 300 high has a body of 264 and, with the footer, a list of 264 - 12 - 28 = 224; a card 60
    // high ends at 24 - 12 - 24, raised to 0.
    const float height = std::max(0.0f, body - QUICK_OPEN_MARGINS - std::min(std::max(body, 0.0f), footer));
    const float top = card.y + QUICK_OPEN_LIST_TOP;
    if (!(y >= top && y < top + height)) return {};
    // The scroll is in pixels: 10 below the top with a scroll of 48 is 58 / 24, row 2.
    const uint64_t row = row_at(y - top + q.scroll);
    // A query that starts with '>' lists commands instead of results, so the row must be checked
    // against the list that is on show.
    const size_t count = q.query.text.starts_with('>') ? q.command_rows.size() : q.results.size();
    if (row >= count) return {};
    return {K::QuickOpenRow, row};
}

PointerTarget find_bar_button(const App& app, float x, float y) {
    const uint8_t control = find_bar_hit(find_bar_layout(app.layout.find_bar), x, y);
    if (control == NO_HIT) return {};
    return {K::FindBarButton, control};
}

// The splitter strip overlaps the floating actions of a hovered commit-list
// row: there the row keeps its hover.
PointerTarget sidebar_splitter(const App& app, float y) {
    // Holds the floating actions' row top from the painted frame, and may be empty when no row
    // shows them. Only y is tested below, because the region under the pointer has already been
    // found to be the splitter.
    const auto& actions = app.hits.commit_row_actions;
    if (app.sidebar_shows_commit_view() && app.layout.sidebar.width > 0 && actions && y >= actions->row_top &&
        y < actions->row_top + COMMIT_ROW_HEIGHT)
        return app.frame.hover_target;
    return {K::SidebarSplitter};
}

// Turns a region into a hover target by copying the region's values. What those values mean
// depends on the kind, and PointerTarget::eq must compare the same ones, so a new kind with a
// value needs a case in both.
PointerTarget target_of(const App& app, const WindowRegion& r, float x, float y) {
    using R = RegionKind;
    switch (r.kind) {
    case R::NoticeAction:
        return {K::NoticeActionButton};
    case R::ChangePopupButton:
        return {K::ChangePopupButton, r.a};
    case R::ConflictAction:
    case R::SidebarTarget:
    case R::GitLogItem:
        // These regions carry a finished target, built when the region was found, so it passes
        // through unchanged.
        return r.target;
    case R::DiskConflictButton:
        return {K::DiskConflictButton, r.a};
    case R::QuickOpen:
        return quick_open_row(app, y);
    case R::MoreActions:
        return {K::MoreActionsButton};
    case R::Scrollbar:
        return {K::Scrollbar, r.a};
    case R::FindBar:
        return find_bar_button(app, x, y);
    case R::SidebarSplitter:
        return sidebar_splitter(app, y);
    case R::TreeTool:
        return {K::TreeToolButton, r.a};
    case R::SidebarTitle:
        return {K::SidebarTitleButton};
    case R::BranchPill:
        return {K::BranchPill};
    case R::SidebarToggle:
        return {K::SidebarToggle};
    case R::NewTabButton:
        return {K::NewTabButton};
    case R::AllTabsButton:
        return {K::AllTabsButton};
    case R::PreviewModeSegment:
        return {K::PreviewModeSegment, r.a};
    case R::OpenInBrowser:
        return {K::OpenInBrowserButton};
    case R::PreviewRegion:
        return {K::PreviewRegion, r.a};
    case R::Tab:
        return {K::Tab, r.a, r.b};
    case R::ChangeOverviewMark:
        return {K::ChangeOverviewMark, r.a};
    case R::BreadcrumbSegment:
        return {K::BreadcrumbSegment, r.a};
    case R::StatusItem:
        return {K::StatusItem, r.a};
    case R::WindowButton:
        return {K::WindowButton, r.a};
    case R::ResizeEdge:
        return {K::ResizeEdge, r.a};
    case R::FileTree:
        // In the file tree r.b tells whether there is a row under the pointer; when it is zero the
        // row number in r.a is not used and nothing is hovered.
        return r.b ? PointerTarget{K::TreeRow, r.a} : PointerTarget{};
    case R::MessagePanelButton:
        return {K::MessagePanelButton, r.a};
    case R::DiffControl:
        return {K::DiffControl, r.a, r.b};
    case R::StartPageItem:
        return {K::StartPageItem, r.a, r.b};
    case R::StickyRow:
        // The row comes from r.b here, not r.a as in most cases; it lands in the target's a, which
        // is what eq compares.
        return {K::StickyRow, r.b};
    case R::FoldPlaceholder:
        return {K::FoldPlaceholder, r.a};
    case R::BlameAnnotation:
        return {K::BlameAnnotation, r.a};
    case R::ChangeMarker:
        return {K::ChangeMarker, r.a};
    case R::Gutter:
        return {K::Gutter};
    case R::TerminalResize:
        return {K::TerminalResizeHandle};
    case R::PreviewSplitter:
        return {K::PreviewSplitter};
    case R::TerminalStripItem:
        return {K::TerminalStripItem, r.a, r.b};
    case R::TerminalLink:
        return {K::TerminalLink, r.a, r.b};
    case R::Swallowed:
    case R::FieldBox:
    case R::PreviewPane:
    case R::TopBand:
    case R::LogDetails:
    case R::EditorArea:
    case R::TerminalPanel:
    case R::Nothing:
        break;
    }
    return {};
}

} // namespace

// Decides whether the pointer is still on the same element, which is what keeps set_pointer_target
// from restarting the hover. Each kind compares only the values that tell its elements apart; a
// value left out here can change without the hover noticing.
bool PointerTarget::eq(const PointerTarget& x, const PointerTarget& y) {
    if (x.kind != y.kind) return false;
    switch (x.kind) {
    case K::WindowButton:
    case K::ResizeEdge:
    case K::PreviewModeSegment:
    case K::FindBarButton:
    case K::MessagePanelButton:
    case K::TreeToolButton:
    case K::SidebarViewButton:
    case K::SearchPanelControl:
    case K::StatusItem:
    case K::Scrollbar:
    case K::DiskConflictButton:
    case K::ChangePopupButton:
        return byte_eq(x.a, y.a);
    case K::QuickOpenRow:
    case K::PreviewRegion:
    case K::TreeRow:
    case K::SearchResultRow:
    case K::BreadcrumbSegment:
    case K::StickyRow:
    case K::FoldPlaceholder:
    case K::ChangeMarker:
    case K::ChangeOverviewMark:
    case K::BlameAnnotation:
        return x.a == y.a;
    case K::Tab:
        // For a tab b counts as a flag: 1 and 2 are the same, 0 and 1 are not.
        return x.a == y.a && (x.b != 0) == (y.b != 0);
    case K::SearchResultAction:
        return x.a == y.a && byte_eq(x.b, y.b);
    case K::TerminalStripItem: {
        const bool per_terminal =
            any_of(x.a, {uint64_t(TerminalStripKind::Tab), uint64_t(TerminalStripKind::Close)});
        // Only a tab and its close button belong to one terminal; for the other strip items b is
        // ignored.
        return x.a == y.a && (!per_terminal || x.b == y.b);
    }
    case K::TerminalLink:
        // With a at 0 there is no particular link to tell apart, so b does not count.
        return x.a == y.a && (x.a == 0 || x.b == y.b);
    case K::TerminalGrid:
        return x.a == y.a && (x.a == 0 || x.b == y.b);
    case K::StartPageItem: {
        const bool per_entry =
            any_of(x.a, {uint64_t(StartPageItemKind::Recent), uint64_t(StartPageItemKind::RemoveRecent)});
        return x.a == y.a && (!per_entry || x.b == y.b);
    }
    case K::DiffControl: {
        const bool valued =
            any_of(x.a, {uint64_t(DiffControlKind::CollapsedRun), uint64_t(DiffControlKind::RevertToLeft),
                         uint64_t(DiffControlKind::IncludeChange)});
        // Only these three controls exist once per b; the rest are equal as soon as a is.
        return x.a == y.a && (!valued || x.b == y.b);
    }
    case K::ConflictAction: {
        const ConflictActionRef p = x.conflict_ref(), q = y.conflict_ref();
        if (p.kind != q.kind) return false;
        switch (p.kind) {
        case ConflictActionKind::TakeSide:
            return p.index == q.index && p.side == q.side;
        case ConflictActionKind::Compare:
            return p.index == q.index;
        case ConflictActionKind::TakeSideAll:
            return p.side == q.side;
        default:
            return true;
        }
    }
    case K::GitPanel: {
        const GitPanelTarget p = x.git_panel_target(), q = y.git_panel_target();
        if (p.kind != q.kind) return false;
        using P = CommitPanelTargetKind;
        const auto kind = P(p.kind);
        if (kind == P::GroupHeader || kind == P::GroupCheckbox) return byte_eq(p.value, q.value);
        // A range test over the enumerators, so it depends on their order: a kind inserted between
        // DirectoryRow and RevertButton is compared by value as well.
        if (p.kind >= uint8_t(P::DirectoryRow) && p.kind <= uint8_t(P::RevertButton))
            return p.value == q.value;
        if (kind == P::StickyRow) return p.value == q.value && p.second == q.second;
        return true;
    }
    case K::GitLogItem: {
        const GitLogTarget p = x.git_log_target(), q = y.git_log_target();
        if (p.kind != q.kind) return false;
        using L = GitLogTargetKind;
        // This too depends on the enum's order: kinds up to and including ParentLink are told
        // apart by value, GraphLine by its sub-kind too, and later ones by kind alone.
        if (p.kind <= uint32_t(L::ParentLink)) return p.value == q.value;
        if (L(p.kind) == L::GraphLine) return p.sub_kind == q.sub_kind && p.value == q.value;
        return true;
    }
    default:
        // Kinds not listed have one element each as far as hover goes, so an equal kind is enough;
        // two empty targets are equal this way.
        return true;
    }
}

// Tells whether resting on the target should be timed: set_pointer_target records a start time
// only when this is true. Every target still causes a redraw when it changes.
bool PointerTarget::has_hover_effect() const {
    switch (kind) {
    case K::SidebarToggle:
    case K::AllTabsButton:
    case K::PreviewModeSegment:
    case K::OpenInBrowserButton:
    case K::FindBarButton:
    case K::Tab:
    case K::TreeToolButton:
    case K::MoreActionsButton:
    case K::SidebarViewButton:
    case K::SearchPanelControl:
    case K::SearchResultAction:
    case K::ChangePopupButton:
    case K::ChangeOverviewMark:
    case K::BlameAnnotation:
    // The folder label shows a tooltip while it names a linked worktree.
    case K::SidebarTitleButton:
        return true;
    case K::ConflictAction: {
        const ConflictActionKind k = conflict_ref().kind;
        return k == ConflictActionKind::Previous || k == ConflictActionKind::Next;
    }
    case K::TerminalStripItem:
        return a == uint64_t(TerminalStripKind::SwitchDock) || a == uint64_t(TerminalStripKind::HidePanel);
    case K::StatusItem:
        return byte_eq(a, STATUS_TERMINAL_ITEM);
    case K::DiffControl:
        return a != uint64_t(DiffControlKind::CollapsedRun);
    case K::GitPanel: {
        using P = CommitPanelTargetKind;
        // Rows and headers of the panel are left out: of its targets only these buttons and the
        // file checkbox start the time.
        return any_of(git_panel_target().kind,
                      {uint64_t(P::HistoryButton), uint64_t(P::ViewModeButton), uint64_t(P::MoreButton),
                       uint64_t(P::FileCheckbox), uint64_t(P::OpenFileButton), uint64_t(P::RevertButton),
                       uint64_t(P::CommitButton), uint64_t(P::CommitOptionsButton)});
    }
    case K::GitLogItem: {
        using L = GitLogTargetKind;
        return any_of(git_log_target().kind,
                      {uint64_t(L::CommitRow), uint64_t(L::AuthorAvatar), uint64_t(L::ChangedFile),
                       uint64_t(L::CommitOid), uint64_t(L::Refresh), uint64_t(L::GraphLine)});
    }
    default:
        return false;
    }
}

PointerTarget App::pointer_target_at(float x, float y) const {
    // Menus track their own hover.
    if (frame.context_menu_open || context_menu) return {};
    // A held thumb stays the target wherever the pointer goes.
    const PointerDrag& drag = input_state.pointer_drag;
    // This stands before the region lookup, so the thumb's own scrollbar is named by drag.unit
    // even when the pointer is far off it.
    if (drag.kind == PointerDrag::Kind::ScrollbarThumb) return {K::Scrollbar, drag.unit};
    // What is dragged hides what lies under it.
    if (tree_view.drag || (input_state.tree_press && input_state.tree_press->drag_started)) return {};
    // A tab that is pressed but not yet moved hides nothing, nor does a drag whose document is no
    // longer in the list.
    if (tab_strip.drag && tab_strip.drag->moved && documents.find_by_id(tab_strip.drag->tab)) return {};
    return target_of(*this, window_region_at(x, y), x, y);
}

// The one place here that changes the hover target, so its start time and redraw flag stay in step
// with it.
void App::set_pointer_target(const PointerTarget& wanted) {
    PointerTarget target = frame.context_menu_open ? PointerTarget{} : wanted;
    // Returning here leaves the start time running while the pointer moves within one element. The
    // stored target also keeps its old values, even those that eq ignores.
    if (PointerTarget::eq(target, frame.hover_target)) return;
    frame.hover_target = target;
    frame.hover_since =
        target.has_hover_effect() ? std::optional<Instant>(shell::monotonic_now()) : std::nullopt;
    // Cleared with each new target, so that the state of the previous hover does not carry over.
    frame.hover_redrawn = false;
    needs_redraw = true;
}

// Looks up the target again at the position kept by the last pointer move, for changes that happen
// without one.
void App::refresh_hover() {
    // The shape follows even when the target stays: what lies under a still
    // pointer may have moved (text under the pointer after a relayout).
    set_pointer_target(pointer_target_at(frame.pointer_x, frame.pointer_y));
    apply_cursor_icon();
}

} // namespace zand::app
