// The table cell popup on a logging canvas with fonts of fixed advances
// (U = 13: each char 6.5 wide, lines L = 20 apart): wrapping, width,
// height, placement, scrolling and the kept lines.

#include "zand-app/app/app.h"
#include "zand-app/frame/state/popup_menu.h"
#include "zand-app/kit/theme_slot.h"
#include "zand-app/layout/state/layout.h"
#include "zand-app/preview/paint/cell_popup.h"
#include "zand-app/preview/state/table_cursor_state.h"
#include "zand-app/settings/state/layout.h"
#include "zand-app/tests/logged_canvas.h"
#include "zand-render/canvas.h"
#include "zand-render/theme.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace zand;
using namespace zand::app;
using render::Rect;

namespace {

using Lines = std::vector<std::string>;

struct Popup : test::LoggedCanvasWindow {
    Popup() : LoggedCanvasWindow(1000, 800, 13) { app.table_cursor.layout.emplace(); }
    Rect draw(const Rect& area, const Rect& cell, std::string_view text, float scroll = 0,
              CellPopupIdentity id = {1, nullptr, 0, 0, 0}) {
        ops.clear();
        lines = draw_cell_popup(app, *canvas, {area, cell}, id, text, scroll);
        return app.table_cursor.layout->detail;
    }
    size_t lines = 0;
};

// Each char 5 wide (size 10), limit 25: five chars a line.
TEST(CellPopup, WrapsGreedilyCharByChar) {
    Popup p;
    struct Case {
        std::string_view text;
        Lines lines;
    };
    const Case cases[] = {
        {"abcdefghijkl", {"abcde", "fghij", "kl"}},
        {"ab cdefg", {"ab ", "cdefg"}}, // after the last space that fits
        {"ab cd efgh", {"ab cd", "efgh"}},
        {"abcde，fg", {"abcde，", "fg"}},
        {"abcde)fg", {"abcde)", "fg"}},
        {"abcde fg", {"abcde", "fg"}},  // the space that would start a line goes
        {" abcdefg", {" abcd", "efg"}}, // a leading space is no break point
        {"one\r\ntwo\n\nend", {"one", "two", "", "end"}},
        {"", {""}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(wrap_cell_text(p.canvas->fonts, c.text, 10, 25), c.lines) << c.text;
}

TEST(CellPopup, WidthFollowsTheCellWithinBounds) {
    Popup p;
    const Rect area{0, 0, 1000, 700};
    const std::string text(200, 'x');
    EXPECT_EQ(p.draw(area, {10, 10, 100, 26}, text).width, 280);
    EXPECT_EQ(p.draw(area, {10, 10, 900, 26}, text).width, 480);
    EXPECT_EQ(p.draw(area, {10, 10, 400, 26}, text).width, 400);
    // A narrow area takes what it has, and one of 32 none.
    EXPECT_EQ(p.draw({0, 0, 208, 700}, {10, 10, 100, 26}, text).width, 200);
    p.draw({0, 0, 32, 700}, {10, 10, 100, 26}, text);
    EXPECT_EQ(p.lines, 0u);
    EXPECT_TRUE(p.ops.empty());
}

TEST(CellPopup, HeightIsCappedAndTheTextScrolls) {
    Popup p;
    const std::string text(2000, 'x');
    const Rect popup = p.draw({0, 0, 1000, 200}, {10, 4, 100, 26}, text, 1e9);
    // max(L + 24, 0.6 × 192) = 115.2, rounded.
    EXPECT_EQ(popup.height, 115);
    const float largest = float(p.lines) * 20 - (115 - 24);
    EXPECT_FLOAT_EQ(p.app.table_cursor.layout->detail_max_scroll, largest);
    // Scrolled to the end: the thumb sits at the bottom of its track.
    auto thumb = std::find_if(p.ops.begin(), p.ops.end(), [&](const render::CanvasOp& op) {
        return op.color == p.app.theme->color(ThemeSlot::ScrollbarThumb);
    });
    ASSERT_NE(thumb, p.ops.end());
    EXPECT_NEAR(thumb->rect.y + thumb->rect.height, popup.y + 6 + (115 - 12), 0.01);

    // A short text is as high as its lines.
    EXPECT_EQ(p.draw({0, 0, 1000, 700}, {10, 10, 100, 26}, "two\nlines", 0, {1, nullptr, 0, 0, 1}).height,
              24 + 2 * 20);
    EXPECT_EQ(p.app.table_cursor.layout->detail_max_scroll, 0);
}

TEST(CellPopup, PlacedBelowElseAboveElsePushedUp) {
    Popup p;
    const Rect area{0, 0, 1000, 300};
    const std::string text = "a\nb\nc"; // 84 high
    EXPECT_EQ(p.draw(area, {500, 20, 100, 26}, text), (Rect{500, 50, 280, 84}));
    EXPECT_EQ(p.draw(area, {500, 250, 100, 26}, text), (Rect{500, 250 - 4 - 84, 280, 84}));
    // Too far right: moved left to stay inside.
    EXPECT_EQ(p.draw(area, {900, 20, 100, 26}, text).x, 1000 - 4 - 280);
    // Neither below nor above a tall cell: against the bottom of the area.
    const Rect tall{10, 40, 100, 200};
    EXPECT_EQ(p.draw(area, tall, text).y, 300 - 4 - 84);
    // And never above the area's top when the area is too low.
    const std::string many(2000, 'x');
    const Rect low{0, 100, 1000, 40};
    EXPECT_EQ(p.draw(low, {10, 100, 100, 20}, many).y, 104);
}

TEST(CellPopup, KeepsItsLinesForTheSameCellWidthAndSize) {
    Popup p;
    const Rect area{0, 0, 1000, 700};
    auto workbook = std::make_shared<int>(0);
    p.draw(area, {10, 10, 100, 26}, "first text", 0, {1, workbook, 0, 2, 3});
    // The same cell: its kept lines, whatever text is passed.
    p.draw(area, {10, 10, 100, 26}, "other", 0, {1, workbook, 0, 2, 3});
    EXPECT_EQ(p.app.table_cursor.popup_lines->lines, Lines{"first text"});
    // Another cell, another workbook or another width: wrapped again.
    p.draw(area, {10, 10, 100, 26}, "other", 0, {1, workbook, 0, 2, 4});
    EXPECT_EQ(p.app.table_cursor.popup_lines->lines, Lines{"other"});
    p.draw(area, {10, 10, 100, 26}, "again", 0, {1, std::make_shared<int>(0), 0, 2, 4});
    EXPECT_EQ(p.app.table_cursor.popup_lines->lines, Lines{"again"});
    p.draw(area, {10, 10, 300, 26}, "wider", 0, {1, workbook, 0, 2, 4});
    EXPECT_EQ(p.app.table_cursor.popup_lines->lines, Lines{"wider"});
}

} // namespace
