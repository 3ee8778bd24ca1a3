/*
 * Paints the toolbar that floats above a Markdown table and checks it in two records: the drawing
 * operations on a test canvas and the click regions the painter hands back. Each `run` starts both
 * afresh, so a test can paint again with another alignment, pointer or language and compare.
 * Drawing operations are mostly found by their theme colour, and positions are worked out from the
 * table's left and top edges. The labels depend on the process-wide interface language, so the
 * fixture sets it to English around each test.
 */
#include "preview_paint_fixture.h"

#include "zand-app/kit/theme_slot.h"
#include "zand-app/preview/paint/table_menu.h"
#include "zand-app/kit/themes.h"
#include "zand-i18n/ui_language.h"

#include <gtest/gtest.h>

namespace zand::app {
namespace {

using render::CanvasOp;
using render::Color;
using render::Rect;

// The alpha sets a tint apart from the full colour: a button's accent background and its accent
// bars come from the same slot but are counted separately.
Color tinted(Color color, float alpha) {
    color.a = alpha;
    return color;
}

struct TableMenu : ::testing::Test {
    test::PaintCanvas paint;
    std::vector<PreviewRegion> regions;
    // The top at 50 is the source of the 52 in the sticking test. The width of 400 is less than
    // the toolbar needs.
    const Rect pane{0, 50, 400, 250};

    void SetUp() override { i18n::set_current_ui_language(i18n::UiLanguage::EnUS); }
    // Runs after a failed assertion too, so a test that switched to Chinese can't change the
    // labels of the next one.
    void TearDown() override { i18n::set_current_ui_language(i18n::UiLanguage::EnUS); }
    void run(TableMenuRequest request, std::optional<std::pair<float, float>> pointer = std::nullopt) {
        // Without this, the regions of an earlier run could remain in front and the indexes below
        // would point at old buttons.
        regions.clear();
        render::Canvas canvas = paint.canvas();
        paint_table_menu(canvas, pane, request, pointer, paint.theme, regions);
    }
    static Rect rect_of(const PreviewRegion& r) { return {r.x, r.y, r.width, r.height}; }
    const Color& slot(ThemeSlot i) const { return paint.theme.color(i); }
    std::vector<CanvasOp> fills_of(const Color& color) const { return paint.fills_of(color); }
};

TEST_F(TableMenu, EightButtonsInFourGroups) {
    run({0, 30, 200});
    ASSERT_EQ(regions.size(), 8u);
    const char* actions[] = {"left",   "center",     "right",         "row",
                             "column", "delete-row", "delete-column", "delete"};
    // Labels of 10, 13, 10, 13 and 12 chars at 6 px each, plus 16.
    const float widths[] = {20, 20, 20, 76, 94, 76, 94, 88};
    // The table's left edge plus 3 of padding. The first three buttons start at 33, 53 and 73; the
    // separator step then puts the fourth at 93 + 9 = 102.
    float x = 30 + 3;
    for (size_t i = 0; i < 8; ++i) {
        if (i == 3 || i == 5 || i == 7) x += 9;
        EXPECT_EQ(regions[i].action, table_action(actions[i])) << i;
        // 32 is the toolbar's height of 26 plus the gap of 6, so the body starts at 168 and the
        // buttons at 171. Their height of 20 leaves 3 below.
        EXPECT_EQ(rect_of(regions[i]), (Rect{x, 200 - 32 + 3, widths[i], 20})) << i;
        x += widths[i];
    }
    // The toolbar: its shadow, then its body 26 high, as wide as its
    // buttons, the padding and three separator steps.
    std::vector<CanvasOp> body = fills_of(slot(ThemeSlot::PopupBackground));
    ASSERT_EQ(body.size(), 1u);
    // 521 wide from x = 30, so it ends at 551, past the pane's right edge at 400. The toolbar
    // isn't squeezed to fit; the clip checked next cuts it off.
    EXPECT_EQ(body[0].rect, (Rect{30, 168, 488 + 6 + 27, 26}));
    EXPECT_EQ(body[0].clip, pane);
    ASSERT_EQ(paint.ops.front().kind, CanvasOp::Kind::Shadow);
    EXPECT_EQ(fills_of(slot(ThemeSlot::Divider)).size(), 3u);
}

TEST_F(TableMenu, SticksBelowThePanesTop) {
    struct Case {
        float table_top, menu_top;
    };
    // 6 above the table, but never above the pane's top + 2.
    for (Case c : {Case{200, 168}, Case{84, 52}, Case{83, 52}, Case{60, 52}, Case{-500, 52}}) {
        // A table top of 84 gives 84 - 32 = 52, exactly the limit. At 83 the result would be 51,
        // so the limit takes over and holds even for a table scrolled far out at -500.
        run({1, 30, c.table_top});
        EXPECT_EQ(fills_of(slot(ThemeSlot::PopupBackground)).at(0).rect.y, c.menu_top) << c.table_top;
        // The click regions move with the body; otherwise a stuck toolbar would be drawn in one
        // place and clicked in another.
        EXPECT_EQ(regions.at(0).y, c.menu_top + 3) << c.table_top;
    }
}

TEST_F(TableMenu, ActiveAlignmentWinsOverHover) {
    const Color active = tinted(slot(ThemeSlot::Accent), 0.18f), hover = tinted(slot(ThemeSlot::Text), 0.08f);
    // Alignment 0: nothing active, each button its own action.
    run({0, 30, 200});
    EXPECT_TRUE(fills_of(active).empty());
    EXPECT_EQ(regions[1].action, table_action("center"));

    // Alignment 2: the center button is tinted, its bars in the accent, and
    // a click on it takes the alignment away.
    run({2, 30, 200});
    ASSERT_EQ(fills_of(active).size(), 1u);
    EXPECT_EQ(fills_of(active)[0].rect, rect_of(regions[1]));
    // The four bars of the active icon, at full alpha, so the tinted background isn't among them.
    EXPECT_EQ(fills_of(slot(ThemeSlot::Accent)).size(), 4u);
    EXPECT_EQ(regions[0].action, table_action("left"));
    EXPECT_EQ(regions[1].action, table_action("none"));
    EXPECT_EQ(regions[2].action, table_action("right"));

    // The pointer on the active button keeps the active tint; on another
    // button (its top-left corner included) it shows the hover tint.
    const Rect center = rect_of(regions[1]), right = rect_of(regions[2]);
    run({2, 30, 200}, std::pair{center.x + 5, center.y + 5});
    EXPECT_EQ(fills_of(active).size(), 1u);
    EXPECT_TRUE(fills_of(hover).empty());
    run({2, 30, 200}, std::pair{right.x, right.y});
    EXPECT_EQ(fills_of(active).size(), 1u);
    ASSERT_EQ(fills_of(hover).size(), 1u);
    EXPECT_EQ(fills_of(hover)[0].rect, right);
    // The right and bottom edges are outside.
    for (std::pair<float, float> edge :
         {std::pair{right.x + right.width, right.y + 5}, std::pair{right.x + 5, right.y + right.height}}) {
        run({2, 30, 200}, edge);
        EXPECT_TRUE(fills_of(hover).empty());
    }
}

TEST_F(TableMenu, AlignmentIconsLineUpTheirBars) {
    run({0, 30, 200});
    std::vector<CanvasOp> bars = fills_of(slot(ThemeSlot::TextSecondary));
    ASSERT_EQ(bars.size(), 12u);
    for (size_t button = 0; button < 3; ++button) {
        const float cx = regions[button].x + 10;
        // The short bars are 8 wide. In a span from -6 to 6 around the centre they start at -6 for
        // left, -4 for center and -2 for right, where they end flush at 6.
        const float short_left[] = {cx - 6, cx - 4, cx - 2};
        for (size_t k = 0; k < 4; ++k) {
            const CanvasOp& bar = bars[button * 4 + k];
            EXPECT_FLOAT_EQ(bar.rect.y, 168 + 7.5f + 3.5f * float(k));
            EXPECT_FLOAT_EQ(bar.rect.height, 1.5f);
            EXPECT_FLOAT_EQ(bar.rect.x, k % 2 == 0 ? cx - 6 : short_left[button]) << button << k;
            EXPECT_FLOAT_EQ(bar.rect.width, k % 2 == 0 ? 12 : 8);
        }
    }
}

TEST_F(TableMenu, WidthsFollowTheLanguage) {
    run({0, 30, 200});
    const float english = regions.back().x + regions.back().width;
    i18n::set_current_ui_language(i18n::UiLanguage::ZhCN);
    run({0, 30, 200});
    // "插入行" and the others: 3, 3, 3, 3 and 4 chars at 6 px, plus 16.
    EXPECT_EQ(regions[3].width, 34);
    EXPECT_EQ(regions[7].width, 40);
    // The alignment buttons and separators keep their widths, so only the labels count: 428
    // becomes 176, and the right edge moves in by 252.
    EXPECT_EQ(regions.back().x + regions.back().width, english - (76 + 94 + 76 + 94 + 88) + (34 * 4 + 40));
    bool chinese_label = false;
    for (const CanvasOp& op : paint.ops)
        if (op.kind == CanvasOp::Kind::Text && op.text == "删除表格") chinese_label = true;
    EXPECT_TRUE(chinese_label);
}

} // namespace
} // namespace zand::app
