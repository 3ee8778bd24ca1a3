// What lies under the pointer: the searches over recorded rectangles, the
// window's layers in the order they stack, the hover targets they mean
// with the captures of drags and menus, and when two targets are one.

#include "zand-app/app/app.h"
#include "zand-app/app/state/bench_mode.h"
#include "zand-app/app/state/result_channels.h"
#include "zand-app/app/state/window_state.h"
#include "zand-app/editor/state/find_state.h"
#include "zand-app/editor/state/navigation_state.h"
#include "zand-app/editor/paint/editor_area_kind.h"
#include "zand-app/frame/state/floating_bars.h"
#include "zand-app/frame/state/notices.h"
#include "zand-app/frame/state/start_page.h"
#include "zand-app/frame/paint/status_bar.h"
#include "zand-app/frame/state/tab_strip_state.h"
#include "zand-app/git/change_popup_view.h"
#include "zand-app/git/state/git_state.h"
#include "zand-app/git/state/git_log_tab.h"
#include "zand-app/input/state/input_state.h"
#include "zand-app/input/state/pointer_state.h"
#include "zand-app/input/state/press_kinds.h"
#include "zand-app/input/state/window_region.h"
#include "zand-app/preview/state/preview_panes.h"
#include "zand-app/settings/state/layout.h"
#include "zand-app/sidebar/state/sidebar_state.h"
#include "zand-app/sidebar/state/tree_view_state.h"
#include "zand-app/terminal/state/terminal_ops.h"
#include "zand-app/terminal/internal.h"
#include "zand-app/terminal/state/terminal_panel.h"
#include "zand-app/tests/terminal_fixture.h"
#include "zand-app/tests/window_fixture.h"
#include "zand-editor/document_list.h"
#include "zand-git/change_markers.h"
#include "zand-platform/testing/temp_dir.h"
#include "zand-shell/fake_shell.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <functional>
#include <limits>

using namespace zand;
using namespace zand::app;
using render::Rect;
using K = PointerTargetKind;
using R = RegionKind;

namespace {

// Comparisons with NaN are false, so a search that rejects points by asking whether they lie
// outside would accept this one. The cases below make sure that none does.
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr float INF = std::numeric_limits<float>::infinity();

// ---- The rectangle searches

TEST(HitTesting, EveryRectangleSearchTakesTheFirstRecordHoldingThePoint) {
    // Two records overlapping in [20, 30) × [20, 30); payload i + 1 for
    // record i, so the answer says which record won.
    const Rect first{10, 10, 20, 20}, second{20, 20, 20, 20};
    using Search = std::function<std::optional<uint64_t>(bool empty, float, float)>;
    // The same two rectangles and payloads in the four record types the searches take, so a single
    // table of expected answers serves them all.
    const std::vector<HitRect> ids{{first, 1}, {second, 2}};
    const std::vector<HitRectU64> values{{first, 1}, {second, 2}};
    const std::vector<HitRectPair> pairs{{first, 1, 10}, {second, 2, 20}};
    const std::vector<HitRectTarget> targets{{first, {K::TreeRow, 1}}, {second, {K::TreeRow, 2}}};
    // The empty list keeps the pointer to real records and has just its length set to zero. A
    // search that looked at the data without minding the length would find the first record.
    const auto pick = [](const auto& list, bool empty) {
        return empty ? std::span(list.data(), 0) : std::span(list);
    };
    // Each entry wraps one search so that it answers with the winning record's payload or nothing,
    // whatever its own return type is.
    const std::pair<const char*, Search> searches[] = {
        {"rects",
         [&](bool e, float x, float y) -> std::optional<uint64_t> {
             // This search reports a miss with a reserved id instead of an empty optional, so the
             // id has to be translated.
             uint8_t id = hit_test_rects(pick(ids, e), x, y);
             return id == NO_HIT ? std::nullopt : std::optional<uint64_t>(id);
         }},
        {"id", [&](bool e, float x, float y) { return hit_test_rects_id(pick(ids, e), x, y); }},
        {"flagged", [&](bool e, float x, float y) { return hit_test_rects_flagged(pick(values, e), x, y); }},
        {"pair",
         [&](bool e, float x, float y) -> std::optional<uint64_t> {
             auto hit = hit_test_rects_pair(pick(pairs, e), x, y);
             if (hit) {
                 // The second word is ten times the first in both records, so a mix of words from
                 // two different records would show here.
                 EXPECT_EQ(hit->second, hit->first * 10);
             }
             return hit ? std::optional(hit->first) : std::nullopt;
         }},
        {"wide",
         [&](bool e, float x, float y) -> std::optional<uint64_t> {
             // The payloads 1 and 2 fit in the low half of the first word, so they come back as
             // the kind with a sub-kind of 0. The split itself is checked at the end of the test.
             auto hit = hit_test_rects_wide(pick(pairs, e), x, y);
             return hit ? std::optional<uint64_t>(hit->kind) : std::nullopt;
         }},
        {"payload",
         [&](bool e, float x, float y) -> std::optional<uint64_t> {
             // The payload here is a whole pointer target, and its first word holds the record's
             // number.
             auto hit = hit_test_rects_payload(pick(targets, e), x, y);
             return hit ? std::optional(hit->a) : std::nullopt;
         }},
    };
    // Rectangles hold their left and top edges but not their right and bottom ones, so two that
    // touch never both claim a point. The point (30, 25) is already outside the first record,
    // which ends at 10 + 20 = 30, and falls to the second.
    struct Case {
        float x, y;
        std::optional<uint64_t> want;
    } cases[] = {
        {10, 10, 1},         // left and top edges are inside
        {29.99f, 29.99f, 1}, // the overlap: the first recorded wins
        {30, 25, 2},         // the first's right edge is outside it
        {25, 30, 2},         // and its bottom edge
        {40, 25, {}},        // the second's right edge
        {25, 40, {}},        // and its bottom edge
        {9.99f, 15, {}},     {NaN, 15, {}}, {15, INF, {}},
    };
    for (const auto& [name, search] : searches) {
        for (const Case& c : cases)
            EXPECT_EQ(search(false, c.x, c.y), c.want) << name << " " << c.x << "," << c.y;
        EXPECT_EQ(search(true, 15, 15), std::nullopt) << name << ": an empty list";
    }
    // The wide search splits the first word into kind and sub-kind.
    const HitRectPair link{first, GIT_LOG_COMMIT_LINK | (uint64_t(7) << 32), 99};
    EXPECT_EQ(hit_test_rects_wide(std::span(&link, 1), 15, 15), (GitLogTarget{GIT_LOG_COMMIT_LINK, 7, 99}));
}

// ---- Regions over the laid-out window

struct LaidOut {
    // The shell is declared before the app and so is destroyed after it, which matters because the
    // app's window comes from the shell.
    shell::FakeShell shell;
    App app = App::create(std::nullopt, BenchRun{}, config::Settings{});
    LaidOut() {
        // The window, the frame setting and the document are in place before the relayout, so that
        // the rectangles the test reads are worked out from all three.
        test::give_window(shell, app);
        app.client_decorations = true;
        test::open_document(app, "text\n", "/tmp/notes.txt");
        app.relayout();
    }
    // Clears the target so that a comparison covers the region's kind and numbers alone. What a
    // region means as a hover target is checked further down, on the hand-made layers.
    WindowRegion at(float x, float y) const {
        WindowRegion r = app.window_region_at(x, y);
        r.target = {};
        return r;
    }
};

// Builds an expected region with an empty target, which matches what the tests compare after
// clearing the target of the real one.
WindowRegion region(R kind, uint64_t a = 0, uint64_t b = 0) {
    return {kind, a, b, 0, {}};
}

TEST(HitTesting, RegionsOfTheWindowsOwnFrame) {
    LaidOut w;
    const Rect& area = w.app.layout.editor_area;
    const Rect& gutter = w.app.layout.gutter;
    // The literal coordinates in the table are worked out for this size, so a different default
    // window should fail here and not in dozens of cases.
    ASSERT_EQ(w.app.layout.window, (Rect{0, 0, 1280, 820}));
    // The gutter case looks one pixel inside the gutter, which would mean nothing if it had no
    // width.
    ASSERT_GT(gutter.width, 0);
    const float right = area.x + area.width;
    // A change over the whole document: its mark spans the column's height,
    // and only the column may find it.
    const editor::Document& doc = *w.app.active_document();
    w.app.change_markers.hunks[doc.id] = git::ChangeHunks{{{0, 0, 0, 2}}, doc.version(), 0};
    // The points at the frame lie within four pixels of the sides, as 1276 = 1280 − 4 and 816 =
    // 820 − 4, and a point near two sides is a corner. The points at ±5e9 are finite but do not
    // fit a 32-bit integer, so they would catch a conversion made before the range is checked.
    struct Case {
        float x, y;
        WindowRegion want;
    } cases[] = {
        {2, 2, region(R::ResizeEdge, uint64_t(ResizeEdge::NorthWest))},
        {640, 3.9f, region(R::ResizeEdge, uint64_t(ResizeEdge::North))},
        {1276, 0, region(R::ResizeEdge, uint64_t(ResizeEdge::NorthEast))},
        {3.9f, 400, region(R::ResizeEdge, uint64_t(ResizeEdge::West))},
        {1276, 400, region(R::ResizeEdge, uint64_t(ResizeEdge::East))},
        {0, 816, region(R::ResizeEdge, uint64_t(ResizeEdge::SouthWest))},
        {640, 819, region(R::ResizeEdge, uint64_t(ResizeEdge::South))},
        {1279, 819, region(R::ResizeEdge, uint64_t(ResizeEdge::SouthEast))},
        // The window buttons: 28 px squares 30 apart from width − 100.
        {1180, 12, region(R::WindowButton, 0)},
        {1210, 20, region(R::WindowButton, 1)},
        {1267.9f, 39.9f, region(R::WindowButton, 2)},
        {1208.5f, 20, region(R::TopBand)}, // between two squares
        {1180, 40, region(R::TopBand)},    // below them
        {20, 20, region(R::SidebarToggle)},
        {600, 45.9f, region(R::TopBand)},
        {gutter.x + 1, w.app.layout.text_area.y, region(R::Gutter)},
        {area.x + area.width / 2, area.y + 100, region(R::EditorArea)},
        // The change-overview column: from 13 to 8 px left of the right edge.
        {right - 13, area.y + 50, region(R::ChangeOverviewMark, 0)},
        {right - 8.01f, area.y + 50, region(R::ChangeOverviewMark, 0)},
        {right - 13.01f, area.y + 50, region(R::EditorArea)},
        // Broken and far-away points hit nothing.
        {NaN, 100, region(R::Nothing)},
        {100, NaN, region(R::Nothing)},
        {INF, 100, region(R::Nothing)},
        {-INF, -INF, region(R::Nothing)},
        {-5e9f, 20, region(R::Nothing)},
        {600, 5e9f, region(R::Nothing)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(w.at(c.x, c.y), c.want) << c.x << "," << c.y;

    // A text tab in another view (here its placeholder while it loads) has
    // no change column there.
    w.app.active_document()->pending = true;
    // The same place gave the change mark in the table above, so the loading state alone makes the
    // difference.
    EXPECT_EQ(w.at(right - 10, area.y + 50), region(R::EditorArea));
    // Back to a loaded tab, so the checks that follow depend on the window's state and nothing
    // else.
    w.app.active_document()->pending = false;

    // Maximised, or framed by the window system: no edges; and no buttons
    // of its own without its own frame.
    w.app.native_window->set_maximized(true);
    // With the edges gone the corner falls through to the top band. The buttons stay, because the
    // window still draws its own frame.
    EXPECT_EQ(w.at(2, 2), region(R::TopBand));
    EXPECT_EQ(w.at(1210, 20), region(R::WindowButton, 1));
    // Undone before the other setting changes, so that the two reasons for having no edges are
    // tested apart.
    w.app.native_window->set_maximized(false);
    w.app.client_decorations = false;
    EXPECT_EQ(w.at(2, 2), region(R::TopBand));
    // What does lie there is left open; the point just must not resize the window.
    EXPECT_NE(w.at(1276, 400).kind, R::ResizeEdge);
    EXPECT_EQ(w.at(1210, 20), region(R::TopBand));
}

// ---- The recorded layers, with the targets they mean

struct Layers {
    // An app whose rectangles are written by hand into the places that layout and painting fill,
    // most of them clear of each other and some overlapping on purpose. A test can then ask which
    // layer answers at a point without painting a frame, but has to keep these numbers and its own
    // in step.
    shell::FakeShell shell;
    App app = App::create(std::nullopt, BenchRun{}, config::Settings{});
    test_support::TempDir folder;
    Layers() {
        LayoutMetrics& l = app.layout;
        // A tree of 20 files.
        for (int i = 10; i < 30; ++i)
            std::ofstream(folder / ("f" + std::to_string(i))) << "x";
        // The tree is made after the files are written, so that it can find them. Their names all
        // have two digits, which keeps the order by name the same as the order by number.
        app.file_tree = *workspace::FileTree::create(folder.path().string());
        l.sidebar_toggle = {14, 12, 28, 28};
        // Tabs count just inside this strip, from 100 to 500; a later test narrows it to hide a
        // tab that still has a record.
        app.tab_strip.visible = {100, 12, 400, 28};
        app.tab_strip.new_tab_button = {504, 12, 28, 28};
        app.tab_strip.all_tabs_button = {600, 12, 28, 28};
        // Tab 1 is being dragged over tab 0 and was painted last.
        app.tab_strip.records = {{{100, 13, 120, 26}, {198, 18, 16, 16}, 0},
                                 {{150, 13, 120, 26}, {248, 18, 16, 16}, 1}};
        // The popup ends at 400 + 40 = 440, exactly where the first status item below begins. A
        // point at y 440 therefore shows that the bottom edge already belongs to the layer
        // underneath.
        app.change_popup_view.shown = true;
        app.change_popup_view.rect = {600, 400, 200, 40};
        app.change_popup_view.buttons = {{{610, 405, 28, 28}, 0}, {{650, 405, 28, 28}, 4}};
        app.status_hits = {{{600, 440, 40, 20}, 5}, {{900, 800, 40, 26}, 1}, {{950, 800, 40, 26}, NO_HIT}};
        app.bars.notice = NoticeLayout{{900, 60, 300, 36}, true, {1100, 66, 60, 24}};
        // The first word packs the action's kind in its low byte and the side in the next one; the
        // second word is the conflict's index. The first record thus means kind 0, side 1,
        // conflict 7. The last two share one rectangle, so the end marker has to stop the search
        // before the button recorded after it.
        app.hits.conflict_actions = {
            {{100, 500, 60, 20}, uint64_t(ConflictActionKind::TakeSide) | (1 << 8), 7},
            {{200, 500, 60, 20}, uint64_t(ConflictActionKind::EndOfList), 0},
            {{200, 500, 60, 20}, uint64_t(ConflictActionKind::Next), 0},
        };
        // The merge card and the disk conflict bar have a box as well as buttons. A point in the
        // box but on no button has to be swallowed, or it would reach the editor underneath.
        app.bars.merge_card_shown = true;
        app.bars.merge_card_box = {900, 120, 300, 36};
        app.bars.merge_card_buttons = {{{1000, 126, 40, 24}, 4, 1}, {{1050, 126, 24, 24}, 2, 0}};
        app.bars.disk_conflict_box = {900, 180, 300, 36};
        app.bars.disk_conflict_buttons = std::vector<ConflictBarButton>{{{1000, 186, 40, 24}, 1}};
        app.hits.tree_tools = {{{100, 60, 20, 20}, 3}};
        app.hits.more_actions = Rect{130, 60, 20, 20};
        app.hits.sidebar_title = {10, 60, 80, 20};
        app.hits.branch_pill = {10, 84, 60, 20};
        // The two tree panes number their rows over the whole tree: a point 10 pixels into the
        // second pane is expected to be row 13, not row 0.
        l.file_tree = {0, 120, 200, 300};
        app.hits.second_tree = Rect{0, 430, 200, 100};
        app.sidebar_visible = true;
        // The handle covers x 200 to 204 and starts where the file tree ends, so the two do not
        // compete for a point.
        l.sidebar_resize_handle = {200, 46, 4, 700};
        l.split_divider = {760, 100, 9, 80};
        // The editor area reaches from 210 to 1210 and 46 to 746, and many of the records lie
        // inside it. They have to be asked before it, since it answers for whatever is left.
        l.editor_area = {210, 46, 1000, 700};
        l.find_bar = {860, 250, 300, 36};
        l.terminal_resize_handle = {0, 604, 500, 6};
        l.terminal_panel = {0, 610, 500, 150};
        app.terminal.hits = {{{400, 612, 20, 20}, uint64_t(TerminalStripKind::SwitchDock), 9}};
        app.status_bar.breadcrumbs = {{{300, 780, 50, 20}, 2}};
        app.hits.message_panel = {{{300, 200, 80, 24}, uint8_t(PanelAction::RevealInFolder)}};
        app.diff_targets = {{{400, 200, 20, 20}, {DiffTabActionKind::ExpandRun, 11}}};
        app.git_log.git_log_targets = {{{450, 200, 20, 20}, GitLogTarget{GIT_LOG_COMMIT_LINK, 2, 99}}};
        // The remove button lies inside its row, which spans 400 to 728, and is recorded first.
        // The first record holding the point wins, so the button would be out of reach in the
        // opposite order.
        app.start_page.items = {{{700, 300, 24, 24}, START_PAGE_REMOVE_RECENT, 2},
                                {{400, 296, 328, 32}, START_PAGE_RECENT, 2}};
        app.hits.fold_placeholders = {{{300, 250, 30, 16}, 42}};
        // The gutter's change strip runs from 18 to 11 px left of its right
        // edge: 340 to 347.
        l.gutter = {300, 46, 58, 700};
        l.text_area = {366, 46, 800, 700};
        // The preview's seventh region, a link.
        MarkdownPreviewState& md = app.previews->markdown_preview;
        // The viewport covers more than the window, so it does not limit where the preview may
        // answer.
        md.viewport = {0, 0, 2000, 2000};
        // Six default regions go in front, so the link has the index 6. With the link at 0, a
        // payload that was left unset would look right.
        md.regions.assign(6, PreviewRegion{});
        md.regions.push_back({800, 500, 50, 20, "https://example.com/"});
        // A hovered terminal link on the cell under (40, 700).
        give_terminal_tabs(app, 1);
        // The cell is worked out from the panel's rectangle and the terminal tab, so both have to
        // be set by now. The cases take it from the fixture instead of assuming a size for the
        // font's cells.
        const TerminalGridPoint cell = *terminal_grid_position(app, false, 40, 700);
        link = {cell.line, cell.column};
        // The link covers just the one cell, from its column up to the next, so the point that
        // hits it is the one the cell was computed from.
        app.terminal.hovered_link =
            TerminalLinkTarget{TerminalLinkTarget::Kind::Url, 0, {}, "https://x.org", cell.line, cell.column,
                               cell.column + 1, 1};
    }
    std::pair<uint64_t, uint64_t> link;
};

TEST(HitTesting, LayersAnswerInTheOrderTheyStack) {
    Layers w;
    // A target left empty means that the region is found but has nothing to hover. The tabs are
    // searched differently from the other lists: at x 160 both tabs hold the point and the one
    // recorded last wins, since it was painted on top. The close box of tab 1 starts at 248 and
    // answers from 246, so 246.5 hits it and 245.5 does not.
    struct Case {
        float x, y;
        WindowRegion region;
        PointerTarget target;
    } cases[] = {
        // The change popup swallows points between its buttons; below it
        // the layers under it answer.
        {615, 410, region(R::ChangePopupButton, 0), {K::ChangePopupButton, 0}},
        {645, 410, region(R::Swallowed), {}},
        {605, 440, region(R::StatusItem, 5), {K::StatusItem, 5}},
        {1110, 70, region(R::NoticeAction), {K::NoticeActionButton}},
        {950, 70, region(R::Swallowed), {}},
        {110, 505, region(R::ConflictAction), {K::ConflictAction, 0, 1, 7}},
        // The end of the active buttons hides the stale one behind it.
        {210, 505, region(R::EditorArea), {}},
        // The merge card's accept-all and previous buttons, and its box.
        {1005, 130, region(R::ConflictAction), {K::ConflictAction, 4, 1}},
        {1055, 130, region(R::ConflictAction), {K::ConflictAction, 2}},
        {950, 130, region(R::Swallowed), {}},
        {1005, 190, region(R::DiskConflictButton, 1), {K::DiskConflictButton, 1}},
        {950, 190, region(R::Swallowed), {}},
        {135, 65, region(R::MoreActions), {K::MoreActionsButton}},
        {880, 260, region(R::FindBar), {}},
        {201, 300, region(R::SidebarSplitter), {K::SidebarSplitter}},
        {105, 65, region(R::TreeTool, 3), {K::TreeToolButton, 3}},
        {20, 65, region(R::SidebarTitle), {K::SidebarTitleButton}},
        {20, 90, region(R::BranchPill), {K::BranchPill}},
        {14, 12, region(R::SidebarToggle), {K::SidebarToggle}},
        {42, 12, region(R::TopBand), {}}, // the toggle's right edge is outside
        {510, 20, region(R::NewTabButton), {K::NewTabButton}},
        // No overflow: the all-tabs rectangle of an earlier frame is dead.
        {610, 20, region(R::TopBand), {}},
        {120, 20, region(R::Tab, 0, 0), {K::Tab, 0, 0}},
        {160, 20, region(R::Tab, 1, 0), {K::Tab, 1, 0}},
        {246.5f, 16.5f, region(R::Tab, 1, 1), {K::Tab, 1, 1}}, // the close box takes 2 px more
        {245.5f, 16.5f, region(R::Tab, 1, 0), {K::Tab, 1, 0}},
        {305, 785, region(R::BreadcrumbSegment, 2), {K::BreadcrumbSegment, 2}},
        {905, 805, region(R::StatusItem, 1), {K::StatusItem, 1}},
        {955, 805, region(R::Nothing), {}}, // a record with no id is no item
        {10, 605, region(R::TerminalResize), {K::TerminalResizeHandle}},
        {762, 150, region(R::PreviewSplitter), {K::PreviewSplitter}},
        {405, 615, region(R::TerminalStripItem, 4, 9), {K::TerminalStripItem, 4, 9}},
        {40, 700, region(R::TerminalLink, w.link.first, w.link.second), {K::TerminalLink, w.link.first, w.link.second}},
        {250, 700, region(R::TerminalPanel), {}},
        {50, 150, region(R::FileTree, 1, 1), {K::TreeRow, 1}},
        {50, 440, region(R::FileTree, 13, 1), {K::TreeRow, 13}},
        {305, 205, region(R::MessagePanelButton, 3), {K::MessagePanelButton, 3}},
        {405, 205, region(R::DiffControl, 3, 11), {K::DiffControl, 3, 11}},
        {455, 205, region(R::GitLogItem), {K::GitLogItem, GIT_LOG_COMMIT_LINK, 2, 99}},
        {705, 305, region(R::StartPageItem, START_PAGE_REMOVE_RECENT, 2), {K::StartPageItem, 5, 2}},
        {600, 305, region(R::StartPageItem, START_PAGE_RECENT, 2), {K::StartPageItem, 4, 2}},
        {305, 255, region(R::FoldPlaceholder, 42), {K::FoldPlaceholder, 42}},
        {342, 285, region(R::ChangeMarker, 1), {K::ChangeMarker, 1}},
        {805, 505, region(R::PreviewRegion, 6), {K::PreviewRegion, 6}},
        {1000, 600, region(R::EditorArea), {}},
        {1250, 600, region(R::Nothing), {}},
    };
    // The editor area answers only while a tab is active. Its second change
    // (lines added at the end) lies under the strip's point.
    test::open_document(w.app, "text\n", "/tmp/notes.txt");
    const editor::Document& doc = *w.app.active_document();
    // Two hunks are needed so that the expected marker has the index 1, which differs from an
    // unset payload.
    w.app.change_markers.hunks[doc.id] = git::ChangeHunks{{{0, 1, 0, 0}, {1, 1, 1, 2}}, doc.version(), 0};
    for (const Case& c : cases) {
        WindowRegion got = w.app.window_region_at(c.x, c.y);
        // The region says which layer holds the point, and the target says what hovering there
        // means. They are asked for separately because some regions, such as the top band, have no
        // target.
        PointerTarget target = w.app.pointer_target_at(c.x, c.y);
        // The expected regions are built without a target, so it is dropped here and compared on
        // its own below.
        got.target = {};
        EXPECT_EQ(got, c.region) << c.x << "," << c.y;
        // The find bar's controls are its layout's to find.
        if (c.region.kind != R::FindBar) {
            EXPECT_EQ(target, c.target) << c.x << "," << c.y;
        }
    }
    // The all-tabs button while the tabs overflow; no tab outside the
    // visible strip.
    w.app.tab_strip.overflow = true;
    // The same point and the same rectangle gave the top band in the table; the overflow flag
    // alone brings the button to life.
    EXPECT_EQ(w.app.pointer_target_at(610, 20), PointerTarget{K::AllTabsButton});
    // The strip now ends at 100 + 50 = 150. Tab 1's record still holds x 160, but that part of the
    // tab is no longer visible.
    w.app.tab_strip.visible.width = 50;
    EXPECT_EQ(w.app.pointer_target_at(160, 20), PointerTarget{});
    // The top-bar prompt's field box: 320 wide centred over the editor
    // area, from its top + 8, 36 high.
    w.app.prompt_field.emplace();
    // The box runs from 210 + (1000 − 320) / 2 = 550 to 870 and from 46 + 8 = 54 to 90. The four
    // points test it on both sides of its edges, with the left and top edges inside and the bottom
    // edge outside.
    EXPECT_EQ(w.app.window_region_at(550, 54).kind, R::FieldBox);
    EXPECT_EQ(w.app.window_region_at(869.9f, 89.9f).kind, R::FieldBox);
    EXPECT_EQ(w.app.window_region_at(549.9f, 60).kind, R::EditorArea);
    EXPECT_EQ(w.app.window_region_at(600, 90).kind, R::EditorArea);
}

TEST(HitTesting, PreviewRegionsAndTheSplitterOverACommitRow) {
    Layers w;
    // Shown alone, the preview's text regions are the text's, unless they
    // are its own actions or Control is held.
    editor::Document& doc = test::open_document(w.app, "# x\n", "/tmp/readme.md");
    // The mode has to be accepted before the checks mean anything, as they are about a preview
    // without an editor beside it.
    ASSERT_TRUE(doc.set_preview_mode(editor::PreviewMode::Preview));
    EXPECT_EQ(w.app.window_region_at(805, 505), region(R::PreviewPane));
    // Holding Control turns the same point from text into a link.
    w.app.input_state.modifiers.ctrl = true;
    EXPECT_EQ(w.app.window_region_at(805, 505), region(R::PreviewRegion, 6));
    w.app.input_state.modifiers.ctrl = false;
    // Replaces the link with the preview's own copy action, which works on a plain press, so
    // Control is no longer needed.
    w.app.previews->markdown_preview.regions[6].action = copy_action();
    EXPECT_EQ(w.app.window_region_at(805, 505), region(R::PreviewRegion, 6));
    // A read-only preview alone is read, not edited: its links follow a
    // plain press.
    w.app.previews->markdown_preview.regions[6].action = "https://example.com/";
    // Nothing can be edited in a read-only document, so a press has no caret to place and may
    // follow the link at once.
    doc.read_only = true;
    EXPECT_EQ(w.app.window_region_at(805, 505), region(R::PreviewRegion, 6));
    doc.read_only = false;

    // Over the hovered commit row's floating actions the row keeps its
    // hover; elsewhere on the strip it is the splitter.
    const PointerTarget row = PointerTarget::git_panel({9, 3});
    // The row's target is already the current one when the pointer reaches the strip. The answer
    // below is this same target kept, not one found again from the row's position.
    w.app.frame.hover_target = row;
    w.app.layout.sidebar = {0, 46, 204, 700};
    w.app.sidebar.view = SidebarView::Commit;
    // The actions span x 150 to 210 and so lie across the splitter at 200 to 204. They end at 290
    // + 24 = 314, so 313.9 still keeps the row and 314 gives the splitter back.
    w.app.hits.commit_row_actions = PointerHits::CommitRowActions{{150, 290, 60, 24}, 290};
    EXPECT_EQ(w.app.pointer_target_at(201, 290), row);
    EXPECT_EQ(w.app.pointer_target_at(201, 313.9f), row);
    EXPECT_EQ(w.app.pointer_target_at(201, 314), PointerTarget{K::SidebarSplitter});
    // The record of the row's actions is still there but belongs to the commit view. In the files
    // view it must not cover the splitter.
    w.app.sidebar.view = SidebarView::Files;
    EXPECT_EQ(w.app.pointer_target_at(201, 300), PointerTarget{K::SidebarSplitter});
}

TEST(HitTesting, ViewModeSegmentNearestToThePointer) {
    Layers w;
    test::open_document(w.app, "# x\n", "/tmp/readme.md");
    // Half revealed: segments 14 px wide, 16 px apart.
    w.app.layout.view_mode_switch = {800, 12, 46, 28};
    // Three segments of 14 and two gaps of 2 make the width of 46: they start at 800, 816 and 832.
    // A point in a gap goes to the nearer segment, and the exact middle, 815 or 831, to the one on
    // its left.
    struct Case {
        float x;
        uint64_t segment;
    } cases[] = {{800, 0},    {813.9f, 0}, {815, 0}, {815.1f, 1}, {816, 1},
                 {829.9f, 1}, {831, 1},    {835, 2}, {845, 2}};
    for (const Case& c : cases)
        EXPECT_EQ(w.app.pointer_target_at(c.x, 20), (PointerTarget{K::PreviewModeSegment, c.segment})) << c.x;
    // A plain text tab has no switch to press.
    w.app.documents.documents.back().path = "/tmp/notes.txt";
    // The switch's rectangle is still set, so it is the document's kind that decides whether it
    // can be pressed.
    EXPECT_EQ(w.app.window_region_at(816, 20), region(R::TopBand));
}

TEST(HitTesting, QuickOpenRowsBelowItsField) {
    Layers w;
    w.app.quick_open.visible = true;
    // The panel starts at 60, and its rows start 42 pixels lower, at 102.
    w.app.layout.quick_open = {300, 60, 600, 400};
    // The list runs from 102 for 400 − 36 − 12 = 352 px, less a held footer.
    w.app.quick_open.results.assign(100, 0);
    // Rows are 24 pixels high, so they start at 102, 126 and 150, and a scroll of 24 brings row 1
    // to the top. The list ends at 102 + 352 = 454, or at 426 with the footer, which takes 28. The
    // cases with 100 results reach that end before they run out of rows: at 453.9 the row is 351.9
    // / 24, rounded down to 14.
    struct Case {
        bool footer;
        float scroll;
        size_t results;
        float y;
        std::optional<uint64_t> row;
    } cases[] = {
        {false, 0, 3, 101.9f, {}}, // the query field
        {false, 0, 3, 102, 0},      {false, 0, 3, 125.9f, 0},    {false, 0, 3, 126, 1},
        {false, 0, 3, 173.9f, 2},   {false, 0, 3, 174, {}}, // below the last result
        {false, 24, 3, 102, 1},     {false, 0, 100, 453.9f, 14}, {false, 0, 100, 454, {}},
        {true, 0, 100, 425.9f, 13}, {true, 0, 100, 426, {}},
    };
    for (const Case& c : cases) {
        // An anchor stands for the held footer here, and its value does not matter to the rows.
        w.app.quick_open.places_anchor = c.footer ? std::optional<uint64_t>(0) : std::nullopt;
        w.app.quick_open.scroll = c.scroll;
        w.app.quick_open.results.assign(c.results, 0);
        PointerTarget want = c.row ? PointerTarget{K::QuickOpenRow, *c.row} : PointerTarget{};
        // The panel answers for its whole area even where there is no row, so the layers below it
        // are not reached.
        EXPECT_EQ(w.app.window_region_at(500, c.y), region(R::QuickOpen)) << c.y;
        EXPECT_EQ(w.app.pointer_target_at(500, c.y), want) << c.footer << " " << c.scroll << " " << c.y;
    }
    // A command query counts the command rows.
    w.app.quick_open.places_anchor.reset();
    w.app.quick_open.scroll = 0;
    // The last case left 100 results behind. With this query they must not count: there is one
    // command row, so y 110 hits row 0 and y 130, in what would be row 1, hits nothing.
    w.app.quick_open.query.text = ">save";
    w.app.quick_open.command_rows.resize(1);
    EXPECT_EQ(w.app.pointer_target_at(500, 110), (PointerTarget{K::QuickOpenRow, 0}));
    EXPECT_EQ(w.app.pointer_target_at(500, 130), PointerTarget{});
}

// ---- Captures

TEST(HitTesting, DragsAndMenusCaptureThePointer) {
    Layers w;
    const PointerTarget tab{K::Tab, 0, 0};
    // The point used by most cases is a tab when nothing captures the pointer, so an empty answer
    // there is the effect of the capture.
    ASSERT_EQ(w.app.pointer_target_at(120, 20), tab);
    struct Case {
        const char* what;
        std::function<void(App&)> set;
        float x, y;
        PointerTarget want;
    } cases[] = {
        {"a thumb drag, far outside its bar",
         [](App& a) {
             // While a thumb is held its scrollbar stays the target wherever the pointer goes,
             // which is why the point lies far outside the window.
             a.input_state.pointer_drag.kind = PointerDrag::Kind::ScrollbarThumb;
             a.input_state.pointer_drag.unit = uint8_t(ScrollbarId::TreeVertical);
         },
         -4000,
         9000,
         {K::Scrollbar, uint64_t(ScrollbarId::TreeVertical)}},
        {"a tree drag", [](App& a) { a.tree_view.drag.emplace(); }, 120, 20, {}},
        {"a tree press that started dragging",
         [](App& a) {
             a.input_state.tree_press.emplace();
             // The flag is what captures the pointer; the next case has the same press without it
             // and still finds the tab.
             a.input_state.tree_press->drag_started = true;
         },
         120,
         20,
         {}},
        {"a tree press not yet dragging", [](App& a) { a.input_state.tree_press.emplace(); }, 120, 20, tab},
        {"a moved tab drag",
         [](App& a) {
             // The drag has to name a tab that is really open, or this would be the same case as
             // the one after it.
             test::open_document(a, "x");
             a.tab_strip.drag = TabDrag{true, a.documents.documents.back().id};
         },
         120,
         20,
         {}},
        {"a tab drag whose tab is gone",
         [](App& a) {
             // No open document has this id, so the drag is stale and must not hold the pointer.
             a.tab_strip.drag = TabDrag{true, 999};
         },
         120, 20, tab},
        {"a tab pressed, not moved",
         [](App& a) {
             test::open_document(a, "x");
             // The tab is open but the drag has not moved, so it is still a press and the tab
             // keeps its hover.
             a.tab_strip.drag = TabDrag{false, a.documents.documents.back().id};
         },
         120, 20, tab},
        {"a context menu", [](App& a) { a.frame.context_menu_open = true; }, 120, 20, {}},
    };
    for (const Case& c : cases) {
        // Each case starts from a new window, as the captures would otherwise add up from one case
        // to the next.
        Layers fresh;
        c.set(fresh.app);
        EXPECT_EQ(fresh.app.pointer_target_at(c.x, c.y), c.want) << c.what;
    }
}

// ---- Targets: sameness and hover effects

TEST(HitTesting, TargetsAreEqualByThePayloadTheirKindUses) {
    using CA = ConflictActionKind;
    // These three helpers build targets from the payload types of their areas, so the cases use
    // the real packing of the words.
    const auto conflict = [](CA kind, uint8_t side, uint64_t index) {
        return PointerTarget::conflict_action({kind, side, index});
    };
    const auto panel = [](uint8_t kind, uint64_t value, uint64_t second = 0) {
        return PointerTarget::git_panel({kind, value, second});
    };
    const auto log = [](uint32_t kind, uint32_t sub_kind, uint64_t value) {
        return PointerTarget::git_log({kind, sub_kind, value});
    };
    // Equality looks just at the words that mean something for a kind. A tree row ignores its
    // second word, a strip item uses it for the kinds 0 and 1 but not for 4, taking a side
    // compares side and conflict, and taking a side everywhere compares the side alone. The pairs
    // marked equal differ in a word that is not used, apart from the first, which compares two
    // empty targets.
    struct Case {
        PointerTarget x, y;
        bool eq;
    } cases[] = {
        {{}, {}, true},
        {{K::None}, {K::SidebarToggle}, false},
        {{K::SidebarToggle, 1}, {K::SidebarToggle, 2}, true},
        {{K::WindowButton, 1}, {K::WindowButton, 2}, false},
        {{K::TreeRow, 3}, {K::TreeRow, 3, 9}, true},
        {{K::TreeRow, 3}, {K::TreeRow, 4}, false},
        {{K::Tab, 1, 0}, {K::Tab, 1, 1}, false},
        {{K::SearchResultAction, 2, 1}, {K::SearchResultAction, 2, 0}, false},
        {{K::TerminalStripItem, 4, 1}, {K::TerminalStripItem, 4, 2}, true},
        {{K::TerminalStripItem, 0, 1}, {K::TerminalStripItem, 0, 2}, false},
        {{K::TerminalStripItem, 1, 1}, {K::TerminalStripItem, 1, 2}, false},
        {{K::TerminalLink, 0, 1}, {K::TerminalLink, 0, 2}, true},
        {{K::TerminalLink, 3, 1}, {K::TerminalLink, 3, 2}, false},
        {{K::StartPageItem, 2, 1}, {K::StartPageItem, 2, 5}, true},
        {{K::StartPageItem, 4, 1}, {K::StartPageItem, 4, 5}, false},
        {{K::DiffControl, 2, 1}, {K::DiffControl, 2, 5}, true},
        {{K::DiffControl, 3, 1}, {K::DiffControl, 3, 5}, false},
        {conflict(CA::TakeSide, 0, 4), conflict(CA::TakeSide, 1, 4), false},
        {conflict(CA::TakeSide, 1, 4), conflict(CA::TakeSide, 1, 5), false},
        {conflict(CA::Compare, 0, 4), conflict(CA::Compare, 1, 4), true},
        {conflict(CA::Compare, 0, 4), conflict(CA::Compare, 0, 5), false},
        {conflict(CA::TakeSideAll, 0, 4), conflict(CA::TakeSideAll, 0, 5), true},
        {conflict(CA::TakeSideAll, 0, 4), conflict(CA::TakeSideAll, 2, 4), false},
        {conflict(CA::Next, 0, 4), conflict(CA::Next, 1, 5), true},
        {conflict(CA::Next, 0, 4), conflict(CA::Previous, 0, 4), false},
        {panel(0, 1), panel(0, 2), true},
        {panel(3, 1), panel(3, 2), false},
        {panel(8, 1), panel(8, 2), false},
        {panel(8, 1, 1), panel(8, 1, 2), true},
        {panel(15, 1, 1), panel(15, 1, 2), false},
        {panel(11, 1), panel(12, 1), false},
        {log(2, 1, 7), log(2, 2, 7), true},
        {log(2, 1, 7), log(2, 1, 8), false},
        {log(GIT_LOG_COMMIT_LINK, 1, 7), log(GIT_LOG_COMMIT_LINK, 2, 7), false},
        {log(GIT_LOG_DIVIDER, 1, 7), log(GIT_LOG_DIVIDER, 2, 8), true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PointerTarget::eq(c.x, c.y), c.eq)
            << int(c.x.kind) << " " << c.x.a << "," << c.x.b << "," << c.x.c << " / " << c.y.a << "," << c.y.b
            << "," << c.y.c;
        // The same pair the other way round, because a rule that looked at one operand alone could
        // hold in one direction and not in the other.
        EXPECT_EQ(PointerTarget::eq(c.y, c.x), c.eq);
    }
}

TEST(HitTesting, HoverEffectsByKindAndPayload) {
    // For every kind the test tries the payloads from 0 up to kinds and expects an effect for
    // exactly those listed. An empty list means that none of the tried payloads has one, and a
    // payload added to a kind needs a larger count to be covered.
    struct Case {
        PointerTargetKind kind;
        uint64_t kinds;                    // how many payload kinds to try
        std::vector<uint64_t> with_effect; // which of them have one
    } cases[] = {
        {K::StatusItem, 8, {5}},
        {K::DiffControl, 6, {0, 1, 2, 4, 5}},
        {K::GitPanel, 16, {0, 1, 2, 7, 9, 10, 11, 12}},
        {K::GitLogItem, 12, {0, 1, 2, 4, 5, 11}},
        {K::ConflictAction, 6, {2, 3}},
        {K::TerminalStripItem, 6, {4, 5}},
        {K::Tab, 2, {0, 1}},
        {K::SidebarTitleButton, 1, {0}},
        {K::TreeRow, 2, {}},
        {K::QuickOpenRow, 2, {}},
        {K::None, 1, {}},
    };
    for (const Case& c : cases)
        for (uint64_t a = 0; a < c.kinds; ++a) {
            // A payload missing from the list has to answer false, so an effect that is gained by
            // mistake fails just like one that is lost.
            const bool want = std::ranges::find(c.with_effect, a) != c.with_effect.end();
            EXPECT_EQ((PointerTarget{c.kind, a}.has_hover_effect()), want) << int(c.kind) << " " << a;
        }
}

TEST(HitTesting, MovingToAnotherRowRestartsTheHoverInstantMovingWithinOneKeepsIt) {
    Layers w;
    using namespace std::chrono_literals;
    // Does what a pointer move does, finding the target and setting it, and returns the hover's
    // start as it stands afterwards.
    const auto move = [&](float x) {
        w.app.set_pointer_target(w.app.pointer_target_at(x, 20));
        return w.app.frame.hover_since;
    };
    // Tab 1 lies from 150 in the tab strip; tab 0 shows left of it.
    const auto entered = move(120);
    ASSERT_TRUE(entered);
    // Set by hand as a marker: it has to survive a move within the tab and be cleared by a move to
    // another one.
    w.app.frame.hover_redrawn = true;
    // The clock must have moved on, or a hover that was wrongly restarted would get the same
    // instant and pass unnoticed.
    w.shell.clock->advance(100ms);
    EXPECT_EQ(move(140), entered);
    EXPECT_TRUE(w.app.frame.hover_redrawn);
    w.shell.clock->advance(100ms);
    // At 160 the pointer is on tab 1, a target with another payload, so the hover starts anew at
    // the later time.
    const auto next = move(160);
    ASSERT_TRUE(next);
    EXPECT_GT(*next, *entered);
    EXPECT_FALSE(w.app.frame.hover_redrawn);
    // No hover effect: no instant at all.
    EXPECT_EQ(move(1250), std::nullopt);
}

TEST(HitTesting, APressOnATabActivatesIt) {
    Layers w;
    w.app.documents.new_untitled();
    w.app.documents.new_untitled();
    // Set directly, so that the first click has to change the active tab whatever creating the
    // documents did to it.
    w.app.documents.active = 0;
    w.app.tab_click(1, 260);
    EXPECT_EQ(w.app.documents.active, 1u);
    w.app.tab_click(0, 120);
    EXPECT_EQ(w.app.documents.active, 0u);
    // A tab that is no longer there.
    w.app.tab_click(2, 600);
    // There are two documents, so the index 2 is past the end. The click is ignored and the active
    // tab stays as it was.
    EXPECT_EQ(w.app.documents.active, 0u);
}

} // namespace
