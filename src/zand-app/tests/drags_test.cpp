// Pointer moves: scrollbar thumbs and their drags, tab and terminal tab
// drags, the sidebar splitter, text drags with auto-scroll, overlays that
// take the pointer, and drags whose target went away.

#include "zand-app/app/app.h"
#include "zand-app/app/state/bench_mode.h"
#include "zand-app/app/state/window_state.h"
#include "zand-app/frame/state/dialog.h"
#include "zand-app/frame/state/tab_strip_state.h"
#include "zand-app/git/state/git_log_tab.h"
#include "zand-app/input/state/menu_kind.h"
#include "zand-app/input/state/input_state.h"
#include "zand-app/input/state/pointer_state.h"
#include "zand-app/input/state/press_kinds.h"
#include "zand-app/input/scrollbar_geometry.h"
#include "zand-app/preview/state/table_cursor_state.h"
#include "zand-app/settings/state/layout.h"
#include "zand-app/terminal/state/terminal_panel.h"
#include "zand-app/tests/menu_fixture.h"
#include "zand-app/tests/table_preview_fixture.h"
#include "zand-app/tests/terminal_fixture.h"
#include "zand-app/tests/window_fixture.h"
#include "zand-config/app_state.h"
#include "zand-editor/document_list.h"
#include "zand-shell/fake_shell.h"
#include "zand-workspace/file_tree.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

using namespace zand;
using namespace zand::app;
using namespace zand::app::test;
using namespace zand::shell;
using namespace std::chrono_literals;
using K = PointerDrag::Kind;

namespace {

constexpr float ROW = 20;
// The editor's text, right of a 60 px gutter.
constexpr Rect EDITOR{300, 46, 900, 600};
constexpr Rect TEXT{360, 46, 840, 600};

struct Window {
    FakeShell shell;
    App app = App::create(std::nullopt, BenchRun{}, config::Settings{});

    Window() {
        give_window(shell, app);
        app.fonts.editor_line_height = ROW;
        app.layout.editor_area = EDITOR;
        app.layout.text_area = TEXT;
        app.layout.terminal_panel = {0, 700, 1280, 120};
    }
    // A document of `lines` lines, the active tab.
    editor::Document& lines(size_t count) {
        std::string text;
        for (size_t i = 0; i < count; ++i)
            text += i + 1 < count ? "x\n" : "x";
        return open_document(app, text);
    }
    void move(float x, float y) { app.handle_pointer_move(x, y); }
};

std::string rect_text(const std::optional<Rect>& r) {
    if (!r) return "none";
    return testing::PrintToString(std::vector<float>{r->x, r->y, r->width, r->height});
}

TEST(Scrollbars, ThumbsLieOnTheirTrackAndOnlyWhenTheContentIsLarger) {
    struct Case {
        Rect view;
        float scroll, content;
        bool horizontal;
        std::optional<Rect> thumb;
    };
    const float nan = std::nanf("");
    const Case cases[] = {
        {{0, 0, 200, 100}, 150, 400, false, Rect{193, 38, 6, 24}},
        {{0, 0, 100, 200}, 150, 400, true, Rect{38, 193, 24, 6}},
        // Scrolled past either end, the thumb stays on the track.
        {{0, 0, 200, 100}, -50, 400, false, Rect{193, 6, 6, 24}},
        {{0, 0, 200, 100}, 900, 400, false, Rect{193, 70, 6, 24}},
        // A long view: the thumb is as long as the view's share.
        {{10, 20, 50, 412}, 0, 800, false, Rect{53, 26, 6, 206}},
        {{0, 0, 200, 100}, 0, 100, false, std::nullopt},
        {{0, 0, 200, 0}, 0, 400, false, std::nullopt},
        {{0, 0, 200, nan}, 0, 400, false, std::nullopt},
        {{0, 0, 200, 100}, 0, nan, false, std::nullopt},
    };
    for (const Case& c : cases) {
        std::optional<Rect> got = c.horizontal ? horizontal_scrollbar_thumb(c.view, c.scroll, c.content)
                                               : vertical_scrollbar_thumb(c.view, c.scroll, c.content);
        EXPECT_EQ(rect_text(got), rect_text(c.thumb)) << c.scroll << " of " << c.content;
    }
}

TEST(Scrollbars, APressGrabsTheThumbAndItsDragScrollsTheDocument) {
    struct Case {
        size_t lines;
        float scroll, press_y;
        std::optional<float> grab; // none: no bar there
        float drag_y, scrolled;
    };
    // 300 rows of 20 px over 600: the last rows may scroll up to 60% of the
    // view (282 rows), so the bar spans 282 × 20 + 600 px and the thumb is
    // 600 × 588 / 6240 ≈ 56.5 px long.
    const Case cases[] = {
        {300, 0, 60, 8, -5000, 0},
        {300, 0, 400, 600.0f * 588 / 6240 / 2, 5000, 282},
        {300, 141, 40, std::nullopt, 5000, 282}, // above the editor
        {10, 3, 60, std::nullopt, 5000, 3},      // content fits: no thumb, no change
    };
    for (const Case& c : cases) {
        Window w;
        w.lines(c.lines).scroll_y = c.scroll;
        SCOPED_TRACE(testing::Message() << c.lines << " lines, press at " << c.press_y);
        std::optional<ScrollbarHit> hit = w.app.scrollbar_hit(1195, c.press_y);
        ASSERT_EQ(hit.has_value(), c.grab.has_value());
        if (hit) {
            EXPECT_EQ(hit->id, ScrollbarId::EditorText);
            EXPECT_NEAR(hit->grab, *c.grab, 0.01);
        }
        w.app.input_state.pointer_drag = {K::ScrollbarThumb, uint8_t(ScrollbarId::EditorText), 0, 0, 0, 0,
                                          c.grab.value_or(0)};
        w.move(1195, c.drag_y);
        EXPECT_NEAR(w.app.active_document()->scroll_y, c.scrolled, 0.01);
    }
    Window w;
    w.lines(300);
    EXPECT_FALSE(w.app.scrollbar_hit(1000, 300)) << "left of the strip";
    EXPECT_FALSE(w.app.scrollbar_hit(std::nanf(""), 300));
}

TEST(PointerDrags, EqualityCountsOnlyTheFieldsOfTheKind) {
    struct Case {
        PointerDrag a, b;
        bool equal;
    };
    const Case cases[] = {
        {{K::TextLines, 0, 0, 4, 1}, {K::TextLines, 0, 0, 4, 9}, true},
        {{K::TextLines, 0, 0, 4}, {K::TextLines, 0, 0, 5}, false},
        {{K::TextUnits, 1, 0, 4, 6}, {K::TextUnits, 0, 0, 4, 6}, false},
        {{K::SidebarResize, 0, 0, 0, 0, 10, 300}, {K::SidebarResize, 0, 0, 0, 0, 11, 300}, false},
        {{K::ScrollbarThumb, 2, 0, 7, 0, 0, 5}, {K::ScrollbarThumb, 2, 0, 8, 0, 3, 5}, true},
        {{K::ScrollbarThumb, 2, 0, 0, 0, 0, 5}, {K::ScrollbarThumb, 1, 0, 0, 0, 0, 5}, false},
        {{K::DiffCaret, 1, 0, 2, 3}, {K::DiffCaret, 1, 1, 2, 3}, false},
        {{K::LogDetails, 1, 1, 2, 3, 4, 5}, {K::LogDetails}, true},
        {{K::Box, 0, 0, 2, 3}, {K::DiffPointer, 0, 0, 2, 3}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PointerDrag::eq(c.a, c.b), c.equal) << int(c.a.kind) << " / " << int(c.b.kind);
}

TEST(PointerDrags, EachKindDrivesItsStep) {
    // The merge view's drag lasts to the release and leaves the text alone
    // (a document in conflict is resolved in its own text).
    {
        Window w;
        w.lines(3);
        give_terminal_tabs(w.app, 1);
        const editor::Selection before = w.app.active_document()->primary();
        w.app.input_state.pointer_drag = {K::MergeView};
        w.move(50, 300);
        EXPECT_TRUE(PointerDrag::eq(w.app.input_state.pointer_drag, {K::MergeView}));
        EXPECT_EQ(w.app.active_document()->primary(), before);
    }
    // A drag over the history's details pane moves its selection's head to
    // the text under the pointer (below the last line: its end).
    {
        Window w;
        DetailsTextLine line;
        line.top = 100;
        line.height = 20;
        line.first_x = 10;
        line.chars = 3;
        line.xs = {20, 30, 40};
        w.app.git_log.git_details_lines = {line};
        w.app.git_log.git_details_selection.selecting = true;
        w.app.input_state.pointer_drag = {K::LogDetails};
        w.move(50, 300);
        EXPECT_EQ(w.app.git_log.git_details_selection.head, (DetailsTextPosition{0, 3}));
    }
    // A column drag and an added caret's drag select from their anchors to
    // the text under the pointer (below the last row: its end).
    {
        Window w;
        editor::Document& doc = w.lines(3);
        w.app.editor_char_width = 10;
        w.app.input_state.pointer_drag = {K::AddedCaret, 0, 0, 1};
        w.move(500, 300);
        EXPECT_EQ(doc.primary(), (editor::Selection{1, 5}));
        w.app.input_state.pointer_drag = {K::Box, 0, 0, 0, 0};
        w.move(500, 300);
        EXPECT_EQ(doc.selection_snapshot().selections,
                  (std::vector<editor::Selection>{{0, 1}, {2, 3}, {4, 5}}));
    }
    // The terminal's drags: a selection's extent follows the pointer, a
    // reported button's motion is sent.
    {
        Window w;
        give_terminal_tabs(w.app, 1);
        connect_fake_helper(w.app);
        TerminalTab& tab = w.app.terminal.tabs[0];
        tab.selection = {0, 0, 0, 0, TerminalSelectionMode::Character};
        w.app.input_state.pointer_drag = {K::TerminalSelect};
        w.move(50, 750);
        EXPECT_NE(tab.selection, (TerminalSelection{0, 0, 0, 0, TerminalSelectionMode::Character}));
        tab.modes = pty::mode::MOUSE_DRAG | pty::mode::MOUSE_SGR;
        w.app.input_state.pointer_drag = {K::TerminalMouseReport, 2};
        w.move(50, 760);
        EXPECT_TRUE(sent_input(w.app).starts_with("\x1b[<34;"));
    }
    // Without a drag the terminal hears of moves over it; a table preview's
    // grid press follows the pointer (below and left of the grid: its last
    // row's first cell).
    Window w;
    give_terminal_tabs(w.app, 1);
    connect_fake_helper(w.app);
    w.app.terminal.tabs[0].modes = pty::mode::MOUSE_ANY | pty::mode::MOUSE_SGR;
    editor::Document& table = open_table(w.app, csv_grid(20, 5));
    w.app.table_cursor.layout = grid_layout(20, 5);
    w.app.table_cursor.pressed = true;
    w.move(50, 750);
    EXPECT_TRUE(sent_input(w.app).starts_with("\x1b[<35;"));
    EXPECT_EQ(table.table_preview->view.cursor_row, 19u);
    EXPECT_EQ(table.table_preview->view.anchor_row, 0u);
}

TEST(PointerDrags, ADragWhoseDocumentOrTerminalWentAwayEndsWithoutEffect) {
    const PointerDrag drags[] = {{K::TextUnits},
                                 {K::TextLines},
                                 {K::Box},
                                 {K::AddedCaret},
                                 {K::TerminalSelect},
                                 {K::TerminalMouseReport},
                                 {K::TerminalResize, 0, 0, 0, 0, 700, 120}};
    for (const PointerDrag& drag : drags) {
        Window w;
        w.app.input_state.pointer_drag = drag;
        w.move(500, 300);
        EXPECT_EQ(w.app.input_state.pointer_drag.kind, K::None) << int(drag.kind);
        EXPECT_EQ(w.app.terminal.height, 0);
    }
}

TEST(PointerDrags, LogDividerAndPreviewSplitFollowThePointerWithinTheirLimits) {
    struct Case {
        PointerDrag drag;
        float x, value;
    };
    // The log's details keep 300 px and leave the list 360 of 1000; source
    // and preview share 1200.
    const Case cases[] = {
        {{K::LogDivider, 0, 0, 0, 0, 500, 300}, 450, 350},
        {{K::LogDivider, 0, 0, 0, 0, 500, 300}, 300, 500},
        {{K::LogDivider, 0, 0, 0, 0, 500, 300}, 700, 300},
        {{K::LogDivider, 0, 0, 0, 0, 500, 300}, 0, 640},
        {{K::PreviewSplit, 0, 0, 0, 0, 600, 600}, 300, 0.25f},
        {{K::PreviewSplit, 0, 0, 0, 0, 600, 600}, -5000, 0},
        {{K::PreviewSplit, 0, 0, 0, 0, 600, 600}, 5000, 1},
    };
    for (const Case& c : cases) {
        Window w;
        w.app.layout.editor_area.width = c.drag.kind == K::LogDivider ? 1000 : 600;
        w.app.layout.split_preview.width = 599;
        w.app.input_state.pointer_drag = c.drag;
        w.move(c.x, 300);
        SCOPED_TRACE(c.x);
        if (c.drag.kind == K::LogDivider)
            EXPECT_EQ(w.app.git_log.git_log_details_width, c.value);
        else
            EXPECT_EQ(w.app.split_ratio, c.value);
    }
}

TEST(PointerDrags, TheTerminalResizeTakesTheSizeTheLayoutGives) {
    struct Case {
        TerminalSide side;
        float x, y, wanted;
    };
    // Pressed at (900, 600) with the panel 300 px tall or wide; the window
    // is 820 px tall, so a tall panel stops short of the top.
    const Case cases[] = {
        {TerminalSide::Bottom, 900, 550, 350},
        {TerminalSide::Bottom, 900, -5000, 820},
        {TerminalSide::Right, 850, 600, 350},
    };
    for (const Case& c : cases) {
        Window w;
        show_terminal_at(w.app, c.side);
        w.app.relayout();
        w.app.input_state.pointer_drag = {
            K::TerminalResize, 0, 0, 0, 0, c.side == TerminalSide::Right ? 900.0f : 600.0f, 300};
        w.move(c.x, c.y);
        const Rect& panel = w.app.layout.terminal_panel;
        float given = c.side == TerminalSide::Right ? panel.width : panel.height;
        float asked = c.side == TerminalSide::Right ? w.app.terminal.width : w.app.terminal.height;
        SCOPED_TRACE(c.y);
        EXPECT_EQ(asked, given);
        EXPECT_GT(given, 300);
        EXPECT_LE(given, c.wanted);
    }
}

TEST(PointerDrags, TheSidebarSplitterHidesBelow115AndElseClamps) {
    struct Case {
        bool visible;
        float x;
        bool shown;
        float width;
        Focus focus;
    };
    // Pressed at x 300 with the sidebar 300 wide; the window is 1280 wide.
    const Case cases[] = {
        {true, 180, true, 230, Focus::FileTree}, {true, 115, true, 230, Focus::FileTree},
        {true, 114, false, 300, Focus::Editor},  {true, 2000, true, 960, Focus::FileTree},
        {true, 450, true, 450, Focus::FileTree}, {false, 400, true, 400, Focus::FileTree},
        {false, 50, false, 250, Focus::Editor},
    };
    for (const Case& c : cases) {
        Window w;
        w.app.sidebar_visible = c.visible;
        w.app.relayout();
        // An earlier move of the same drag.
        w.app.sidebar_width = 250;
        w.app.focus = Focus::FileTree;
        w.app.input_state.pointer_drag = {K::SidebarResize, 0, 0, 0, 0, 300, 300};
        w.move(c.x, 300);
        SCOPED_TRACE(testing::Message() << c.visible << " " << c.x);
        EXPECT_EQ(w.app.sidebar_visible, c.shown);
        EXPECT_EQ(w.app.sidebar_width, c.width);
        EXPECT_EQ(w.app.focus, c.focus);
    }
}

TEST(PointerDrags, APressedTabStartsMovingAfterFourPixelsSideways) {
    struct Case {
        float dx, dy;
        bool starts;
    };
    const Case cases[] = {{3, 0, false}, {4, 0, true}, {-4, 0, true}, {0, 10, false}, {3, 30, false}};
    for (const Case& c : cases) {
        Window w;
        w.lines(1);
        w.lines(1);
        uint64_t pressed = w.app.documents.documents[1].id;
        w.app.tab_strip.records = {{{0, 6, 100, 30}, {}, 0}, {{104, 6, 100, 30}, {}, 1}};
        // Pressed at x 124.
        w.app.tab_strip.drag = TabDrag{false, pressed, 20, 124};
        w.move(124 + c.dx, 20 + c.dy);
        SCOPED_TRACE(testing::Message() << c.dx << ", " << c.dy);
        EXPECT_EQ(w.app.tab_strip.drag->moved, c.starts);
    }
    Window w;
    w.app.tab_strip.drag = TabDrag{false, 99, 20, 280};
    w.move(300, 20);
    EXPECT_FALSE(w.app.tab_strip.drag) << "the pressed tab closed";
}

TEST(PointerDrags, ADraggedTabOfASelectionGathersTheSelectionAtItsPlace) {
    Window w;
    for (int i = 0; i < 4; ++i)
        w.lines(1);
    auto id = [&](size_t i) { return w.app.documents.documents[i].id; };
    uint64_t a = id(0), b = id(1), c = id(2), d = id(3);
    w.app.documents.active = 3;
    w.app.tab_strip.tab_widths = {100, 50, 100, 80};
    w.app.tab_strip.visible = {0, 0, 1000, 46};
    w.app.tab_strip.content_width = 346;
    w.app.tab_strip.records = {{{104, 6, 50, 30}, {}, 1}};
    w.app.tab_strip.selection = {d, b};
    w.app.tab_strip.drag = TabDrag{false, b, 10, 114, true};
    w.move(150, 20);
    std::vector<uint64_t> order;
    for (const editor::Document& doc : w.app.documents.documents)
        order.push_back(doc.id);
    // The selection joins the pressed tab in tab order.
    EXPECT_EQ(order, (std::vector<uint64_t>{a, b, d, c}));
    EXPECT_EQ(w.app.tab_strip.tab_widths, (std::vector<float>{100, 50, 80, 100}));
    EXPECT_EQ(w.app.documents.active, 2u) << "the active tab stays the same document";
    // d moved from 262 to 158, c from 158 to 242; a and b stayed.
    auto slide = [&](uint64_t tab_id) -> std::optional<float> {
        for (const TabSlide& s : w.app.tab_strip.slides)
            if (s.tab == tab_id) return s.start;
        return std::nullopt;
    };
    EXPECT_EQ(slide(d), 104);
    EXPECT_EQ(slide(c), -84);
    EXPECT_FALSE(slide(a));
    EXPECT_FALSE(slide(b));
}

TEST(PointerDrags, TerminalTabsSwapAtTheNeighboursMiddleAndTheActiveOneStays) {
    struct Slide {
        uint16_t terminal;
        float offset;
    };
    struct Case {
        float x;
        uint8_t state;
        std::vector<uint16_t> order;
        size_t active;
        std::vector<Slide> slides;
    };
    // Tabs of 100, 80 and 120 px with 4 px gaps; the second (active) is
    // pressed 10 px from its left edge, at x 114.
    const Case cases[] = {
        {117, TERMINAL_TAB_PRESSED, {1, 2, 3}, 1, {}},
        {118, TERMINAL_TAB_DRAGGING, {1, 2, 3}, 1, {}},
        {110, TERMINAL_TAB_DRAGGING, {1, 2, 3}, 1, {}},
        {60, TERMINAL_TAB_DRAGGING, {1, 2, 3}, 1, {}}, // left edge 50: on the neighbour's middle
        {59, TERMINAL_TAB_DRAGGING, {2, 1, 3}, 0, {{1, -84}}},
        {-500, TERMINAL_TAB_DRAGGING, {2, 1, 3}, 0, {{1, -84}}},
        {1000, TERMINAL_TAB_DRAGGING, {1, 3, 2}, 2, {{3, 84}}},
    };
    for (const Case& c : cases) {
        Window w;
        give_terminal_tabs(w.app, 3);
        TerminalPanel& panel = w.app.terminal;
        panel.tab_widths = {100, 80, 120};
        panel.active = 1;
        panel.tab_drag = {10, 114, 2, TERMINAL_TAB_PRESSED, 0};
        w.move(c.x, 710);
        SCOPED_TRACE(c.x);
        EXPECT_EQ(panel.tab_drag.state, c.state);
        std::vector<uint16_t> order;
        for (const TerminalTab& t : panel.tabs)
            order.push_back(t.id);
        EXPECT_EQ(order, c.order);
        EXPECT_EQ(panel.active, c.active);
        ASSERT_EQ(panel.tab_slides.size(), c.slides.size());
        for (size_t i = 0; i < c.slides.size(); ++i) {
            EXPECT_EQ(panel.tab_slides[i].terminal, c.slides[i].terminal);
            EXPECT_EQ(panel.tab_slides[i].offset, c.slides[i].offset);
        }
        // The widths moved with their tabs.
        if (c.order == std::vector<uint16_t>{1, 3, 2}) {
            EXPECT_EQ(panel.tab_widths, (std::vector<float>{100, 120, 80}));
        }
    }
    // Four tabs: dragged from the first to past the last, it passes both
    // middles in one move.
    Window w;
    give_terminal_tabs(w.app, 4);
    TerminalPanel& panel = w.app.terminal;
    panel.tab_widths = {50, 50, 50, 50};
    panel.tab_drag = {0, 0, 1, TERMINAL_TAB_DRAGGING, 0};
    w.move(1000, 710);
    EXPECT_EQ(panel.tabs.back().id, 1);
    EXPECT_EQ(panel.tab_slides.size(), 3u);
    // A pressed terminal that closed drops the press; one never moved
    // settles nothing on release.
    panel.tab_drag = {0, 500, 9, TERMINAL_TAB_PRESSED, 0};
    w.move(500, 710);
    EXPECT_EQ(panel.tab_drag.state, TERMINAL_TAB_NO_DRAG);
    panel.tab_slides.clear();
    panel.tab_drag = {0, 500, 2, TERMINAL_TAB_PRESSED, 0};
    w.app.handle_release(PointerButton::Left);
    EXPECT_EQ(panel.tab_drag.state, TERMINAL_TAB_NO_DRAG);
    EXPECT_TRUE(panel.tab_slides.empty());
}

TEST(TextDrags, AutoScrollSpeedsUpWithDistanceAndStepsByElapsedTime) {
    struct Case {
        float rows_out;            // below the text; negative: above it
        std::optional<int> gap_ms; // since the last step; none: the first step
        float delta;
    };
    const Case cases[] = {
        {3, std::nullopt, 24 / 60.0f}, // 6 + 3 × 6 rows/s over one frame
        {20, std::nullopt, 2},         // capped at 120 rows/s
        {-3, std::nullopt, -24 / 60.0f},
        {3, 50, 1.2f},
        {3, 500, 2.4f}, // a long gap counts 0.1 s
        {3, -1000, 0},  // a clock gone back counts 0
    };
    for (const Case& c : cases) {
        Window w;
        w.app.frame_interval = std::chrono::nanoseconds(1s) / 60;
        editor::Document& doc = w.lines(300);
        doc.scroll_y = 100;
        Instant now = monotonic_now();
        if (c.gap_ms) w.app.pointer.autoscroll_at = now - std::chrono::milliseconds(*c.gap_ms);
        float y = c.rows_out > 0 ? TEXT.y + TEXT.height + c.rows_out * ROW : TEXT.y + c.rows_out * ROW;
        SCOPED_TRACE(testing::Message() << c.rows_out << " rows, gap " << c.gap_ms.value_or(0));
        EXPECT_TRUE(w.app.drag_autoscroll_step(y));
        EXPECT_NEAR(doc.scroll_y - 100, c.delta, 1e-3);
        EXPECT_EQ(w.app.pointer.autoscroll_at, now);
    }
    Window w;
    editor::Document& doc = w.lines(300);
    w.app.pointer.autoscroll_at = monotonic_now();
    EXPECT_FALSE(w.app.drag_autoscroll_step(TEXT.y + 10));
    EXPECT_FALSE(w.app.pointer.autoscroll_at) << "inside the text the next step is a first one";
    // A text drag keeps frames coming only while there is room to scroll.
    w.app.frame.pointer_y = TEXT.y + TEXT.height + 30;
    EXPECT_FALSE(w.app.editor_autoscroll_pending()) << "no drag";
    w.app.input_state.pointer_drag.kind = K::TextLines;
    EXPECT_TRUE(w.app.editor_autoscroll_pending());
    doc.scroll_y = w.app.max_scroll_rows();
    EXPECT_FALSE(w.app.editor_autoscroll_pending());
    w.app.frame.pointer_y = TEXT.y - 1;
    EXPECT_TRUE(w.app.editor_autoscroll_pending());
}

TEST(TextDrags, WordAndLineDragsKeepThePressedUnitSelected) {
    struct Case {
        PointerDrag drag;
        uint64_t at; // the offset under the pointer
        uint64_t anchor, head;
    };
    // "alpha beta gamma", then lines 1 to 14 of "x": line n ≥ 1 starts at
    // 17 + 2 (n − 1); the text is 44 chars long.
    auto line = [](uint64_t n) { return n == 0 ? 0 : 17 + 2 * (n - 1); };
    const Case cases[] = {
        {{K::TextUnits, 0, 0, 3, 3}, 8, 3, 8},
        {{K::TextUnits, 1, 0, 11, 16}, 7, 16, 6}, // leftwards from gamma into beta
        {{K::TextUnits, 1, 0, 11, 16}, 13, 11, 16},
        {{K::TextUnits, 1, 0, 6, 10}, 1, 10, 0},
        {{K::TextUnits, 1, 0, 0, 5}, 12, 0, 16},
        {{K::TextLines, 0, 0, 10}, line(4) + 1, line(4), line(11)},
        {{K::TextLines, 0, 0, 4}, line(10), line(4), line(11)},
        {{K::TextLines, 0, 0, 10}, line(14), line(10), 44},
        {{K::TextLines, 0, 0, 10}, 9999, line(10), 44},
    };
    for (const Case& c : cases) {
        Window w;
        std::string text = "alpha beta gamma";
        for (int i = 0; i < 14; ++i)
            text += "\nx";
        editor::Document& doc = open_document(w.app, text);
        w.app.editor_char_width = 10;
        // The pointer near the left edge of the offset's cell; past the
        // text, a row below the last.
        const editor::DocumentText& t = doc.text();
        uint64_t at_line = c.at < t.len_chars() ? t.char_to_line(c.at) : t.len_lines();
        uint64_t at_column = c.at < t.len_chars() ? c.at - t.line_to_char(at_line) : 0;
        w.app.input_state.pointer_drag = c.drag;
        w.app.caret_visible = false;
        w.move(TEXT.x + 8 + 10 * float(at_column) + 1, TEXT.y + ROW * float(at_line) + 10);
        SCOPED_TRACE(testing::Message() << int(c.drag.kind) << " from " << c.drag.start << " to " << c.at);
        EXPECT_EQ(doc.primary_anchor, c.anchor);
        EXPECT_EQ(doc.primary_head, c.head);
        EXPECT_TRUE(w.app.caret_visible);
    }
    // A text area less than 1 px high takes no drag step.
    Window w;
    editor::Document& doc = w.lines(5);
    w.app.layout.text_area.height = 0.5f;
    w.app.input_state.pointer_drag = {K::TextUnits, 0, 0, 0, 0};
    w.move(500, 46);
    EXPECT_EQ(doc.primary_head, 0u);
}

TEST(PointerMove, AnOpenDialogOrMenuTakesThePointerWhole) {
    struct Case {
        bool menu;
        float x, y;
        DialogHover hover;
    };
    const Case cases[] = {
        {false, 210, 110, {DialogHover::Kind::Button, 1}},
        {false, 105, 155, {DialogHover::Kind::CheckBox}},
        {false, 500, 300, {}},
        {true, 500, 300, {}},
    };
    const PointerTarget held{PointerTargetKind(3), 1, 0};
    for (const Case& c : cases) {
        Window w;
        editor::Document& doc = w.lines(5);
        w.app.input_state.pointer_drag = {K::TextUnits, 0, 0, 0, 0};
        w.app.frame.hover_target = held;
        if (c.menu) {
            // Its one item lies under the point.
            open_test_menu(w.app, {menu_item("a", 1)}, c.x - 20, c.y - 10);
        } else {
            w.app.dialog.emplace();
            w.app.dialog->button_rects = {{100, 100, 80, 30}, {200, 100, 80, 30}};
            w.app.dialog->check_box_rect = Rect{100, 150, 20, 20};
        }
        w.move(c.x, c.y);
        SCOPED_TRACE(testing::Message() << c.menu << " " << c.x);
        if (!c.menu) {
            EXPECT_EQ(w.app.dialog->hover, c.hover);
        }
        if (c.menu) {
            EXPECT_EQ(w.app.context_menu->popup.levels[0].highlight, 0u);
        }
        EXPECT_EQ(w.app.frame.hover_target, held);
        EXPECT_EQ(doc.primary_head, 0u) << "no drag step";
    }
}

TEST(PointerMove, HeldTabWidthsLastWhileThePointerStaysInTheTopBand) {
    for (float y : {45.0f, 46.0f, 400.0f}) {
        Window w;
        w.app.input_state.tab_width_freeze = TabWidthFreeze{1, 120};
        w.move(300, y);
        EXPECT_EQ(w.app.input_state.tab_width_freeze.has_value(), y < 46) << y;
    }
}

} // namespace
