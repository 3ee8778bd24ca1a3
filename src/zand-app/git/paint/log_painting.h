#pragma once
// The painters of a history tab's frame, filter bar, commit rows and graph
// cells, and the pure rules they follow (columns, badge fitting, filter
// matches, shortened dates, graph geometry), which tests check on their own.
// Main thread only.

#include "zand-app/git/state/git_log_tab.h"
#include "zand-app/git/paint/paint_basics.h"
#include "zand-git/graph.h"
#include "zand-git/log.h"
#include "zand-git/log_stream.h"
#include "zand-render/canvas.h"
#include "zand-render/geometry.h"
#include "zand-render/shape.h"
#include "zand-render/theme.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zand::app {

struct KeyBinding;

// ---- Filters.

// A text (once trimmed), an author or a file: the history has gaps, so the
// graph is hidden.
bool git_log_filter_narrows(const git::GitLogFilter& filter);
// A text (once trimmed), a branch or an author: what "Clear Filter" clears.
bool git_log_filter_chosen(const git::GitLogFilter& filter);

// ---- The list's columns, per frame.

struct CommitListColumns {
    float subject_x = 0;
    float author_x = 0;
    float time_x = 0;
    float time_right = 0;
    float subject_limit = 0;
    // Room for badges, and the first badge's limit.
    float badge_budget = 0;
    float first_badge_limit = 0;
    float badge_height = 0;
    // How far author names have faded in: 0 below a 500 px list, 1 from 620.
    float author_fade = 0;
};
CommitListColumns commit_list_columns(float lx, float lw, float subject_x, float row_height);

// ---- Badges.

struct FittedBadge {
    std::string label;
    float width = 0;
    render::Color background;
    render::Color foreground;
};
// Fits a commit's badges left to right into `budget`: labels elided, and
// an overflow chip "+n" standing for the badges that did not fit.
// `measure` gives a label's width, `elide` cuts a label to a width.
std::vector<FittedBadge> fit_decoration_badges(const render::Theme& theme, std::vector<DecorationBadge> badges,
                                               float budget, float first_limit,
                                               const std::function<float(std::string_view)>& measure,
                                               const std::function<std::string(std::string_view, float)>& elide);

// ---- Subjects and dates.

// Where the filter text occurs in `text`, as byte ranges: left to right,
// without overlap, ASCII letters folded to lower case and chars from U+00C0
// on by their full lower-case mapping.
std::vector<std::pair<size_t, size_t>> filter_match_ranges(std::string_view text, std::string_view needle);

// "2024-05-01 14:03" as the list shows it: "05-01 14:03" in the year it is
// in the commit's zone now, else "2024-05-01"; a shorter text unchanged.
std::string shorten_commit_date(std::string_view date, int64_t commit_time, int64_t now);

// ---- Rows.

// What the rows of one frame share.
struct CommitRowFrame {
    render::Rect list;
    CommitListColumns columns;
    float row_height = 0;
    bool graph = false;
    std::optional<uint32_t> highlighted;
    int64_t now = 0;
    // The filter text, trimmed; empty: no match highlights.
    std::string_view filter_text;
    // Selected rows in the focused colour (else the one of focus elsewhere).
    bool list_focused = false;
};
// Paints row `i` with its top at `y` and records its targets; sets
// `subject_tip` when the hovered row's subject stays cut.
void draw_commit_row(App& app, render::Canvas& canvas, const GitLogTab& tab, size_t i, float y,
                     const CommitRowFrame& frame, std::vector<GitLogTargetArea>& targets,
                     std::optional<size_t>& subject_tip);

// ---- The graph.

// Lanes from 9 on share the tenth position.
float graph_lane_x(float lx, uint64_t lane);
// The bright colour of a line's palette index.
render::Color graph_lane_colour(const render::Theme& theme, uint8_t palette);
// `c` dimmed over the row's base colour `base`: 55 % of its weight.
render::Color graph_dimmed(render::Color c, render::Color base);

// One line's strokes over a row half: a straight piece, or an elbow of a
// line, six chords and a line; and its hit boxes (one or three), grown.
struct GraphLineGeometry {
    std::array<render::Shape, 8> shapes;
    size_t shape_count = 0;
    std::array<render::Rect, 3> boxes;
    size_t box_count = 0;
};
// `from_above`: down the from lane, then across to the dot; else across
// first, then down the to lane.
GraphLineGeometry graph_line_geometry(float x0, float x1, float ys, float ye, bool from_above);

// A row's graph cell as the list paints it.
struct GraphCell {
    render::Rect list;
    size_t row = 0;
    float y = 0;
    float height = 0;
    std::optional<uint32_t> highlighted;
    // The row's highlight fill (selected or hovered), if any.
    std::optional<render::Color> fill;
};
void draw_commit_graph_row(App& app, render::Canvas& canvas, const git::CommitGraphRow& graph,
                           const git::GitLogCommit& commit, const GraphCell& cell,
                           std::vector<GitLogTargetArea>& targets);

// ---- The filter bar.

// The field's placeholder, naming the first Find binding when there is one.
std::string git_log_filter_placeholder(const KeyBinding* find);
// The status text right of the chips; none while a first load is younger
// than the deadline.
std::optional<std::string> git_log_status_text(const GitLogTab& tab, bool deadline_running);

// Paints the bar into `bar` and records its targets; without a tab only
// the filter field.
void draw_git_log_filter_bar(App& app, render::Canvas& canvas, const render::Rect& bar, const GitLogTab* tab,
                             std::vector<GitLogTargetArea>& targets);

// ---- Shared by the painters.

// `r` ∩ `clip`, never negative in size.
render::Rect clip_rect_to(const render::Rect& r, const render::Rect& clip);
// Records `rect` clipped to `clip` when something of it is left.
void record_git_log_target(std::vector<GitLogTargetArea>& targets, const render::Rect& rect,
                           const render::Rect& clip, const GitLogTarget& target);
// Whether the pointer rests on that target.
bool git_log_target_hovered(const App& app, const GitLogTarget& target);

} // namespace zand::app
