// What presses and the pointer find on the chrome: the layout's fixed
// buttons and the rectangles the last frame recorded, searched in the order
// the layers stack.

#include "zand-app/app/app.h"
#include "zand-app/input/press_kinds.h"
#include "zand-shell/fake_shell.h"

#include <gtest/gtest.h>

using namespace zand;
using namespace zand::app;
using render::Rect;

namespace {

struct Chrome {
    shell::FakeShell shell;
    App app = App::create(std::nullopt, BenchRun{}, config::Settings{});
    Chrome() {
        app.layout.window_controls = {1180, 12, 88, 28};
        app.layout.sidebar_toggle = {14, 12, 28, 28};
        app.tab_strip.visible = {100, 12, 400, 28};
        app.tab_strip.new_tab_button = {504, 12, 28, 28};
        app.tab_strip.all_tabs_button = {600, 12, 28, 28};
        // Tab 1 is being dragged over tab 0 and was painted last.
        app.tab_strip.records = {{{100, 13, 120, 26}, {198, 18, 16, 16}, 0},
                                 {{150, 13, 120, 26}, {248, 18, 16, 16}, 1}};
        app.status_hits = {{{900, 800, 40, 26}, 1}, {{950, 800, 40, 26}, NO_HIT}};
        app.start_page.items = {{{700, 300, 24, 24}, START_PAGE_REMOVE_RECENT, 2},
                                {{400, 296, 328, 32}, START_PAGE_RECENT, 2}};
    }
};

WindowRegion press(uint8_t kind, uint64_t a = 0, uint64_t b = 0) {
    return {RegionKind(kind), a, b};
}
// The region without its hover target, which the target tests check.
WindowRegion region_at(const App& app, float x, float y) {
    WindowRegion r = app.window_region_at(x, y);
    r.target = {};
    return r;
}
constexpr uint8_t kind(RegionKind k) {
    return uint8_t(k);
}

TEST(ChromeHits, PressesFindWhatIsOnTop) {
    Chrome c;
    struct Case {
        float x, y;
        WindowRegion want;
    } cases[] = {
        {1181, 13, press(kind(RegionKind::WindowButton), 0)},
        {1241, 39, press(kind(RegionKind::WindowButton), 2)},
        // Between two squares: the band around them moves the window.
        {1209, 20, press(kind(RegionKind::TopBand))},
        {14, 12, press(kind(RegionKind::SidebarToggle))},
        {42, 12, press(kind(RegionKind::TopBand))}, // right edge is outside
        {510, 20, press(kind(RegionKind::NewTabButton))},
        // No overflow: the all-tabs rectangle of an earlier frame is dead.
        {610, 20, press(kind(RegionKind::TopBand))},
        {120, 20, press(kind(RegionKind::Tab), 0, 0)},
        {160, 20, press(kind(RegionKind::Tab), 1, 0)},
        {250, 20, press(kind(RegionKind::Tab), 1, 1)},
        {905, 805, press(kind(RegionKind::StatusItem), 1)},
        {955, 805, press(kind(RegionKind::Nothing))},
        {705, 305, press(kind(RegionKind::StartPageItem), START_PAGE_REMOVE_RECENT, 2)},
        {600, 305, press(kind(RegionKind::StartPageItem), START_PAGE_RECENT, 2)},
    };
    for (const Case& k : cases)
        EXPECT_EQ(region_at(c.app, k.x, k.y), k.want) << k.x << "," << k.y;
    c.app.tab_strip.overflow = true;
    EXPECT_EQ(region_at(c.app, 610, 20), press(kind(RegionKind::AllTabsButton)));
    // A tab outside the visible strip is not there for the pointer.
    c.app.tab_strip.visible.width = 50;
    EXPECT_EQ(region_at(c.app, 160, 20), press(kind(RegionKind::TopBand)));
}

TEST(ChromeHits, HoverTargetsAndTheirCaptures) {
    Chrome c;
    using K = PointerTargetKind;
    EXPECT_EQ(c.app.pointer_target_at(1211, 20), (PointerTarget{K::WindowButton, 1, 0}));
    EXPECT_EQ(c.app.pointer_target_at(250, 20), (PointerTarget{K::Tab, 1, 1}));
    EXPECT_EQ(c.app.pointer_target_at(705, 305),
              (PointerTarget{K::StartPageItem, START_PAGE_REMOVE_RECENT, 2}));
    EXPECT_EQ(c.app.pointer_target_at(5, 500), PointerTarget{});
    // A dragged tab and an open menu hide everything under them.
    auto doc = editor::Document::new_document(7, platform::Rope(""));
    c.app.documents.documents.push_back(std::move(doc));
    c.app.tab_strip.drag = TabDrag{true, 7};
    EXPECT_EQ(c.app.pointer_target_at(1211, 20), PointerTarget{});
    c.app.tab_strip.drag.reset();
    c.app.frame.context_menu_open = true;
    EXPECT_EQ(c.app.pointer_target_at(1211, 20), PointerTarget{});
}

TEST(ChromeHits, APressOnATabActivatesItAndItsCloseBoxTakesTwoPixelsMore) {
    Chrome c;
    c.app.documents.new_untitled();
    c.app.documents.new_untitled();
    c.app.documents.active = 0;
    c.app.tab_click(260);
    EXPECT_EQ(c.app.documents.active, 1u);
    c.app.tab_click(120);
    EXPECT_EQ(c.app.documents.active, 0u);
    c.app.tab_click(600);
    EXPECT_EQ(c.app.documents.active, 0u);
    EXPECT_EQ(region_at(c.app, 246.5f, 16.5f), press(kind(RegionKind::Tab), 1, 1));
    EXPECT_EQ(region_at(c.app, 245.5f, 16.5f), press(kind(RegionKind::Tab), 1, 0));
}

TEST(ChromeHits, ViewModeSegmentNearestToThePointer) {
    Chrome c;
    auto doc = editor::Document::new_document(1, platform::Rope("# x\n"));
    doc.path = "/tmp/readme.md";
    c.app.documents.documents.push_back(std::move(doc));
    c.app.documents.active = 0;
    // Half revealed: segments 14 px wide, 16 px apart.
    c.app.layout.view_mode_switch = {800, 12, 46, 28};
    struct Case {
        float x;
        uint64_t segment;
    } cases[] = {{800, 0},    {813.9f, 0}, {815, 0}, {815.1f, 1}, {816, 1},
                 {829.9f, 1}, {831, 1},    {835, 2}, {845, 2}};
    for (const Case& k : cases)
        EXPECT_EQ(region_at(c.app, k.x, 20), press(kind(RegionKind::PreviewModeSegment), k.segment)) << k.x;
    // A plain text tab has no switch to press.
    c.app.documents.documents[0].path = "/tmp/notes.txt";
    EXPECT_EQ(region_at(c.app, 816, 20), press(kind(RegionKind::TopBand)));
}

} // namespace
