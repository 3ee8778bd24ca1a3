// The terminal panel painted through a canvas that logs its operations, with
// a font of fixed advances (every interface char 5 units), rows 20 high and
// cells 8 wide: the header's geometry and hits, the find box and banner, and
// what the grid area paints around the rows.

#include "zand-app/app/app.h"
#include "zand-app/app/state/window_state.h"
#include "zand-app/editor/state/find_state.h"
#include "zand-app/frame/state/floating_bars.h"
#include "zand-app/input/state/window_region.h"
#include "zand-app/kit/theme_slot.h"
#include "zand-app/settings/state/layout.h"
#include "zand-app/terminal/row_store.h"
#include "zand-app/terminal/state/terminal_ops.h"
#include "zand-app/terminal/state/terminal_panel.h"
#include "zand-app/tests/terminal_view_fixture.h"
#include "zand-config/app_state.h"
#include "zand-editor/backup_store.h"
#include "zand-editor/find/search_matcher.h"
#include "zand-render/canvas.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace zand::app {
namespace {

using render::CanvasOp;
using render::Rect;
using View = test::TerminalView;
using test::C;
using test::L;

TEST(TerminalPanelView, HeaderButtonsStandLeftOfTheWindowControls) {
    struct Case {
        Rect panel, controls;
        float right, top;
    };
    const Case cases[] = {
        {{0, 400, 1000, 260}, {}, 1000, 404},
        // Docked right under the window's own buttons: a taller header.
        {{600, 0, 400, 700}, {900, 0, 100, 30}, 896, 7},
        // Controls below the header's bottom leave it alone.
        {{0, 400, 1000, 260}, {900, 440, 100, 30}, 1000, 404},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.right);
        View v(c.panel);
        v.app.layout.window_controls = c.controls;
        v.paint();
        EXPECT_EQ(v.hit(TerminalStripKind::HidePanel), (Rect{c.right - 32, c.top, 26, 26}));
        EXPECT_EQ(v.hit(TerminalStripKind::SwitchDock), (Rect{c.right - 60, c.top, 26, 26}));
        ASSERT_TRUE(v.hit(TerminalStripKind::NewTerminal));
        EXPECT_EQ(v.hit(TerminalStripKind::NewTerminal)->height, 26);
        // The find box takes the strip's right end.
        v.app.terminal.find.emplace().terminal_id = 1;
        v.paint();
        bool box = false;
        for (const CanvasOp* op : v.fills(ThemeSlot::HoverFill))
            box |= op->rect == Rect{c.right - 64 - 224, c.top, 220, 26};
        EXPECT_TRUE(box);
        // The hits are the window's: the hit test reads them.
        WindowRegion region = v.app.window_region_at(c.right - 20, c.top + 13);
        EXPECT_EQ(region.kind, RegionKind::TerminalStripItem);
        EXPECT_EQ(region.a, uint64_t(TerminalStripKind::HidePanel));
    }
}

TEST(TerminalPanelView, TheFindBoxCountsMatchesAndHidesTheBanner) {
    struct Case {
        size_t matches;
        std::optional<size_t> current;
        bool scanning;
        std::string status;
    };
    const Case cases[] = {
        {12, 2, false, "3/12"},
        {12, std::nullopt, true, "12"},
        {0, std::nullopt, false, "No results"},
        {0, std::nullopt, true, "Searching…"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        View v;
        v.tab().exit_status = 3;
        TerminalFind& find = v.app.terminal.find.emplace();
        find.terminal_id = 1;
        find.query.text = "ls";
        find.matches.resize(c.matches);
        find.current = c.current;
        find.scanning = c.scanning;
        v.paint();
        const CanvasOp* status = v.text(c.status);
        ASSERT_TRUE(status);
        // Right-aligned 10 units inside the box, which ends 4 before the strip's right.
        EXPECT_FLOAT_EQ(status->rect.x + status->rect.width, 936 - 4 - 10);
        EXPECT_EQ(status->color, v.color(ThemeSlot::TextSecondary));
        EXPECT_FALSE(v.text("Process exited (code 3)"));
        EXPECT_FALSE(v.hit(TerminalStripKind::RestartHelper));
    }
    // An empty query shows no count.
    View v;
    v.app.terminal.find.emplace().terminal_id = 1;
    v.paint();
    EXPECT_FALSE(v.text("No results"));
}

TEST(TerminalPanelView, TheExitedBannerReadsFromTheRight) {
    View v;
    v.tab().exit_status = 3;
    v.paint();
    // The strip's right is 936; every char is 5 units.
    const CanvasOp* hint = v.text("Ctrl+Shift+W Close");
    ASSERT_TRUE(hint);
    EXPECT_FLOAT_EQ(hint->rect.x, 936 - 12 - 90);
    EXPECT_EQ(hint->color, v.color(ThemeSlot::TextDim));
    EXPECT_EQ(v.hit(TerminalStripKind::RestartHelper), (Rect{834 - 8 - 61, 404, 61, 26}));
    const CanvasOp* restart = v.text("↩ Restart");
    ASSERT_TRUE(restart);
    EXPECT_FLOAT_EQ(restart->rect.x, 765 + 8);
    const CanvasOp* text = v.text("Process exited (code 3)");
    ASSERT_TRUE(text);
    EXPECT_FLOAT_EQ(text->rect.x + text->rect.width, 765 - 10);
    EXPECT_EQ(text->color, v.color(ThemeSlot::TextDim));

    // An ended helper outranks the tab and has no hint.
    v.app.terminal.helper_exited = true;
    v.paint();
    const CanvasOp* ended = v.text("The terminal helper exited");
    ASSERT_TRUE(ended);
    EXPECT_EQ(ended->color, v.color(ThemeSlot::Error));
    EXPECT_FALSE(v.text("Ctrl+Shift+W Close"));
    EXPECT_FLOAT_EQ(v.hit(TerminalStripKind::RestartHelper)->x + 61 + 8, 936 - 12);
}

TEST(TerminalPanelView, RowsAreBottomAlignedUnderTheHeader) {
    // 252 high: 210 units of area hold 10.5 rows.
    View v({0, 400, 1000, 252});
    v.one_block();
    v.paint();
    std::vector<Rect> bars = v.bars();
    ASSERT_EQ(bars.size(), 10u);
    // Half a row below the 34-unit header; the prompt line's bar starts 2 lower.
    EXPECT_EQ(bars.front(), (Rect{5, 444 + 2, 3, L - 2}));
    EXPECT_EQ(bars.back(), (Rect{5, 444 + 9 * L, 3, L}));
    EXPECT_EQ(v.bars().front().y, terminal_grid_rect(v.app.layout.terminal_panel, L).y + 2);

    // A 30-unit panel: the header alone.
    View low({0, 400, 1000, 30});
    low.one_block();
    low.paint();
    EXPECT_TRUE(low.bars().empty());
    EXPECT_TRUE(low.hit(TerminalStripKind::HidePanel));
    EXPECT_TRUE(low.hit(TerminalStripKind::Tab, 0));
}

TEST(TerminalPanelView, AHelperErrorTakesTheWholeGrid) {
    View v;
    v.one_block();
    v.app.focus = Focus::Terminal;
    v.app.terminal.helper_error = "zand-pty: not found";
    v.paint();
    const CanvasOp* error = v.text("zand-pty: not found");
    ASSERT_TRUE(error);
    EXPECT_EQ(error->rect.x, 14);
    EXPECT_EQ(error->color, v.color(ThemeSlot::Error));
    EXPECT_TRUE(v.bars().empty());
    EXPECT_TRUE(v.fills(ThemeSlot::ScrollbarThumb).empty());
    EXPECT_FALSE(v.app.frame.ime_area);
    // Without it the same tab shows its rows and its cursor's place.
    v.app.terminal.helper_error.reset();
    v.paint();
    EXPECT_FALSE(v.bars().empty());
    EXPECT_TRUE(v.app.frame.ime_area);
}

TEST(TerminalPanelView, AFoldShowsItsGroupedCountAndHovers) {
    View v;
    TerminalTab& tab = v.tab();
    tab.screen_top = 1'234'600;
    v.one_block(0);
    tab.blocks[0].output_end = 1'234'568;
    tab.folded_blocks = {1};
    // Scrolled to the top: the command line, then the fold's marker.
    tab.scroll_back = UINT64_MAX / 2;
    clamp_scroll_back(tab);
    const float y = 452 + L;
    for (bool hovered : {false, true}) {
        SCOPED_TRACE(hovered);
        if (hovered) v.app.frame.hover_target = {PointerTargetKind::TerminalGrid, 1, 0};
        v.paint();
        const CanvasOp* dots = v.text("⋯");
        const CanvasOp* count = v.text("1 234 567");
        const CanvasOp* unit = v.text("lines");
        ASSERT_TRUE(dots && count && unit);
        EXPECT_EQ(dots->rect.x, 14 + 8);
        EXPECT_EQ(count->rect.x, 22 + 5 + 6);
        EXPECT_EQ(unit->rect.x, 33 + 45 + 3);
        EXPECT_EQ(unit->color, v.color(hovered ? ThemeSlot::Text : ThemeSlot::TextSecondary));
        std::vector<const CanvasOp*> pills =
            v.fills(hovered ? ThemeSlot::SelectionFocused : ThemeSlot::HoverFill);
        ASSERT_FALSE(pills.empty());
        EXPECT_EQ(pills.back()->rect, (Rect{14, y + 2, 45 + 25 + 5 + 25, L - 4}));
        // The finished block's bar ends short of the marker's bottom.
        bool bar = false;
        for (const Rect& r : v.bars())
            bar |= r == Rect{5, y, hovered ? 4.0f : 3.0f, L - 2};
        EXPECT_TRUE(bar);
        EXPECT_FALSE(v.fills(ThemeSlot::GitAdded).empty());
    }
}

TEST(TerminalPanelView, GroupDigits) {
    const std::pair<uint64_t, std::string> cases[] = {
        {0, "0"}, {999, "999"}, {1000, "1 000"}, {12345, "12 345"}, {1234567, "1 234 567"},
    };
    for (const auto& [n, text] : cases)
        EXPECT_EQ(group_digits(n), text);
}

TEST(TerminalPanelView, TheCursorCoversAWideCharacter) {
    const std::pair<uint16_t, float> cases[] = {{0, C}, {1, 2 * C}, {3, C}};
    for (const auto& [column, width] : cases) {
        View v;
        v.app.focus = Focus::Terminal;
        v.tab().rows[0].text = "a中b";
        v.tab().cursor.column = column;
        v.paint();
        ASSERT_TRUE(v.app.frame.ime_area);
        EXPECT_EQ(*v.app.frame.ime_area, (ImeArea{14 + C * column, 452, width, L}));
    }
}

TEST(TerminalPanelView, ThePinnedCommandRowCoversTheTopRow) {
    View v;
    TerminalTab& tab = v.tab();
    tab.screen_top = 10;
    v.one_block();
    ASSERT_EQ(sticky_block(tab), 0u);
    v.paint();
    const Rect row{14, 452, 1000 - 22, L};
    size_t shadow = v.w.ops.size(), cover = v.w.ops.size();
    for (size_t i = 0; i < v.w.ops.size(); ++i) {
        const CanvasOp& op = v.w.ops[i];
        if (op.kind == CanvasOp::Kind::Shadow && op.rect == row && op.size == 6) shadow = i;
        if (op.kind == CanvasOp::Kind::Fill && op.rect == row &&
            op.color == v.color(ThemeSlot::EditorBackground))
            cover = i;
    }
    ASSERT_LT(shadow, v.w.ops.size());
    EXPECT_EQ(v.w.ops[shadow].color, v.color(ThemeSlot::BoxShadow));
    EXPECT_GT(cover, shadow);
    EXPECT_TRUE(v.text("$ ") && v.text("make"));
    bool bar = false;
    for (const Rect& r : v.bars())
        bar |= r == Rect{5, 452 + 2, 3, L - 4};
    EXPECT_TRUE(bar);
    // A held command row is painted as a row instead.
    TerminalRow command;
    command.text = "make";
    tab.sticky_row = {1, command};
    v.paint();
    EXPECT_FALSE(v.text("$ "));
}

} // namespace
} // namespace zand::app
