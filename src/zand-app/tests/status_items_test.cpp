#include "zand-app/frame/paint/status_items.h"
#include "zand-app/kit/theme_slot.h"

#include "zand-i18n/format_message.h"
#include "zand-i18n/ui_language.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <vector>

namespace zand::app {
namespace {

using namespace std::chrono_literals;

const Instant T0 = Instant() + std::chrono::hours(1000);

// Fixed advances: '1' is narrow, the other digits 6 px, any other byte 5 px,
// so a number's real width moves with its digits and its box must not.
float fixed_width(std::string_view text) {
    float w = 0;
    for (char c : text)
        w += c == '1' ? 4 : (c >= '0' && c <= '9') ? 6 : 5;
    return w;
}
const auto measure = [](std::string_view text) { return fixed_width(text); };

struct Bar {
    StatusItems items;
    std::vector<uint8_t> group{1, 3, 5};

    void show(std::vector<StatusItem> list, Instant now,
              StatusTransitions transitions = StatusTransitions::On) {
        items.update(group, list, measure, transitions, now);
    }
    std::vector<StatusItemFrame> frames(Instant now, std::span<const uint8_t> slots) const {
        std::vector<StatusItemFrame> out;
        StatusItemCursor cursor = items.cursor();
        while (auto f = next_status_item(cursor, slots, now))
            out.push_back(*f);
        return out;
    }
    StatusItemFrame frame(uint8_t slot, Instant now) const {
        uint8_t one[] = {slot};
        auto all = frames(now, one);
        EXPECT_EQ(all.size(), 1u) << "slot " << int(slot);
        return all.empty() ? StatusItemFrame{} : all[0];
    }
};

TEST(StatusItems, FileSizeTexts) {
    struct Case {
        uint64_t bytes;
        const char* text;
    } cases[] = {
        {0, "0 B"},          {1023, "1023 B"},    {1024, "1 KB"},
        {1535, "1 KB"},      {1536, "2 KB"},      {1048575, "1024 KB"},
        {1048576, "1.0 MB"}, {1572864, "1.5 MB"}, {UINT64_MAX, "17592186044416.0 MB"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(file_size_text(c.bytes), c.text) << c.bytes;
}

TEST(StatusItems, TabSizeLabel) {
    auto saved = i18n::current_ui_language();
    i18n::set_current_ui_language(i18n::UiLanguage::EnUS);
    EXPECT_EQ(tab_size_label(editor::IndentKind::Spaces, 4, 8), "Spaces: 4");
    EXPECT_EQ(tab_size_label(editor::IndentKind::Tabs, 4, 8),
              i18n::format_message_current("menu-tab-size") + ": 8");
    EXPECT_EQ(tab_size_label(editor::IndentKind::Tabs, 4, 8), "Tab Size: 8");
    i18n::set_current_ui_language(saved);
}

TEST(StatusItems, WidestDigitAndBoxWidths) {
    StatusItemMeasurer measurer(measure);
    // Nine digits tie at 6 px: the smallest of them counts.
    EXPECT_EQ(measurer.widest_digit(), '0');
    struct Case {
        const char* text;
        uint8_t hit_id;
        float text_width, box;
    } cases[] = {
        {"9:9", 2, 17, 17},   {"1:1", 2, 13, 17},
        {"10:10", 2, 25, 29}, {"abc", STATUS_BRANCH_HIT_ID, 15 + 26, 15 + 26},
        {"", NO_HIT, 0, 0},
    };
    for (const Case& c : cases) {
        StatusItemWidths w = measurer.widths(c.text, c.hit_id, measure);
        EXPECT_FLOAT_EQ(w.text, c.text_width) << c.text;
        EXPECT_FLOAT_EQ(w.box, c.box) << c.text;
    }
}

// "9:9" → "10:10" glides once; later positions with as many digits keep the
// box width while their real widths change.
TEST(StatusItems, NumbersGrowOnceThenKeepTheirWidth) {
    Bar bar;
    bar.show({{"9:9", 1, 2}}, T0, StatusTransitions::Off);
    EXPECT_FLOAT_EQ(bar.frame(1, T0).width, 17);

    Instant t = T0 + 1s;
    bar.show({{"10:10", 1, 2}}, t);
    EXPECT_TRUE(bar.items.states()[0].width_animation.running());
    EXPECT_FLOAT_EQ(bar.frame(1, t).width, 17);
    EXPECT_FLOAT_EQ(bar.frame(1, t + 120ms).width, 17 + 12 * ease_out_cubic(0.5f));

    for (const char* text : {"11:11", "10:99", "99:11", "12:34"}) {
        t += 1s;
        bar.show({{text, 1, 2}}, t);
        EXPECT_FALSE(bar.items.states()[0].width_animation.running()) << text;
        StatusItemFrame f = bar.frame(1, t + 500ms);
        EXPECT_FLOAT_EQ(f.width, 29) << text;
        EXPECT_FLOAT_EQ(f.text_width, fixed_width(text)) << text;
    }
}

// An entering item at half its time, its text hidden until the eased curve
// passes 0.7 (about a third of the time); a leaving one keeps its width for
// the first 30 % while its text is already gone.
TEST(StatusItems, EnteringAndLeavingCurves) {
    Bar bar;
    bar.show({{"UTF-8", 3, 7}}, T0);
    struct Case {
        std::chrono::milliseconds at;
        float presence, alpha;
    } entering[] = {
        {0ms, 0, 0},
        {72ms, 0.657f, 0},
        {78ms, 0.6925f, 0},
        {84ms, 0.7254f, 0.0203f},
        {120ms, 0.875f, 0.6238f},
        {240ms, 1, 1},
    };
    for (const Case& c : entering) {
        StatusItemFrame f = bar.frame(3, T0 + c.at);
        EXPECT_NEAR(f.presence, c.presence, 1e-3) << c.at.count();
        EXPECT_NEAR(f.text_alpha, c.alpha, 1e-3) << c.at.count();
        EXPECT_FLOAT_EQ(f.width, 26 * f.presence) << c.at.count();
        EXPECT_EQ(f.press_target, NO_HIT) << "animating items take no press";
    }

    Instant settled = T0 + 300ms;
    bar.show({{"UTF-8", 3, 7}}, settled);
    EXPECT_EQ(bar.frame(3, settled).press_target, 7);
    EXPECT_FALSE(bar.items.animating(bar.group, settled));

    Instant gone = settled + 1s;
    bar.show({}, gone);
    Case leaving[] = {
        {0ms, 1, 1}, {36ms, 1, 0.5f}, {72ms, 1, 0}, {156ms, 0.5f, 0}, {240ms, 0, 0},
    };
    for (const Case& c : leaving) {
        StatusItemFrame f = bar.frame(3, gone + c.at);
        EXPECT_NEAR(f.presence, c.presence, 1e-3) << c.at.count();
        EXPECT_FLOAT_EQ(f.width, 26 * f.presence) << c.at.count();
        EXPECT_NEAR(f.text_alpha, c.alpha, 1e-3) << c.at.count();
        EXPECT_EQ(f.press_target, NO_HIT);
    }
    bar.show({}, gone + 240ms);
    EXPECT_TRUE(bar.items.states().empty());
}

TEST(StatusItems, ZeroDurationEndsAtOnce) {
    StatusItemState s;
    s.text = "x";
    s.width = s.start_width = 10;
    s.phase = StatusItemPhase::Entering;
    s.phase_animation = Animation{T0, std::chrono::nanoseconds(0)};
    StatusItemState states[] = {s};
    uint8_t slots[] = {0};
    StatusItemCursor cursor{states, 0};
    auto f = next_status_item(cursor, slots, T0);
    ASSERT_TRUE(f);
    EXPECT_FLOAT_EQ(f->presence, 1);
    EXPECT_FLOAT_EQ(f->text_alpha, 1);
    // Even a clock reading before the start.
    cursor = {states, 0};
    f = next_status_item(cursor, slots, T0 - 1s);
    EXPECT_FLOAT_EQ(f->presence, 1);
}

TEST(StatusItems, WithoutTransitionsEverythingIsAtOnce) {
    Bar bar;
    bar.show({{"a", 1, 0}, {"LF", 5, 1}}, T0, StatusTransitions::Off);
    StatusItemFrame f = bar.frame(5, T0);
    EXPECT_FLOAT_EQ(f.presence, 1);
    EXPECT_EQ(f.press_target, 1);
    bar.show({{"abcd", 1, 0}}, T0 + 10ms, StatusTransitions::Off);
    ASSERT_EQ(bar.items.states().size(), 1u);
    f = bar.frame(1, T0 + 10ms);
    EXPECT_EQ(f.text, "abcd");
    EXPECT_FALSE(f.previous_text);
    EXPECT_FLOAT_EQ(f.width, 20);

    // A key given twice in one frame keeps its first text, without a
    // cross-fade between the two.
    bar.show({{"abcd", 1, 0}, {"zz", 1, 0}}, T0 + 20ms);
    f = bar.frame(1, T0 + 20ms);
    EXPECT_EQ(f.text, "abcd");
    EXPECT_FALSE(f.previous_text);
}

// A second change within 72 ms of a 240 ms cross-fade waits until the first
// old text has faded out; at most two texts are ever painted.
TEST(StatusItems, CrossFadeTakesAnotherChangeOnlyWhenTheOldTextIsGone) {
    Bar bar;
    bar.show({{"A", 1, 0}}, T0, StatusTransitions::Off);
    bar.show({{"B", 1, 0}}, T0 + 1s);
    Instant start = T0 + 1s;
    StatusItemFrame f = bar.frame(1, start);
    EXPECT_EQ(f.text, "B");
    EXPECT_EQ(f.previous_text, "A");
    EXPECT_FLOAT_EQ(f.previous_text_alpha, 1);
    EXPECT_FLOAT_EQ(f.text_alpha, 0);

    for (auto at : {1ms, 40ms, 71ms}) {
        bar.show({{"C", 1, 0}}, start + at);
        f = bar.frame(1, start + at);
        EXPECT_EQ(f.text, "B") << at.count();
        EXPECT_EQ(f.previous_text, "A") << at.count();
    }
    Instant taken = start + 73ms;
    bar.show({{"C", 1, 0}}, taken);
    f = bar.frame(1, taken);
    EXPECT_EQ(f.text, "C");
    EXPECT_EQ(f.previous_text, "B");
    // B fades out from the alpha it had reached, which was next to nothing.
    EXPECT_LT(f.previous_text_alpha, 0.01f);

    // Once the change is over the old text is dropped.
    bar.show({{"C", 1, 0}}, taken + 240ms);
    EXPECT_FALSE(bar.frame(1, taken + 240ms).previous_text);

    // A change that comes late in a cross-fade starts the old text from its
    // present alpha.
    bar.show({{"D", 1, 0}}, taken + 1s);
    bar.show({{"E", 1, 0}}, taken + 1s + 200ms);
    f = bar.frame(1, taken + 1s + 200ms);
    EXPECT_EQ(f.text, "E");
    EXPECT_EQ(f.previous_text, "D");
    EXPECT_NEAR(f.previous_text_alpha, 0.99f, 0.01f);
}

TEST(StatusItems, GroupsKeepTheirOwnStates) {
    Bar bar;
    bar.show({{"x", 1, 0}, {"y", 3, 1}}, T0, StatusTransitions::Off);
    std::vector<uint8_t> branch_group{0};
    StatusItem branch[] = {{"main", 0, STATUS_BRANCH_HIT_ID}};
    bar.items.update(branch_group, branch, measure, StatusTransitions::On, T0 + 1s);
    // The other group is untouched: nothing started leaving.
    for (const StatusItemState& s : bar.items.states())
        EXPECT_EQ(s.phase, s.slot == 0 ? StatusItemPhase::Entering : StatusItemPhase::Steady) << int(s.slot);
    // And the editor group's update leaves the branch alone.
    bar.show({{"x", 1, 0}, {"y", 3, 1}}, T0 + 2s);
    EXPECT_EQ(bar.frame(0, T0 + 2s).text, "main");
    // The list stays sorted by slot.
    auto states = bar.items.states();
    EXPECT_TRUE(
        std::is_sorted(states.begin(), states.end(),
                       [](const StatusItemState& a, const StatusItemState& b) { return a.slot < b.slot; }));
}

TEST(StatusItems, NextSkipsSlotsOutsideTheSet) {
    Bar bar;
    bar.group = {1, 2, 3, 4, 5};
    bar.show({{"a", 1, 0}, {"b", 2, 0}, {"c", 3, 0}, {"d", 4, 0}, {"e", 5, 0}}, T0, StatusTransitions::Off);
    uint8_t odd[] = {5, 1, 3, 9};
    std::vector<uint8_t> seen;
    for (const StatusItemFrame& f : bar.frames(T0, odd))
        seen.push_back(f.slot);
    EXPECT_EQ(seen, (std::vector<uint8_t>{1, 3, 5}));
    uint8_t none[] = {7};
    EXPECT_TRUE(bar.frames(T0, none).empty());
}

// An item coming back while it leaves grows again from where it got to.
TEST(StatusItems, ReturningItemResumesFromItsPresence) {
    Bar bar;
    bar.show({{"ab", 1, 0}}, T0, StatusTransitions::Off);
    bar.show({}, T0 + 1s);
    Instant back = T0 + 1s + 156ms; // halfway shrunk
    bar.show({{"ab", 1, 0}}, back);
    StatusItemFrame f = bar.frame(1, back);
    EXPECT_NEAR(f.presence, 0.5f, 1e-3);
    EXPECT_NEAR(bar.frame(1, back + 240ms).presence, 1, 1e-6);
    EXPECT_EQ(bar.frame(1, back + 120ms).press_target, NO_HIT);
}

TEST(StatusItems, PlacementFromTheRightEdge) {
    StatusItemFrame a, b;
    a.text = "a", a.text_width = 5, a.width = 20, a.presence = 1, a.press_target = 3, a.slot = 1;
    b.text = "bb", b.text_width = 10, b.width = 10, b.presence = 0.5f, b.press_target = NO_HIT, b.slot = 2;
    StatusItemFrame frames[] = {a, b};
    render::Rect row{0, 100, 300, 24};
    std::vector<StatusItemPlacement> placed;
    std::vector<HitRect> hits;
    float left = place_status_items(frames, row, 200, 1, placed, hits);
    ASSERT_EQ(placed.size(), 2u);
    // The highest slot first, at the right.
    EXPECT_EQ(placed[0].box, (render::Rect{185, 104, 20, 16}));
    EXPECT_FALSE(placed[0].clickable);
    EXPECT_EQ(placed[1].box, (render::Rect{156, 104, 30, 16}));
    EXPECT_FLOAT_EQ(placed[1].text_x, 176);
    EXPECT_EQ(placed[1].text_clip, (render::Rect{154, 100, 34, 24}));
    EXPECT_FLOAT_EQ(left, 200 - 10 - 9 - 20 - 18);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].id, 3);

    // A group still fading in takes no presses.
    placed.clear();
    hits.clear();
    place_status_items(frames, row, 200, 0.99f, placed, hits);
    EXPECT_TRUE(hits.empty());
    EXPECT_FALSE(placed[1].clickable);

    // The text clip never leaves the row.
    placed.clear();
    place_status_items(frames, row, 3, 1, placed, hits);
    for (const StatusItemPlacement& p : placed) {
        EXPECT_GE(p.text_clip.x, row.x);
        EXPECT_GE(p.text_clip.width, 0);
    }

    // Broken sizes give empty boxes, never negative or NaN ones.
    a.width = std::nanf("");
    b.width = -5;
    b.presence = std::nanf("");
    StatusItemFrame broken[] = {a, b};
    placed.clear();
    left = place_status_items(broken, {0, 0, 300, -4}, 100, 1, placed, hits);
    EXPECT_FLOAT_EQ(left, 100 - 18);
    for (const StatusItemPlacement& p : placed) {
        EXPECT_FLOAT_EQ(p.box.width, 10);
        EXPECT_FLOAT_EQ(p.box.height, 0);
        EXPECT_FLOAT_EQ(p.text_clip.height, 0);
    }
}

} // namespace
} // namespace zand::app

#include "window_fixture.h"
#include "zand-app/app/app.h"
#include "zand-app/app/state/bench_mode.h"
#include "zand-app/app/state/window_state.h"
#include "zand-app/frame/paint/status_items.h"
#include "zand-app/input/state/pointer_state.h"
#include "zand-app/settings/state/layout.h"
#include "zand-editor/tab_states.h"
#include "zand-i18n/ui_language.h"
#include "zand-render/canvas.h"

namespace zand::app {
namespace {

// The group painted on a canvas of the window's renderer (without fonts, so
// only the boxes show).
struct PaintedBar {
    shell::FakeShell shell;
    App app = App::create(std::nullopt, BenchRun{}, config::Settings{});
    std::vector<uint32_t> pixels;
    std::optional<render::Canvas> canvas;
    StatusItems states;
    std::vector<HitRect> hits;
    std::vector<uint8_t> group{1, 3};

    PaintedBar() {
        test::give_window(shell, app);
        pixels.assign(300 * 30, 0xff000000);
        canvas.emplace(pixels, 300, 30, 300, *app.renderer);
    }
    float paint(std::vector<StatusItem> items, StatusTransitions transitions, float alpha,
                StatusItemHighlight highlight, Instant now) {
        std::fill(pixels.begin(), pixels.end(), 0xff000000);
        hits.clear();
        float right = 280;
        draw_status_items(*canvas, app, states, transitions, group, alpha, items, {0, 0, 300, 30}, right,
                          hits, highlight, now);
        return right;
    }
    uint32_t at(const render::Rect& box) const {
        uint32_t x = uint32_t(box.x + box.width / 2), y = uint32_t(box.y + box.height / 2);
        return pixels[y * 300 + x] & 0xffffff;
    }
    // Whether `pixel` is the theme colour `slot` blended over black (within
    // rounding).
    bool shows(uint32_t pixel, ThemeSlot slot) const {
        const render::Color& c = app.theme->color(slot);
        float want[] = {c.r * c.a, c.g * c.a, c.b * c.a};
        for (int i = 0; i < 3; ++i) {
            float got = float((pixel >> (16 - 8 * i)) & 0xff) / 255;
            if (std::abs(got - want[i]) > 1.5f / 255) return false;
        }
        return true;
    }
};

TEST(StatusItemPainting, HighlightsAndHitsOnlyForSettledItems) {
    ASSERT_FLOAT_EQ(PaintedBar().canvas->scale, 1);
    std::vector<StatusItem> items{{"LF", 1, 5}, {"UTF-8", 3, 6}};
    StatusItemHighlight highlight{.hovered = 6, .menu_open = 5};

    // Still fading in: no fill and no hit rectangle, hovered or not.
    PaintedBar entering;
    entering.paint(items, StatusTransitions::On, 1, highlight, T0);
    EXPECT_TRUE(entering.hits.empty());
    EXPECT_TRUE(std::all_of(entering.pixels.begin(), entering.pixels.end(),
                            [](uint32_t p) { return (p & 0xffffff) == 0; }));

    PaintedBar settled;
    float left = settled.paint(items, StatusTransitions::Off, 1, highlight, T0);
    ASSERT_EQ(settled.hits.size(), 2u);
    // Painted from the highest key, right to left.
    EXPECT_EQ(settled.hits[0].id, 6);
    EXPECT_EQ(settled.hits[1].id, 5);
    EXPECT_LT(settled.hits[1].rect.x, settled.hits[0].rect.x);
    EXPECT_LT(left, settled.hits[1].rect.x);
    EXPECT_TRUE(settled.shows(settled.at(settled.hits[0].rect), ThemeSlot::HoverFill));
    // The item whose menu is open keeps its own highlight.
    EXPECT_TRUE(settled.shows(settled.at(settled.hits[1].rect), ThemeSlot::PressedFill));
    EXPECT_NE(settled.at(settled.hits[0].rect), settled.at(settled.hits[1].rect));

    // A group still fading in takes neither.
    settled.paint(items, StatusTransitions::Off, 0.9f, highlight, T0 + 1s);
    EXPECT_TRUE(settled.hits.empty());
}

} // namespace
} // namespace zand::app
