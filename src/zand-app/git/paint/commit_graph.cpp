// The graph cell of one history row: the pieces of the lines that cross the
// row (each line drawn as two halves per row, so a long line is a chain of
// pieces), the commit's dot, and hit boxes that let the pointer pick a line.
// The cell reads its own row of the graph only.

#include "zand-app/app/app.h"
#include "zand-app/git/commit_panel.h"
#include "zand-app/git/state/git_state.h"
#include "zand-app/git/state/git_log_tab.h"
#include "zand-app/git/paint/log_painting.h"
#include "zand-app/kit/theme_slot.h"
#include "zand-app/layout/state/layout.h"
#include "zand-app/settings/state/layout.h"
#include "zand-render/canvas.h"
#include "zand-render/theme.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace zand::app {

namespace {

constexpr float LANE_LEFT = 18, LANE_STEP = 12;
// Lanes 0 to 9 have a place of their own, at 18 to 126 from the list's left edge; a higher lane is
// drawn at the place of lane 9.
constexpr uint64_t LANE_POSITIONS = 10;
// Pair of each palette index, so neighbouring lines differ in hue.
constexpr uint8_t LANE_PAIRS[10] = {6, 3, 0, 7, 4, 1, 8, 5, 2, 9};
constexpr float DIMMED = 0.55f;
constexpr float STROKE = 1.5f;
constexpr float ELBOW_RADIUS = 6;
// The elbow's quarter turn is cut into six chords of 15 degrees. A bent line therefore needs
// CHORDS + 2 entries in the geometry's shape array, so a larger count needs a larger array.
constexpr int CHORDS = 6;
constexpr float HIT_GROWTH = 3.25f;
constexpr float DOT_BOX = 12;
constexpr float DOT_RADIUS = 3.25f, MERGE_DOT_RADIUS = 2.75f, RING_RADIUS = 4, RING_HOLE_RADIUS = 2.5f;

// Needs at least one line: an empty span would leave the infinite starting values in the result.
// The growth on each side gives a vertical line, which has no width itself, a box 6.5 wide to
// press.
render::Rect grown_bounds(std::span<const render::Shape> lines) {
    float x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
    for (const render::Shape& s : lines) {
        x0 = std::min({x0, s.line.x0, s.line.x1});
        x1 = std::max({x1, s.line.x0, s.line.x1});
        y0 = std::min({y0, s.line.y0, s.line.y1});
        y1 = std::max({y1, s.line.y0, s.line.y1});
    }
    return {x0 - HIT_GROWTH, y0 - HIT_GROWTH, x1 - x0 + 2 * HIT_GROWTH, y1 - y0 + 2 * HIT_GROWTH};
}

// Fills a disc by stroking a circle of radius zero at twice the wanted radius, so half the
// stroke's width reaches out from the centre.
void disc(render::Canvas& canvas, float cx, float cy, float radius, const render::Color& colour,
          const render::Rect& clip) {
    const render::Shape shape = render::circle_shape(cx, cy, 0);
    canvas.stroke_shapes(std::span(&shape, 1), colour, clip, 2 * radius);
}

} // namespace

float graph_lane_x(float lx, uint64_t lane) {
    return lx + LANE_LEFT + LANE_STEP * float(std::min<uint64_t>(lane, LANE_POSITIONS - 1));
}

// Indexes from 10 up wrap around, and pairs lie two theme slots apart. Palette 13 becomes index 3,
// which is pair 7, so the slot is BadgeFirst + 14.
render::Color graph_lane_colour(const render::Theme& theme, uint8_t palette) {
    const size_t pair = LANE_PAIRS[palette % 10] % 10;
    return theme.color(ThemeSlot::BadgeFirst + 2 * pair);
}

// Mixes the colour into the base and returns it opaque, so overlapping dimmed pieces don't darken
// each other. An opaque channel of 0.8 over 0.2 gives 0.2 + 0.6 * 0.55 = 0.53.
render::Color graph_dimmed(render::Color c, render::Color base) {
    const float w = c.a * DIMMED;
    return {base.r + (c.r - base.r) * w, base.g + (c.g - base.g) * w, base.b + (c.b - base.b) * w, 1};
}

// A line from above runs straight down and bends into the horizontal at ye; a line to below leaves
// horizontally at ys and bends down. From x 18 to 42, y 0 to 14, from above: the radius is 6, the
// vertical ends at (18, 8), the arc at (24, 14), and the rest runs level to 42.
GraphLineGeometry graph_line_geometry(float x0, float x1, float ys, float ye, bool from_above) {
    GraphLineGeometry g;
    if (!(std::abs(x1 - x0) >= 0.5f)) {
        g.shapes[0] = render::line_shape(x0, ys, x1, ye);
        g.shape_count = 1;
        g.boxes[0] = grown_bounds(std::span(g.shapes.data(), 1));
        g.box_count = 1;
        return g;
    }
    const float s = x1 > x0 ? 1.0f : -1.0f;
    // The radius shrinks to the room in either direction, as the arc would otherwise overshoot an
    // end of the line.
    const float r = std::min({std::abs(x1 - x0), ELBOW_RADIUS, std::abs(ye - ys)});
    const float pi = std::numbers::pi_v<float>;
    float cx, cy, from, to;
    if (from_above) {
        cx = x0 + s * r;
        cy = ye - r;
        from = s > 0 ? pi : 0;
        to = pi / 2;
    } else {
        cx = x1 - s * r;
        cy = ys + r;
        from = -pi / 2;
        to = s > 0 ? 0 : -pi;
    }
    auto at = [&](int k) {
        const float a = from + (to - from) * float(k) / CHORDS;
        return std::pair(cx + r * std::cos(a), cy + r * std::sin(a));
    };
    const auto [sx, sy] = at(0);
    const auto [ex, ey] = at(CHORDS);
    g.shapes[0] = render::line_shape(x0, ys, sx, sy);
    for (int k = 0; k < CHORDS; ++k) {
        const auto [ax, ay] = at(k);
        const auto [bx, by] = at(k + 1);
        g.shapes[size_t(k) + 1] = render::line_shape(ax, ay, bx, by);
    }
    g.shapes[CHORDS + 1] = render::line_shape(ex, ey, x1, ye);
    g.shape_count = CHORDS + 2;
    // Separate boxes for the first straight, the arc and the last straight keep the empty corner
    // beside the elbow from counting as part of the line.
    g.boxes[0] = grown_bounds(std::span(g.shapes.data(), 1));
    g.boxes[1] = grown_bounds(std::span(g.shapes.data() + 1, CHORDS));
    g.boxes[2] = grown_bounds(std::span(g.shapes.data() + CHORDS + 1, 1));
    g.box_count = 3;
    return g;
}

void draw_commit_graph_row(App& app, render::Canvas& canvas, const git::CommitGraphRow& graph,
                           const git::GitLogCommit& commit, const GraphCell& cell,
                           std::vector<GitLogTargetArea>& targets) {
    const render::Theme& theme = *app.theme;
    const render::Rect& list = cell.list;
    const float dot_y = cell.y + cell.height / 2;
    const float dot_x = graph_lane_x(list.x, graph.node_column);
    // The opaque colour behind the cell. Dimmed lines mix towards it and the head ring's hole is
    // painted with it, so both match a filled row.
    const render::Color base = cell.fill ? blend_over(*cell.fill, theme.color(ThemeSlot::EditorBackground))
                                         : theme.color(ThemeSlot::EditorBackground);
    auto colour_of = [&](uint8_t palette, uint32_t line) {
        const render::Color c = graph_lane_colour(theme, palette);
        return cell.highlighted && *cell.highlighted != line ? graph_dimmed(c, base) : c;
    };

    // The dot first, so that a press on it selects the row wherever line
    // pieces overlap it.
    record_git_log_target(targets, {dot_x - DOT_BOX / 2, dot_y - DOT_BOX / 2, DOT_BOX, DOT_BOX}, list,
                          git_log_target(GitLogTargetKind::CommitRow, cell.row));

    struct Box {
        render::Rect rect;
        uint32_t line;
    };
    std::vector<Box> boxes;
    // Pass 0 draws each line, pass 1 leaves out the highlighted one and pass 2 draws just that.
    // Passes 1 and 2 read cell.highlighted, so they may run only when it is set.
    auto draw_lines = [&](const git::GraphSegments& lines, bool from_above, int pass) {
        for (const git::GraphSegment& line : lines) {
            if (pass == 1 && line.lane_id == *cell.highlighted) continue;
            if (pass == 2 && line.lane_id != *cell.highlighted) continue;
            // With both ends past the last place the piece would lie on lane 9, so it gets neither
            // a stroke nor a hit box. A line from lane 9 to 12 is still drawn, as a vertical at
            // lane 9.
            if (line.from_column >= LANE_POSITIONS && line.to_column >= LANE_POSITIONS) continue;
            const float ys = from_above ? cell.y : dot_y;
            const float ye = from_above ? dot_y : cell.y + cell.height;
            const GraphLineGeometry g = graph_line_geometry(graph_lane_x(list.x, line.from_column),
                                                            graph_lane_x(list.x, line.to_column), ys, ye, from_above);
            canvas.stroke_shapes(std::span(g.shapes.data(), g.shape_count), colour_of(line.colour, line.lane_id),
                                 list, STROKE);
            for (size_t k = 0; k < g.box_count; ++k)
                boxes.push_back({g.boxes[k], line.lane_id});
        }
    };
    // With a highlighted line, the others first and it on top.
    const int passes = cell.highlighted ? 2 : 1;
    for (int p = 1; p <= passes; ++p) {
        const int pass = cell.highlighted ? p : 0;
        draw_lines(graph.incoming, true, pass);
        draw_lines(graph.outgoing, false, pass);
    }
    // Recorded in reverse drawing order, so the line painted on top comes before those it covers,
    // and the dot recorded above stays ahead of them.
    for (auto it = boxes.rbegin(); it != boxes.rend(); ++it)
        record_git_log_target(targets, it->rect, list,
                              git_log_target(GitLogTargetKind::GraphLine, cell.row, it->line));

    const render::Color dot = colour_of(graph.node_colour, graph.node_lane_id);
    if (!commit_carries_head(commit)) {
        disc(canvas, dot_x, dot_y, commit.parents.size() >= 2 ? MERGE_DOT_RADIUS : DOT_RADIUS, dot, list);
        return;
    }
    disc(canvas, dot_x, dot_y, RING_RADIUS, dot, list);
    // The hole of radius 2.5 in a disc of 4 leaves a ring 1.5 wide, the same as the lines' stroke.
    disc(canvas, dot_x, dot_y, RING_HOLE_RADIUS, base, list);
    if (cell.fill) disc(canvas, dot_x, dot_y, RING_HOLE_RADIUS, *cell.fill, list);
}

} // namespace zand::app
