// The history tab painted into a canvas that logs its operations, with
// fonts of fixed advances (6.5 px a char at the UI size, 6 px at the small
// size, rows 18 px high): the targets it records and their order, the graph,
// the list's columns, badges and texts, the empty states, the filter bar,
// and the rules behind them.

#include "zand-app/app/app.h"
#include "zand-app/app/state/window_state.h"
#include "zand-app/editor/state/find_state.h"
#include "zand-app/editor/paint/editor_area_kind.h"
#include "zand-app/frame/paint/tooltips.h"
#include "zand-app/git/commit_panel.h"
#include "zand-app/git/state/git_state.h"
#include "zand-app/git/state/git_text_fields.h"
#include "zand-app/git/state/git_log_tab.h"
#include "zand-app/git/log/git_time.h"
#include "zand-app/git/state/list_scroll.h"
#include "zand-app/git/paint/log_painting.h"
#include "zand-app/input/state/key_bindings.h"
#include "zand-app/input/state/pointer_state.h"
#include "zand-app/kit/theme_slot.h"
#include "zand-app/settings/state/layout.h"
#include "zand-app/tests/history_window.h"
#include "zand-app/tests/logged_canvas.h"
#include "zand-editor/document_list.h"
#include "zand-i18n/ui_language.h"
#include "zand-pty/wire_types.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace zand::app {
namespace {

using render::CanvasOp;
using render::Rect;
using K = GitLogTargetKind;
using namespace std::chrono_literals;

constexpr float AREA_X = 0, AREA_Y = 40, AREA_W = 1000, AREA_H = 400;
// The layout of that area: the details pane 380 wide, the list left of it.
constexpr float LX = 0, LY = 76, LW = 620, LH = 364;
constexpr float RH = 18;

git::GitLogCommit made(std::string oid, std::vector<std::string> parents, std::string subject = "work") {
    git::GitLogCommit c = test::commit_of(std::move(oid), std::move(parents));
    c.subject = std::move(subject);
    c.author = "ada";
    c.email = "ada@example.invalid";
    c.date = "2020-05-01 14:03";
    c.time = 1588341780;
    return c;
}

git::GitRef ref(git::GitRef::Kind kind, std::optional<std::string> name) {
    return {kind, std::move(name)};
}

// c0 (HEAD) → c1, a merge of c2 and c3, both on c4.
std::vector<git::GitLogCommit> merged_history() {
    std::vector<git::GitLogCommit> rows = {made("c0", {"c1"}, "tip"), made("c1", {"c2", "c3"}, "merge"),
                                           made("c2", {"c4"}), made("c3", {"c4"}, "side"), made("c4", {})};
    rows[0].refs = {ref(git::GitRef::Kind::CurrentBranch, "main")};
    return rows;
}

struct LogPaint : test::LoggedCanvasWindow {
    uint64_t id = 0;
    size_t index = 0;
    i18n::UiLanguage saved_language = i18n::current_ui_language();

    explicit LogPaint(std::vector<git::GitLogCommit> rows = merged_history(), float width = AREA_W)
        : LoggedCanvasWindow(1200, 500, 13) {
        i18n::set_current_ui_language(i18n::UiLanguage::EnUS);
        app.layout.window = {0, 0, 1200, 500};
        app.layout.editor_area = {AREA_X, AREA_Y, width, AREA_H};
        index = app.documents.open_named("Log", new_git_log_tab).first;
        id = app.documents.documents[index].id;
        if (!rows.empty()) test::apply_page(app, id, std::move(rows));
        app.focus = Focus::Editor;
    }
    ~LogPaint() { i18n::set_current_ui_language(saved_language); }

    GitLogTab& tab() { return *app.git_log_tab_by_id(id); }
    const std::vector<GitLogTargetArea>& targets() const { return app.git_log.git_log_targets; }
    void hover(GitLogTarget target) { app.frame.hover_target = PointerTarget::git_log(target); }
    void paint() {
        ops.clear();
        draw_git_log_tab(app, *canvas, index);
    }
    const CanvasOp* text(std::string_view wanted) const {
        for (const CanvasOp& op : ops)
            if (op.kind == CanvasOp::Kind::Text && op.text == wanted) return &op;
        return nullptr;
    }
    // The same, left of `right` (the list, not the details pane).
    const CanvasOp* text_left_of(std::string_view wanted, float right) const {
        for (const CanvasOp& op : ops)
            if (op.kind == CanvasOp::Kind::Text && op.text == wanted && op.clip.x < right) return &op;
        return nullptr;
    }
    const render::Color& colour(ThemeSlot n) const { return app.theme->color(n); }
    // The kinds of the list's targets, one letter each; rows start after a
    // space. The details pane's own are left out (its tests read them).
    std::string kinds() const {
        std::string out;
        for (const GitLogTargetArea& t : targets()) {
            switch (K(t.target.kind)) {
            case K::DetailsDivider: out += 'D'; break;
            case K::FilterField: out += 'F'; break;
            case K::BranchChip: out += 'B'; break;
            case K::AuthorChip: out += 'U'; break;
            case K::Refresh: out += 'R'; break;
            case K::ClearFilter: out += 'X'; break;
            case K::UncommittedRow: out += " W"; break;
            case K::CommitRow: out += t.rect.width == 12 ? " c" : "C"; break;
            case K::GraphLine: out += 'g'; break;
            case K::AuthorAvatar: out += 'a'; break;
            case K::ChangedFile:
            case K::ParentLink:
            case K::CommitOid: break;
            default: out += '?'; break;
            }
        }
        return out;
    }
};

TEST(GitLogPainting, TargetsComeInRecordingOrder) {
    LogPaint p;
    p.paint();
    ASSERT_FALSE(p.targets().empty());
    EXPECT_EQ(p.targets()[0].rect, (Rect{LX + LW - 1, LY, 5, LH}));
    // Per row: the dot, the line pieces (an elbow gives three), the avatar
    // and the whole row.
    EXPECT_EQ(p.kinds(), "DFBUR cgaC cgggggaC cggggaC cggggaC cggggaC");
    // Row 0's line is highlighted (the selection's): drawn last, so its box
    // comes first.
    EXPECT_EQ(p.targets()[6].target, git_log_target(K::GraphLine, 0, p.tab().log.graph.rows()[0].node_lane_id));
    const Rect dot = p.targets()[5].rect;
    EXPECT_EQ(dot, (Rect{LX + 18 - 6, LY + 8 + RH / 2 - 6, 12, 12}));

    // The uncommitted row needs an empty filter and a status with entries.
    p.app.git.status = git::GitStatus{};
    p.paint();
    EXPECT_EQ(p.kinds().substr(0, 7), "DFBUR c");
    p.app.git.status->entries.push_back(git::GitStatusEntry{"/r/a", {}, false, {}, {}});
    p.paint();
    EXPECT_EQ(p.kinds().substr(0, 9), "DFBUR W c");
    EXPECT_TRUE(p.text("Uncommitted Changes"));
    EXPECT_TRUE(p.text("1 file"));
    p.tab().filter.branch = "main";
    p.paint();
    EXPECT_EQ(p.kinds().substr(0, 8), "DFBURX c");
}

TEST(GitLogPainting, GraphGeometry) {
    EXPECT_FLOAT_EQ(graph_lane_x(100, 12), 100 + 126);
    EXPECT_FLOAT_EQ(graph_lane_x(100, 9), graph_lane_x(100, 12));
    EXPECT_FLOAT_EQ(graph_lane_x(100, uint64_t(-1)), 100 + 126);
    LogPaint p(std::vector<git::GitLogCommit>{});
    const uint8_t pairs[] = {6, 3, 0, 7, 4, 1, 8, 5};
    for (uint8_t palette = 0; palette < 8; ++palette)
        EXPECT_EQ(graph_lane_colour(*p.app.theme, palette),
                  p.colour(ThemeSlot::BadgeFirst + 2 * pairs[palette]))
            << int(palette);

    // A one-lane move: r = min(12, 6, half the row).
    struct Case {
        float ys, ye;
        bool from_above;
        float r;
    };
    for (const Case c : {Case{0, 10, true, 6}, Case{0, 4, true, 4}, Case{10, 20, false, 6}, Case{4, 8, false, 4}}) {
        const GraphLineGeometry g = graph_line_geometry(30, 42, c.ys, c.ye, c.from_above);
        ASSERT_EQ(g.shape_count, 8u);
        ASSERT_EQ(g.box_count, 3u);
        if (c.from_above) {
            // Down the lane to the arc, across to the dot.
            EXPECT_NEAR(g.shapes[0].line.y1, c.ye - c.r, 1e-4);
            EXPECT_NEAR(g.shapes[7].line.x0, 30 + c.r, 1e-4);
        } else {
            EXPECT_NEAR(g.shapes[0].line.x1, 42 - c.r, 1e-4);
            EXPECT_NEAR(g.shapes[7].line.y0, c.ys + c.r, 1e-4);
        }
        // Boxes grow by 3.25: the first line's is its bounds so grown.
        const render::LineGeometry& first = g.shapes[0].line;
        EXPECT_NEAR(g.boxes[0].x, std::min(first.x0, first.x1) - 3.25f, 1e-4);
        EXPECT_NEAR(g.boxes[0].height, std::abs(first.y1 - first.y0) + 6.5f, 1e-4);
    }
    const GraphLineGeometry straight = graph_line_geometry(30, 30.4f, 0, 9, true);
    EXPECT_EQ(straight.shape_count, 1u);
    EXPECT_EQ(straight.box_count, 1u);
}

TEST(GitLogPainting, LinesBeyondTheTenthLaneAndTheDots) {
    LogPaint p(std::vector<git::GitLogCommit>{});
    const git::GraphSegment incoming[] = {{10, 11, 7, 0}, {0, 0, 1, 1}};
    git::CommitGraphRow row;
    row.incoming = git::GraphSegments(incoming, 2);
    row.node_column = 12;
    row.node_lane_id = 1;
    row.width = 13;
    git::GitLogCommit merge = made("m", {"a", "b"});
    std::vector<GitLogTargetArea> targets;
    const Rect list{LX, LY, LW, LH};
    draw_commit_graph_row(p.app, *p.canvas, row, merge, {list, 3, 100, RH, std::nullopt, std::nullopt}, targets);
    // The line between lanes 10 and 11 is neither drawn nor hit.
    std::vector<const CanvasOp*> strokes;
    for (const CanvasOp& op : p.ops)
        if (op.kind == CanvasOp::Kind::Stroke) strokes.push_back(&op);
    ASSERT_EQ(strokes.size(), 2u);
    EXPECT_EQ(strokes[0]->shapes.size(), 1u);
    // A merge's dot, at the tenth lane's x.
    EXPECT_FLOAT_EQ(strokes[1]->size, 5.5f);
    EXPECT_FLOAT_EQ(strokes[1]->shapes[0].circle.cx, LX + 126);
    ASSERT_EQ(targets.size(), 2u);
    EXPECT_EQ(targets[0].target, git_log_target(K::CommitRow, 3));
    EXPECT_EQ(targets[1].target, git_log_target(K::GraphLine, 3, 1));

    // The HEAD commit: a ring; hole in the base colour under the row's fill.
    p.ops.clear();
    targets.clear();
    git::GitLogCommit head = made("h", {"a"});
    head.refs = {ref(git::GitRef::Kind::DetachedHead, std::nullopt)};
    const render::Color fill = p.colour(ThemeSlot::HoverFill);
    draw_commit_graph_row(p.app, *p.canvas, row, head, {list, 3, 100, RH, std::nullopt, fill}, targets);
    ASSERT_EQ(p.ops.size(), 4u);
    EXPECT_FLOAT_EQ(p.ops[1].size, 8);
    EXPECT_FLOAT_EQ(p.ops[2].size, 5);
    EXPECT_EQ(p.ops[2].color, blend_over(fill, p.colour(ThemeSlot::EditorBackground)));
    EXPECT_EQ(p.ops[3].color, fill);

    // Huge lane numbers stay at the tenth position.
    p.ops.clear();
    targets.clear();
    const git::GraphSegment far[] = {{UINT32_MAX, 0, 2, 200}};
    row.outgoing = git::GraphSegments(far, 1);
    row.node_column = uint64_t(-1);
    draw_commit_graph_row(p.app, *p.canvas, row, merge, {list, 3, 100, RH, 2u, std::nullopt}, targets);
    for (const GitLogTargetArea& t : targets)
        EXPECT_LE(t.rect.x + t.rect.width, LX + LW);
}

TEST(GitLogPainting, HighlightedLineDimsTheOthers) {
    LogPaint p;
    const git::CommitGraphRow& row1 = p.tab().log.graph.rows()[1];
    const uint32_t main_line = row1.node_lane_id;
    uint32_t side_line = main_line;
    for (const git::GraphSegment& s : row1.outgoing)
        if (s.lane_id != main_line) side_line = s.lane_id;
    ASSERT_NE(side_line, main_line);

    // The strokes of row 1's lines (those whose pieces start at its top or
    // its dot), with their colours.
    auto row_strokes = [&] {
        std::vector<const CanvasOp*> out;
        const float top = LY + 8 + RH, dot = top + RH / 2;
        for (const CanvasOp& op : p.ops)
            if (op.kind == CanvasOp::Kind::Stroke && op.shapes[0].kind == render::ShapeKind::line &&
                (op.shapes[0].line.y0 == top || op.shapes[0].line.y0 == dot))
                out.push_back(&op);
        return out;
    };
    const render::Color base = p.colour(ThemeSlot::EditorBackground);
    const render::Color side = graph_lane_colour(*p.app.theme, row1.outgoing.back().colour);

    p.hover(git_log_target(K::GraphLine, 1, side_line));
    p.paint();
    std::vector<const CanvasOp*> strokes = row_strokes();
    ASSERT_GE(strokes.size(), 2u);
    // The hovered line on top, at full colour; the others dimmed.
    EXPECT_EQ(strokes.back()->color, side);
    for (size_t i = 0; i + 1 < strokes.size(); ++i)
        EXPECT_EQ(strokes[i]->color.a, 1.0f);
    EXPECT_NE(strokes.front()->color, graph_lane_colour(*p.app.theme, row1.node_colour));

    // Nothing hovered: the selected row's line, dimming over the selection.
    p.app.frame.hover_target = {};
    p.tab().selected = 1;
    p.paint();
    strokes = row_strokes();
    EXPECT_EQ(strokes.back()->color, graph_lane_colour(*p.app.theme, row1.node_colour));
    EXPECT_EQ(strokes.front()->color,
              graph_dimmed(side, blend_over(p.colour(ThemeSlot::SelectionFocused), base)));
    // With a comparison open nothing is highlighted: the side line keeps its
    // colour.
    p.tab().compare = GitLogCompare{"c2", "c0", std::nullopt, std::nullopt};
    p.paint();
    strokes = row_strokes();
    EXPECT_TRUE(std::ranges::any_of(strokes, [&](const CanvasOp* op) { return op->color == side; }));
}

TEST(GitLogPainting, FiltersHideTheGraphAndHighlightMatches) {
    struct Case {
        const char* what;
        git::GitLogFilter filter;
        float subject_x;
    };
    // The history is two lanes wide.
    const Case cases[] = {
        {"no filter", {}, LX + 20 + 24},
        {"a branch keeps the graph", {"", "main", std::nullopt, std::nullopt}, LX + 20 + 24},
        {"text", {"TI", std::nullopt, std::nullopt, std::nullopt}, LX + 16},
        {"blank text keeps it", {"  ", std::nullopt, std::nullopt, std::nullopt}, LX + 20 + 24},
        {"author", {"", std::nullopt, "ada", std::nullopt}, LX + 16},
        {"file", {"", std::nullopt, std::nullopt, "/r/a"}, LX + 16},
    };
    for (const Case& c : cases) {
        LogPaint p;
        p.tab().filter = c.filter;
        p.paint();
        const CanvasOp* subject = p.text("tip");
        ASSERT_TRUE(subject) << c.what;
        EXPECT_FLOAT_EQ(subject->rect.x, c.subject_x) << c.what;
    }

    using Ranges = std::vector<std::pair<size_t, size_t>>;
    EXPECT_EQ(filter_match_ranges("Fix the FIX, fix", "Fix"), (Ranges{{0, 3}, {8, 11}, {13, 16}}));
    EXPECT_EQ(filter_match_ranges("aaaa", "aa"), (Ranges{{0, 2}, {2, 4}}));
    EXPECT_EQ(filter_match_ranges("aaa", "aa"), (Ranges{{0, 2}}));
    EXPECT_EQ(filter_match_ranges("ÉCOLE école", "école"), (Ranges{{0, 6}, {7, 13}}));
    EXPECT_EQ(filter_match_ranges("abc", ""), Ranges{});
    // "İ" lowers to two chars: a match may not end inside it.
    EXPECT_EQ(filter_match_ranges("İx", "i"), Ranges{});

    // Painted: one highlight per match under the subject, 1 px wider on
    // each side.
    std::vector<git::GitLogCommit> rows = {made("c0", {}, "Fix the FIX")};
    LogPaint p(rows);
    p.tab().filter.query = " fix ";
    p.paint();
    std::vector<Rect> marks;
    for (const CanvasOp& op : p.ops)
        if (op.kind == CanvasOp::Kind::Fill && op.color == p.colour(ThemeSlot::MatchHighlight))
            marks.push_back(op.rect);
    ASSERT_EQ(marks.size(), 2u);
    EXPECT_EQ(marks[0], (Rect{LX + 16 - 1, LY + 8 + 5, 3 * 6.5f + 2, RH - 10}));
    EXPECT_FLOAT_EQ(marks[1].x, LX + 16 + 8 * 6.5f - 1);
}

TEST(GitLogPainting, BadgesFitOrGiveWayToACount) {
    LogPaint p(std::vector<git::GitLogCommit>{});
    const render::Color c{1, 1, 1, 1};
    auto measure = [](std::string_view s) { return 6.0f * float(s.size()); };
    auto elide = [](std::string_view s, float w) {
        const size_t fit = size_t(std::max(w, 0.0f) / 6);
        return fit >= s.size() ? std::string(s) : std::string(s.substr(0, fit ? fit - 1 : 0)) + "…";
    };
    auto labels = [&](std::vector<std::string> names, float budget) {
        std::vector<DecorationBadge> badges;
        for (std::string& n : names)
            badges.push_back({std::move(n), c, c});
        std::string out;
        for (const FittedBadge& b : fit_decoration_badges(*p.app.theme, badges, budget, std::clamp(budget, 64.0f, 140.0f),
                                                          measure, elide))
            out += b.label + "|";
        return out;
    };
    EXPECT_EQ(labels({"main", "v1.0"}, 200), "main|v1.0|");
    // The first badge always shows, cut to its limit; the rest become "+2".
    EXPECT_EQ(labels({"feature/long-name", "v1.0", "v2.0"}, 90), "feature/long…|+2|");
    // Room enough for the second only with the third's count reserved.
    EXPECT_EQ(labels({"main", "release-candidate", "x"}, 120), "main|+2|");
    EXPECT_EQ(labels({}, 0), "");

    // A commit with many decorations: the count in the secondary colour.
    std::vector<git::GitLogCommit> rows = {made("c0", {})};
    for (int i = 0; i < 12; ++i)
        rows[0].refs.push_back(ref(git::GitRef::Kind::Tag, "release-" + std::to_string(i)));
    LogPaint q(rows);
    q.paint();
    bool counted = false;
    for (const CanvasOp& op : q.ops)
        if (op.kind == CanvasOp::Kind::Text && op.text.starts_with("+")) {
            counted = true;
            EXPECT_EQ(op.color, q.colour(ThemeSlot::TextSecondary));
        }
    EXPECT_TRUE(counted);
}

TEST(GitLogPainting, HoveredRowRunsOverTheAuthorAndTipsItsSubject) {
    const std::string subject(200, 's');
    std::vector<git::GitLogCommit> rows = {made("c0", {}, subject), made("c1", {}, "short")};
    LogPaint p(rows);
    p.paint();
    EXPECT_FALSE(p.app.git_log.git_log_subject_tip);
    p.hover(git_log_target(K::CommitRow, 0));
    p.paint();
    EXPECT_EQ(p.app.git_log.git_log_subject_tip, 0u);
    // Row 0 lost its avatar target and its subject now runs to 16 px from
    // the details pane.
    EXPECT_EQ(p.kinds(), "DFBUR cC caC");
    for (const CanvasOp& op : p.ops)
        if (op.kind == CanvasOp::Kind::Text && op.text.starts_with("sss") && op.clip.x < LX + LW) {
            EXPECT_FLOAT_EQ(op.clip.x + op.clip.width, LX + LW - 16);
        }
    // A hovered row whose subject fits sets no tip.
    p.hover(git_log_target(K::AuthorAvatar, 1));
    p.paint();
    EXPECT_FALSE(p.app.git_log.git_log_subject_tip);

    // The tooltip shows the whole subject at the row's first target.
    p.hover(git_log_target(K::CommitRow, 0));
    p.paint();
    p.app.frame.hover_since = shell::monotonic_now() - 2s;
    p.ops.clear();
    draw_tooltips(p.app, *p.canvas);
    EXPECT_TRUE(p.text(subject));
}

// The author cell names the author with the e-mail; a line of the graph
// says where it leads, or that the commit there has not loaded.
TEST(GitLogPainting, AuthorCellsAndLinesTipWhatTheyStandFor) {
    LogPaint p;
    p.paint();
    auto tip = [&](const GitLogTarget& target) {
        p.hover(target);
        p.app.frame.hover_since = shell::monotonic_now() - 2s;
        p.ops.clear();
        draw_tooltips(p.app, *p.canvas);
        std::vector<const CanvasOp*> texts;
        for (const CanvasOp& op : p.ops)
            if (op.kind == CanvasOp::Kind::Text) texts.push_back(&op);
        return texts;
    };
    std::vector<const CanvasOp*> texts = tip(git_log_target(K::AuthorAvatar, 1));
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0]->text, "ada <ada@example.invalid>");

    // Row 0's own line leads down to c1, the merge.
    const uint32_t lane = p.tab().log.graph.rows()[0].node_lane_id;
    p.app.frame.pointer_x = 30;
    p.app.frame.pointer_y = 100;
    texts = tip(git_log_target(K::GraphLine, 0, lane));
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0]->text, "Go to c1 merge");
    // Its card hangs 12 px below the pointer.
    EXPECT_EQ(texts[0]->clip.y, 112);

    p.app.git_log.git_log_targets.push_back({{0, 0, 10, 10}, git_log_target(K::GraphLine, 0, 999)});
    texts = tip(git_log_target(K::GraphLine, 0, 999));
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0]->text, "The target commit hasn’t loaded yet");
}

TEST(GitLogPainting, ShortenedDates) {
    const int64_t may_2024 = days_from_civil(2024, 5, 1) * 86400 + 14 * 3600 + 3 * 60;
    const int64_t eve = days_from_civil(2024, 12, 31) * 86400 + 23 * 3600;
    struct Case {
        std::string_view date;
        int64_t time, now;
        std::string_view shown;
    };
    const Case cases[] = {
        {"2024-05-01 14:03", may_2024, may_2024 + 86400 * 30, "05-01 14:03"},
        {"2024-05-01 14:03", may_2024, may_2024 + 86400 * 365, "2024-05-01"},
        // New Year's Eve in a zone 10 hours ahead: already next year there.
        {"2024-12-31 23:00", eve - 36000, eve - 36000 + 7200, "2024-12-31"},
        {"2024-12-31 23:00", eve, eve + 60, "12-31 23:00"},
        {"2024-05", may_2024, may_2024, "2024-05"},
        {"abcd-05-01 14:03", may_2024, may_2024, "abcd-05-01"},
        {"2024-05-01x14:03", may_2024, may_2024 + 60, "05-01 14:03"},
        {"2024-05-01 14:0é", may_2024, may_2024, "2024-05-01 14:0é"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(shorten_commit_date(c.date, c.time, c.now), c.shown) << c.date;
}

TEST(GitLogPainting, AuthorNamesFadeInBetween500And620) {
    EXPECT_FLOAT_EQ(commit_list_columns(0, 480, 40, 18).author_fade, 0);
    EXPECT_FLOAT_EQ(commit_list_columns(0, 560, 40, 18).author_fade, 0.5f);
    EXPECT_FLOAT_EQ(commit_list_columns(0, 700, 40, 18).author_fade, 1);
    const CommitListColumns c = commit_list_columns(10, 700, 40, 18);
    EXPECT_FLOAT_EQ(c.time_right, 10 + 700 - 12);
    EXPECT_FLOAT_EQ(c.author_x, c.time_right - 104 - 150);

    // The list is the area less the details pane.
    for (const float area : {780.0f, 900.0f, 1000.0f}) {
        LogPaint p(merged_history(), area);
        p.paint();
        const float lw = git_log_layout({AREA_X, AREA_Y, area, AREA_H}, std::nullopt).list.width;
        const float t = std::clamp((lw - 500) / 120, 0.0f, 1.0f);
        const float list_x = git_log_layout({AREA_X, AREA_Y, area, AREA_H}, std::nullopt).list.x;
        const CanvasOp* name = p.text_left_of("ada", list_x + lw);
        if (t == 0) {
            EXPECT_FALSE(name) << area;
        } else {
            ASSERT_TRUE(name) << area;
            EXPECT_FLOAT_EQ(name->color.a, p.colour(ThemeSlot::TextSecondary).a * t) << area;
        }
    }
}

TEST(GitLogPainting, EmptyStates) {
    struct Case {
        const char* what;
        std::function<void(LogPaint&)> set;
        const char* title;
        const char* detail;
    };
    const Case cases[] = {
        {"empty repository", [](LogPaint&) {}, "No Commits Yet", "Commits will appear here"},
        {"a filter without results", [](LogPaint& p) { p.tab().filter.author = "nobody"; }, "No Matching Commits",
         "Try a different branch, author, or keyword"},
        {"git failed",
         [](LogPaint& p) {
             p.tab().load_error = "fatal: bad revision";
             p.tab().loading = true;
         },
         "Couldn’t Read Commits", "fatal: bad revision"},
        {"loading, after the deadline",
         [](LogPaint& p) {
             p.tab().loading = true;
             p.app.git_log.git_log_page_deadline = shell::monotonic_now() - 1ms;
         },
         "Loading commits…", nullptr},
        {"loading, before the deadline",
         [](LogPaint& p) {
             p.tab().loading = true;
             p.app.git_log.git_log_page_deadline = shell::monotonic_now() + 1h;
         },
         nullptr, nullptr},
    };
    for (const Case& c : cases) {
        LogPaint p(std::vector<git::GitLogCommit>{});
        c.set(p);
        p.paint();
        for (const char* text : {"No Commits Yet", "No Matching Commits", "Couldn’t Read Commits", "Loading commits…"})
            EXPECT_EQ(p.text(text) != nullptr, c.title && std::string_view(text) == c.title) << c.what << ": " << text;
        if (c.detail) {
            EXPECT_TRUE(p.text(c.detail)) << c.what;
        }
        // No divider and no rows.
        EXPECT_EQ(p.kinds().find('D'), std::string::npos) << c.what;
    }
}

TEST(GitLogFilterBar, FieldShowsTheActiveTabsFilterUnlessTyping) {
    LogPaint p;
    p.tab().filter.query = "bug";
    p.paint();
    EXPECT_EQ(p.app.git_fields.history_filter.text, "bug");
    p.app.focus = Focus::HistoryFilter;
    (void)p.app.git_fields.history_filter.set_text("bu");
    p.paint();
    EXPECT_EQ(p.app.git_fields.history_filter.text, "bu");
    // Another history tab, unfocused: its own filter.
    p.app.focus = Focus::Editor;
    const size_t other = p.app.documents.open_named("Other", new_git_log_tab).first;
    git_log_tab(p.app.documents.documents[other])->filter.query = "feat";
    p.ops.clear();
    draw_git_log_tab(p.app, *p.canvas, other);
    EXPECT_EQ(p.app.git_fields.history_filter.text, "feat");
}

TEST(GitLogFilterBar, PlaceholderAndStatus) {
    const KeyBinding* find = first_binding(Command::Find);
    ASSERT_TRUE(find);
    LogPaint p;
    EXPECT_EQ(git_log_filter_placeholder(find), "Filter by message or hash (" + binding_text(*find) + ")");
    EXPECT_EQ(git_log_filter_placeholder(nullptr), "Filter by message or hash");

    GitLogTab tab;
    for (int i = 0; i < 40; ++i)
        tab.log.rows.push_back(made("c" + std::to_string(i), {}));
    tab.exhausted = true;
    EXPECT_EQ(git_log_status_text(tab, false), "40 commits");
    tab.exhausted = false;
    EXPECT_EQ(git_log_status_text(tab, false), "40+ commits");
    // A refresh: the old count until the deadline passes.
    tab.reset_pending = tab.loading = true;
    EXPECT_EQ(git_log_status_text(tab, true), "40+ commits");
    EXPECT_EQ(git_log_status_text(tab, false), "Refreshing…");
    // A first load: nothing, then "Loading…".
    GitLogTab empty;
    empty.loading = true;
    EXPECT_EQ(git_log_status_text(empty, true), std::nullopt);
    EXPECT_EQ(git_log_status_text(empty, false), "Loading…");
    // A request of an older generation counts what is there.
    empty.generation = 1;
    EXPECT_EQ(git_log_status_text(empty, true), "0+ commits");

    p.paint();
    const CanvasOp* status = p.text("5 commits");
    ASSERT_TRUE(status);
    EXPECT_FLOAT_EQ(status->rect.x + status->rect.width, AREA_X + AREA_W - 34 - 10);
}

TEST(GitLogFilterBar, ChipsGrowWithinLimitsAndClearFilterNeedsRoom) {
    LogPaint p;
    const std::string long_name(100, 'b');
    p.tab().filter.branch = long_name;
    p.tab().filter.path = "/elsewhere/" + std::string(100, 'f');
    p.paint();
    auto target = [&](K kind) -> std::optional<Rect> {
        for (const GitLogTargetArea& t : p.targets())
            if (t.target.kind == uint32_t(kind)) return t.rect;
        return std::nullopt;
    };
    // "Branch" is 6 chars of 6 px: 36 + 16, the value 160, and 20.
    const Rect branch = *target(K::BranchChip);
    EXPECT_EQ(branch, (Rect{AREA_X + 12 + 228, AREA_Y + 6, 52 + 160 + 20, 24}));
    const Rect author = *target(K::AuthorChip);
    EXPECT_FLOAT_EQ(author.x, branch.x + branch.width + 4);
    // The file label is no target: a fill 320 + 20 wide, 8 px after the
    // author chip; it leaves no room for the clear-filter button.
    bool label = false;
    for (const CanvasOp& op : p.ops)
        if (op.kind == CanvasOp::Kind::Fill && op.rect.x == author.x + author.width + 8 && op.rect.width == 340)
            label = true;
    EXPECT_TRUE(label);
    EXPECT_FALSE(target(K::ClearFilter));
    EXPECT_FALSE(p.text("Clear Filter"));

    p.tab().filter.path.reset();
    p.paint();
    const std::optional<Rect> clear = target(K::ClearFilter);
    ASSERT_TRUE(clear);
    EXPECT_FLOAT_EQ(clear->x, target(K::AuthorChip)->x + target(K::AuthorChip)->width + 8);
    EXPECT_FLOAT_EQ(clear->width, 12 * 6 + 20);
}

TEST(GitLogPainting, BadInputPaintsWithinItsClips) {
    std::vector<git::GitLogCommit> rows = {made("c0", {}, std::string(12000, 'x')), made("c1", {}, "")};
    rows[1].author.clear();
    rows[1].email.clear();
    rows[1].date.clear();
    struct Case {
        const char* what;
        float scroll;
        Rect area;
    };
    const Case cases[] = {
        {"NaN scroll", std::numeric_limits<float>::quiet_NaN(), {AREA_X, AREA_Y, AREA_W, AREA_H}},
        {"infinite scroll", std::numeric_limits<float>::infinity(), {AREA_X, AREA_Y, AREA_W, AREA_H}},
        {"negative scroll", -50, {AREA_X, AREA_Y, AREA_W, AREA_H}},
        {"no area", 0, {AREA_X, AREA_Y, 0, 0}},
        {"a bar only", 0, {AREA_X, AREA_Y, 300, 20}},
        {"NaN area", 0, {AREA_X, AREA_Y, std::numeric_limits<float>::quiet_NaN(), AREA_H}},
    };
    for (const Case& c : cases) {
        LogPaint p(rows);
        p.app.layout.editor_area = c.area;
        p.app.documents.documents[p.index].scroll_y = c.scroll;
        p.hover(git_log_target(K::CommitRow, 0));
        p.paint();
        for (const GitLogTargetArea& t : p.targets())
            EXPECT_TRUE(t.rect.width >= 0 && t.rect.height >= 0) << c.what;
    }
}

TEST(GitLogPainting, PaintingAsksForTheNextPage) {
    test::HistoryWindow w(620);
    test::give_window(w.shell, w.app);
    w.app.layout.editor_area = {AREA_X, AREA_Y, AREA_W, AREA_H};
    w.app.open_git_log();
    w.settle();
    ASSERT_EQ(w.active().log.rows.size(), 500u);
    w.app.layout.editor_area = {AREA_X, AREA_Y, AREA_W, AREA_H};
    std::vector<uint32_t> pixels(1280 * 820);
    render::Canvas canvas(pixels, 1280, 820, 1280, *w.app.renderer);
    const size_t index = *w.app.documents.active;
    draw_git_log_tab(w.app, canvas, index);
    EXPECT_FALSE(w.active().loading);
    // 380 + 21 visible rows + 101 reach past the 500th.
    w.app.documents.documents[index].scroll_y = 380;
    draw_git_log_tab(w.app, canvas, index);
    EXPECT_TRUE(w.active().loading);
    w.settle();
    EXPECT_EQ(w.active().log.rows.size(), 620u);
}

TEST(GitLogPainting, ListScrollFollowsThePaintersContentHeight) {
    EXPECT_FLOAT_EQ(git_log_list_content_height(10, 18, 364, false), 364 + 8);
    EXPECT_FLOAT_EQ(git_log_list_content_height(10, 18, 364, true), 364 + 8 + 18);
    EXPECT_FLOAT_EQ(git_log_list_content_height(100, 18, 364, false), 1800 + 0.4f * 364 + 8);
    std::vector<git::GitLogCommit> rows;
    for (int i = 0; i < 100; ++i)
        rows.push_back(made("c" + std::to_string(i), {}));
    LogPaint p(rows);
    editor::Document& doc = p.app.documents.documents[p.index];
    doc.scroll_y = 1e6f;
    p.app.clamp_active_editor_scroll();
    EXPECT_FLOAT_EQ(doc.scroll_y, (1800 + 0.4f * LH + 8 - LH) / RH);
    const std::optional<GitLogListScroll> list = p.app.active_git_log_list_scroll();
    ASSERT_TRUE(list);
    EXPECT_EQ(list->list, (Rect{LX, LY, LW, LH}));
    EXPECT_FLOAT_EQ(list->offset + LH, list->content);
    // The bar's thumb hangs at the list's right edge, left of the details.
    EXPECT_TRUE(p.app.scrollbar_hit(LX + LW - 4, LY + LH - 20));
    EXPECT_FALSE(p.app.scrollbar_hit(AREA_X + AREA_W - 4, LY + LH - 20));
}

} // namespace
} // namespace zand::app
