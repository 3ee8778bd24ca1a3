// The start page painted with a font set of fixed advances and read back
// from the canvas's operation log and the items it leaves for presses.

#include "zand-app/app/app.h"
#include "zand-app/app/state/window_state.h"
#include "zand-app/frame/state/start_page.h"
#include "zand-app/input/state/key_bindings.h"
#include "zand-app/input/state/press_kinds.h"
#include "zand-app/kit/theme_slot.h"
#include "zand-app/settings/state/layout.h"
#include "zand-app/tests/logged_canvas.h"
#include "zand-config/app_state.h"
#include "zand-i18n/ui_language.h"
#include "zand-platform/open_folder.h"
#include "zand-render/canvas.h"
#include "zand-render/font_set.h"
#include "zand-render/shape.h"
#include "zand-shell/fake_shell.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace zand;
using namespace zand::app;
using render::CanvasOp;
using render::Color;
using render::Rect;

namespace {

// The canvas reaches past the editor areas the tests set. With the default area the page runs from
// x 100 to 900 and y 40 to 740, so a clip that follows the canvas instead of the area gives other
// numbers.
constexpr uint32_t W = 1000, H = 800;
constexpr float UI_SIZE = 10;
// From the content's top to its first action row.
constexpr float FIRST_ROW = 104;

// A window whose start page is painted on demand. A test sets the recent list, the editor area or
// the hover target on app, calls paint(), then reads two results: the logged operations in ops for
// what is seen, and app.start_page.items for what can be pressed. The page object keeps its app
// between paints, so a test about stale texts must reuse one page, while independent cases take a
// fresh one.
struct StartPage : test::LoggedCanvasWindow {
    // The area starts away from the origin on both axes, so a page that forgot to add the area's x
    // or y would fail the position checks.
    StartPage() : LoggedCanvasWindow(W, H, UI_SIZE) { app.layout.editor_area = {100, 40, 800, 700}; }
    void paint() {
        // The log holds one frame. Clearing it also ends the life of pointers that text() gave
        // out, so look texts up again after a repaint.
        ops.clear();
        app.draw_start_page(*canvas);
    }
    // Replaces the list with n distinct folders, project0 upwards; with 0 the list is left empty.
    void recent(size_t n) {
        app.state.recent.clear();
        for (size_t i = 0; i < n; ++i)
            app.state.recent.push_back("/srv/data/project" + std::to_string(i));
    }
    const Color& slot(ThemeSlot n) const { return app.theme->color(n); }
    // Finds the first text operation with exactly these characters, or null if the frame has none.
    // The pointer leads into ops and holds until the next paint().
    const CanvasOp* text(std::string_view t) const {
        for (const CanvasOp& op : ops)
            if (op.kind == CanvasOp::Kind::Text && op.text == t) return &op;
        return nullptr;
    }
    const std::vector<StartPageItem>& items() const { return app.start_page.items; }
    // Worked back from the first action row, since the page stores no top of its own. It needs a
    // paint that left items: front() on an empty vector is undefined.
    float content_top() const { return items().front().rect.y - FIRST_ROW; }
    // The last item is the last row, because a recent row follows its remove button in the list.
    // Its lower edge is therefore the content's lower edge.
    float content_height() const {
        const Rect& last = items().back().rect;
        return last.y + last.height - content_top();
    }
    // The lines of the remove buttons' crosses: two strokes 1.25 wide in
    // theme colour 13.
    std::vector<std::array<float, 4>> crosses() const {
        std::vector<std::array<float, 4>> lines;
        for (const CanvasOp& op : ops) {
            // Stroke width and shape count are compared as well as the colour, so that other
            // strokes in the same secondary text colour are not taken for crosses.
            if (op.kind != CanvasOp::Kind::Stroke || op.color != slot(ThemeSlot::TextSecondary) ||
                op.size != 1.25f || op.shapes.size() != 2)
                continue;
            for (const render::Shape& shape : op.shapes)
                if (shape.kind == render::ShapeKind::line)
                    lines.push_back({shape.line.x0, shape.line.y0, shape.line.x1, shape.line.y1});
        }
        return lines;
    }
    // Counts by the colour value and not by the slot it came from, so two slots that share a
    // colour in the theme would be counted together.
    size_t count(CanvasOp::Kind kind, ThemeSlot color) const {
        return size_t(std::count_if(ops.begin(), ops.end(), [&](const CanvasOp& op) {
            return op.kind == kind && op.color == slot(color);
        }));
    }
};

} // namespace

TEST(StartPage, ContentSizeAndPlace) {
    // Heights follow from the rows: 104 above the first action and 4 rows of 32 give 232; a recent
    // section adds 48 and 32 for each row shown, so one folder gives 312 and eight give 536. The
    // width is the area's less 48, held between 0 and 420: 400 gives 352, and 30 gives 0. The top
    // is the centred position raised by 24, for instance 40 + 234 - 24 = 250, but at least 16
    // below the area's top.
    struct Case {
        const char* what;
        size_t recent;
        Rect area;
        float height, width, top;
        size_t recent_rows;
    };
    const Case cases[] = {
        {"no recent folder", 0, {100, 40, 800, 700}, 232, 420, 40 + (700 - 232) / 2 - 24, 0},
        {"ten recent folders show eight", 10, {100, 40, 800, 700}, 536, 420, 40 + (700 - 536) / 2 - 24, 8},
        {"narrow window", 1, {100, 40, 400, 700}, 312, 352, 40 + (700 - 312) / 2 - 24, 1},
        {"narrower than the margins", 0, {100, 40, 30, 700}, 232, 0, 40 + (700 - 232) / 2 - 24, 0},
        {"low window keeps 16 px at the top", 10, {100, 40, 800, 100}, 536, 420, 40 + 16, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new page for each case, so no items or kept texts come over from the previous size.
        StartPage page;
        page.recent(c.recent);
        page.app.layout.editor_area = c.area;
        page.paint();
        // Four actions plus a remove button and a row for each folder shown: eight folders make 20
        // items. This must stop the test on a mismatch, because the calls below read the first and
        // last item.
        ASSERT_EQ(page.items().size(), 4 + 2 * c.recent_rows);
        EXPECT_FLOAT_EQ(page.content_height(), c.height);
        EXPECT_FLOAT_EQ(page.content_top(), c.top);
        const Rect& first = page.items().front().rect;
        EXPECT_FLOAT_EQ(first.width, c.width);
        // The left edge is rounded to a whole pixel after centring; 100 + (800 - 420) / 2 is 290.
        EXPECT_FLOAT_EQ(first.x, std::round(c.area.x + (c.area.width - c.width) / 2));
        // The header depends on the list having entries, so an empty list leaves no heading
        // without rows.
        EXPECT_EQ(page.text("Recent") != nullptr, c.recent > 0);
        ASSERT_TRUE(page.text("zand"));
        EXPECT_FLOAT_EQ(page.text("zand")->size, UI_SIZE + 13);
        const CanvasOp* version = page.text("Version 0.1.452");
        ASSERT_TRUE(version);
        EXPECT_EQ(version->color, page.slot(ThemeSlot::TextDim));
        // Nothing lands outside the editor area.
        for (const CanvasOp& op : page.ops) {
            // The clip is what bounds the painted pixels, so the test compares its left and right
            // edges rather than the operation's own rect, which may be wider.
            EXPECT_GE(op.clip.x, c.area.x);
            EXPECT_LE(op.clip.x + op.clip.width, c.area.x + c.area.width);
        }
    }
}

TEST(StartPage, ActionsShowTheirShortcuts) {
    StartPage page;
    page.paint();
    // The three arrays run in parallel and in the order of the rows on the page; a new action
    // needs an entry at the same place in each.
    const uint64_t kinds[] = {START_PAGE_SETTINGS, START_PAGE_NEW_FILE, START_PAGE_OPEN_FILE,
                              START_PAGE_OPEN_FOLDER};
    const char* labels[] = {"Settings", "New File", "Open File", "Open Folder"};
    const Command commands[] = {Command::Settings, Command::NewFile, Command::OpenFile, Command::OpenFolder};
    ASSERT_EQ(page.items().size(), 4u);
    const float left = page.items()[0].rect.x, width = page.items()[0].rect.width;
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(labels[i]);
        const StartPageItem& item = page.items()[i];
        EXPECT_EQ(item.kind, kinds[i]);
        EXPECT_EQ(item.rect.height, 32);
        const CanvasOp* label = page.text(labels[i]);
        ASSERT_TRUE(label);
        EXPECT_FLOAT_EQ(label->rect.x, left + 36);
        // The expected shortcut is read from the key bindings instead of being written out, so
        // changing a binding does not break this test.
        const KeyBinding* binding = first_binding(commands[i]);
        ASSERT_TRUE(binding);
        const std::string shortcut = binding_text(*binding);
        const CanvasOp* pill_text = page.text(shortcut);
        ASSERT_TRUE(pill_text);
        // Measured with the canvas's own fonts at the small interface size, as the pill's width
        // depends on this text.
        const float tw = page.canvas->fonts.text_width(render::SLOT_INTERFACE, shortcut,
                                                       page.app.fonts.ui_font_size_small);
        // The row is inset by 6 on both sides, the pill is the text plus 14 and ends at the
        // inset's right edge, and the text starts 7 inside it. With a row at 290 and 420 wide that
        // is 697 - tw.
        EXPECT_FLOAT_EQ(pill_text->rect.x, left + 6 + (width - 12) - tw - 14 + 7);
    }
    // One pill for each of the four shortcuts. Nothing is hovered yet, which gives the zero below
    // its meaning for the later count of one.
    EXPECT_EQ(page.count(CanvasOp::Kind::Fill, ThemeSlot::PressedFill), 4u);
    EXPECT_EQ(page.count(CanvasOp::Kind::Fill, ThemeSlot::HoverFill), 0u);
    page.app.frame.hover_target = {PointerTargetKind::StartPageItem, START_PAGE_OPEN_FILE, 0};
    page.paint();
    EXPECT_EQ(page.count(CanvasOp::Kind::Fill, ThemeSlot::HoverFill), 1u);
}

TEST(StartPage, RecentRows) {
    StartPage page;
    // The root folder has no parent to show; the other two share one, so text("/srv/data") finds
    // the location of the upper of them.
    page.app.state.recent = {"/", "/srv/data/project", "/srv/data/x"};
    page.paint();
    ASSERT_EQ(page.items().size(), 4u + 6);
    // Each remove button is found before its row.
    for (uint64_t i = 0; i < 3; ++i) {
        const StartPageItem& remove = page.items()[4 + 2 * i];
        const StartPageItem& row = page.items()[5 + 2 * i];
        EXPECT_EQ(remove.kind, START_PAGE_REMOVE_RECENT);
        EXPECT_EQ(row.kind, START_PAGE_RECENT);
        EXPECT_EQ(remove.index, i);
        EXPECT_EQ(row.index, i);
        // The button lies inside its row, 4 from the top, right and bottom edges of the 32 high
        // row. The two rects overlap, so the order in the list decides which one a press meets
        // first.
        EXPECT_EQ(remove.rect, (Rect{row.rect.x + row.rect.width - 28, row.rect.y + 4, 24, 24}));
    }
    // "/" is its own name with no location; a normal folder shows its
    // parent after its name.
    const CanvasOp* root = page.text("/");
    ASSERT_TRUE(root);
    // Rows follow each other at 32, and a row without a location keeps its name at the same height
    // as the others.
    EXPECT_EQ(root->rect.y, page.text("project")->rect.y - 32);
    const CanvasOp* location = page.text("/srv/data");
    ASSERT_TRUE(location);
    EXPECT_FLOAT_EQ(location->rect.x, page.text("project")->rect.x + page.text("project")->rect.width + 10);
    // Version, two headers, and the two named rows' locations.
    EXPECT_EQ(page.count(CanvasOp::Kind::Text, ThemeSlot::TextDim), 5u);
    // The remove cross is painted only on the hovered row.
    EXPECT_TRUE(page.crosses().empty());

    struct Case {
        PointerTarget hover;
        size_t fills;
    };
    // Both targets name the folder at index 1. Hovering the row fills the row; hovering its button
    // fills the row and the button, hence two fills.
    for (const Case& c : {Case{{PointerTargetKind::StartPageItem, START_PAGE_RECENT, 1}, 1},
                          Case{{PointerTargetKind::StartPageItem, START_PAGE_REMOVE_RECENT, 1}, 2}}) {
        page.app.frame.hover_target = c.hover;
        page.paint();
        EXPECT_EQ(page.count(CanvasOp::Kind::Fill, ThemeSlot::HoverFill), c.fills);
        // Item 6 is 4 actions plus 2 items for folder 0, so it is the remove button of folder 1.
        const Rect& button = page.items()[6].rect;
        const float cx = button.x + 12, cy = button.y + 12;
        // Compared exactly and in order: the falling stroke first, then the rising one, both 6.5
        // wide and high around the button's centre. A second cross on another row would add lines
        // and fail here.
        EXPECT_EQ(page.crosses(),
                  (std::vector<std::array<float, 4>>{{cx - 3.25f, cy - 3.25f, cx + 3.25f, cy + 3.25f},
                                                     {cx - 3.25f, cy + 3.25f, cx + 3.25f, cy - 3.25f}}));
    }
}

// The page keeps its texts between frames: a changed recent list or
// language is shown at the next frame.
TEST(StartPage, TextsFollowTheRecentListAndTheLanguage) {
    StartPage page;
    page.app.state.recent = {"/srv/data/old"};
    page.paint();
    ASSERT_TRUE(page.text("old"));
    // The known folder moves from the first row to the second, so the page has to renew both the
    // new name and the old one's place.
    page.app.state.recent = {"/srv/other/new", "/srv/data/old"};
    page.paint();
    EXPECT_TRUE(page.text("new"));
    EXPECT_TRUE(page.text("/srv/other"));
    EXPECT_EQ(page.text("old")->rect.y, page.text("new")->rect.y + 32);
    page.app.state.recent.clear();
    page.paint();
    EXPECT_FALSE(page.text("old"));

    // Checked in English first; without this the absence after the switch would prove nothing.
    ASSERT_TRUE(page.text("Version 0.1.452"));
    i18n::set_current_ui_language(i18n::UiLanguage::ZhCN);
    page.paint();
    // The language is set outside the page, so it is put back before the checks and later tests
    // start in English. The log already holds the painted texts, and the checks read only that.
    i18n::set_current_ui_language(i18n::UiLanguage::EnUS);
    EXPECT_FALSE(page.text("Version 0.1.452"));
    EXPECT_FALSE(page.text("New File"));
}

TEST(StartPage, NothingForABadArea) {
    // NaN compares false with everything, so a test such as width <= 0 lets it through and it has
    // to be caught separately.
    constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
    // One value is unusable in each rect: the x, the width, then the height. This differs from the
    // 30 px wide area above, which is valid and still yields items, if of zero width.
    for (const Rect& area : {Rect{NaN, 0, 800, 600}, Rect{0, 0, -5, 600}, Rect{0, 0, 800, 0}}) {
        StartPage page;
        page.app.layout.editor_area = area;
        page.paint();
        EXPECT_TRUE(page.ops.empty());
        EXPECT_TRUE(page.items().empty());
    }
}
