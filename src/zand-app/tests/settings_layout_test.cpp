// The settings panel's geometry and what its points hit.

#include "zand-app/settings/state/layout.h"

#include <gtest/gtest.h>

#include <cmath>

namespace zand::app {
namespace {

using Id = SettingsRowId;
using Kind = SettingsHit::Kind;

// The panel is 720 x 520 at (280, 140) in this window, which puts the body at (460, 192), 540 x
// 468. The numbers in the tests below follow from that.
constexpr Rect WINDOW{0, 0, 1280, 800};

// The defaults let a test name just what it is about. Mind that the order here differs from that
// of the input struct, where scroll and the edited row come before the lists.
SettingsLayout layout_of(SettingsPage page, Rect window = WINDOW, SettingsFormatLists lists = {},
                         const SettingsRow* editing = nullptr, float scroll = 0) {
    return settings_layout_of({window, page, scroll, editing, lists});
}

// A missing row is recorded as a failure and answered with an empty static row, so the caller
// still gets a valid reference and its checks can run on. A found row belongs to the layout, which
// has to outlive the reference.
const SettingsLayoutRow& row_of(const SettingsLayout& l, SettingsRow row) {
    const SettingsLayoutRow* r = l.find(row);
    EXPECT_TRUE(r) << "row " << uint64_t(row.id);
    static SettingsLayoutRow none;
    return r ? *r : none;
}

TEST(SettingsLayout, ThePanelKeepsItsMarginAndCentres) {
    struct Case {
        Rect window, panel;
    };
    // In the small window the 32 px margins decide: 500 - 64 = 436. In the large one the panel
    // stops at 720 x 520 and is centred: (1920 - 720) / 2 = 600. In the last, 65 - 64 leaves a
    // width of 1, while 63 - 64 would be negative and is held at 0.
    const Case cases[] = {
        {{0, 0, 500, 400}, {32, 32, 436, 336}},
        {{0, 0, 1920, 1080}, {600, 280, 720, 520}},
        {{10, 20, 65, 63}, {42, 52, 1, 0}},
    };
    for (const Case& c : cases) {
        SettingsLayout l = layout_of(SettingsPage::Editor, c.window);
        EXPECT_EQ(l.panel, c.panel) << c.window.width << "x" << c.window.height;
    }
    SettingsLayout l = layout_of(SettingsPage::Editor, {0, 0, 1920, 1080});
    // Page entries sit 8 px in from the panel's left edge and are 164 wide, filling the 180 px
    // column with 8 px to spare on either side. Header and body start to the right of it: 600 +
    // 180 = 780.
    EXPECT_EQ(l.page_items[2].second, (Rect{608, 355, 164, 30}));
    EXPECT_EQ(l.header, (Rect{780, 280, 540, 52}));
    // The close button is 12 px from the panel's top and right edges: 600 + 720 - 12 - 28 = 1280.
    EXPECT_EQ(l.close_button, (Rect{1280, 292, 28, 28}));
    EXPECT_EQ(l.body, (Rect{780, 332, 540, 468}));
}

TEST(SettingsLayout, ANarrowWindowLeavesNothingToHitButTheCloseButton) {
    // 60 px is less than the two margins together, so the widths come out as 0 and not negative.
    // The close button has a fixed size and stays usable.
    SettingsLayout l = layout_of(SettingsPage::Editor, {0, 0, 60, 400});
    EXPECT_EQ(l.panel.width, 0);
    EXPECT_EQ(l.close_button.width, 28);
    EXPECT_EQ(l.close_button.height, 28);
    for (const auto& [page, rect] : l.page_items)
        EXPECT_EQ(rect.width, 0);
    for (const SettingsLayoutRow& r : l.rows) {
        EXPECT_EQ(r.rect.width, 0);
        // A point on the left edge of a control without width must miss it, as a rectangle's right
        // edge doesn't belong to it.
        EXPECT_EQ(settings_hit_at(l, {}, r.control.x, r.control.y + 1), std::nullopt);
    }
    for (const Rect& box : l.group_boxes)
        EXPECT_EQ(box.width, 0);
}

TEST(SettingsLayout, RowsStackInBoxesWithTitlesAndAddRowsBelow) {
    // Editor page in a 1280 x 800 window: the body starts at y 192, boxes
    // at x 484, 492 wide; 16 px between boxes.
    SettingsLayout l = layout_of(SettingsPage::Editor);
    ASSERT_EQ(l.group_boxes.size(), 4u);
    EXPECT_EQ(l.group_boxes[0], (Rect{484, 192, 492, 80})); // two 40 px rows
    // 192 + 80 + 16 = 288. The box after it starts at 288 + 54 + 16 = 358, which is where the Auto
    // Save check below gets its y.
    EXPECT_EQ(l.group_boxes[1], (Rect{484, 288, 492, 54})); // a row with a description
    EXPECT_EQ(l.separators.front(), (Rect{498, 232, 464, 1}));
    // Controls end 10 px before the box's right edge, 766 + 200 = 976 - 10, and are centred in
    // their row: 192 + (40 - 28) / 2 = 198.
    EXPECT_EQ(row_of(l, {Id::EditorFont}).control, (Rect{766, 198, 200, 28}));
    EXPECT_EQ(row_of(l, {Id::AutoSave}).control, (Rect{934, 358 + 18, 32, 18}));
    // Four boxes of two, one, five and one rows with three gaps between them, then 24 px of space
    // at the end: 530 in all.
    EXPECT_FLOAT_EQ(l.content_height, 80 + 16 + 54 + 16 + 5 * 54 + 16 + 54 + 24);

    std::vector<std::string> format = {"python", "rust"};
    SettingsRow editing{Id::Formatter, "rust"};
    l = layout_of(SettingsPage::Format, WINDOW, {format, {}}, &editing);
    ASSERT_EQ(l.group_titles.size(), 2u);
    // The fixer list is empty: a title and its add row, but no box.
    ASSERT_EQ(l.group_boxes.size(), 2u);
    const Rect& tools = l.group_boxes[1];
    EXPECT_EQ(tools.height, 2 * 54);
    EXPECT_EQ(row_of(l, {Id::Formatter, "python"}).control.width, 150);
    // The row being edited gets a wider control, 290 instead of 150, to make room for its text
    // field.
    EXPECT_EQ(row_of(l, {Id::Formatter, "rust"}).control.width, 290);
    const SettingsLayoutRow& add = row_of(l, {Id::AddFormatterLanguage});
    EXPECT_EQ(add.rect, (Rect{484, tools.y + tools.height + 8, 120, 30}));
    // An add row has no label apart from its button, so the whole rectangle can be clicked.
    EXPECT_EQ(add.control, add.rect);
    const SettingsLayoutRow& add_fix = row_of(l, {Id::AddFixerLanguage});
    // With no box in between, the add row follows the 26 px title after the same 8 px gap.
    EXPECT_EQ(l.group_titles[1].first.y + 26 + 8, add_fix.rect.y);
    // Content height counts from the body's top, so the 192 is taken off again.
    EXPECT_FLOAT_EQ(l.content_height, add_fix.rect.y + 30 + 24 - 192);

    EXPECT_FLOAT_EQ(layout_of(SettingsPage::Keys).content_height, 24);
    EXPECT_TRUE(layout_of(SettingsPage::Keys).rows.empty());
}

TEST(SettingsLayout, ScrollMovesRowsButNotTheFrame) {
    SettingsLayout still = layout_of(SettingsPage::Appearance);
    SettingsLayout scrolled = layout_of(SettingsPage::Appearance, WINDOW, {}, nullptr, 100);
    EXPECT_EQ(scrolled.body, still.body);
    EXPECT_FLOAT_EQ(scrolled.content_height, still.content_height);
    EXPECT_EQ(scrolled.rows[0].rect.y, still.rows[0].rect.y - 100);
    // The theme cards: two lines of cards with their names and a gap.
    const SettingsLayoutRow& cards = row_of(still, {Id::LightTheme});
    // Four columns with three gaps of 14 px: (464 - 42) / 4 = 105.5, rounded down to 105.
    SettingsCardGrid grid = settings_card_grid(464);
    EXPECT_EQ(grid.card_width, 105);
    EXPECT_EQ(grid.preview_height, 66);
    // Each line of cards is a 66 px preview and 24 px for the name. Two lines, the 14 px gap and
    // 14 px of padding above and below make 222.
    EXPECT_EQ(cards.rect.height, 2 * (66 + 24) + 14 + 28);
    EXPECT_EQ(cards.control, (Rect{498, cards.rect.y + 14, 464, cards.rect.height - 28}));
}

TEST(SettingsLayout, HitsFirstMatchWins) {
    std::vector<std::string> format = {"python"};
    SettingsLayout editor = layout_of(SettingsPage::Editor);
    SettingsLayout look = layout_of(SettingsPage::Appearance);
    SettingsLayout fmt = layout_of(SettingsPage::Format, WINDOW, {format, {}});
    SettingsLayout keys = layout_of(SettingsPage::Keys);
    const Rect size = row_of(editor, {Id::EditorFontSize}).control;
    const Rect mode = row_of(look, {Id::ThemeMode}).control;
    const Rect cards = row_of(look, {Id::LightTheme}).control;
    const Rect tool = row_of(fmt, {Id::Formatter, "python"}).control;
    const Rect wrap = row_of(editor, {Id::WordWrap}).control;
    // Made up by hand, to the left of the tool control. Links are not part of the layout; they are
    // handed to the hit test separately.
    const Rect link{tool.x - 200, tool.y + 20, 80, 20};
    std::vector<SettingsLinkRect> links = {{{Id::Formatter, "python"}, link}};
    const float mid = size.y + 14;
    // The case keeps a reference to its layout, so the layouts above must stay alive while the
    // table is used.
    struct Case {
        const char* name;
        const SettingsLayout& layout;
        float x, y;
        std::optional<SettingsHit> hit;
    };
    // Left and top edges belong to a target, right and bottom edges don't. The stepper answers in
    // 28 px at either end. The first segment covers x 2 to 70 and the second starts at 72. Cards
    // step by 105 + 14 = 119 across and 90 + 14 = 104 down, so the point (120, 105) is in column 1
    // of the second line: 4 + 1 = card 5. The record button lies inside the search field and has
    // to be tried before it.
    const Case cases[] = {
        {"stepper right - 28", editor, size.x + size.width - 28, mid,
         SettingsHit::of_row(Kind::StepUp, {Id::EditorFontSize})},
        {"stepper left + 28", editor, size.x + 28, mid, std::nullopt},
        {"stepper left", editor, size.x, mid, SettingsHit::of_row(Kind::StepDown, {Id::EditorFontSize})},
        {"stepper right edge", editor, size.x + size.width, mid, std::nullopt},
        {"toggle", editor, wrap.x + 1, wrap.y + 1, SettingsHit::of_row(Kind::Toggle, {Id::WordWrap})},
        {"label of a toggle", editor, wrap.x - 100, wrap.y + 1, std::nullopt},
        {"first segment", look, mode.x + 2, mode.y + 2, SettingsHit::of_mode(config::ThemeMode::Auto)},
        {"inset", look, mode.x + 1, mode.y + 10, std::nullopt},
        {"gap after the first segment", look, mode.x + 2 + 68, mode.y + 10, std::nullopt},
        {"second segment", look, mode.x + 72, mode.y + 10, SettingsHit::of_mode(config::ThemeMode::Light)},
        {"third segment's end", look, mode.x + 161.9f, mode.y + 10,
         SettingsHit::of_mode(config::ThemeMode::Dark)},
        {"right inset", look, mode.x + 162, mode.y + 10, std::nullopt},
        {"light card 0", look, cards.x, cards.y, SettingsHit::of_card(false, 0)},
        {"gap between cards", look, cards.x + 105 + 7, cards.y + 10, std::nullopt},
        {"light card 5", look, cards.x + 120, cards.y + 105, SettingsHit::of_card(false, 5)},
        {"gap between card lines", look, cards.x, cards.y + 90 + 7, std::nullopt},
        {"language", look, row_of(look, {Id::InterfaceLanguage}).control.x + 1,
         row_of(look, {Id::InterfaceLanguage}).control.y + 1,
         SettingsHit::of_row(Kind::Button, {Id::InterfaceLanguage})},
        {"tool row", fmt, tool.x + 1, tool.y + 1,
         SettingsHit::of_row(Kind::Field, {Id::Formatter, "python"})},
        {"add row", fmt, row_of(fmt, {Id::AddFixerLanguage}).rect.x + 1,
         row_of(fmt, {Id::AddFixerLanguage}).rect.y + 1,
         SettingsHit::of_row(Kind::Button, {Id::AddFixerLanguage})},
        {"not a drawn link", fmt, link.x + 1, link.y + 1, std::nullopt},
        {"close", editor, editor.close_button.x, editor.close_button.y, SettingsHit::of(Kind::Close)},
        {"page entry", editor, editor.page_items[5].second.x, editor.page_items[5].second.y,
         SettingsHit::of_page(SettingsPage::About)},
        {"record button", keys, keys.body.x + 24 + 492 - 28, keys.body.y + 8,
         SettingsHit::of(Kind::RecordKeys)},
        {"search field", keys, keys.body.x + 24, keys.body.y + 4, SettingsHit::of(Kind::ShortcutSearch)},
        {"below the search field", keys, keys.body.x + 24, keys.body.y + 36, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(settings_hit_at(c.layout, {}, c.x, c.y), c.hit) << c.name;
    // A link drawn in the last frame answers before the row under it.
    EXPECT_EQ(settings_hit_at(fmt, links, link.x + 1, link.y + 1),
              SettingsHit::of_row(Kind::InstallLink, {Id::Formatter, "python"}));
    // Rows scrolled under the header answer nothing there.
    SettingsLayout scrolled = layout_of(SettingsPage::Editor, WINDOW, {}, nullptr, 20);
    const Rect font = row_of(scrolled, {Id::EditorFont}).control;
    // The control's top is at 198 - 20 = 178, above the body's 192, and its bottom at 206. The
    // part under the header must not answer, while the 14 px still showing must.
    EXPECT_LT(font.y, scrolled.body.y);
    EXPECT_EQ(settings_hit_at(scrolled, {}, font.x + 1, font.y + 1), std::nullopt);
    EXPECT_EQ(settings_hit_at(scrolled, {}, font.x + 1, scrolled.body.y + 1),
              SettingsHit::of_row(Kind::Field, {Id::EditorFont}));
}

TEST(SettingsLayout, ThemeCardsSitInFourColumns) {
    struct Case {
        size_t first, end;
        float x, y;
        std::optional<size_t> card;
    };
    // A 600 px grid from (10, 20): cards 139 x 111, steps of 153 and 125.
    const float NaN = std::nanf("");
    // The card width is (600 - 42) / 4 = 139.5, rounded down. The first two values are a range of
    // card numbers whose end is excluded; numbering still starts at the grid's corner, so with a
    // range from 2 that corner is card 0 and gives nothing. NaN has to be turned away before a
    // column is computed, since converting it to an integer is undefined.
    const Case cases[] = {
        {0, 12, 10, 20, 0},
        {0, 12, 10 + 138.9f, 20 + 110.9f, 0},
        {0, 12, 10 + 139, 20 + 50, std::nullopt}, // the gap after a card
        {0, 12, 10 + 153, 20, 1},
        {0, 12, 10 + 3 * 153 + 138, 20, 3},
        {0, 12, 10 + 4 * 153, 20, std::nullopt}, // right of the grid
        {0, 12, 10, 20 + 111, std::nullopt},     // the gap below a card
        {0, 12, 10 + 153, 20 + 125, 5},
        {0, 5, 10 + 153, 20 + 125, std::nullopt}, // past the range
        {2, 12, 10, 20, std::nullopt},            // before it
        {0, 12, 9, 20, std::nullopt},
        {0, 12, NaN, 20, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(settings_grid_cell_at({10, 20, 600, 300}, c.first, c.end, c.x, c.y), c.card)
            << c.x << "," << c.y;
    // The three gaps alone need 42 px, which leaves no width for a card.
    EXPECT_EQ(settings_grid_cell_at({0, 0, 40, 40}, 0, 12, 0, 0), std::nullopt) << "too narrow for a card";
    EXPECT_EQ(settings_card_rect({10, 20, 600, 300}, 5), (Rect{163, 145, 139, 111}));
}

} // namespace
} // namespace zand::app
