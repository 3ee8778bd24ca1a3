// A history tab's frame: the filter bar, the commit list (or its empty
// state) with the uncommitted row and the divider, the details pane and the
// list's scrollbar. Only the rows in view are painted, and the graph's width
// looks at about three screens of rows, so 20,000 loaded commits cost what
// 50 do. Painting also asks for the next page when the list nears the end.

#include "zand-app/app/app.h"
#include "zand-app/app/state/window_state.h"
#include "zand-app/editor/paint/editor_area_kind.h"
#include "zand-app/git/state/git_state.h"
#include "zand-app/git/internal.h"
#include "zand-app/git/state/git_log_tab.h"
#include "zand-app/git/log/git_time.h"
#include "zand-app/git/state/list_scroll.h"
#include "zand-app/git/paint/details_paint.h"
#include "zand-app/git/paint/log_painting.h"
#include "zand-app/input/state/input_state.h"
#include "zand-app/kit/controls.h"
#include "zand-app/kit/text_drawing.h"
#include "zand-app/kit/theme_slot.h"
#include "zand-app/settings/state/layout.h"
#include "zand-editor/document_list.h"
#include "zand-i18n/cached_message.h"
#include "zand-i18n/format_message.h"
#include "zand-platform/invariant.h"
#include "zand-render/font_set.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace zand::app {

namespace {

// The editor's scroll area: its fade state follows the history list.
constexpr uint8_t LIST_SCROLL_AREA = 0;
// The uncommitted row's fill and hit box stand ROW_INSET in from both edges of the list, while the
// subject offsets below count from the list's own edge.
constexpr float ROW_INSET = 4, ROW_RADIUS = 6;
constexpr float SUBJECT_LEFT = 20, SUBJECT_LEFT_NO_GRAPH = 16, LANE_STEP = 12;
constexpr uint64_t LANE_POSITIONS = 10;
// The ring is two discs on one centre, 7.5 wide in the lane's colour and then 4.5 wide in the
// row's background, which leaves a band 1.5 thick.
constexpr float HEAD_RING_RADIUS = 3.75f, HEAD_RING_HOLE = 2.25f, HEAD_LINE = 1.5f, HEAD_LINE_ALPHA = 0.55f;
constexpr float DIVIDER_HIT_WIDTH = 5;
// Rows below the ones in view that keep the graph's width steady.
constexpr size_t LANE_WINDOW_BEFORE = 1, LANE_WINDOW_AFTER = 2;

constexpr std::string_view BLANKS = " \t\n\r\f\v";

// The result is a view into `s`, so it lives no longer than the text it was cut from. Once a
// non-blank is found, the search from the end must succeed too: "  ab " gives start 2, last 3 and
// length 2.
std::string_view trimmed(std::string_view s) {
    const size_t start = s.find_first_not_of(BLANKS);
    if (start == std::string_view::npos) return {};
    return s.substr(start, s.find_last_not_of(BLANKS) - start + 1);
}

// The widest row of the graph within about three screens around the view.
uint64_t lane_count(const GitLog& log, size_t first, size_t visible) {
    // With first 100 and visible 30 this scans rows 69 to 161, however long the history is. Rows
    // scrolled past the end or an empty graph leave nothing to scan and count as one lane.
    const std::vector<git::CommitGraphRow>& rows = log.graph.rows();
    const size_t from = first > visible + LANE_WINDOW_BEFORE ? first - visible - LANE_WINDOW_BEFORE : 0;
    const size_t to = std::min(rows.size(), first + 2 * visible + LANE_WINDOW_AFTER);
    if (from >= to) return 1;
    uint64_t lanes = 0;
    for (size_t i = from; i < to; ++i)
        lanes = std::max(lanes, rows[i].width);
    return lanes;
}

// A graph line under the pointer wins over the selection. Otherwise the selected commit's own line
// is taken, except while two commits are compared or when the selection lies beyond the graph's
// rows.
std::optional<uint32_t> highlighted_line(const App& app, const GitLogTab& tab) {
    const PointerTarget& hover = app.frame.hover_target;
    if (hover.kind == PointerTargetKind::GitLogItem &&
        hover.git_log_target().kind == uint32_t(GitLogTargetKind::GraphLine))
        return hover.git_log_target().sub_kind;
    const std::vector<git::CommitGraphRow>& rows = tab.log.graph.rows();
    if (tab.selected && !tab.compare && *tab.selected < rows.size()) return rows[*tab.selected].node_lane_id;
    return std::nullopt;
}

void draw_uncommitted_row(App& app, render::Canvas& canvas, const GitLogTab& tab, const render::Rect& list,
                          float top, float rh, bool graph, float subject_x, std::vector<GitLogTargetArea>& targets) {
    const render::Rect row{list.x + ROW_INSET, top, list.width - 2 * ROW_INSET, rh};
    // Leaves once the row has scrolled off above the list. The test is negated so that a NaN
    // position also leaves.
    if (!(row.y + row.height > list.y)) return;
    const GitLogTarget target = git_log_target(GitLogTargetKind::UncommittedRow);
    const bool hovered = git_log_target_hovered(app, target);
    render::Color background = log_colour(app, ThemeSlot::EditorBackground);
    if (hovered) {
        const render::Color fill = log_colour(app, ThemeSlot::HoverFill);
        canvas.fill_rect_in_clip(row, fill, {ROW_RADIUS, ROW_RADIUS, ROW_RADIUS, ROW_RADIUS}, list);
        // The ring's hole is painted in this colour below, so it has to include the hover fill or
        // the hole would stand out from the row.
        background = blend_over(fill, background);
    }
    const float middle = top + rh / 2;
    const std::vector<git::CommitGraphRow>& graph_rows = tab.log.graph.rows();
    // The ring takes its lane and colour from HEAD's row in the graph, so it is left out when HEAD
    // is not among the loaded rows.
    if (graph && tab.log.head_row && *tab.log.head_row < graph_rows.size()) {
        const git::CommitGraphRow& head = graph_rows[*tab.log.head_row];
        const float x = graph_lane_x(list.x, head.node_column);
        const render::Color lane = graph_lane_colour(*app.theme, head.node_colour);
        // The next row's middle is exactly `rh` further down, so the line ends at the first
        // commit's dot. With HEAD lower in the list it would join the wrong commit. It is stroked
        // before the discs so that they cover its upper end.
        if (*tab.log.head_row == 0) {
            const render::Shape down = render::line_shape(x, middle, x, middle + rh);
            canvas.stroke_shapes(std::span(&down, 1), at_alpha(lane, HEAD_LINE_ALPHA), list, HEAD_LINE);
        }
        // A circle of radius 0 is just its centre; the stroke's width of twice the radius is what
        // makes it a disc.
        const render::Shape dot = render::circle_shape(x, middle, 0);
        canvas.stroke_shapes(std::span(&dot, 1), lane, list, 2 * HEAD_RING_RADIUS);
        canvas.stroke_shapes(std::span(&dot, 1), background, list, 2 * HEAD_RING_HOLE);
    }
    const float ui = log_ui_size(app), small = log_small_size(app);
    // draw_text returns where the text ended, and the file count is placed 6 to the right of that,
    // so the two must be drawn in this order.
    const float end = canvas.draw_text(
        render::SLOT_INTERFACE, false, false, ZAND_CACHED_MESSAGE("git-log-uncommitted"), ui, subject_x,
        ui_band_baseline(app, top, rh, ui), log_colour(app, ThemeSlot::TextSecondary), list);
    // Without a status the count is 0, and the message is still formatted and drawn.
    const size_t entries = app.git.status ? app.git.status->entries.size() : 0;
    const std::string files =
        i18n::format_message_current("git-log-uncommitted-files", i18n::MessageArgs().set("count", entries));
    canvas.draw_text(render::SLOT_INTERFACE, false, false, files, small, end + 6,
                     ui_band_baseline(app, top, rh, small), log_colour(app, ThemeSlot::TextDim), list);
    record_git_log_target(targets, row, list, target);
}

// The order of the cases matters: an error hides everything else, and a running load must be ruled
// out before the list is called empty. A load for an older generation with no reload pending does
// not count as running and falls through to the filter and empty texts.
void draw_empty_list(App& app, render::Canvas& canvas, const GitLogTab& tab, const render::Rect& area) {
    std::string_view title;
    std::optional<std::string_view> detail;
    if (tab.load_error) {
        title = ZAND_CACHED_MESSAGE("git-log-error");
        detail = *tab.load_error;
    } else if (tab.loading && (tab.reload_pending || tab.request_generation == tab.generation)) {
        const std::optional<Instant>& deadline = app.git_log.git_log_page_deadline;
        // Until the deadline passes the area stays blank, so a load that finishes sooner never
        // shows the loading text. Without a deadline the text appears at once.
        if (deadline && *deadline > shell::monotonic_now()) return;
        title = ZAND_CACHED_MESSAGE("git-log-loading-commits");
    } else if (git_log_filter_chosen(tab.filter)) {
        title = ZAND_CACHED_MESSAGE("git-log-no-matches");
        detail = ZAND_CACHED_MESSAGE("git-log-no-matches-detail");
    } else {
        title = ZAND_CACHED_MESSAGE("git-log-empty");
        detail = ZAND_CACHED_MESSAGE("git-log-empty-detail");
    }
    draw_wrapped_text(app, canvas, {area, area}, title, detail);
}

// The commit list with its rows, the uncommitted row and the divider.
void draw_commit_list(App& app, render::Canvas& canvas, const GitLogTab& tab, const render::Rect& list,
                      float scroll, std::vector<GitLogTargetArea>& targets, std::optional<size_t>& subject_tip) {
    // Must be above 0 here, since the list's height is divided by it; draw_git_log_tab checks that
    // before calling.
    const float rh = log_row_height(app);
    // `scroll` counts rows, not pixels. Both limits keep the float within what size_t can hold, as
    // converting a larger value is undefined.
    const size_t first = size_t(std::min(std::floor(scroll), 1e15f));
    const size_t visible = size_t(std::min(std::ceil(list.height / rh), 1e9f));
    const size_t rows = tab.log.rows.size();

    const bool graph = !git_log_filter_narrows(tab.filter);
    // Three lanes put the subjects at 20 + 3 * 12 = 56 from the list's edge. From ten lanes on
    // they stay at 140, so a wide graph cannot push them out further.
    const float subject_x =
        graph ? list.x + SUBJECT_LEFT + LANE_STEP * float(std::min(lane_count(tab.log, first, visible), LANE_POSITIONS))
              : list.x + SUBJECT_LEFT_NO_GRAPH;

    CommitRowFrame frame;
    frame.list = list;
    frame.row_height = rh;
    frame.graph = graph;
    frame.highlighted = highlighted_line(app, tab);
    frame.now = unix_now();
    // This is a view into the tab's query, so the frame must not outlive this call or a change of
    // the filter.
    frame.filter_text = trimmed(tab.filter.query);
    frame.list_focused = app.focus == Focus::Editor && !app.git_log.git_details_file_focus;
    frame.columns = commit_list_columns(list.x, list.width, subject_x, rh);

    // The content's origin in pixels: the uncommitted row, when shown, takes the first slot and
    // moves every commit down by one row height.
    const float content_top = list.y + GIT_LOG_LIST_TOP_INSET - scroll * rh;
    const bool uncommitted = git_log_shows_uncommitted_row(app, tab);
    if (uncommitted) draw_uncommitted_row(app, canvas, tab, list, content_top, rh, graph, subject_x, targets);
    const float commit_top = content_top + (uncommitted ? rh : 0);

    // The extra row covers a partly scrolled view: at scroll 12.4 with 30 rows fitting exactly,
    // row 42 still shows at the bottom, so `end` is 43.
    const size_t end = std::min(rows, first + visible + 1);
    // Starts one row early because the uncommitted row shifts the commits down: at scroll 12.4 the
    // slot at the top edge is then commit 11, not 12.
    for (size_t i = first > 0 ? first - 1 : 0; i < end; ++i)
        draw_commit_row(app, canvas, tab, i, commit_top + float(i) * rh, frame, targets, subject_tip);

    const float dx = list.x + list.width;
    const GitLogTarget divider = git_log_target(GitLogTargetKind::DetailsDivider);
    // A running drag keeps the divider lit even when the pointer has left its narrow hit box.
    if (app.input_state.pointer_drag.kind == PointerDrag::Kind::LogDivider || git_log_target_hovered(app, divider))
        canvas.fill_rect_in_clip({dx - 1.5f, list.y, 2, list.height}, log_colour(app, ThemeSlot::Accent), {},
                                 canvas.clip);
    else
        canvas.fill_rect_in_clip({dx - 1, list.y, 1, list.height}, log_colour(app, ThemeSlot::Separator), {},
                                 canvas.clip);
    // Goes in front of the targets already recorded for the bar and the rows, and is not clipped
    // to the list: its box runs from 1 left of the list's right edge to 4 beyond it.
    targets.insert(targets.begin(), GitLogTargetArea{{dx - 1, list.y, DIVIDER_HIT_WIDTH, list.height}, divider});
}

} // namespace

// Rectangles that do not meet come out with width or height 0, which record_git_log_target then
// drops. For example, 10 to 30 clipped to 15 to 25 gives x 15 and width 10.
render::Rect clip_rect_to(const render::Rect& r, const render::Rect& clip) {
    const float x0 = std::max(r.x, clip.x), y0 = std::max(r.y, clip.y);
    const float x1 = std::min(r.x + r.width, clip.x + clip.width), y1 = std::min(r.y + r.height, clip.y + clip.height);
    // Written so that NaN edges give an empty rectangle.
    return {x0, y0, x1 > x0 ? x1 - x0 : 0, y1 > y0 ? y1 - y0 : 0};
}

void record_git_log_target(std::vector<GitLogTargetArea>& targets, const render::Rect& rect,
                           const render::Rect& clip, const GitLogTarget& target) {
    const render::Rect r = clip_rect_to(rect, clip);
    if (r.width > 0 && r.height > 0) targets.push_back({r, target});
}

bool git_log_target_hovered(const App& app, const GitLogTarget& target) {
    return PointerTarget::eq(app.frame.hover_target, PointerTarget::git_log(target));
}

// Paging comes first, since it can change the rows and the selection, then the details are brought
// up to date, and then the painting reads both. The targets are collected along the way and stored
// at the end.
void draw_git_log_tab(App& app, render::Canvas& canvas, size_t tab_index) {
    ZAND_INVARIANT(tab_index < app.documents.documents.size(), "the history tab's index is in the list");
    // The list keeps its storage from frame to frame.
    std::vector<GitLogTargetArea> targets = std::move(app.git_log.git_log_targets);
    // The app's own list is empty from the move above until it is handed back at the end. An early
    // return in between would leave the tab without targets.
    targets.clear();
    std::optional<size_t> subject_tip;

    const GitLogLayout layout = git_log_layout(app.layout.editor_area, app.git_log.git_log_details_width);
    // No reference to the document is held across this call; it is looked up again afterwards.
    if (git_log_tab(app.documents.documents[tab_index])) app.page_git_log_if_near_end(tab_index);
    // Paging may have applied a page at once and moved the selection.
    editor::Document& doc = app.documents.documents[tab_index];
    // Null when the document is not a history tab; the background and the filter bar are painted
    // all the same.
    GitLogTab* tab = git_log_tab(doc);
    if (tab) update_git_details_shown(app, *tab);

    const render::Rect& area = app.layout.editor_area;
    canvas.fill_rect_in_clip(area, log_colour(app, ThemeSlot::EditorBackground), {}, area);
    draw_git_log_filter_bar(app, canvas, layout.filter_bar, tab, targets);

    if (tab) {
        const render::Rect& list = layout.list;
        const float rh = log_row_height(app);
        // Brings a negative, infinite or NaN position back to 0, which draw_commit_list relies on
        // when it turns the value into a row index.
        const float scroll = std::isfinite(doc.scroll_y) ? std::max(doc.scroll_y, 0.0f) : 0;
        const bool painted = rh > 0 && list.width > 0 && list.height > 0;
        // With no rows there is no details pane, so the empty state gets the width of the whole
        // area instead of the list's.
        if (tab->log.rows.empty()) {
            draw_empty_list(app, canvas, *tab, {list.x, list.y, area.width, list.height});
        } else if (painted) {
            draw_commit_list(app, canvas, *tab, list, scroll, targets, subject_tip);
            draw_git_log_details(app, canvas, *tab, doc.id, layout.details, targets);
        }
        // Also runs for an empty list. The scroll position is in rows and the content height in
        // pixels, hence the factor `rh`.
        if (painted)
            draw_scrollbar(app, canvas, LIST_SCROLL_AREA, doc.id, list, scroll * rh,
                           git_log_list_content_height(tab->log.rows.size(), rh, list.height,
                                                       git_log_shows_uncommitted_row(app, *tab)));
    }

    app.git_log.git_log_targets = std::move(targets);
    // Written on every frame, so a tip from an earlier frame goes away when no row sets one.
    app.git_log.git_log_subject_tip = subject_tip;
}

} // namespace zand::app
