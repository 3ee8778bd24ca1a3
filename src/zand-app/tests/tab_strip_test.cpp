// The tab strip painted with a font set of fixed advances (every char 10 px
// at the UI size, 9 px at the small size) on a canvas that logs its
// operations, under a fake clock.

#include "zand-app/app/app.h"
#include "zand-app/app/state/window_state.h"
#include "zand-app/frame/state/tab_strip.h"
#include "zand-app/frame/state/tab_strip_state.h"
#include "zand-app/git/state/git_log_tab.h"
#include "zand-app/input/state/menu_kind.h"
#include "zand-app/input/state/pointer_state.h"
#include "zand-app/kit/theme_slot.h"
#include "zand-app/settings/state/layout.h"
#include "zand-app/tests/logged_canvas.h"
#include "zand-editor/document_list.h"
#include "zand-render/canvas.h"
#include "zand-render/font_set.h"
#include "zand-shell/fake_shell.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

using namespace zand;
using namespace zand::app;
using namespace std::chrono_literals;
using render::CanvasOp;
using render::Rect;

namespace {

constexpr uint32_t W = 1000, H = 60;
constexpr float UI_SIZE = 10;
const std::string ELLIPSIS = "\u2026";

struct Strip : test::LoggedCanvasWindow {
    uint64_t next_id = 1;

    explicit Strip(float strip_width = 600) : LoggedCanvasWindow(W, H, UI_SIZE, 1) {
        app.layout.tab_strip = {100, 10, strip_width, 36};
    }
    // A tab named `name` (no path) or for the file at `path`; not active.
    uint64_t add(std::string name) {
        uint64_t id = next_id++;
        app.documents.documents.push_back(editor::Document::new_document(id, platform::Rope("")));
        app.documents.documents.back().name = std::move(name);
        return id;
    }
    uint64_t add_file(const std::string& path) {
        uint64_t id = next_id++;
        app.documents.documents.push_back(editor::Document::new_pending(id, path));
        return id;
    }
    void paint() {
        ops.clear();
        app.expire_timed_states(shell::monotonic_now());
        app.draw_tab_strip(*canvas);
    }
    const TabRecord* record_of(size_t index) const {
        for (const TabRecord& r : app.tab_strip.records)
            if (r.index == index) return &r;
        return nullptr;
    }
    // The fade columns: 1 × 26 fills in theme colour 2 starting at `x`.
    std::vector<CanvasOp> fade_columns_at(float x) const {
        std::vector<CanvasOp> out;
        const render::Color& c = app.theme->color(ThemeSlot::EditorBackground);
        for (const CanvasOp& op : ops)
            if (op.kind == CanvasOp::Kind::Fill && op.rect.width == 1 && op.rect.height == 26 &&
                op.rect.x == x && op.color.r == c.r && op.color.g == c.g && op.color.b == c.b)
                out.push_back(op);
        return out;
    }
};

// Each char 10 px: a fixed advance for the pure layout functions.
float ten(char32_t) {
    return 10;
}

TEST(TabStrip, WidthFollowsNameBetweenItsLimits) {
    struct Case {
        float natural;
        float width;
    };
    for (Case c : {Case{10, 80}, {23, 80}, {24, 81}, {50.2f, 108}, {123, 180}, {5000, 180}})
        EXPECT_EQ(tab_label_width(c.natural), c.width) << c.natural;

    Strip s;
    s.add("a");
    s.add(std::string(40, 'x') + "END");
    s.paint();
    ASSERT_EQ(s.app.tab_strip.tab_widths, (std::vector<float>{80, 180}));
    const std::string& long_label = s.app.tab_strip.labels[1].label.label;
    // Middle ellipsis: both ends survive; 123 px hold 12 chars of 10 px.
    EXPECT_EQ(long_label, "xxxxxx" + ELLIPSIS + "xxEND") << long_label;
    EXPECT_EQ(s.record_of(0)->rect.width, 80);
    EXPECT_EQ(s.record_of(1)->rect.x, s.record_of(0)->rect.x + 84);
}

TEST(TabStrip, SuffixIsFittedOrDropped) {
    struct Case {
        std::string name;
        std::string suffix;
        float width;
        std::string label;
        std::optional<std::string> shown;
    };
    const std::vector<Case> cases = {
        {"mod", "src", 180, "mod", "src"},
        // 123 px of room: the name keeps room − 6 − 0.4 × room, the suffix
        // takes what is left.
        {std::string(20, 'n'), std::string(20, 's'), 180, "nnn" + ELLIPSIS + "nn", "ss" + ELLIPSIS + "ss"},
        // A held narrow tab: the name alone fills it, so the suffix goes
        // rather than shrink below 24 px or below its own width.
        {"mod", "source", 80, ELLIPSIS, std::nullopt},
        {"m", "s", 80, ELLIPSIS, std::nullopt},
        {"m", "s", 90, "m", "s"},
    };
    for (const Case& c : cases) {
        TabLabel label = fit_tab_label(c.name, c.suffix, c.width, ten, ten);
        EXPECT_EQ(label.label, c.label) << c.name << " " << c.width;
        EXPECT_EQ(label.suffix, c.shown) << c.name << " " << c.width;
    }

    Strip s;
    s.add_file("/work/a/mod");
    s.add_file("/work/b/mod");
    s.add_file("/work/b/other");
    s.paint();
    const auto& labels = s.app.tab_strip.labels;
    EXPECT_EQ(labels[0].label.suffix, "a");
    EXPECT_EQ(labels[1].label.suffix, "b");
    EXPECT_EQ(labels[2].label.suffix, std::nullopt);
    // "mod" + 6 + one small char of 9 px, plus the tab's own room.
    EXPECT_EQ(s.app.tab_strip.tab_widths[0], 102);
}

TEST(TabStrip, OnlyASingleNewTabGrowsIn) {
    Strip s;
    s.add("one");
    s.add("two");
    s.paint();
    // The tabs of the first frame were there already.
    EXPECT_TRUE(s.app.tab_strip.openings.empty());

    uint64_t id = s.add("c");
    s.paint();
    ASSERT_EQ(s.app.tab_strip.openings.size(), 1u);
    EXPECT_EQ(s.app.tab_strip.openings[0].tab, id);
    EXPECT_EQ(s.app.tab_strip.layout_widths[2], 0);
    EXPECT_TRUE(s.app.animating(shell::monotonic_now()));

    s.shell.clock->advance(75ms);
    s.paint();
    // Half its time: 1 − 0.5³ of its width.
    EXPECT_FLOAT_EQ(s.app.tab_strip.layout_widths[2], 80 * 0.875f);
    // The full-width tab is clipped to the part it occupies.
    ASSERT_NE(s.record_of(2), nullptr);
    EXPECT_NEAR(s.record_of(2)->rect.width, 80, 0.01);

    s.shell.clock->advance(75ms);
    s.paint();
    EXPECT_TRUE(s.app.tab_strip.openings.empty());
    EXPECT_EQ(s.app.tab_strip.layout_widths[2], 80);

    s.add("four");
    s.add("five");
    s.add("six");
    s.paint();
    EXPECT_TRUE(s.app.tab_strip.openings.empty());
}

TEST(TabStrip, ActivatingRevealsOnceAndScrollingAwayStays) {
    Strip s(600);
    for (int i = 0; i < 20; ++i)
        s.add(std::string(1, char('a' + i)));
    s.app.documents.active = 0;
    s.paint();
    ASSERT_TRUE(s.app.tab_strip.overflow);
    EXPECT_EQ(s.app.tab_strip.scroll, 0);
    float visible = s.app.tab_strip.visible.width;
    EXPECT_EQ(visible, 600 - 64);

    s.app.documents.active = 10;
    s.paint();
    const TabRecord* middle = s.record_of(10);
    ASSERT_NE(middle, nullptr);
    // Fully in view with 24 px to spare before the visible end.
    EXPECT_FLOAT_EQ(middle->rect.x + middle->rect.width, 100 + visible - 24);
    EXPECT_EQ(s.app.tab_strip.scroll, 10 * 84 + 80 + 24 - visible);

    // The last tab: the strip cannot scroll past its end, so the tab shows
    // whole and no right fade covers it.
    s.app.documents.active = 19;
    s.paint();
    const TabRecord* last = s.record_of(19);
    ASSERT_NE(last, nullptr);
    EXPECT_FLOAT_EQ(last->rect.x + last->rect.width, 100 + visible - 4);
    EXPECT_TRUE(s.fade_columns_at(100 + visible - 24).empty());
    EXPECT_FALSE(s.fade_columns_at(100).empty());

    s.app.tab_strip.scroll = 10;
    s.paint();
    EXPECT_EQ(s.app.tab_strip.scroll, 10);

    // Scrolling past the end is clamped.
    s.app.tab_strip.scroll = 1e6f;
    s.paint();
    EXPECT_EQ(s.app.tab_strip.scroll, s.app.tab_strip.content_width - visible);
}

// A tab opened past the strip's end grows in: the strip follows it until it
// has its full width, so it ends up whole in view.
TEST(TabStrip, ATabOpenedOffTheStripIsRevealedOnceGrown) {
    Strip s(600);
    for (int i = 0; i < 20; ++i)
        s.add(std::string(1, char('a' + i)));
    s.app.documents.active = 0;
    s.paint();
    ASSERT_TRUE(s.app.tab_strip.overflow);
    s.add("new");
    s.app.documents.active = 20;
    s.paint();
    ASSERT_EQ(s.app.tab_strip.openings.size(), 1u);
    for (int i = 0; i < 3; ++i) {
        s.shell.clock->advance(75ms);
        s.paint();
    }
    EXPECT_TRUE(s.app.tab_strip.openings.empty());
    const float visible = s.app.tab_strip.visible.width;
    const TabRecord* opened = s.record_of(20);
    ASSERT_NE(opened, nullptr);
    EXPECT_GE(opened->rect.x, 100);
    EXPECT_LE(opened->rect.x + opened->rect.width, 100 + visible);
    EXPECT_EQ(s.app.tab_strip.scroll, s.app.tab_strip.content_width - visible);

    // Revealed once: scrolling away afterwards stays.
    s.app.tab_strip.scroll = 10;
    s.paint();
    EXPECT_EQ(s.app.tab_strip.scroll, 10);
}

TEST(TabStrip, LeftFadeShowsAtAnyScrollAndIsFullAt24) {
    Strip s(600);
    for (int i = 0; i < 20; ++i)
        s.add(std::string(1, char('a' + i)));
    struct Case {
        float scroll;
        float opacity;
    };
    for (Case c : {Case{0, 0}, {1, 1.0f / 24}, {12, 0.5f}, {24, 1}, {300, 1}}) {
        s.app.tab_strip.scroll = c.scroll;
        s.paint();
        std::vector<CanvasOp> first = s.fade_columns_at(100);
        if (c.opacity == 0) {
            EXPECT_TRUE(first.empty()) << c.scroll;
            continue;
        }
        ASSERT_EQ(first.size(), 1u) << c.scroll;
        EXPECT_FLOAT_EQ(first[0].opacity, c.opacity) << c.scroll;
        // The first column is nearly the full colour, the last nearly none.
        float a = s.app.theme->color(ThemeSlot::EditorBackground).a;
        EXPECT_FLOAT_EQ(first[0].color.a, a * (1 - 0.5f / 24) * (1 - 0.5f / 24));
    }
}

TEST(TabStrip, ButtonsShowHoverAndTheOpenMenu) {
    struct Case {
        PointerTargetKind hover;
        bool menu_open;
        std::optional<size_t> all_tabs_fill;
        ThemeSlot chevron;
        bool new_tab_fill;
    };
    using K = PointerTargetKind;
    for (Case c : {Case{K::None, false, std::nullopt, ThemeSlot::TextSecondary, false},
                   {K::None, true, 23, ThemeSlot::Text, false},
                   {K::AllTabsButton, false, 21, ThemeSlot::Text, false},
                   {K::NewTabButton, false, std::nullopt, ThemeSlot::TextSecondary, true}}) {
        Strip s(300);
        for (int i = 0; i < 5; ++i)
            s.add("t" + std::to_string(i));
        s.app.frame.hover_target = PointerTarget{c.hover, 0, 0};
        if (c.menu_open) {
            s.paint();
            s.app.tab_context_menu();
            ASSERT_TRUE(s.app.context_menu);
            EXPECT_EQ(s.app.context_menu->kind.tag, MenuKindTag::TabListMenu);
        }
        s.paint();
        ASSERT_TRUE(s.app.tab_strip.overflow);
        const render::Theme& colors = *s.app.theme;
        const Rect all = s.app.tab_strip.all_tabs_button;
        EXPECT_EQ(all.x, 100 + 300 - 28);
        EXPECT_EQ(s.app.tab_strip.new_tab_button.x, 100 + 300 - 64 + 6);
        std::optional<size_t> fill;
        bool new_tab_fill = false;
        std::optional<render::Color> chevron;
        for (const CanvasOp& op : s.ops) {
            if (op.kind == CanvasOp::Kind::Fill && op.rect.x == all.x && op.rect.width == 28)
                fill = op.color == colors.color(ThemeSlot::HoverFill)     ? 21
                       : op.color == colors.color(ThemeSlot::PressedFill) ? 23
                                                                          : 0;
            if (op.kind == CanvasOp::Kind::Fill && op.rect.x == s.app.tab_strip.new_tab_button.x &&
                op.color == colors.color(ThemeSlot::HoverFill))
                new_tab_fill = true;
            if (op.kind == CanvasOp::Kind::Stroke && op.size == 1.2f) chevron = op.color;
        }
        EXPECT_EQ(fill, c.all_tabs_fill) << int(c.hover) << c.menu_open;
        EXPECT_EQ(chevron, colors.color(c.chevron)) << int(c.hover) << c.menu_open;
        EXPECT_EQ(new_tab_fill, c.new_tab_fill) << int(c.hover);
    }
}

TEST(TabStrip, DraggedTabStopsAtItsBounds) {
    struct Case {
        float pointer;
        float scroll;
        float visible;
        float total;
        float expected;
    };
    // Strip at x 100, tab 80 wide, grabbed 10 px from its left edge.
    for (Case c : {Case{300, 0, 500, 400, 190},
                   {50, 0, 500, 400, 0},
                   {50, 40, 500, 400, 40},
                   {900, 0, 500, 400, 316},
                   {900, 0, 200, 400, 120},
                   // The bounds cross: the tab stays at the lower one.
                   {300, 100, 20, 400, 100},
                   {300, 0, 500, 40, 0}})
        EXPECT_EQ(dragged_tab_x(c.pointer, 10, 100, c.scroll, c.visible, c.total, 80), c.expected)
            << c.pointer << " " << c.visible << " " << c.total;

    Strip s(600);
    s.add("a");
    uint64_t held = s.add("b");
    s.add("c");
    s.paint();
    s.app.tab_strip.drag = TabDrag{true, held, 10};
    s.app.frame.pointer_x = 5000;
    s.paint();
    ASSERT_EQ(s.app.tab_strip.records.size(), 3u);
    const TabRecord& last = s.app.tab_strip.records.back();
    EXPECT_EQ(last.index, 1u);
    // Right bound: the end of the tabs less the gap.
    EXPECT_EQ(last.rect.x, 100 + 3 * 84 - 4 - 80);
}

TEST(TabStrip, ClosedTabFadesWhereItStood) {
    Strip s;
    s.add("a");
    uint64_t closing = s.add("b");
    // A history tab: fading, it keeps the history pictogram.
    for (editor::Document& doc : s.app.documents.documents)
        if (doc.id == closing) doc.log_tab = std::make_unique<GitLogTab>();
    s.paint();
    float new_tab_before = s.app.tab_strip.new_tab_button.x;
    const render::Rect strip = s.app.layout.tab_strip;
    s.app.close_tabs_by_id(std::vector<uint64_t>{closing});
    // The close lays the window out again; the strip stays where the test
    // put it.
    s.app.layout.tab_strip = strip;
    s.paint();
    ASSERT_EQ(s.app.tab_strip.closing.size(), 1u);
    EXPECT_EQ(s.app.tab_strip.closing[0].x, 84);
    EXPECT_TRUE(s.app.tab_strip.closing[0].history);
    // The new-tab button waits for the 70 ms fade, then slides left with
    // the collapsing slot instead of jumping.
    EXPECT_EQ(s.app.tab_strip.new_tab_button.x, new_tab_before);
    s.shell.clock->advance(70ms);
    s.paint();
    EXPECT_EQ(s.app.tab_strip.new_tab_button.x, new_tab_before);
    s.shell.clock->advance(75ms);
    s.paint();
    EXPECT_LT(s.app.tab_strip.new_tab_button.x, new_tab_before);
    EXPECT_GT(s.app.tab_strip.new_tab_button.x, 100 + 84);
    s.shell.clock->advance(75ms);
    s.paint();
    EXPECT_TRUE(s.app.tab_strip.closing.empty());
    EXPECT_EQ(s.app.tab_strip.new_tab_button.x, 100 + 84);
}

TEST(TabStrip, BadNamesStayInsideTheStrip) {
    std::string combining;
    for (int i = 0; i < 300; ++i)
        combining += "\u0301";
    Strip s(300);
    s.add("");
    s.add("bad\xff\xfe\xc0name");
    s.add(std::string(5000, 'w'));
    s.add(combining);
    s.app.documents.active = 2;
    s.paint();
    EXPECT_FALSE(s.app.tab_strip.records.empty());
    const Rect& strip = s.app.layout.tab_strip;
    for (const CanvasOp& op : s.ops) {
        if (op.kind != CanvasOp::Kind::Text) continue;
        EXPECT_GE(op.clip.x, strip.x);
        EXPECT_LE(op.clip.x + op.clip.width, strip.x + strip.width);
    }
    for (const TabLabelCache& c : s.app.tab_strip.labels) {
        EXPECT_LE(c.label.width, 180);
        EXPECT_LE(c.label.label.size(), 200u);
    }
}

TEST(TabStrip, ZeroWidthStripDrawsNothing) {
    Strip s(0);
    s.add("a");
    s.add("b");
    s.app.documents.active = 1;
    s.paint();
    EXPECT_TRUE(s.ops.empty());
    EXPECT_TRUE(s.app.tab_strip.records.empty());
}

} // namespace
