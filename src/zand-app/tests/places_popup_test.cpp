// The places popup painted through a logging canvas whose fonts advance
// every char by half the size: UI 10 (small 9), editor 12 (6 px columns).

#include "zand-app/app/app.h"
#include "zand-app/app/state/result_channels.h"
#include "zand-app/app/state/window_state.h"
#include "zand-app/editor/definition/places_popup.h"
#include "zand-app/editor/state/navigation_state.h"
#include "zand-app/frame/state/popup_menu.h"
#include "zand-app/kit/theme_slot.h"
#include "zand-app/settings/state/layout.h"
#include "zand-app/tests/logged_canvas.h"
#include "zand-i18n/ui_language.h"
#include "zand-navigation/places.h"
#include "zand-render/canvas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace zand;
using namespace zand::app;
using navigation::Place;
using navigation::PlaceKind;
using render::CanvasOp;
using render::Rect;

namespace {

// A corner away from the origin, so a position painted without the popup's offset can't pass the
// checks.
constexpr float X = 100, Y = 50;

struct Popup : test::LoggedCanvasWindow {
    // Read as a member initializer, so it holds the language from before the constructor body
    // switches to English; the destructor puts it back for the tests that follow.
    i18n::UiLanguage saved_language = i18n::current_ui_language();

    Popup() : LoggedCanvasWindow(900, 600, 10) {
        i18n::set_current_ui_language(i18n::UiLanguage::EnUS);
        app.quick_open.visible = true;
        app.quick_open.places_anchor = 0;
        app.focus = Focus::QuickOpen;
    }
    ~Popup() { i18n::set_current_ui_language(saved_language); }

    // Fills the popup and lists each item as a result, as if nothing were filtered. Query,
    // selection and scroll stay as they were, so a test that wants a filtered list overwrites the
    // results after this call.
    void places(PlaceKind kind, std::vector<Place> items, std::string name = "area") {
        app.places_popup = std::make_shared<PlacesPopup>();
        app.places_popup->kind = kind;
        app.places_popup->name = std::move(name);
        app.places_popup->document_title = "main.c";
        app.places_popup->items = std::move(items);
        app.quick_open.results.clear();
        for (size_t i = 0; i < app.places_popup->items.size(); ++i)
            app.quick_open.results.push_back(i);
    }
    // The log holds the last paint only. Pointers from text() and fills() point into it and must
    // not be used after the next paint.
    std::optional<ImeArea> paint(Rect rect, std::optional<size_t> hovered = std::nullopt, bool caret = true) {
        ops.clear();
        return app.draw_places_popup(*canvas, rect, hovered, caret);
    }
    // Matches a whole text run, not a part of one: looking for “geom.c” doesn't find a footer such
    // as “geom.c:3”. Null when nothing was painted with exactly that text.
    const CanvasOp* text(std::string_view t) const {
        for (const CanvasOp& op : ops)
            if (op.kind == CanvasOp::Kind::Text && op.text == t) return &op;
        return nullptr;
    }
    std::vector<const CanvasOp*> fills(ThemeSlot slot) const {
        std::vector<const CanvasOp*> out;
        for (const CanvasOp& op : ops)
            if (op.kind == CanvasOp::Kind::Fill && op.color == app.theme->color(slot)) out.push_back(&op);
        return out;
    }
};

Place usage(std::string shown_path, uint64_t line, std::string preview,
            std::vector<navigation::PreviewRange> ranges) {
    // A braced list is evaluated from left to right, so the full path is built from shown_path
    // before the next element moves it away.
    return {0,   "/srv/project/" + shown_path, std::move(shown_path), std::move(preview), std::move(ranges),
            line};
}

std::vector<Place> three_usages() {
    return {usage("geom.c", 0, "int area(int w);", {{4, 8}}), usage("util.c", 4, "x = area(2);", {{4, 8}}),
            usage("main.c", 9, "return area(3);", {{7, 11}})};
}

TEST(PlacesPopupPaint, QueryChipAndCaretOnlyWithAQuery) {
    Popup p;
    p.places(PlaceKind::Usages, three_usages());
    // Without a query: the plain total, no chip, no caret, no input area.
    EXPECT_FALSE(p.paint({X, Y, 500, 300}));
    EXPECT_TRUE(p.text("3 usages"));
    EXPECT_TRUE(p.fills(ThemeSlot::PressedFill).empty());
    EXPECT_TRUE(p.fills(ThemeSlot::Cursor).empty());

    (void)p.app.quick_open.query.set_text("ar");
    const std::optional<ImeArea> caret = p.paint({X, Y, 500, 300});
    ASSERT_TRUE(caret);
    const CanvasOp* query = p.text("ar");
    ASSERT_TRUE(query);
    // Two chars at 5 px each end 10 px after the query's start, and the caret stands 1 px further.
    EXPECT_FLOAT_EQ(caret->x, query->rect.x + 10 + 1);
    EXPECT_EQ(caret->y, Y + 11);
    // The header is 36 px high; 11 px left free above and below give a caret of 14 px.
    EXPECT_EQ(caret->height, 36 - 22);
    EXPECT_EQ(p.fills(ThemeSlot::PressedFill).size(), 1u) << "the chip";
    EXPECT_EQ(p.fills(ThemeSlot::Cursor).size(), 1u) << "the caret in its visible phase";
    EXPECT_TRUE(p.text("3 / 3 usages"));

    // Blinked off: not painted, still reported; focus elsewhere: not reported.
    EXPECT_TRUE(p.paint({X, Y, 500, 300}, std::nullopt, false));
    EXPECT_TRUE(p.fills(ThemeSlot::Cursor).empty());
    p.app.focus = Focus::Editor;
    EXPECT_FALSE(p.paint({X, Y, 500, 300}, std::nullopt, false));
}

TEST(PlacesPopupPaint, CountsFilteredTotalsAndEmptyList) {
    Popup p;
    p.places(PlaceKind::Usages, three_usages());
    (void)p.app.quick_open.query.set_text("nothing");
    p.app.quick_open.results.clear();
    p.paint({X, Y, 500, 300});
    EXPECT_TRUE(p.text("0 / 3 usages"));
    const CanvasOp* none = p.text("No matches");
    ASSERT_TRUE(none);
    EXPECT_EQ(none->rect.x, X + 40);
    EXPECT_FALSE(p.text("geom.c")) << "no rows";

    // An item without ranges counts 1, one with two counts 2.
    std::vector<Place> items = three_usages();
    items[0].highlights.clear();
    items[1].highlights.push_back({9, 10});
    p.places(PlaceKind::Definitions, items);
    // Item 1 alone is shown. The items count 1 (no ranges), 2 and 1, so the total is 4 and the
    // shown part 2. The query set earlier is still there, hence the form with a slash.
    p.app.quick_open.results = {1};
    p.paint({X, Y, 500, 300});
    EXPECT_TRUE(p.text("2 / 4 definitions"));
}

TEST(PlacesPopupPaint, BookmarksShowTitleWithoutSuffixOrFileNames) {
    Popup p;
    p.places(PlaceKind::Bookmarks,
             {usage("geom.c", 2, "int area;", {}), usage("geom.c", 11, "area = 1;", {})}, "");
    p.paint({X, Y, 500, 300});
    EXPECT_TRUE(p.text("Bookmarks"));
    EXPECT_FALSE(p.text(" — Usages"));
    EXPECT_FALSE(p.text(" — Definitions"));
    EXPECT_FALSE(p.text("geom.c"));
    const CanvasOp* line = p.text("12");
    ASSERT_TRUE(line);
    EXPECT_EQ(line->rect.x, X + 40) << "the line label takes the name's place";
    // The column holds the widest line label only.
    EXPECT_FLOAT_EQ(p.app.places_popup->name_column.width, 2 * 4.5f);
    EXPECT_TRUE(p.text("main.c")) << "the document title";

    // Usages: name, suffix, then the file names before their line labels.
    p.places(PlaceKind::Usages, three_usages());
    p.paint({X, Y, 500, 300});
    EXPECT_TRUE(p.text("area"));
    EXPECT_TRUE(p.text(" — Usages"));
    const CanvasOp* name = p.text("util.c");
    const CanvasOp* label = p.text("5");
    ASSERT_TRUE(name && label);
    // “util.c” takes 6 chars of 5 px from the name's start at 40, then comes a 6 px gap: the label
    // begins at X + 76.
    EXPECT_FLOAT_EQ(label->rect.x, X + 40 + 6 * 5 + 6);
}

TEST(PlacesPopupPaint, PreviewSkipsToItsFirstMatch) {
    Popup p;
    // geom.c (30) + 6 + "1" (4.5): the preview starts at 40 + 40.5 + 16 and
    // ends 12 px before the edge: 40 columns of 6 px and 1.5 px over.
    const float width = 350;
    const float left = X + 40 + 40.5f + 16;
    // Q is char 19, the first one kept when 19 are skipped, so it shows exactly where the cut
    // falls. The match at 50..55 lies well past the 40 columns that fit.
    std::string preview(19, 'z');
    preview += 'Q';
    preview += std::string(60, 'a');
    const std::string indented = "    area(1);";
    std::vector<Place> items = {usage("geom.c", 0, preview, {{50, 55}})};
    const std::vector<navigation::UsagePosition> occurrence = {{0, 2}}; // inside the indentation
    const std::vector<uint8_t> flag = {1};
    std::vector<Place> from_indent = navigation::usage_place_items(
        occurrence, flag, std::nullopt, 4, platform::Rope(indented), "/p/geom.c", "geom.c");
    ASSERT_EQ(from_indent.size(), 1u);
    items.push_back(from_indent[0]);
    p.places(PlaceKind::Usages, items);
    p.paint({X, Y, width, 300});

    const std::vector<const CanvasOp*> boxes = p.fills(ThemeSlot::MatchHighlight);
    ASSERT_EQ(boxes.size(), 2u);
    // 19 chars skipped, "…" in column 0, the match on columns 32..36: it
    // ends 3 columns before the edge.
    EXPECT_TRUE(p.text("\u2026"));
    EXPECT_FALSE(p.text("z"));
    const CanvasOp* first = p.text("Q");
    ASSERT_TRUE(first);
    EXPECT_NEAR(first->rect.x, left + 6, 0.5f);
    // With 19 chars skipped and “…” in column 0, char n lands on column n - 18: Q on 1, the
    // match's chars 50 to 54 on 32 to 36. Its box reaches 2 px past both ends.
    EXPECT_FLOAT_EQ(boxes[0]->rect.x, left + 32 * 6 - 2);
    EXPECT_FLOAT_EQ(boxes[0]->rect.x + boxes[0]->rect.width, left + 37 * 6 + 2);
    // Rows start 6 px under the 36 px header. A box keeps 3 px from the top and bottom of its 24
    // px row, which leaves 18.
    EXPECT_EQ(boxes[0]->rect.y, Y + 42 + 3);
    EXPECT_EQ(boxes[0]->rect.height, 18);
    // A usage found inside the indentation is boxed from the preview's start.
    EXPECT_FLOAT_EQ(boxes[1]->rect.x, left - 2);
    EXPECT_FLOAT_EQ(boxes[1]->rect.width, 4 * 6 + 4);
}

TEST(PlacesPopupPaint, LowPopupsLoseListThenFooterRoom) {
    struct Case {
        float height;
        bool list;
        float footer; // 0: none
    };
    // The list is there once the popup is higher than the 36 px header. The footer takes what is
    // left below it, up to 28 px: 50 gives 14, 63 gives 27, and 64 or 300 give 28.
    const Case cases[] = {{20, false, 0}, {36, false, 0}, {37, true, 1},  {50, true, 14},
                          {63, true, 27}, {64, true, 28}, {300, true, 28}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.height);
        Popup p;
        p.places(PlaceKind::Usages, three_usages());
        p.app.quick_open.selected = 1;
        p.paint({X, Y, 500, c.height});
        EXPECT_TRUE(p.text("3 usages")) << "the header always";
        EXPECT_EQ(p.fills(ThemeSlot::PopupBackground).size(), 1u) << "the background";
        const std::vector<const CanvasOp*> dividers = p.fills(ThemeSlot::Separator);
        EXPECT_EQ(dividers.size(), size_t(c.list) + size_t(c.footer > 0));
        if (c.list) {
            // The header's divider is painted first and the footer's last. At height 37 both lie
            // at Y + 36, yet they are still two fills.
            EXPECT_EQ(dividers[0]->rect.y, Y + 36);
        }
        if (c.footer > 0) {
            EXPECT_EQ(dividers.back()->rect.y, Y + c.height - c.footer);
            EXPECT_TRUE(p.text("util.c:5"));
        } else {
            EXPECT_FALSE(p.text("util.c:5"));
        }
    }
}

TEST(PlacesPopupPaint, HoverColourOnlyOffTheSelectedRow) {
    struct Case {
        size_t selected;
        std::optional<size_t> hovered;
        size_t hover_fills;
    };
    // Hovering the selected row adds nothing to its selection colour, and index 7 lies past the
    // three rows, so neither paints a hover fill.
    const Case cases[] = {{0, 1, 1}, {1, 1, 0}, {0, std::nullopt, 0}, {0, 7, 0}};
    for (const Case& c : cases) {
        Popup p;
        p.places(PlaceKind::Usages, three_usages());
        p.app.quick_open.selected = c.selected;
        p.paint({X, Y, 500, 300}, c.hovered);
        const std::vector<const CanvasOp*> hover = p.fills(ThemeSlot::HoverFill);
        const std::vector<const CanvasOp*> selected = p.fills(ThemeSlot::SelectionFocused);
        ASSERT_EQ(hover.size(), c.hover_fills);
        ASSERT_EQ(selected.size(), 1u);
        EXPECT_EQ(selected[0]->rect.y, Y + 42 + 24 * float(c.selected) + 1);
        if (!hover.empty()) {
            EXPECT_EQ(hover[0]->rect.y, Y + 42 + 24 * float(*c.hovered) + 1);
        }
    }
}

TEST(PlacesPopupPaint, ScrolledRowsAndStaleIndexes) {
    Popup p;
    std::vector<Place> items;
    for (uint64_t line = 0; line < 40; ++line)
        items.push_back(usage("geom.c", line, "area", {{0, 4}}));
    p.places(PlaceKind::Usages, items);
    // This becomes row 40, behind rows 0 to 39, and points past the 40 items; painting has to
    // check the index before it reads an item.
    p.app.quick_open.results.push_back(99); // filtered before the items shrank
    // Row 39 spans 936 to 960 and row 40 spans 960 to 984, so a 24 px view from 948 cuts both in
    // half.
    p.app.quick_open.scroll = 24 * 39 + 12;
    p.app.quick_open.selected = 40;
    p.paint({X, Y, 500, 100});
    // A 24 px list: half of row 39 and half of row 40, which is no item.
    EXPECT_TRUE(p.text("40"));
    // Labels are one higher than the row here: “40” belongs to row 39, while “39” would be row 38,
    // which is scrolled out.
    EXPECT_FALSE(p.text("39"));
    EXPECT_TRUE(p.fills(ThemeSlot::SelectionFocused).empty()) << "a stale selected row gets no highlight";
    EXPECT_FALSE(std::any_of(p.ops.begin(), p.ops.end(), [](const CanvasOp& op) {
        return op.text.starts_with("geom.c:");
    })) << "nor footer text";
}

} // namespace
