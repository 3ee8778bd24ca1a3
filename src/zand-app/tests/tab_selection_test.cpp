// The tab strip's behaviour over recorded tab geometry: activation and
// cycling, Ctrl and Shift selection, the 4 px drag start, gathering a
// selection, swapping at a neighbour's middle, the drop's glide and
// interrupted slides, under the fake clock.

#include "zand-app/app/app.h"
#include "zand-app/app/state/bench_mode.h"
#include "zand-app/frame/state/tab_strip_state.h"
#include "zand-app/git/state/git_log_tab.h"
#include "zand-app/input/state/menu_kind.h"
#include "zand-app/input/state/input_state.h"
#include "zand-app/input/state/press_kinds.h"
#include "zand-app/tests/document_typing.h"
#include "zand-app/tests/window_fixture.h"
#include "zand-config/settings.h"
#include "zand-editor/document_list.h"
#include "zand-platform/testing/read_file.h"
#include "zand-platform/testing/temp_dir.h"
#include "zand-shell/fake_shell.h"
#include "zand-workspace/file_tree.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

using namespace zand;
using namespace zand::app;
using namespace zand::app::test;
using namespace std::chrono_literals;

namespace {

// The strip's tabs lie from x 0 at y 6, 26 px high.
constexpr float TAB_Y = 6;
constexpr float STRIP_Y = 20;

struct Strip {
    shell::FakeShell shell;
    App app = App::create(std::nullopt, BenchRun{}, config::Settings{});

    // Tabs of these widths; the first is active.
    explicit Strip(std::vector<float> widths, float visible_width = 1000) {
        give_window(shell, app);
        for (size_t i = 0; i < widths.size(); ++i)
            open_document(app, "x");
        app.documents.active = widths.empty() ? std::nullopt : std::optional<size_t>(0);
        app.tab_strip.tab_widths = std::move(widths);
        app.tab_strip.visible = {0, 0, visible_width, 46};
        paint();
    }
    // What the painter records of the tabs as they stand (slides aside).
    void paint() {
        TabStripState& s = app.tab_strip;
        s.records.clear();
        float x = 0;
        for (size_t i = 0; i < s.tab_widths.size(); ++i) {
            const float w = s.tab_widths[i];
            s.records.push_back({{x, TAB_Y, w, 26}, {x + w - 22, TAB_Y + 5, 16, 16}, i});
            x += w + 4;
        }
        s.content_width = x;
    }
    uint64_t id(size_t i) const { return app.documents.documents[i].id; }
    std::vector<uint64_t> order() const {
        std::vector<uint64_t> ids;
        for (const editor::Document& doc : app.documents.documents)
            ids.push_back(doc.id);
        return ids;
    }
    void mods(bool ctrl, bool shift) { app.input_state.modifiers = shell::Modifiers{shift, ctrl}; }
    void press(size_t index, float x, bool ctrl = false, bool shift = false) {
        mods(ctrl, shift);
        app.tab_click(index, x);
        mods(false, false);
    }
    void move(float x, float y = STRIP_Y) { app.handle_pointer_move(x, y); }
    void release() { app.handle_release(PointerButton::Left); }
    float slide(uint64_t tab) const {
        for (const TabSlide& s : app.tab_strip.slides)
            if (s.tab == tab) return s.offset(shell::monotonic_now());
        return 0;
    }
};

TEST(TabActivation, CyclingWrapsAndCountsFromTheFirstTabWithoutAnActiveOne) {
    struct Case {
        size_t tabs;
        std::optional<size_t> active;
        bool forward;
        std::optional<size_t> expected;
    };
    const Case cases[] = {
        {3, 2, true, 0},
        {3, 0, false, 2},
        {3, 1, true, 2},
        {3, std::nullopt, true, 1},
        {3, std::nullopt, false, 2},
        {1, 0, true, 0},
        {0, std::nullopt, true, std::nullopt},
    };
    for (const Case& c : cases) {
        Strip s(std::vector<float>(c.tabs, 100));
        s.app.documents.active = c.active;
        s.app.cycle_tab(c.forward);
        EXPECT_EQ(s.app.documents.active, c.expected) << c.tabs << " " << c.active.value_or(99) << c.forward;
    }
}

TEST(TabActivation, LeavingATabSavesItAutomaticallyAndANewTabDoesNotCount) {
    zand::test_support::TempDir dir;
    const std::filesystem::path a = std::filesystem::canonical(dir.path()) / "a.txt";
    const std::filesystem::path b = std::filesystem::canonical(dir.path()) / "b.txt";
    std::ofstream(a) << "a\n";
    std::ofstream(b) << "b\n";
    {
        // Opened and typed into, then left for the other tab with automatic
        // saving on: written on the way out.
        Strip s({});
        s.app.settings.editor.auto_save = true;
        s.app.open_path(a);
        s.app.open_path(b);
        ASSERT_EQ(s.app.documents.documents.size(), 2u);
        type_at_end(s.app.documents.documents[0], "typed");
        s.app.focus = Focus::FileTree;
        s.app.activate_tab(0);
        s.app.activate_tab(1);
        EXPECT_EQ(s.app.documents.active, 1u);
        EXPECT_EQ(s.app.focus, Focus::Editor);
        EXPECT_EQ(zand::test_support::slurp(a), "a\ntyped");
        EXPECT_EQ(s.app.recent_paths.front(), b) << "the tab shown is the most recent file";
    }
    Strip s({100, 100});
    s.app.activate_tab(1);
    s.app.activate_tab(7);
    EXPECT_EQ(s.app.documents.active, 1u);
    s.app.new_untitled_tab_command();
    EXPECT_EQ(s.app.documents.documents.size(), 3u);
    EXPECT_EQ(s.app.documents.active, 2u);
    EXPECT_TRUE(s.app.recent_paths.empty()) << "an untitled tab is no recent file";
}

TEST(TabActivation, TheTabListOpensOnlyWhenTheTabsOverflow) {
    Strip s({100, 100});
    s.app.tab_strip.all_tabs_button = {900, 9, 28, 28};
    s.app.tab_context_menu();
    EXPECT_FALSE(s.app.context_menu);
    s.app.tab_strip.overflow = true;
    s.app.tab_context_menu();
    ASSERT_TRUE(s.app.context_menu);
    EXPECT_EQ(s.app.context_menu->kind.tag, MenuKindTag::TabListMenu);
    EXPECT_TRUE(s.app.tab_strip.list_menu_owner);
}

TEST(TabActivation, OnlyPlainEditableTextIsPristine) {
    Strip s({100});
    EXPECT_TRUE(s.app.active_tab_is_pristine());
    editor::Document& doc = s.app.documents.documents[0];
    doc.diff_tab = std::make_unique<editor::DiffTabState>();
    EXPECT_FALSE(s.app.active_tab_is_pristine());
    doc.diff_tab.reset();
    doc.log_tab = std::make_unique<GitLogTab>();
    EXPECT_FALSE(s.app.active_tab_is_pristine());
    s.app.documents.active.reset();
    EXPECT_FALSE(s.app.active_tab_is_pristine());
}

TEST(TabSelection, CtrlTogglesAndTheActiveTabFallsToTheRightmostRemaining) {
    Strip s({100, 100, 100, 100});
    // The only selected tab stays selected and active.
    s.press(0, 10, true);
    EXPECT_EQ(s.app.dragged_tab_ids(), std::vector<uint64_t>{s.id(0)});
    EXPECT_EQ(s.app.documents.active, 0u);

    s.press(2, 220, true);
    s.press(3, 320, true);
    EXPECT_EQ(s.app.dragged_tab_ids(), (std::vector<uint64_t>{s.id(0), s.id(2), s.id(3)}));
    EXPECT_EQ(s.app.documents.active, 3u);
    // A selected tab that is not active leaves; the active one stays.
    s.press(0, 10, true);
    EXPECT_EQ(s.app.dragged_tab_ids(), (std::vector<uint64_t>{s.id(2), s.id(3)}));
    EXPECT_EQ(s.app.documents.active, 3u);
    // Added again, it becomes active; Ctrl-clicked once more, the active
    // one leaves and the rightmost remaining becomes active.
    s.press(0, 10, true);
    EXPECT_EQ(s.app.documents.active, 0u);
    s.press(0, 10, true);
    EXPECT_EQ(s.app.dragged_tab_ids(), (std::vector<uint64_t>{s.id(2), s.id(3)}));
    EXPECT_EQ(s.app.documents.active, 3u);
    EXPECT_FALSE(s.app.tab_strip.drag) << "Ctrl-clicks start no drag";
}

TEST(TabSelection, ShiftSelectsARangeFromTheAnchorWhichStays) {
    Strip s({100, 100, 100, 100, 100});
    // No anchor and no active tab: the clicked tab alone.
    s.app.documents.active.reset();
    s.press(2, 210, false, true);
    EXPECT_EQ(s.app.dragged_tab_ids(), std::vector<uint64_t>{s.id(2)});

    s.press(1, 110);
    s.release();
    s.press(3, 320, false, true);
    EXPECT_EQ(s.app.dragged_tab_ids(), (std::vector<uint64_t>{s.id(1), s.id(2), s.id(3)}));
    EXPECT_EQ(s.app.documents.active, 3u);
    s.press(0, 10, false, true);
    EXPECT_EQ(s.app.dragged_tab_ids(), (std::vector<uint64_t>{s.id(0), s.id(1)}));
    EXPECT_FALSE(s.app.tab_strip.drag) << "Shift-clicks start no drag";
    // A closed tab in the selection never counts.
    s.app.close_tabs_by_id(std::vector<uint64_t>{s.id(0)});
    EXPECT_EQ(s.app.dragged_tab_ids(), std::vector<uint64_t>{s.app.documents.documents[0].id});
}

TEST(TabDrags, AMoveOfFourPixelsSidewaysStartsADragAndVerticalMovesNever) {
    struct Case {
        float dx, dy;
        bool starts;
    };
    const Case cases[] = {{3.9f, 0, false}, {4, 0, true}, {-4, 0, true}, {0, 30, false}, {3.9f, 40, false}};
    for (const Case& c : cases) {
        Strip s({100, 100});
        s.press(1, 124);
        ASSERT_TRUE(s.app.tab_strip.drag);
        s.move(124 + c.dx, STRIP_Y + c.dy);
        EXPECT_EQ(s.app.tab_strip.drag->moved, c.starts) << c.dx << ", " << c.dy;
    }
    // An unpainted tab is not dragged; a tab closed meanwhile ends the drag.
    Strip s({100, 100});
    s.app.tab_strip.records.pop_back();
    s.press(1, 124);
    EXPECT_FALSE(s.app.tab_strip.drag);
    s.paint();
    s.press(1, 124);
    s.app.close_tabs_by_id(std::vector<uint64_t>{s.id(1)});
    s.move(200);
    EXPECT_FALSE(s.app.tab_strip.drag);
}

TEST(TabDrags, ASelectedTabDragsTheSelectionGatheredAtItsPlaceAndAClickClearsIt) {
    Strip s({100, 50, 100, 80});
    const uint64_t a = s.id(0), b = s.id(1), c = s.id(2), d = s.id(3);
    s.press(1, 110);
    s.press(3, 270, true);
    // A press and release without moving: the selection goes, the tab stays active.
    s.press(1, 110);
    s.release();
    EXPECT_EQ(s.app.dragged_tab_ids(), std::vector<uint64_t>{b});
    EXPECT_EQ(s.app.documents.active, 1u);

    s.press(3, 270, true);
    s.press(1, 110);
    ASSERT_TRUE(s.app.tab_strip.drag);
    EXPECT_TRUE(s.app.tab_strip.drag->group);
    s.move(114);
    EXPECT_EQ(s.order(), (std::vector<uint64_t>{a, b, d, c}));
    EXPECT_EQ(s.app.tab_strip.tab_widths, (std::vector<float>{100, 50, 80, 100}));
    EXPECT_EQ(s.app.documents.active, 1u) << "the active tab stays the same document";
    // d moved from 262 to 158, c from 158 to 242; a and the dragged b stay.
    EXPECT_FLOAT_EQ(s.slide(d), 104);
    EXPECT_FLOAT_EQ(s.slide(c), -84);
    EXPECT_EQ(s.slide(a), 0);
    EXPECT_EQ(s.slide(b), 0);
}

TEST(TabDrags, NeighboursSwapWhenTheBlockPassesTheirMiddleAndBack) {
    struct Case {
        float x;
        size_t index;
    };
    // Tabs of 100 px; the first is grabbed 10 px into it. Its right end
    // (less the gap) passes the second's middle (154) when x > 64.
    const Case cases[] = {{64, 0}, {64.5f, 1}, {150, 1}, {200, 2}, {5000, 2}};
    for (const Case& c : cases) {
        Strip s({100, 100, 100});
        const uint64_t dragged = s.id(0);
        s.press(0, 10);
        s.move(c.x);
        EXPECT_EQ(s.order()[c.index], dragged) << c.x;
    }
    Strip s({100, 100, 100});
    const uint64_t dragged = s.id(0), passed = s.id(1);
    s.press(0, 10);
    s.move(70);
    ASSERT_EQ(s.order()[1], dragged);
    EXPECT_FLOAT_EQ(s.slide(passed), 104) << "it slides from its old slot";
    // Back left past the first tab's middle (50): the left edge below 50.
    s.move(60.5f);
    EXPECT_EQ(s.order()[1], dragged);
    s.move(59.5f);
    EXPECT_EQ(s.order()[0], dragged);
}

TEST(TabDrags, ADraggedTabStaysInTheStripAndGlidesIntoItsSlotOnRelease) {
    Strip s({100, 100, 100});
    const uint64_t dragged = s.id(1);
    // Grabbed 6 px into it and dropped at 134, short of either neighbour's
    // middle: it glides 30 px back into slot 104.
    s.press(1, 110);
    s.move(140);
    s.release();
    EXPECT_FALSE(s.app.tab_strip.drag);
    EXPECT_EQ(s.order()[1], dragged);
    EXPECT_FLOAT_EQ(s.slide(dragged), 30);
    s.shell.clock->advance(150ms);
    EXPECT_EQ(s.slide(dragged), 0);
    // Far right: held at the last slot (312 − 4 − 100), where it lands.
    s.press(1, 110);
    s.move(5000);
    EXPECT_EQ(s.order()[2], dragged);
    s.release();
    EXPECT_EQ(s.slide(dragged), 0);

    // Far left with the strip scrolled by 50: held at the visible start.
    Strip t({100, 100, 100}, 150);
    const uint64_t last = t.id(2);
    t.app.tab_strip.scroll = 50;
    t.press(2, 218);
    t.move(0);
    EXPECT_EQ(t.order()[1], last);
    t.release();
    // Dropped at strip x 50; its slot is 104.
    EXPECT_FLOAT_EQ(t.slide(last), -54);
}

TEST(TabSlides, AnInterruptedSlideGoesOnFromWhereItIsDrawn) {
    Strip s({100});
    const uint64_t tab = s.id(0);
    s.app.tab_drag_slot_offset(tab, 100);
    EXPECT_FLOAT_EQ(s.slide(tab), 100);
    // Half way, (1 − 0.5)³ of it is left.
    s.shell.clock->advance(75ms);
    EXPECT_FLOAT_EQ(s.slide(tab), 12.5f);
    s.app.tab_drag_slot_offset(tab, -40);
    ASSERT_EQ(s.app.tab_strip.slides.size(), 1u);
    EXPECT_FLOAT_EQ(s.slide(tab), -27.5f);
    s.shell.clock->advance(150ms);
    EXPECT_EQ(s.slide(tab), 0);

    // Without a native window nothing slides.
    App bare = App::create(std::nullopt, BenchRun{}, config::Settings{});
    open_document(bare, "x");
    bare.tab_drag_slot_offset(bare.documents.documents[0].id, 50);
    EXPECT_TRUE(bare.tab_strip.slides.empty());
}

} // namespace
