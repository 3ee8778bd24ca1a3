// Where the scrollbar thumbs lie, and which bar a point grabs.

#include "zand-app/input/scrollbar_geometry.h"

#include "zand-app/app/app.h"
#include "zand-app/git/state/commit_panel.h"
#include "zand-app/git/state/list_scroll.h"
#include "zand-app/input/drags.h"
#include "zand-app/input/state/pointer_state.h"
#include "zand-app/layout/state/layout.h"
#include "zand-app/layout/state/sidebar.h"
#include "zand-app/settings/state/layout.h"
#include "zand-app/sidebar/state/sidebar_state.h"
#include "zand-app/sidebar/state/tree_view_state.h"
#include "zand-app/terminal/state/terminal_panel.h"
#include "zand-app/workspace/state/search_panel.h"
#include "zand-editor/document.h"

#include <algorithm>
#include <cmath>

namespace zand::app {

namespace {

// The thumb's inset from the track's ends and its thickness.
constexpr float THUMB_INSET = 6;
constexpr float THUMB_THICKNESS = 6;
// Shortest thumb on a long list. A track shorter than this lowers the minimum to the track's own
// length.
constexpr float THUMB_MIN_LENGTH = 24;

// Pixels along the bar's axis; start is in the view's own coordinates, not relative to the track.
struct ThumbSpan {
    float start = 0, length = 0;
};

// Along one axis: view start and length, scroll and content.
std::optional<ThumbSpan> thumb_span(float start, float view, float scroll, float content) {
    // Written so that NaN fails every test.
    if (!(view > 0) || !(content > view) || !std::isfinite(start) || !std::isfinite(content))
        return std::nullopt;
    // The strip width doubles as the two end insets (2 * 6 = 12), so changing one constant alone
    // shifts the thumb off centre. A view of 12 px or less gives a zero track and a zero-length
    // thumb.
    float track = std::max(view - SCROLLBAR_STRIP, 0.0f);
    // std::clamp needs its lower bound no higher than its upper one; a 30 px view has an 18 px
    // track, below 24.
    float minimum = std::min(track, THUMB_MIN_LENGTH);
    // View 112 and content 400 give a track of 100 and a thumb of 112 * 100 / 400 = 28. Content
    // 11200 would give 1, raised to 24.
    float length = std::clamp(view * track / content, minimum, track);
    float progress = scroll / (content - view);
    // Scrolling past either end pins the thumb there, and a NaN scroll fails the comparison and
    // counts as 0.
    progress = progress > 0 ? std::min(progress, 1.0f) : 0.0f;
    // With the 28 px thumb on a track of 100, scroll 144 of 288 is progress 0.5, so the start is 6
    // + 72 * 0.5 = 42 past the view's.
    return ThumbSpan{start + THUMB_INSET + (track - length) * progress, length};
}

bool in_right_strip(const Rect& r, float x, float y) {
    return rect_holds(r, x, y) && x >= r.x + r.width - SCROLLBAR_STRIP;
}

// The grab offset: where in the thumb the pointer holds it, or its middle
// when the press is on the track.
float grab_in(float pointer, float start, float length) {
    // A thumb at 42 of length 28 pressed at 50 gives 8; pressed at 90, on the track, it gives 14.
    return pointer >= start && pointer < start + length ? pointer - start : length / 2;
}

// Looks only at y, so callers must first check that x lies in the strip. Empty when the content
// fits.
std::optional<ScrollbarHit> vertical_hit(ScrollbarId id, const Rect& view, float scroll, float content,
                                         float y) {
    std::optional<Rect> thumb = vertical_scrollbar_thumb(view, scroll, content);
    if (!thumb) return std::nullopt;
    return ScrollbarHit{id, grab_in(y, thumb->y, thumb->height)};
}

float tree_content_height(const App& app) {
    // One row more than the entries; a missing tree counts as a single row.
    return app.file_tree ? float(app.file_tree->rows.size() + 1) * TREE_ROW_HEIGHT : TREE_ROW_HEIGHT;
}

float search_content_height(const App& app) {
    return float(app.search_panel.rows.size() + 1) * SEARCH_ROW_PITCH;
}

// The search view's result list; none before the view lays it out.
std::optional<Rect> search_list(const App& app) {
    const Rect list = app.search_results_layout().list;
    if (!(list.width > 0 && list.height > 0)) return std::nullopt;
    return list;
}

} // namespace

std::optional<render::Rect> vertical_scrollbar_thumb(const render::Rect& view, float scroll, float content) {
    std::optional<ThumbSpan> span = thumb_span(view.y, view.height, scroll, content);
    // The span vouches for the vertical axis only; x and width need their own check before they
    // enter the rectangle.
    if (!span || !std::isfinite(view.x) || !std::isfinite(view.width)) return std::nullopt;
    return render::Rect{view.x + view.width - 1 - THUMB_THICKNESS, span->start, THUMB_THICKNESS,
                        span->length};
}

std::optional<render::Rect> horizontal_scrollbar_thumb(const render::Rect& view, float scroll,
                                                       float content) {
    std::optional<ThumbSpan> span = thumb_span(view.x, view.width, scroll, content);
    if (!span || !std::isfinite(view.y) || !std::isfinite(view.height)) return std::nullopt;
    return render::Rect{span->start, view.y + view.height - 1 - THUMB_THICKNESS, span->length,
                        THUMB_THICKNESS};
}

// The view that document scrolling is measured against: a history or diff tab loses its header
// band at the top. The band is cut to the area's height, so a small area ends at zero height and
// gets no thumb.
Rect App::document_scroll_view() const {
    Rect area = layout.editor_area;
    if (active_tab_shows_history_log() || diff_view_shown()) {
        float band = std::min(TAB_HEADER_BAND, std::max(area.height, 0.0f));
        area.y += band;
        area.height -= band;
    }
    return area;
}

// The tests run in order and the first strip holding the point decides, even if its content fits
// and the answer is empty. Only inside the file tree does a missing vertical thumb let the
// horizontal bar be tried.
std::optional<ScrollbarHit> App::scrollbar_hit(float x, float y) const {
    if (!std::isfinite(x) || !std::isfinite(y)) return std::nullopt;
    bool sidebar_shown = layout.sidebar.width > 0;
    if (sidebar_shown && sidebar.view == SidebarView::Search)
        if (std::optional<Rect> list = search_list(*this); list && in_right_strip(*list, x, y))
            return vertical_hit(ScrollbarId::SearchResults, *list, search_panel.scroll,
                                search_content_height(*this), y);
    // The content is the list's height plus commit_panel_height(), which makes that value the
    // scroll range: a 300 px list plus 100 scrolls by 100, and at 0 there is no thumb.
    if (sidebar_shown && sidebar.view == SidebarView::Commit)
        if (std::optional<Rect> list = commit_list_area(); list && in_right_strip(*list, x, y))
            return vertical_hit(ScrollbarId::CommitList, *list, commit_panel.scroll,
                                list->height + commit_panel_height(), y);
    if (sidebar_visible && rect_holds(layout.file_tree, x, y)) {
        const Rect& tree = layout.file_tree;
        if (x >= tree.x + tree.width - SCROLLBAR_STRIP)
            if (auto hit = vertical_hit(ScrollbarId::TreeVertical, tree, tree_view.scroll_y,
                                        tree_content_height(*this), y))
                return hit;
        if (y >= tree.y + tree.height - SCROLLBAR_STRIP)
            if (std::optional<Rect> thumb =
                    horizontal_scrollbar_thumb(tree, tree_view.scroll_x, tree_view.content_width))
                return ScrollbarHit{ScrollbarId::TreeHorizontal, grab_in(x, thumb->x, thumb->width)};
        // A point in the tree stops here, so no bar tested below can claim it.
        return std::nullopt;
    }
    if (std::optional<TerminalScrollbar> bar = terminal_scrollbar_geometry();
        bar && in_right_strip(bar->view, x, y))
        return vertical_hit(ScrollbarId::Terminal, bar->view, bar->scroll, bar->content, y);
    // Shares its id with the document's bar, so the id alone does not tell which of the two was
    // grabbed.
    if (std::optional<GitLogListScroll> list = active_git_log_list_scroll()) {
        // The history's bar runs along its list, left of the details pane.
        if (in_right_strip(list->list, x, y))
            return vertical_hit(ScrollbarId::EditorText, list->list, list->offset, list->content, y);
        return std::nullopt;
    }
    if (const editor::Document* doc = active_document()) {
        Rect view = document_scroll_view();
        // The document's scroll_y counts lines and is turned into pixels to match the extent: 10
        // lines of 20 px are 200.
        if (in_right_strip(view, x, y))
            return vertical_hit(ScrollbarId::EditorText, view, doc->scroll_y * fonts.editor_line_height,
                                scroll_extent_px(), y);
    }
    return std::nullopt;
}

} // namespace zand::app
