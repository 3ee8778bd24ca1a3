// The search view: its geometry and control hit test, its display rows and
// selection, and its painter on a canvas that logs its operations, with a
// font of fixed advances (6.5 px a char in the UI font, 6 px in the small).

#include "zand-app/app/app.h"
#include "zand-app/app/state/bench_mode.h"
#include "zand-app/app/state/result_channels.h"
#include "zand-app/app/state/window_state.h"
#include "zand-app/editor/state/find_state.h"
#include "zand-app/kit/theme_slot.h"
#include "zand-app/kit/themes.h"
#include "zand-app/layout/state/sidebar.h"
#include "zand-app/settings/state/layout.h"
#include "zand-app/sidebar/paint/panel.h"
#include "zand-app/sidebar/state/panel_state.h"
#include "zand-app/sidebar/paint/sidebar.h"
#include "zand-app/sidebar/state/sidebar_state.h"
#include "zand-app/workspace/state/search_fields.h"
#include "zand-app/workspace/state/search_panel.h"
#include "zand-app/workspace/state/search_restart.h"
#include "zand-config/app_state.h"
#include "zand-editor/backup_store.h"
#include "zand-i18n/ui_language.h"
#include "zand-render/canvas.h"
#include "zand-shell/fake_shell.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace zand;
using namespace zand::app;
using render::CanvasOp;
using render::Rect;
using workspace::FileMatches;
using workspace::SearchMatch;

namespace {

// Larger than the sidebar, whose edges are at 300 and 706, so the canvas cuts nothing off the
// view.
constexpr uint32_t W = 320, H = 740;
// A 300 px sidebar: the tools at x 216, 242 and 268, the match-case,
// whole-word, regex and filter toggles at 204, 226, 248 and 270.
const Rect SIDEBAR{0, 6, 300, 700};
// Comparisons with NaN are false, so a hit test that asks whether a point lies inside must find no
// control there.
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();

// The needle is looked up before the preview is moved into the match, as the parameter's text is
// gone afterwards. The columns keep their defaults, since these tests use the highlight and the
// line.
SearchMatch match_in(std::string preview, std::string_view needle, uint64_t line) {
    SearchMatch m;
    size_t at = preview.find(needle);
    m.highlight_start = at;
    m.highlight_end = at + needle.size();
    m.line = line;
    m.preview = std::move(preview);
    return m;
}

// list changes the results, paint records one frame of them, and the lookups below read that frame
// from the log.
struct View {
    shell::FakeShell shell;
    App app = App::create(std::nullopt, BenchRun{}, config::Settings{});
    std::vector<uint32_t> pixels = std::vector<uint32_t>(W * H, render::PIXEL_OPAQUE);
    std::vector<CanvasOp> ops;
    i18n::UiLanguage saved_language = i18n::current_ui_language();

    View() {
        i18n::set_current_ui_language(i18n::UiLanguage::EnUS);
        shell::WindowAttributes attributes;
        attributes.inner_size = {W, H};
        auto window = *shell.create_window(attributes);
        app.native_window = window;
        render::FontSetRef fonts = render::FontSet::create();
        // Makes a character half the font size wide: 13 px gives 6.5 and 12 px gives 6. The
        // expected positions are worked out from these widths, so they do not depend on a real
        // font.
        fonts->fixed_advance_em = 0.5f;
        app.renderer.emplace(*render::WindowRenderer::create(window, render::Color{}, fonts));
        app.apply_font_metrics(12, 13);
        app.layout.sidebar = SIDEBAR;
        app.sidebar.view = SidebarView::Search;
    }
    ~View() { i18n::set_current_ui_language(saved_language); }

    workspace::SearchResults& results() { return *app.search_panel.results; }
    // Lists results of `query` as a finished search.
    void list(std::vector<FileMatches> files,
              workspace::SearchQuery query = {.text = "x", .include = {}, .exclude = {}}) {
        // The rows are not rebuilt here. The raised revision no longer matches the one they were
        // built from, and painting brings them up to date, so a test has to paint before it
        // selects a row.
        workspace::SearchResults& r = results();
        r.total = 0;
        for (const FileMatches& f : files)
            r.total += f.matches.size();
        r.files = std::move(files);
        // Copied into the field before the query is moved into the results; in the other order the
        // field would get a moved-from text.
        app.search_fields.query.text = query.text;
        r.query = std::move(query);
        ++r.revision;
    }

    void paint() {
        // Starts the log afresh, so the lookups see one frame. The pointers from texts and text
        // point into this log and must not be used after another paint.
        ops.clear();
        render::Canvas canvas(pixels, W, H, W, *app.renderer);
        canvas.op_log = &ops;
        draw_search_view(app, canvas);
        canvas.op_log = nullptr;
    }
    const render::Theme& theme() const { return *app.theme; }
    std::vector<const CanvasOp*> texts() const {
        std::vector<const CanvasOp*> out;
        for (const CanvasOp& op : ops)
            if (op.kind == CanvasOp::Kind::Text) out.push_back(&op);
        return out;
    }
    // Gives the first such text in the order of painting, or null. The view's fields are logged
    // too, so a preview equal to the query occurs twice and is better counted than looked up.
    const CanvasOp* text(std::string_view wanted) const {
        for (const CanvasOp& op : ops)
            if (op.kind == CanvasOp::Kind::Text && op.text == wanted) return &op;
        return nullptr;
    }
    // The texts painted on the row band starting at `top`.
    std::vector<std::string> row_texts(float top) const {
        // A text belongs to a row when its top lies strictly inside the row's 24 px band. The
        // result keeps the order of painting, in which a row's number comes first.
        std::vector<std::string> out;
        for (const CanvasOp& op : ops)
            if (op.kind == CanvasOp::Kind::Text && op.rect.y > top && op.rect.y < top + 24)
                out.push_back(op.text);
        return out;
    }
    bool filled(const Rect& rect, ThemeSlot role) const {
        return std::any_of(ops.begin(), ops.end(), [&](const CanvasOp& op) {
            return op.kind == CanvasOp::Kind::Fill && op.rect == rect && op.color == theme().color(role);
        });
    }
    // The colour of the first strokes that start in `rect`.
    std::optional<render::Color> stroke_in(const Rect& rect) const {
        // Judges a stroke by its first shape alone, taking the start of a line or else the centre
        // of a circle. The right and bottom edges are outside, so two touching rects cannot both
        // claim a stroke.
        for (const CanvasOp& op : ops) {
            if (op.kind != CanvasOp::Kind::Stroke || op.shapes.empty()) continue;
            const render::Shape& s = op.shapes[0];
            float x = s.kind == render::ShapeKind::line ? s.line.x0 : s.circle.cx;
            float y = s.kind == render::ShapeKind::line ? s.line.y0 : s.circle.cy;
            if (x >= rect.x && x < rect.x + rect.width && y >= rect.y && y < rect.y + rect.height)
                return op.color;
        }
        return std::nullopt;
    }
    size_t count(std::string_view wanted) const {
        return std::count_if(ops.begin(), ops.end(), [&](const CanvasOp& op) {
            return op.kind == CanvasOp::Kind::Text && op.text == wanted;
        });
    }
};

TEST(SearchPanelLayout, FollowsTheRevealsAndTheSummary) {
    // After the sidebar come the reveals of the replace row and of the filters, from 0 to 1, and
    // the summary's height. With these at 0 the list starts at 110 and reaches the sidebar's
    // bottom, 6 + 700 = 706, which makes it 596 high.
    SearchPanelLayout closed = search_panel_layout(SIDEBAR, 0, 0, 0);
    EXPECT_EQ(closed.tools[0].rect, (Rect{216, 50, 24, 24}));
    EXPECT_EQ(closed.tools[2].rect, (Rect{268, 50, 24, 24}));
    EXPECT_EQ(closed.query_box, (Rect{8, 82, 284, 24}));
    EXPECT_EQ(closed.replace_toggle, (Rect{10, 84, 20, 20}));
    EXPECT_EQ(closed.match_case.x, 204);
    EXPECT_EQ(closed.filters.x, 270);
    EXPECT_EQ(closed.replace_all, Rect{}) << "a closed row has no button";
    EXPECT_EQ(closed.include_box, Rect{});
    EXPECT_EQ(closed.list, (Rect{0, 110, 300, 596}));

    // A field row takes 32 px, so the boxes are at 82, 114, 146 and 178. The three added rows move
    // the summary to 110 + 96 = 206, its 24 px put the list at 230, and 706 − 230 leaves 476.
    SearchPanelLayout open = search_panel_layout(SIDEBAR, 1, 1, 24);
    EXPECT_EQ(open.replace_box, (Rect{8, 114, 284, 24}));
    EXPECT_EQ(open.replace_all, (Rect{270, 116, 20, 20}));
    EXPECT_EQ(open.include_box.y, 146);
    EXPECT_EQ(open.exclude_box.y, 178);
    EXPECT_EQ(open.summary, (Rect{0, 206, 300, 24}));
    EXPECT_EQ(open.list, (Rect{0, 230, 300, 476}));

    // Half revealed, the row takes 16 of its 32 px. The box stands 16 px above its final place, at
    // 98 instead of 114, so it slides out from under the query field; the band is the strip opened
    // so far.
    SearchPanelLayout half = search_panel_layout(SIDEBAR, 0.5f, 0, 0);
    EXPECT_EQ(half.replace_band, (Rect{0, 106, 300, 16}));
    EXPECT_EQ(half.replace_box.y, 98);
    // This sidebar ends at 16, far above the 110 where the list would start.
    EXPECT_EQ(search_panel_layout({0, 6, 300, 10}, 0, 0, 0).list.height, 0) << "never negative";
}

TEST(SearchPanelLayout, HitTestsTheControls) {
    const SearchPanelLayout layout = search_panel_layout(SIDEBAR, 1, 0, 0);
    struct Case {
        float x, y;
        bool replace_shown;
        uint8_t control;
    };
    // The ids are 0 to 2 for the tools, 3 for the replace toggle, 4 to 6 for match case, whole
    // word and regex, 7 for replace all and 8 for the filters; 255 is no control. The layout has
    // the replace row open for both points at 275, 120, so there the flag decides and not the
    // geometry.
    const Case cases[] = {
        {216, 50, false, 0},    // a tool's top-left edge is inside
        {240, 60, false, 255},  // its right edge is outside
        {242, 73.9f, false, 1}, //
        {250, 74, false, 255},  // the bottom edge too
        {280, 60, false, 2},    {15, 90, false, 3},     {205, 90, false, 4},
        {227, 90, false, 5},    {249, 90, false, 6},    {271, 90, false, 8},
        {275, 120, true, 7},    {275, 120, false, 255}, // the replace-all button only while the row is shown
        {150, 90, true, 255},                           // the query field itself
        {NaN, 90, true, 255},
    };
    for (const Case& c : cases)
        EXPECT_EQ(search_panel_hit(layout, c.replace_shown, c.x, c.y), c.control) << c.x << "," << c.y;
    // A hidden element is all zeros and holds no point, not even its origin.
    EXPECT_EQ(search_panel_hit(search_panel_layout(SIDEBAR, 0, 0, 0), true, 0, 0), SEARCH_CONTROL_NONE);
}

TEST(SearchPanel, RowsAndASelectionThatFollowsItsItem) {
    SearchPanel panel;
    auto group = [](std::string path, size_t matches) {
        FileMatches f{path, path.substr(1), {}, false};
        f.matches.resize(matches);
        return f;
    };
    panel.results->files = {group("/a", 2), group("/b", 1), group("/c", 3)};
    panel.results->revision = 7;
    platform::path_set_insert(panel.collapsed, "/c/");
    rebuild_search_rows(panel);
    using K = SearchRowKind;
    const std::vector<SearchRow> rows = {{K::File, 0, 0}, {K::Match, 0, 0}, {K::Match, 0, 1},
                                         {K::File, 1, 0}, {K::Match, 1, 0}, {K::File, 2, 0}};
    EXPECT_EQ(panel.rows, rows) << "a folded group (paths compared by components) shows its file row only";
    EXPECT_EQ(panel.rows_revision, 7u);
    EXPECT_FALSE(all_result_files_collapsed(panel));

    // Row 4 is the match of /b. Erasing /a takes its three rows away, so the same match is then at
    // row 1. The selection holds a path, a kind and an index, and its row is worked out from
    // these.
    panel.select_row(4);
    EXPECT_EQ(panel.selection, (SearchSelection{"/b", K::Match, 0}));
    // The group before it goes: the selection keeps naming the match.
    panel.results->files.erase(panel.results->files.begin());
    rebuild_search_rows(panel);
    EXPECT_EQ(panel.row_target(), 1u);
    panel.select_row(2);
    EXPECT_EQ(panel.row_target(), 2u) << "a file row";
    panel.results->files[1].path = "//c/./";
    EXPECT_EQ(panel.row_target(), 2u);
    panel.select_row(3);
    EXPECT_EQ(panel.selection, std::nullopt) << "past the end";
    EXPECT_EQ(panel.row_target(), std::nullopt);

    panel.select_row(1);
    // The panel does not choose another row when the selected match is gone: the target is just
    // empty. Moving the selection to a neighbour happens when the app takes in search results.
    panel.results->files[0].matches.clear();
    rebuild_search_rows(panel);
    EXPECT_EQ(panel.row_target(), std::nullopt) << "its match went away";

    // /c/ is still in the folded set from above, so with /b both groups that are left are folded.
    platform::path_set_insert(panel.collapsed, "/b");
    EXPECT_TRUE(all_result_files_collapsed(panel));
    panel.results->files.clear();
    EXPECT_FALSE(all_result_files_collapsed(panel)) << "no groups";
}

TEST(SearchView, LayoutOfTheWindowAndItsPointerTargets) {
    // A fresh view has no query, results, error or waiting restart. The checks change one
    // condition at a time to see when the summary takes its 24 px from the list.
    View v;
    EXPECT_EQ(v.app.search_results_layout().summary.height, 0) << "an empty query summarises nothing";
    v.results().error = workspace::SearchError{workspace::SearchErrorKind::Regex, "bad"};
    EXPECT_EQ(v.app.search_results_layout().summary.height, 24) << "an error shows even without a query";
    v.results().error.reset();
    v.app.search_fields.query.text = "x";
    EXPECT_EQ(v.app.search_results_layout().summary.height, 0) << "nothing found, nothing running";
    v.app.search_restart.search_deadline = shell::monotonic_now();
    EXPECT_EQ(v.app.search_results_layout().summary.height, 24) << "a restart is waiting";

    v.app.search_panel.replace_shown = true;
    v.app.search_panel.filters_shown = true;
    // Setting the flags directly puts the reveals at their end, with no animation to run first.
    // The waiting restart still keeps the summary open, which is part of the list's 230: 110 + 3 ×
    // 32 + 24.
    SearchPanelLayout layout = v.app.search_results_layout();
    EXPECT_EQ(layout.replace_reveal, 1);
    EXPECT_EQ(layout.list.y, 230);
    EXPECT_EQ(v.app.field_focus_at(100, 150), Focus::SearchInclude);

    // Over every control the sidebar answers with that control.
    const Rect controls[] = {layout.tools[0].rect,  layout.tools[1].rect, layout.tools[2].rect,
                             layout.replace_toggle, layout.match_case,    layout.whole_word,
                             layout.regex,          layout.replace_all,   layout.filters};
    // The array lists the rects in the order of their ids, so an index is the id expected. One
    // pixel in from the corner is inside the control.
    for (uint8_t id = 0; id < 9; ++id) {
        const Rect& r = controls[id];
        EXPECT_EQ(v.app.sidebar_target_at(r.x + 1, r.y + 1),
                  (PointerTarget{PointerTargetKind::SearchPanelControl, id, 0, 0}))
            << int(id);
    }
}

TEST(SearchView, ToolsWithoutResultsAreDimmedAndIgnoreHover) {
    View v;
    const SearchPanelLayout layout = v.app.search_results_layout();
    const ThemeSlot dim = ThemeSlot::TextDim, text = ThemeSlot::Text;
    // Tool 0 works without results, so it lights up under the pointer. Tools 1 and 2 have nothing
    // to act on yet, so they stay dim and get no fill.
    for (uint8_t tool : {0, 1, 2}) {
        v.app.frame.hover_target = {PointerTargetKind::SearchPanelControl, tool, 0, 0};
        v.paint();
        const Rect& r = layout.tools[tool].rect;
        SCOPED_TRACE(int(tool));
        EXPECT_EQ(v.filled(r, ThemeSlot::HoverFill), tool == 0);
        EXPECT_EQ(v.stroke_in(r), v.theme().color(tool == 0 ? text : dim));
    }
    v.list({{"/p/a.txt", "a.txt", {match_in("x", "x", 0)}, false}});
    v.app.frame.hover_target = {PointerTargetKind::SearchPanelControl, 1, 0, 0};
    v.paint();
    EXPECT_TRUE(v.filled(layout.tools[1].rect, ThemeSlot::HoverFill));
    // Tool 2 is not hovered here: once there are results it has the secondary colour, neither the
    // dim one nor that of a hovered tool.
    EXPECT_EQ(v.stroke_in(layout.tools[2].rect), v.theme().color(ThemeSlot::TextSecondary));
}

TEST(SearchView, ALongLinesMatchShowsItsTailAndTheWholeMatch) {
    View v;
    std::string line = std::string(300, 'a') + "NEEDLE" + std::string(300, 'z');
    v.list({{"/p/a.txt", "a.txt", {match_in(line, "NEEDLE", 41)}, false}});
    v.paint();
    // The second row: the list starts at y 134 below the summary.
    const float top = 158;
    std::vector<std::string> texts = v.row_texts(top);
    ASSERT_EQ(texts.size(), 5u) << "line number, ellipsis, prefix, match, suffix";
    EXPECT_EQ(texts[0], "42");
    EXPECT_EQ(texts[1], "\u2026");
    EXPECT_EQ(texts[3], "NEEDLE");
    EXPECT_TRUE(texts[2].find_first_not_of('a') == std::string::npos && !texts[2].empty() &&
                texts[2].size() < 300);
    const CanvasOp* match = v.text("NEEDLE");
    // Right limit: 300 − 9 − g − two digits − g with g = (20 − 6) / 2.
    const float limit = 300 - 9 - 7 - 12 - 7;
    // limit is 265, so the match has to end by 257 to leave the 8 px of suffix. The next check
    // adds one character, 6.5 px: if that still fitted, the prefix was cut too short.
    EXPECT_LE(match->rect.x + match->rect.width + 8, limit + 0.01f) << "the match and 8 px of suffix fit";
    EXPECT_GT(match->rect.x + match->rect.width + 8 + 6.5f, limit)
        << "no more prefix than needed was dropped";

    // A match at the line's start is never elided before it.
    v.list({{"/p/a.txt", "a.txt", {match_in("NEEDLE" + std::string(300, 'z'), "NEEDLE", 0)}, false}});
    v.paint();
    EXPECT_EQ(v.text("\u2026"), nullptr);
    EXPECT_EQ(v.text("NEEDLE")->rect.x, 50);
}

TEST(SearchView, ReplacementPreviewExpandsGroupsAndCompilesOnce) {
    View v;
    v.app.search_panel.replace_shown = true;
    v.app.search_fields.replace.text = "<$1>";
    // Group 1 is the word before @x, so <$1> gives another text for each of the three matches,
    // though they share one compiled pattern.
    workspace::SearchQuery query{.text = "(\\w+)@x", .include = {}, .exclude = {}, .regex = true};
    v.list({{"/p/a.txt",
             "a.txt",
             {match_in("mail bob@x now", "bob@x", 0), match_in("ann@x", "ann@x", 1)},
             false},
            {"/p/b.txt", "b.txt", {match_in("to cy@x", "cy@x", 2)}, false}},
           query);
    // Five frames of three match rows would make 15 compilations if each row did its own.
    for (int frame = 0; frame < 5; ++frame)
        v.paint();
    EXPECT_EQ(v.app.search_view.preview_compilations, 1u) << "once for many frames and rows";
    for (std::string_view expanded : {"<bob>", "<ann>", "<cy>"})
        EXPECT_NE(v.text(expanded), nullptr) << expanded;
    // The match is struck through and tinted red; the replacement follows
    // 2 px after it in a green box.
    const CanvasOp* match = v.text("bob@x");
    const CanvasOp* replacement = v.text("<bob>");
    const float match_end = match->rect.x + 5 * 6.5f;
    EXPECT_FLOAT_EQ(replacement->rect.x, match_end + 2);
    render::Color red = v.theme().color(ThemeSlot::Error);
    red.a = 0.18f;
    EXPECT_TRUE(std::any_of(v.ops.begin(), v.ops.end(), [&](const CanvasOp& op) {
        return op.kind == CanvasOp::Kind::Fill && op.color == red && op.rect.x == match->rect.x - 1;
    }));
    EXPECT_TRUE(std::any_of(v.ops.begin(), v.ops.end(), [&](const CanvasOp& op) {
        return op.kind == CanvasOp::Kind::Fill && op.rect.height == 1 && op.rect.x == match->rect.x &&
               op.rect.width == 5 * 6.5f;
    })) << "the strike-through";
    // After the match come 2 px, the 32.5 px of <bob> and 1 px more before the line goes on. With
    // an empty replacement the 2 + 1 px remain, which are the 3 px checked below.
    EXPECT_FLOAT_EQ(v.text(" now")->rect.x, match_end + 2 + 5 * 6.5f + 1);

    // An empty replacement still reserves 3 px; a new replace text compiles again.
    v.app.search_fields.replace.text = "";
    v.paint();
    EXPECT_EQ(v.app.search_view.preview_compilations, 2u);
    EXPECT_FLOAT_EQ(v.text(" now")->rect.x, v.text("bob@x")->rect.x + 5 * 6.5f + 3);

    // A literal query shows the replace text as it stands.
    v.app.search_fields.replace.text = "<$1>";
    v.list({{"/p/a.txt", "a.txt", {match_in("a bob@x", "bob@x", 0)}, false}},
           {.text = "bob@x", .include = {}, .exclude = {}});
    v.paint();
    EXPECT_EQ(v.count("<$1>"), 2u) << "the field and the row";
    // Still 2 although the replace text changed once more: a literal query has no pattern to
    // compile.
    EXPECT_EQ(v.app.search_view.preview_compilations, 2u);

    // Without the replace row there is no preview.
    v.app.search_panel.replace_shown = false;
    v.paint();
    EXPECT_EQ(v.count("<$1>"), 0u);
}

TEST(SearchView, RefusedPatternsAndBadTextNeverBreakThePainter) {
    View v;
    v.app.search_panel.replace_shown = true;
    v.app.search_fields.replace.text = "R";
    // A query that does not compile shows the replace text itself.
    v.list({{"/p/a.txt", "a.txt", {match_in("a ( b", "(", 0)}, false}},
           {.text = "(", .include = {}, .exclude = {}, .regex = true});
    v.paint();
    EXPECT_EQ(v.count("R"), 2u) << "the field and the row";
    // Highlights past the preview, invalid bytes, a very long name.
    SearchMatch odd = match_in("x\xff\xfe", "x", 3);
    // The preview has 3 bytes: x and two that are not valid UTF-8. The highlight starts at the
    // last byte and ends far past the text, so the painter has to limit it to what is there.
    odd.highlight_start = 2;
    odd.highlight_end = 99;
    // The last byte opens a two-byte character that never ends, and the 400 letters are far wider
    // than the sidebar. The folder is painted as a text of its own, so the name looked for below
    // begins with nnn.
    std::string name = "dir/" + std::string(400, 'n') + "\xc3";
    v.list({{"/p/" + name, name, {odd}, true}}, {.text = "x", .include = {}, .exclude = {}, .regex = true});
    v.paint();
    const CanvasOp* shown = nullptr;
    for (const CanvasOp* op : v.texts())
        if (op->text.starts_with("nnn")) shown = op;
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(shown->text.ends_with("\u2026"));
    EXPECT_LT(shown->rect.x + shown->rect.width, 300);
}

TEST(SearchView, FileRowsShowCountsFoldersAndTheNotUtf8Note) {
    View v;
    std::vector<SearchMatch> three(3, match_in("x", "x", 0));
    v.list({{"/p/src/lib/a.txt", "src/lib/a.txt", three, false},
            {"/p/b.txt", "b.txt", {match_in("x", "x", 0)}, true}});
    // Folded, the first group is one row, so the second file follows directly at 158. Its three
    // matches would push that file down to 230.
    platform::path_set_insert(v.app.search_panel.collapsed, "/p/src/lib/a.txt");
    v.paint();
    EXPECT_EQ(v.row_texts(134), (std::vector<std::string>{"3", "a.txt", "src/lib"}));
    std::vector<std::string> second = v.row_texts(158);
    // b.txt lies in the root and has no folder text; the note comes from the true that ends its
    // group.
    EXPECT_EQ(second, (std::vector<std::string>{"1", "b.txt", "Not UTF-8"}));
    EXPECT_EQ(v.text("Not UTF-8")->color, v.theme().color(ThemeSlot::Error));
}

TEST(SearchView, AHoveredRowHidesItsNumbersAndShowsItsButtons) {
    View v;
    v.list({{"/p/a.txt", "a.txt", {match_in("x", "x", 6)}, false}});
    v.app.search_panel.replace_shown = true;
    v.paint();
    EXPECT_NE(v.text("7"), nullptr);
    EXPECT_NE(v.text("1"), nullptr);
    // The rows from y 166 with the replace row open.
    for (uint64_t row : {0, 1}) {
        // The 1 after the row picks the button within it, here the dismiss button, whose own fill
        // is checked below.
        v.app.frame.hover_target = {PointerTargetKind::SearchResultAction, row, 1, 0};
        v.paint();
        SCOPED_TRACE(row);
        EXPECT_EQ(v.text(row == 0 ? "1" : "7"), nullptr);
        EXPECT_NE(v.text(row == 0 ? "7" : "1"), nullptr);
        const float top = 166 + 24 * float(row);
        // The fill leaves 1 px free above and below in the 24 px row and 8 px on either side of
        // the 300 px sidebar, hence 284 by 22.
        EXPECT_TRUE(v.filled({8, top + 1, 284, 22}, ThemeSlot::HoverFill));
        EXPECT_TRUE(v.filled({271, top + 2, 20, 20}, ThemeSlot::HoverFill)) << "the hovered dismiss button";
        EXPECT_TRUE(v.stroke_in({249, top + 2, 20, 20})) << "the replace button";
        size_t fade = std::count_if(v.ops.begin(), v.ops.end(), [&](const CanvasOp& op) {
            return op.kind == CanvasOp::Kind::Fill && op.rect.width == 1 && op.rect.y == top + 1;
        });
        EXPECT_EQ(fade, 20u);
    }
    // A selected row in a focused list takes the focused selection colour.
    v.app.frame.hover_target = {};
    // The paints above have built the rows. Before a first paint there would be none, and row 1
    // would lie past the end and select nothing.
    v.app.search_panel.select_row(1);
    v.app.focus = Focus::SearchResults;
    v.paint();
    // 191 is the top of row 1, 166 + 24, plus 1 px. Nothing is hovered now, so the missing 7 shows
    // that a selected row hides its number as a hovered one does.
    EXPECT_TRUE(v.filled({8, 191, 284, 22}, ThemeSlot::SelectionFocused));
    EXPECT_EQ(v.text("7"), nullptr);
}

TEST(SearchView, SummaryAndEmptyState) {
    View v;
    std::vector<SearchMatch> two(2, match_in("x", "x", 0));
    v.list({{"/p/a.txt", "a.txt", two, false}});
    v.results().limit_reached = true;
    v.paint();
    EXPECT_NE(v.text("2+ results in 1 file"), nullptr);
    // A waiting restart counts as a search under way, so the text changes although the results are
    // the same. It is also why the emptied list below says that it is searching.
    v.app.search_restart.search_deadline = shell::monotonic_now();
    v.paint();
    EXPECT_NE(v.text("2+ results in 1 file so far\u2026"), nullptr);
    v.list({});
    v.paint();
    EXPECT_NE(v.text("Searching\u2026"), nullptr);
    v.results().error =
        workspace::SearchError{workspace::SearchErrorKind::Regex, "Invalid regular expression: x"};
    v.app.search_restart.search_deadline.reset();
    v.paint();
    EXPECT_EQ(v.text("Invalid regular expression: x")->color, v.theme().color(ThemeSlot::Error));
}

TEST(SearchView, PaintsOnlyTheVisibleRows) {
    View v;
    std::vector<SearchMatch> many;
    for (uint64_t i = 0; i < 10'000; ++i)
        many.push_back(match_in("x", "x", i));
    v.list({{"/p/a.txt", "a.txt", many, false}});
    // Puts row 5000 at the list's top. Row 0 is the file row, so row n holds match n − 1, whose
    // line n − 1 is shown as n: hence the 5000 looked for below.
    v.app.search_panel.scroll = 24 * 5000;
    v.paint();
    size_t previews = 0;
    // The previews and the query are the same x, so this counts the painted match rows and one
    // more for the field.
    for (const CanvasOp* op : v.texts())
        previews += op->text == "x";
    EXPECT_EQ(previews, 25u + 1) << "572 px of 24 px rows from a row's top, and the query field";
    EXPECT_NE(v.text("5000"), nullptr);
    v.app.search_panel.scroll = 1e9f;
    v.paint();
    // There are 10,001 rows, and the limit allows one row's height more: 10,002 × 24 = 240,048,
    // less the 572 px that show, is 239,476. Painting writes the clamped value back into the
    // panel.
    EXPECT_FLOAT_EQ(v.app.search_panel.scroll, 10'002 * 24 - 572) << "clamped";
}

} // namespace
