// The terminal panel's tab strip: widths, scrolling, the tabs that open,
// close and glide, pressing and dragging a tab, and renaming one in place.

#include "zand-app/app/app.h"
#include "zand-app/app/state/window_state.h"
#include "zand-app/editor/state/find_state.h"
#include "zand-app/input/state/press_kinds.h"
#include "zand-app/kit/theme_slot.h"
#include "zand-app/settings/state/layout.h"
#include "zand-app/terminal/state/terminal_chrome_region.h"
#include "zand-app/terminal/state/terminal_ops.h"
#include "zand-app/terminal/internal.h"
#include "zand-app/terminal/state/terminal_panel.h"
#include "zand-app/tests/terminal_view_fixture.h"
#include "zand-config/app_state.h"
#include "zand-render/canvas.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace zand::app {
namespace {

using namespace std::chrono_literals;
using render::CanvasOp;
using render::Rect;
using shell::KeyEvent;
using shell::NamedKey;
using View = test::TerminalView;

// A panel 908 wide leaves the strip 800 units: 908 - 64 (buttons) - 44.
constexpr float STRIP_PANEL = 908;

std::vector<uint16_t> ids(const TerminalPanel& panel) {
    std::vector<uint16_t> out;
    for (const TerminalTab& tab : panel.tabs)
        out.push_back(tab.id);
    return out;
}

KeyEvent named(NamedKey key) {
    KeyEvent event;
    event.kind = KeyEvent::Kind::Named;
    event.named = key;
    return event;
}

TEST(TerminalTabStrip, WidthsShareOneCapWhenTheyDoNotFit) {
    struct Case {
        std::vector<float> natural;
        float available;
        std::vector<float> fitted;
    };
    const Case cases[] = {
        {std::vector<float>(10, 220), 800, std::vector<float>(10, 76)}, // floor((800 - 36) / 10)
        {std::vector<float>(20, 220), 800, std::vector<float>(20, 72)}, // never below 72
        {{150.5f, 120}, 800, {150.5f, 120}},                            // fitting widths are kept as they are
        // The narrow tab keeps its width; the others share what is left.
        {{120, 220, 220}, 400, {120, 136, 136}},
        {{}, 800, {}},
    };
    for (const Case& c : cases) {
        std::vector<float> widths = c.natural;
        fit_terminal_tab_widths(widths, c.available);
        EXPECT_EQ(widths, c.fitted);
    }
}

TEST(TerminalTabStrip, LabelsSetTheWidthsAndLongOnesLoseTheirMiddle) {
    View v({0, 400, STRIP_PANEL, 260});
    give_terminal_tabs(v.app, 2);
    // 300 units of label.
    v.app.terminal.tabs[1].title = std::string(30, 'a') + std::string(30, 'z');
    v.paint();
    EXPECT_EQ(v.app.terminal.tab_widths, (std::vector<float>{120, 220}));
    const CanvasOp* label = nullptr;
    for (const CanvasOp& op : v.w.ops)
        if (op.kind == CanvasOp::Kind::Text && op.text.find("…") != std::string::npos) label = &op;
    ASSERT_TRUE(label);
    EXPECT_EQ(label->text.front(), 'a');
    EXPECT_EQ(label->text.back(), 'z');
    EXPECT_LE(label->rect.width, 220 - 32);
    EXPECT_EQ(label->rect.x, 6 + 124 + 10);
    // The active tab shows its close button; both tabs are hit.
    EXPECT_EQ(v.hit(TerminalStripKind::Close, 0), (Rect{6 + 120 - 22, 404 + 5, 16, 16}));
    EXPECT_EQ(v.hit(TerminalStripKind::Tab, 1), (Rect{130, 404, 220, 26}));

    // An empty rename field measures nothing: the narrowest tab.
    v.app.start_terminal_tab_rename(1);
    v.app.terminal.rename->second.text.clear();
    v.app.terminal.rename->second.caret = v.app.terminal.rename->second.anchor = 0;
    v.paint();
    EXPECT_EQ(v.app.terminal.tab_widths[1], 120);
    EXPECT_EQ(v.hit(TerminalStripKind::Tab, 1), (Rect{130, 404, 120, 26}));
    EXPECT_FALSE(v.hit(TerminalStripKind::Close, 1)) << "the field is all the tab shows";
    EXPECT_EQ(v.app.chrome_region_at(140, 410), TerminalChromeRegion::RenameField);
    EXPECT_EQ(v.app.chrome_region_at(20, 410), TerminalChromeRegion::None);
}

TEST(TerminalTabStrip, TheStripScrollsToTheActiveTabAndNoFurther) {
    const std::vector<float> widths(20, 72);
    // The strip is 20 × 72 + 19 × 4 = 1516 long.
    const std::pair<size_t, float> cases[] = {{0, 0}, {12, 13 * 72 + 12 * 4 - 800}, {19, 1516 - 800}};
    for (const auto& [active, scroll] : cases) {
        EXPECT_EQ(terminal_strip_scroll(widths, active, 800), scroll) << active;
        View v({0, 400, STRIP_PANEL, 260});
        give_terminal_tabs(v.app, 20);
        for (TerminalTab& tab : v.app.terminal.tabs)
            tab.title = std::string(40, 'x');
        v.app.terminal.active = active;
        v.paint();
        EXPECT_EQ(v.app.terminal.tab_widths, widths);
        EXPECT_EQ(v.app.terminal.strip_origin, 6 - scroll);
        // The active tab's right edge is in view.
        std::optional<Rect> tab = v.hit(TerminalStripKind::Tab, active);
        ASSERT_TRUE(tab);
        EXPECT_LE(tab->x + tab->width, 806);
        EXPECT_EQ(tab->width, 72);
    }
    EXPECT_EQ(terminal_strip_scroll(std::vector<float>(3, 100), 2, 800), 0) << "a strip that fits";
}

TEST(TerminalTabStrip, OneNewTabGrowsAndARestoredSessionAppearsAtOnce) {
    View v;
    v.paint();
    EXPECT_TRUE(v.app.terminal.opening_tabs.empty()) << "the first frame animates nothing";
    TerminalTab second;
    second.id = 2;
    second.title = "second";
    v.app.terminal.tabs.push_back(second);
    auto label = [&]() -> const CanvasOp* { return v.text("second"); };
    v.paint();
    ASSERT_EQ(v.app.terminal.opening_tabs.size(), 1u);
    EXPECT_EQ(v.hit(TerminalStripKind::Tab, 1)->width, 0);
    v.w.shell.clock->advance(75ms);
    v.paint();
    // 1 - 0.5³ of its width; its label fades in over the last 30 %.
    EXPECT_FLOAT_EQ(v.hit(TerminalStripKind::Tab, 1)->width, 120 * 0.875f);
    ASSERT_TRUE(label());
    const float t = (0.875f - 0.7f) / 0.3f;
    EXPECT_NEAR(label()->opacity, t * t * (3 - 2 * t), 1e-4);
    v.w.shell.clock->advance(75ms);
    v.paint();
    EXPECT_EQ(v.hit(TerminalStripKind::Tab, 1)->width, 120);
    EXPECT_EQ(label()->opacity, 1);
    // The redraw drops the finished animation.
    v.app.after_terminal_frame();
    EXPECT_TRUE(v.app.terminal.opening_tabs.empty());

    View restored;
    restored.app.terminal.tabs.clear();
    restored.paint();
    give_terminal_tabs(restored.app, 3);
    restored.paint();
    EXPECT_TRUE(restored.app.terminal.opening_tabs.empty());
    EXPECT_EQ(restored.hit(TerminalStripKind::Tab, 2)->width, 120);
}

TEST(TerminalTabStrip, ClosedTabsFadeThenCloseTheirGap) {
    View v;
    give_terminal_tabs(v.app, 3);
    v.app.terminal.tabs[1].title = "two";
    v.app.terminal.tabs[2].title = "three";
    v.paint();
    close_terminal_tab(v.app, 1);
    ASSERT_EQ(v.app.terminal.closing_tabs.size(), 1u);
    struct Step {
        std::chrono::milliseconds at;
        float opacity, three_x;
    };
    // The fade takes 70 ms; the gap closes over the 150 ms after it.
    const Step steps[] = {
        {0ms, 1, 6 + 248 + 10}, {35ms, 0.5f, 6 + 248 + 10}, {145ms, 0, 6 + 124 + 15.5f + 10}};
    std::chrono::milliseconds now{0};
    for (const Step& s : steps) {
        v.w.shell.clock->advance(s.at - now);
        now = s.at;
        v.paint();
        SCOPED_TRACE(s.at.count());
        if (s.opacity > 0) {
            ASSERT_TRUE(v.text("two"));
            EXPECT_FLOAT_EQ(v.text("two")->opacity, s.opacity);
        }
        ASSERT_TRUE(v.text("three"));
        EXPECT_FLOAT_EQ(v.text("three")->rect.x, s.three_x);
        v.app.after_terminal_frame();
        EXPECT_EQ(v.app.terminal.closing_tabs.size(), 1u);
        EXPECT_TRUE(v.app.next_frame_at) << "the window keeps animating";
    }
    v.w.shell.clock->advance(220ms - now);
    v.app.after_terminal_frame();
    EXPECT_TRUE(v.app.terminal.closing_tabs.empty());
}

TEST(TerminalTabStrip, DividersGiveWayToRaisedTabs) {
    // Five tabs of 120; the first is active.
    struct Case {
        std::optional<uint64_t> hovered;
        std::vector<float> dividers; // x of each
    };
    const Case cases[] = {
        {std::nullopt, {6 + 2 * 124 - 2.5f, 6 + 3 * 124 - 2.5f, 6 + 4 * 124 - 2.5f}},
        {2, {6 + 4 * 124 - 2.5f}},
    };
    for (const Case& c : cases) {
        View v;
        give_terminal_tabs(v.app, 5);
        if (c.hovered)
            v.app.frame.hover_target = {PointerTargetKind::TerminalStripItem,
                                        uint64_t(TerminalStripKind::Close), *c.hovered};
        v.paint();
        std::vector<float> xs;
        for (const CanvasOp* op : v.fills(ThemeSlot::TabSeparator)) {
            EXPECT_EQ(op->rect.width, 1);
            EXPECT_EQ(op->rect.height, 13);
            xs.push_back(op->rect.x);
        }
        EXPECT_EQ(xs, c.dividers);
    }
}

// Tabs that would read alike are told apart by their order: new shells
// with no title yet, shells of the same title; a name given by the user is
// shown as given. The strip draws, and a rename starts from, what is shown.
TEST(TerminalTabStrip, TabsThatWouldReadAlikeAreNumbered) {
    View v({0, 400, STRIP_PANEL, 260});
    give_terminal_tabs(v.app, 6);
    std::vector<TerminalTab>& tabs = v.app.terminal.tabs;
    tabs[2].title = "vim";
    tabs[3].custom_name = "Terminal";
    tabs[4].foreground = "bash";
    tabs[5].foreground = "bash";
    std::vector<std::string> shown;
    for (size_t i = 0; i < tabs.size(); ++i)
        shown.push_back(terminal_tab_shown_label(v.app.terminal, i));
    EXPECT_EQ(shown, (std::vector<std::string>{"Terminal", "Terminal (2)", "vim", "Terminal", "bash",
                                               "bash (2)"}));
    v.paint();
    size_t drawn = 0;
    for (const CanvasOp& op : v.w.ops)
        if (op.kind == CanvasOp::Kind::Text && (op.text == "Terminal (2)" || op.text == "bash (2)")) ++drawn;
    EXPECT_EQ(drawn, 2u);
    v.app.start_terminal_tab_rename(5);
    EXPECT_EQ(v.app.terminal.rename->second.text, "bash (2)");
}

TEST(TerminalTabStrip, RenamingStoresTheTrimmedNameOrFallsBack) {
    struct Case {
        std::string title, typed, custom, label;
    };
    const Case cases[] = {
        {"vim", "   ", "", "vim"},
        {"", " \u3000 ", "", "Terminal"},
        {"", "  build  ", "build", "build"},
    };
    for (const Case& c : cases) {
        View v;
        v.tab().custom_name = "old";
        v.tab().title = c.title;
        v.app.start_terminal_tab_rename(0);
        EXPECT_EQ(v.app.terminal.rename->second.text, "old");
        v.app.terminal.rename->second.text = c.typed;
        v.app.terminal_rename_field_key(named(NamedKey::Enter), "", false);
        EXPECT_EQ(v.tab().custom_name, c.custom);
        EXPECT_EQ(terminal_tab_label(v.tab()), c.label);
        EXPECT_FALSE(v.app.terminal.rename);
        EXPECT_EQ(v.app.focus, Focus::Terminal);
    }
    // Escape drops the field and keeps the name.
    View v;
    v.tab().custom_name = "old";
    v.app.start_terminal_tab_rename();
    v.app.terminal_rename_field_key(named(NamedKey::Escape), "", false);
    EXPECT_EQ(v.tab().custom_name, "old");
    EXPECT_FALSE(v.app.terminal.rename);
    EXPECT_EQ(v.app.focus, Focus::Terminal);
}

// What the user types replaces the selected label, and Enter keeps it.
TEST(TerminalTabStrip, TypingInTheRenameFieldNamesTheTab) {
    View v;
    v.tab().title = "bash";
    v.app.start_terminal_tab_rename(0);
    v.app.handle_window_event(shell::ImeInput{shell::ImeInput::Kind::Commit, "server", std::nullopt});
    ASSERT_TRUE(v.app.terminal.rename);
    EXPECT_EQ(v.app.terminal.rename->second.text, "server");
    v.app.terminal_rename_field_key(named(NamedKey::Backspace), "", false);
    v.app.terminal_rename_field_key(named(NamedKey::Enter), "", false);
    EXPECT_EQ(v.tab().custom_name, "serve");
    EXPECT_FALSE(v.app.terminal.rename);
}

TEST(TerminalTabStrip, RenamingOnAHiddenPanelShowsItWithTheLabelSelected) {
    View v;
    give_terminal_tabs(v.app, 2);
    v.app.terminal.visible = false;
    v.app.terminal.tabs[1].title = "logs";
    v.app.terminal.tabs[1].activity = 0;
    v.app.terminal.tab_drag.state = TERMINAL_TAB_PRESSED;
    v.app.start_terminal_tab_rename(1);
    EXPECT_TRUE(v.app.terminal.visible);
    EXPECT_TRUE(v.app.terminal.show_animation.running());
    EXPECT_EQ(v.app.terminal.tabs.size(), 2u) << "no tab opens";
    EXPECT_EQ(v.app.terminal.active, 1u);
    EXPECT_EQ(v.app.terminal.tabs[1].activity, 2);
    EXPECT_EQ(v.app.terminal.tab_drag.state, TERMINAL_TAB_NO_DRAG);
    EXPECT_EQ(v.app.focus, Focus::TerminalTabRename);
    ASSERT_TRUE(v.app.terminal.rename);
    const auto& [id, field] = *v.app.terminal.rename;
    EXPECT_EQ(id, 2);
    EXPECT_EQ(field.text, "logs");
    EXPECT_EQ(field.anchor, 0u);
    EXPECT_EQ(field.caret, 4u);
    // A rename of a tab that is not there commits the open one and stops.
    v.app.terminal.rename->second.text = "tail";
    v.app.start_terminal_tab_rename(7);
    EXPECT_FALSE(v.app.terminal.rename);
    EXPECT_EQ(v.app.terminal.tabs[1].custom_name, "tail");
}

TEST(TerminalTabStrip, SlidesAndPressesOnSlidingTabs) {
    View v;
    give_terminal_tabs(v.app, 2);
    TerminalPanel& panel = v.app.terminal;
    panel.tab_widths = {100, 100};
    panel.strip_origin = 10;
    // Two quick swaps of one neighbour: the second slide starts from what
    // is left of the first plus the new distance.
    start_terminal_tab_slide(v.app, 2, 100);
    v.w.shell.clock->advance(75ms);
    start_terminal_tab_slide(v.app, 2, 104);
    ASSERT_EQ(panel.tab_slides.size(), 1u);
    EXPECT_FLOAT_EQ(panel.tab_slides[0].offset, 104 + 100 * 0.125f);
    EXPECT_FLOAT_EQ(terminal_tab_slide_offset(panel.tab_slides[0], shell::monotonic_now()), 116.5f);

    // Grabbed while sliding: from where it is drawn, and it stops sliding.
    v.app.press_terminal_tab(1, 240);
    EXPECT_EQ(panel.active, 1u);
    EXPECT_TRUE(panel.tab_slides.empty());
    EXPECT_EQ(panel.tab_drag.state, TERMINAL_TAB_PRESSED);
    EXPECT_EQ(panel.tab_drag.terminal, 2);
    EXPECT_FLOAT_EQ(panel.tab_drag.grab_offset, 240 - (10 + 104 + 116.5f));
}

TEST(TerminalTabStrip, APressThatBarelyMovesOnlyActivates) {
    View v;
    give_terminal_tabs(v.app, 3);
    v.paint();
    // Tabs of 120 from 6; the third is pressed in its middle.
    const float x = 6 + 2 * 124 + 60;
    v.app.handle_window_event(shell::PointerMoved{x, 417});
    v.app.handle_window_event(shell::Button{true, uint8_t(PointerButton::Left)});
    EXPECT_EQ(v.app.terminal.active, 2u);
    EXPECT_EQ(v.app.terminal.tab_drag.state, TERMINAL_TAB_PRESSED);
    v.app.handle_window_event(shell::PointerMoved{x - 3.5f, 417});
    EXPECT_EQ(v.app.terminal.tab_drag.state, TERMINAL_TAB_PRESSED);
    v.app.handle_window_event(shell::Button{false, uint8_t(PointerButton::Left)});
    EXPECT_EQ(v.app.terminal.tab_drag.state, TERMINAL_TAB_NO_DRAG);
    EXPECT_EQ(ids(v.app.terminal), (std::vector<uint16_t>{1, 2, 3}));
    EXPECT_TRUE(v.app.terminal.tab_slides.empty());

    // Moved past its neighbour's middle, it swaps and glides home on release
    // (a while later, so that the press is no double click).
    v.w.shell.clock->advance(1s);
    v.app.handle_window_event(shell::PointerMoved{x, 417});
    v.app.handle_window_event(shell::Button{true, uint8_t(PointerButton::Left)});
    v.app.handle_window_event(shell::PointerMoved{x - 70, 417});
    EXPECT_EQ(v.app.terminal.tab_drag.state, TERMINAL_TAB_DRAGGING);
    EXPECT_EQ(ids(v.app.terminal), (std::vector<uint16_t>{1, 3, 2}));
    EXPECT_EQ(v.app.terminal.active, 1u);
    v.app.handle_window_event(shell::Button{false, uint8_t(PointerButton::Left)});
    EXPECT_EQ(v.app.terminal.tab_drag.state, TERMINAL_TAB_NO_DRAG);
    EXPECT_EQ(v.app.terminal.tab_slides.size(), 2u);
}

} // namespace
} // namespace zand::app
