// Themes, the terminal palette, font settings, animations, the shared text
// functions and the update-timer decision: pure rules, on a fake clock where
// time matters.

#include "zand-app/app/app.h"
#include "zand-app/app/state/bench_mode.h"
#include "zand-app/app/update/updater.h"
#include "zand-app/frame/fonts.h"
#include "zand-app/kit/hit_rect.h"
#include "zand-app/kit/terminal_palette.h"
#include "zand-app/kit/text_drawing.h"
#include "zand-app/kit/theme_slot.h"
#include "zand-app/kit/themes.h"
#include "zand-app/layout/state/layout.h"
#include "zand-app/settings/state/layout.h"
#include "zand-app/tests/terminal_fixture.h"
#include "zand-platform/base64.h"
#include "zand-pty/wire_types.h"
#include "zand-render/color.h"
#include "zand-render/window_renderer.h"
#include "zand-shell/fake_shell.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <fstream>

using namespace zand;
using namespace zand::app;
using namespace std::chrono_literals;
using render::Color;

namespace {

// Checks the rules that decide how a window looks: theme tables and their lookup, the terminal
// palette derived from a theme, font sizes, animation timing, shortened and wrapped text, hit
// areas, and the parsing behind update checks. Most tests call a function with fixed numbers and
// need no window. Those that go through an App attach what the rule reaches, such as a renderer in
// memory, a fake helper that collects messages, or a fake shell whose clock moves only when told
// to. Colours are compared as packed RGBA bytes, so a table entry reads like a colour code.
uint32_t hex(const Color& c) {
    return render::channel_byte(c.r) << 24 | render::channel_byte(c.g) << 16 | render::channel_byte(c.b) << 8 |
           render::channel_byte(c.a);
}

// The expected looks of one theme, reduced to the slots that set it apart. `colours` has no keys
// of its own: entry i belongs to entry i of TELLING_SLOTS, so both have to be changed together.
struct Telling {
    std::string_view name;
    bool dark;
    std::array<uint32_t, 7> colours; // of TELLING_SLOTS, in order
};
constexpr std::array<ThemeSlot, 7> TELLING_SLOTS = {
    ThemeSlot::Background, ThemeSlot::Text,         ThemeSlot::TextSecondary, ThemeSlot::Accent,
    ThemeSlot::TokenFirst, ThemeSlot::TokenKeyword, ThemeSlot::TokenComment};
// Six dark themes and six light ones. `dark` also selects the list in which the name is looked up,
// so a wrong flag makes the lookup return that list's default and the name check fail.
const Telling TELLING[] = {
    {"zand-night", true, {0x15171cff, 0xd4d8dfff, 0x959ca8ff, 0x78aef2ff, 0xd4d8dfff, 0xd7915cff, 0x7f8796ff}},
    {"zand-slate", true, {0x1e2127ff, 0xced3dbff, 0x99a0acff, 0x7db2f2ff, 0xced3dbff, 0xdb9763ff, 0x8a92a0ff}},
    {"ink", true, {0x101114ff, 0xdfe1e5ff, 0x8c9098ff, 0x548af7ff, 0xbcbec4ff, 0xcf8e6dff, 0x7a7e85ff}},
    {"ember", true, {0x313335ff, 0xbbbbbbff, 0x8c8c8cff, 0x589df6ff, 0xa9b7c6ff, 0xcc7832ff, 0x808080ff}},
    {"midnight", true, {0x181a1cff, 0xc0c2c1ff, 0x8c8e90ff, 0x3fa2ccff, 0xccccccff, 0x569cd6ff, 0x6a9955ff}},
    {"dusk", true, {0x1e2227ff, 0xabb2bfff, 0x7f848eff, 0x61afefff, 0xabb2bfff, 0xc678ddff, 0x7f848eff}},
    {"zand-day", false, {0xe9ebefff, 0x24272eff, 0x5c6370ff, 0x2b66d2ff, 0x24272eff, 0xa43e3aff, 0x6b717dff}},
    {"zand-paper", false, {0xeae6deff, 0x2a2824ff, 0x5f5a52ff, 0x2a62c8ff, 0x2a2824ff, 0x9c3934ff, 0x6a665eff}},
    {"sky", false, {0xebecf0ff, 0x1e1f22ff, 0x6c707eff, 0x3574f0ff, 0x080808ff, 0x0033b3ff, 0x767676ff}},
    {"paper", false, {0xf0f0f0ff, 0x3b3b3bff, 0x6e6e6eff, 0x005fb8ff, 0x1f1f1fff, 0x0000ffff, 0x008000ff}},
    {"vermilion", false, {0xeff2f5ff, 0x1f2328ff, 0x656d76ff, 0x0969daff, 0x1f2328ff, 0xc11f2aff, 0x6e7781ff}},
    {"mist", false, {0xe8e8e9ff, 0x383a42ff, 0x696c77ff, 0x4078f2ff, 0x383a42ff, 0xa325a1ff, 0x737378ff}},
};

} // namespace

TEST(Themes, DefaultThemesSlotBySlot) {
    // Every slot of the two default themes as RGBA hex, night then day.
    const std::array<std::pair<uint32_t, uint32_t>, render::THEME_SLOT_COUNT> table = {{
        {0x15171cff, 0xe9ebefff}, {0x1b1e24ff, 0xfbfbfcff}, {0x1b1e24ff, 0xfbfbfcff}, {0x23272eff, 0xffffffff},
        {0x23314aff, 0xe6ecf8ff}, {0x2f4f84ff, 0x9db8e9ff}, {0x23262cff, 0xf3f3f4ff}, {0x2b2e33ff, 0xe4e4e5ff},
        {0xffffff17, 0x00000014}, {0x00000080, 0x00000024}, {0xffffff14, 0x0000001a}, {0x00000066, 0x00000014},
        {0xd4d8dfff, 0x24272eff}, {0x959ca8ff, 0x5c6370ff}, {0x656c78ff, 0x9aa0abff}, {0xffffffff, 0xffffffff},
        {0x78aef2ff, 0x2b66d2ff}, {0x3d6fc4ff, 0x2b66d2ff}, {0xf07f7fff, 0xc2373aff}, {0xe2ba6aff, 0x9a6200ff},
        {0xe2ba6aff, 0x9a6200ff}, {0xffffff0d, 0x0000000b}, {0x263857ff, 0xdae3f5ff}, {0x36393eff, 0xe9e9eaff},
        {0x202b3eff, 0xeaeff9ff}, {0xffffff29, 0x00000024}, {0xffffffff, 0xffffffff}, {0xffffff0f, 0x00000012},
        {0x959ca8ff, 0x5c6370ff}, {0x4e5562ff, 0xa4aab5ff}, {0xa9b0bcff, 0x5a606bff}, {0xffffff08, 0x00000006},
        {0x2c4468ff, 0xc9dcfaff}, {0x333c4bff, 0xdee4edff}, {0xe5e8ecff, 0x000000ff}, {0xffffff12, 0x00000014},
        {0xffffff33, 0x0000003d}, {0x5fbfa057, 0x16805f3d}, {0x5fbfa09e, 0x16805f75}, {0xffffff1f, 0x0000001a},
        {0x78aef224, 0x2b66d21a}, {0xffffff29, 0x0000002e}, {0xffffff57, 0x0000003d}, {0xffffff8c, 0x00000073},
        {0xffffff52, 0x0000005c}, {0x78aef224, 0x2b66d21a}, {0xd4d8dfff, 0x24272eff}, {0x72a7ecff, 0x2b66d2ff},
        {0x5fbfa0ff, 0x16805fff}, {0xeb7f6cff, 0xc4432fff}, {0xd898e0ff, 0xa43f98ff}, {0x273140ff, 0xe6ecf8ff},
        {0x32435aff, 0xcddaf3ff}, {0x3a4f6cff, 0xb8cbefff}, {0x5c85baff, 0x7a9fe2ff}, {0x253535ff, 0xe4efecff},
        {0x2d4945ff, 0xc9e0d9ff}, {0x335851ff, 0xb2d4caff}, {0x4e9781ff, 0x6daf9bff}, {0x382c2eff, 0xf5e9e7ff},
        {0x533837ff, 0xefd3cfff}, {0x66413eff, 0xe9c0baff}, {0xb7675aff, 0xd9897dff}, {0xf2949fff, 0xd9475dff},
        {0x1a1b1fff, 0xffffffff}, {0xf5b07eff, 0xde7333ff}, {0x1a1b1fff, 0xffffffff}, {0xebcb72ff, 0xb98618ff},
        {0x1a1b1fff, 0xffffffff}, {0x9ad3a2ff, 0x3e9c58ff}, {0x1a1b1fff, 0xffffffff}, {0x7dd3cbff, 0x1f948cff},
        {0x1a1b1fff, 0xffffffff}, {0x86c5eeff, 0x2e86c7ff}, {0x1a1b1fff, 0xffffffff}, {0x9fb4f7ff, 0x4767dbff},
        {0x1a1b1fff, 0xffffffff}, {0xc4a8f2ff, 0x8454d4ff}, {0x1a1b1fff, 0xffffffff}, {0xeba0d2ff, 0xc14596ff},
        {0x1a1b1fff, 0xffffffff}, {0xb6bfccff, 0x637189ff}, {0x1a1b1fff, 0xffffffff}, {0xd4d8dfff, 0x24272eff},
        {0xd7915cff, 0xa43e3aff}, {0x6ddad6ff, 0x156686ff}, {0x75b18bff, 0x1d691aff}, {0xc28ec4ff, 0x58309dff},
        {0x7f8796ff, 0x6b717dff}, {0x6fb7f0ff, 0x0a59caff}, {0xe4cf7aff, 0x574504ff}, {0xf9aeb9ff, 0x7e2166ff},
        {0x2a2e36ff, 0x24272eff}, {0xec7a7aff, 0xc23b3bff}, {0x8ec48aff, 0x2e7d32ff}, {0xddbb6eff, 0x8a6400ff},
        {0x6fa6eeff, 0x2563c9ff}, {0xc890d0ff, 0x8e3fb0ff}, {0x5fc6c2ff, 0x0f7480ff}, {0xc9ced6ff, 0x6b7280ff},
        {0x6b7280ff, 0x575e6aff}, {0xf59a98ff, 0xd14b4bff}, {0xa6d6a0ff, 0x3c8f3fff}, {0xebcd88ff, 0x9e7400ff},
        {0x91bcf5ff, 0x3577e0ff}, {0xdaaae0ff, 0xa052c4ff}, {0x80dad6ff, 0x1a8794ff}, {0xeef0f4ff, 0xb4b9c2ff},
    }};
    // No name at all selects the default of the mode.
    const render::Theme& night = find_theme(true, std::nullopt).theme;
    const render::Theme& day = find_theme(false, std::nullopt).theme;
    // The row's position is the slot's number, so a row inserted in the wrong place shifts all
    // that follow. The table has as many entries as there are slots: a new slot without a row is
    // filled with zeros and fails here, unless its colour is zero too.
    for (size_t slot = 0; slot < table.size(); ++slot) {
        EXPECT_EQ(hex(night.colors[slot]), table[slot].first) << "night slot " << slot;
        EXPECT_EQ(hex(day.colors[slot]), table[slot].second) << "day slot " << slot;
    }
}

TEST(Themes, AllTwelveKeepTheirTellingColoursAndWashes) {
    // The counts stop the test when a theme is added or removed, since the loop visits only the
    // names in TELLING.
    ASSERT_EQ(dark_themes().size(), 6u);
    ASSERT_EQ(light_themes().size(), 6u);
    for (const Telling& t : TELLING) {
        SCOPED_TRACE(t.name);
        const ThemeEntry& entry = find_theme(t.dark, t.name);
        // An unknown name does not fail but falls back to a default, so the name is checked before
        // the colours; otherwise the colours of another theme would be compared.
        ASSERT_EQ(entry.name, t.name);
        EXPECT_EQ(entry.theme.dark, t.dark ? 1u : 0u);
        for (size_t i = 0; i < TELLING_SLOTS.size(); ++i)
            EXPECT_EQ(hex(entry.theme.color(TELLING_SLOTS[i])), t.colours[i])
                << "slot " << size_t(TELLING_SLOTS[i]);
        // Shadow and scrim darken what lies below them in both modes, so they are translucent
        // black in light and dark themes alike.
        for (ThemeSlot slot : {ThemeSlot::BoxShadow, ThemeSlot::Scrim}) {
            const Color& c = entry.theme.color(slot);
            EXPECT_TRUE(c.r == 0 && c.g == 0 && c.b == 0 && c.a > 0 && c.a < 1) << size_t(slot);
        }
        // Highlights lie over or under text, so they stay translucent, and they need a hue: three
        // equal channels would make a grey that looks like one of the neutral washes below.
        for (ThemeSlot slot : {ThemeSlot::MatchHighlight, ThemeSlot::MatchCurrent, ThemeSlot::WordHighlight,
                               ThemeSlot::DropHighlight}) {
            const Color& c = entry.theme.color(slot);
            EXPECT_TRUE(c.a > 0 && c.a < 1 && !(c.r == c.g && c.g == c.b)) << size_t(slot);
        }
        // The neutral washes lighten a dark theme and darken a light one: pure white or pure
        // black, with the alpha alone setting the strength. In the default dark theme, for
        // instance, 0xffffff17 is white at 23 of 255.
        float wash = t.dark ? 1.0f : 0.0f;
        for (ThemeSlot slot :
             {ThemeSlot::BoxRing, ThemeSlot::TabSeparator, ThemeSlot::HoverFill, ThemeSlot::ToggleTrack,
              ThemeSlot::Separator, ThemeSlot::CurrentLine, ThemeSlot::IndentGuide,
              ThemeSlot::IndentGuideActive, ThemeSlot::BracketMatch, ThemeSlot::ScrollbarThumb,
              ThemeSlot::OccurrenceMark, ThemeSlot::CaretMark, ThemeSlot::ScrollbarThumbHover}) {
            const Color& c = entry.theme.color(slot);
            EXPECT_TRUE(c.r == wash && c.g == wash && c.b == wash && c.a > 0 && c.a < 1) << size_t(slot);
        }
    }
    // A name that is not in the list for the mode gives that list's default, so a mistyped setting
    // still yields a usable theme.
    EXPECT_EQ(find_theme(true, "nope").name, "zand-night");
    EXPECT_EQ(find_theme(false, "nope").name, "zand-day");
    EXPECT_EQ(find_theme(false, "ink").name, "zand-day"); // a dark name in the light list
}

// An explicit Dark or Light mode wins over the text, even when the text says the opposite. Auto
// follows the text, matched exactly including its case, so "Dark", like null, expresses no
// preference.
TEST(Themes, Preference) {
    using config::ThemeMode;
    EXPECT_EQ(theme_preference(ThemeMode::Dark, "light"), ThemePreference::Dark);
    EXPECT_EQ(theme_preference(ThemeMode::Light, "dark"), ThemePreference::Light);
    EXPECT_EQ(theme_preference(ThemeMode::Auto, "light"), ThemePreference::Light);
    EXPECT_EQ(theme_preference(ThemeMode::Auto, "dark"), ThemePreference::Dark);
    EXPECT_EQ(theme_preference(ThemeMode::Auto, "Dark"), ThemePreference::None);
    EXPECT_EQ(theme_preference(ThemeMode::Auto, nullptr), ThemePreference::None);
}

TEST(Themes, ApplyingSetsClearColourCoverageAndOnePaletteFrame) {
    shell::FakeShell shell;
    App app = App::create(std::nullopt, BenchRun{}, config::Settings{});
    auto window = std::make_shared<render::MemoryWindow>(64, 64, 1.0);
    // Without a renderer there would be no background or coverage curve to look at, and without
    // the helper no palette frame would be collected, so both are attached before the first theme
    // is applied.
    app.renderer.emplace(*render::WindowRenderer::create(window, Color{}, render::FontSet::create()));
    connect_fake_helper(app);

    app.apply_theme(true);
    // The renderer stores its background as ARGB while the theme tables use RGBA, so the night
    // background 0x15171cff appears here as 0xff15171c.
    EXPECT_EQ(app.renderer->background, 0xff15171cu);
    // Samples of the curve that adjusts glyph coverage. It keeps 0 and 255 and lifts the middle,
    // more for dark themes than for light ones: 128 becomes 148 here and 137 in the light theme
    // below.
    std::array<std::pair<int, int>, 6> night = {{{0, 0}, {1, 1}, {64, 77}, {128, 148}, {254, 255}, {255, 255}}};
    for (auto [i, v] : night)
        EXPECT_EQ(app.renderer->coverage_curve[i], v) << i;
    // Foreground, background and cursor first, then the ANSI colours.
    std::vector<pty::EditorMessage> sent = take_sent(app);
    ASSERT_EQ(sent.size(), 1u);
    const auto& palette = std::get<pty::EditorMessage::Palette>(sent[0].value);
    // The frame is ordered differently from the palette: its first three colours are entries 16 to
    // 18 and the ANSI colours follow, so frame index n from 3 on holds entry n - 3. That is why
    // index 3 is compared with entry 0.
    TerminalPalette expected = TerminalPalette::from_theme(*app.theme);
    EXPECT_EQ(palette.colors[0], (pty::Rgb{expected.entries[16][0], expected.entries[16][1], expected.entries[16][2]}));
    EXPECT_EQ(palette.colors[3], (pty::Rgb{expected.entries[0][0], expected.entries[0][1], expected.entries[0][2]}));

    // Changing the setting alone does nothing; the next `apply_theme` reads it. Resetting it
    // brings the default light theme back.
    app.settings.light_theme = "sky";
    app.apply_theme(false);
    EXPECT_EQ(app.renderer->background, 0xffebecf0u);
    app.settings.light_theme.reset();
    app.apply_theme(false);
    EXPECT_EQ(app.renderer->background, 0xffe9ebefu);
    std::array<std::pair<int, int>, 6> day = {{{0, 0}, {1, 1}, {64, 69}, {128, 137}, {254, 254}, {255, 255}}};
    for (auto [i, v] : day)
        EXPECT_EQ(app.renderer->coverage_curve[i], v) << i;
    // The earlier `take_sent` emptied the list, so these two messages come from the two light
    // themes applied since: one palette frame for each call.
    EXPECT_EQ(take_sent(app).size(), 2u);
    EXPECT_TRUE(app.needs_redraw);

    // The light mode is light whatever the current theme.
    app.apply_system_theme(config::ThemeMode::Light);
    EXPECT_EQ(app.theme->dark, 0u);
    app.apply_system_theme(config::ThemeMode::Dark);
    EXPECT_EQ(app.theme->dark, 1u);
}

TEST(TerminalPalette, ChannelsAndEntries) {
    // A channel is scaled to 255 and rounded, 0.5 giving 127.5 and so 128. Values out of range are
    // clamped and NaN becomes 0, since converting it straight to an integer is undefined in C++.
    EXPECT_EQ(palette_channel(0.5f), 128);
    EXPECT_EQ(palette_channel(1.0f), 255);
    EXPECT_EQ(palette_channel(-0.2f), 0);
    EXPECT_EQ(palette_channel(std::nanf("")), 0);
    render::Theme theme{};
    // Each slot's red channel carries the slot's own number, so the red byte of a palette entry
    // tells which slot it was taken from.
    for (size_t i = 0; i < render::THEME_SLOT_COUNT; ++i)
        theme.colors[i] = Color{float(i) / 255.0f, 0, 1, 0.5f};
    TerminalPalette palette = TerminalPalette::from_theme(theme);
    // The sixteen ANSI colours come from consecutive slots starting at 92, so inserting a slot
    // before them would shift the whole terminal palette.
    for (size_t i = 0; i < 16; ++i)
        EXPECT_EQ(palette.entries[i][0], 92 + i);
    // Foreground, background and cursor come from slots scattered over the theme: 83, 2 and 34.
    EXPECT_EQ(palette.entries[16][0], 83);
    EXPECT_EQ(palette.entries[17][0], 2);
    EXPECT_EQ(palette.entries[18][0], 34);
    // Blue was 1 with an alpha of 0.5, and the byte is 255 rather than 128: alpha is left out and
    // not multiplied in.
    EXPECT_EQ(palette.entries[18][2], 255);
}

TEST(TerminalPalette, GridRect) {
    // The grid is inset by 14 on the left and 8 on the right, so 300 leaves 278, and it begins 48
    // below the panel's top. Its height lies just above 8 rows of 18, so dividing by the row
    // height and rounding down gives 8, not 7.
    EXPECT_EQ(terminal_grid_rect({0, 100, 300, 200}, 18), (render::Rect{14, 148, 278, 144.01f}));
    // Docked at the right: the taller header.
    EXPECT_EQ(terminal_grid_rect({0, 6, 300, 200}, 18).y, 6 + 40 + 8);
    // A panel smaller than its own insets: 10 - 22 and 30 - 48 are both negative, so the width
    // stops at 0 and the height at the bare 0.01 instead of turning into a negative rectangle.
    render::Rect low = terminal_grid_rect({0, 100, 10, 30}, 18);
    EXPECT_FLOAT_EQ(low.height, 0.01f);
    EXPECT_EQ(low.width, 0);
}

TEST(Fonts, SettingsAndDefaultSizes) {
    config::Settings s;
    // A name made of blanks counts as no name, so the setting comes out empty rather than as a
    // font that cannot be found.
    s.editor.font = "   ";
    s.ui.font = "DejaVu Sans";
    FontSettings f = font_settings_from_config(s);
    EXPECT_FALSE(f.editor);
    ASSERT_TRUE(f.ui);
    FontSizes sizes = derive_font_sizes(config::Settings{});
    EXPECT_EQ(sizes, (FontSizes{12, 18, 13, 12, 10}));

    // Without a renderer only the sizes change.
    App app = App::create(std::nullopt, BenchRun{}, config::Settings{});
    app.settings.ui.size = 8;
    // An empty result means there is nothing to report. The sizes are derived again from the
    // changed setting even though no font could be loaded.
    EXPECT_EQ(app.reload_fonts(), std::nullopt);
    EXPECT_EQ(app.fonts.ui_font_size_small, 8);
    EXPECT_EQ(app.fonts.ui_font_size_smaller, 7);
}

TEST(Animations, FrameIntervalFromTheMonitor) {
    // Rates are in thousandths of a hertz and intervals are whole microseconds, rounded down: 1 s
    // / 144 is 6944.4 µs, so 6,944,000 ns. At 24 Hz the interval would be about 41.7 ms, but it is
    // capped at that of 60 Hz, which also serves when the rate is unknown.
    EXPECT_EQ(frame_interval_for(144000), 6'944'000ns);
    EXPECT_EQ(frame_interval_for(60000), 16'666'000ns);
    EXPECT_EQ(frame_interval_for(24000), 16'666'000ns);
    EXPECT_EQ(frame_interval_for(std::nullopt), 16'666'000ns);

    shell::FakeShell shell;
    App app = App::create(std::nullopt, BenchRun{}, config::Settings{});
    // Without a native window an animation does not run, so the change it stands for happens at
    // once, and the frame interval keeps its starting value.
    EXPECT_FALSE(start_animation(app, 100ms).running());
    EXPECT_EQ(app.frame_interval, 16'667'000ns);
    auto window = *shell.create_window({});
    static_cast<shell::FakeWindow&>(*window).refresh_millihertz = 144000;
    app.native_window = window;
    // Starting an animation also reads the monitor's rate again and stores the interval, so a
    // window on a 144 Hz monitor gets its frames at that pace.
    EXPECT_TRUE(start_animation(app, 100ms).running());
    EXPECT_EQ(app.frame_interval, 6'944'000ns);
}

TEST(Animations, ToggleReversesFromWhereItIs) {
    shell::FakeShell shell;
    App app = App::create(std::nullopt, BenchRun{}, config::Settings{});
    app.native_window = *shell.create_window({});
    ToggleAnimation toggle;
    toggle.set_target(true, start_animation(app, 100ms));
    shell.clock->advance(40ms);
    toggle.set_target(false, start_animation(app, 100ms));
    // 40 of 100 ms along an ease-out curve is 1 - 0.6³ = 0.784. The reversal starts from that
    // value, so the motion turns round without a jump to either end.
    EXPECT_NEAR(toggle.from, 0.784f, 1e-4);
    // The same target again changes nothing.
    Animation movement = toggle.movement;
    toggle.set_target(false, start_animation(app, 100ms));
    EXPECT_EQ(toggle.movement.start, movement.start);

    // Hiding: the contents are gone after the 70 ms fade, the panel still
    // moving.
    ToggleAnimation shown;
    // A default Animation does not run, so the toggle is at its target straight away; this gives
    // the hide below a fully shown panel to start from.
    shown.set_target(true, Animation{});
    EXPECT_EQ(panel_reveal_alpha(shown, true), 1.0f);
    shown.set_target(false, start_animation(app, 200ms));
    shell.clock->advance(35ms);
    float mid = panel_reveal_alpha(shown, false);
    EXPECT_GT(mid, 0.0f);
    EXPECT_LT(mid, 1.0f);
    shell.clock->advance(35ms);
    EXPECT_EQ(panel_reveal_alpha(shown, false), 0.0f);
    // After 70 of 200 ms the panel has barely moved, with more than 0.9 of it still showing, while
    // its contents are already at alpha 0. The fade has a length of its own and does not follow
    // the movement.
    EXPECT_GT(shown.value(shell::monotonic_now()), 0.9f);
    // Immediate changes follow the caller's flag.
    ToggleAnimation immediate;
    immediate.set_target(true, Animation{});
    EXPECT_EQ(immediate.value(shell::monotonic_now()), 1.0f);
    // The toggle itself stands at 1, but with no movement running the alpha comes from the flag,
    // here false, and so is 0.
    EXPECT_EQ(panel_reveal_alpha(immediate, false), 0.0f);
}

namespace {
// Fixed advances: 10 per char, 2 for combining marks, 5 for the ellipsis.
float fixed_advance(char32_t c) {
    // The ellipsis is narrower than a letter and a combining mark adds a little width, so the
    // expected cuts in the test below can be worked out by hand.
    if (c == U'\u2026') return 5;
    if (c >= 0x300 && c < 0x370) return 2;
    return 10;
}
// Copies the text out of the result while that temporary still exists; a view returned from here
// would point to storage that is gone.
std::string elide(std::string_view text, ElideMode mode, float width) {
    return std::string(elide_text(text, mode, width, fixed_advance).view());
}
} // namespace

// When the text does not fit, the ellipsis takes its 5 off the width first and whole graphemes
// fill the rest. Of 35 there remain 30, three letters: "abc" at the end, or two in front and one
// behind in the middle mode.
TEST(TextDrawing, ElideText) {
    EXPECT_EQ(elide("abc", ElideMode::End, 30), "abc"); // an exact fit is unchanged
    EXPECT_FALSE(elide_text("abc", ElideMode::End, 30, fixed_advance).elided());
    EXPECT_EQ(elide("", ElideMode::End, 0), "");
    // A width of 4 cannot hold even the ellipsis, which is returned anyway: elided text never
    // becomes empty, though it may be wider than asked for.
    EXPECT_EQ(elide("abcdef", ElideMode::End, 4), "\u2026");
    EXPECT_EQ(elide("abcdef", ElideMode::Middle, 4), "\u2026");
    EXPECT_EQ(elide("abcdef", ElideMode::End, 35), "abc\u2026");
    // Blanks before the cut are dropped.
    EXPECT_EQ(elide("ab  cdef", ElideMode::End, 45), "ab\u2026");
    // The middle keeps both ends, the front first.
    EXPECT_EQ(elide("abcdef", ElideMode::Middle, 35), "ab\u2026f");
    // Two graphemes that do not fit keep at most one.
    EXPECT_EQ(elide("ab", ElideMode::Middle, 16), "a\u2026");
    // 14 leaves 9 after the ellipsis, one short of a letter, while 16 above leaves 11, enough for
    // the first letter alone.
    EXPECT_EQ(elide("ab", ElideMode::Middle, 14), "\u2026");
    // A combining mark stays with its base.
    EXPECT_EQ(elide("ae\u0301bcd", ElideMode::End, 21), "a\u2026");
    // "a", "e" and the accent take 10 + 10 + 2 = 22, exactly what 27 leaves. With 21 only 16
    // remain: the bare "e" would not fit either, and the accent is never left on its own.
    EXPECT_EQ(elide("ae\u0301bcd", ElideMode::End, 27), "ae\u0301\u2026");
    // An emoji ZWJ sequence is one grapheme.
    std::string family = "\U0001F468\u200D\U0001F469\u200D\U0001F467";
    // Counted per code point the family is 50 wide and does not fit into the remaining 40. Either
    // the whole sequence or none of it is accepted, so the check does not depend on how its width
    // is measured; a cut inside it would leave a stray joiner.
    std::string cut = elide("x" + family + "yz", ElideMode::End, 45);
    EXPECT_TRUE(cut == "x\u2026" || cut == "x" + family + "\u2026") << cut;
}

TEST(TextDrawing, WrappedTextLayout) {
    App app = App::create(std::nullopt, BenchRun{}, config::Settings{});
    // Every character is 10 wide at whatever size is asked for, so the wrapping depends on the
    // number of characters alone.
    auto advance = [](char32_t, float) { return 10.0f; };
    WrappedTextAreas areas{{0, 100, 400, 400}, {0, 100, 400, 400}};
    auto lines = layout_wrapped_text(app, areas, "Title", std::nullopt, advance);
    ASSERT_EQ(lines.size(), 1u);
    // One row of 22 centred at 45 % of the area.
    EXPECT_FLOAT_EQ(lines[0].baseline, std::round(100 + 400 * 0.45f - 11 + 11));
    EXPECT_EQ(lines[0].color_slot, ThemeSlot::TextSecondary);

    std::string detail(300, 'x');
    WrappedTextAreas short_area{{0, 100, 400, 50}, {0, 100, 400, 50}};
    // 300 characters at 36 to a row make 9 rows, far taller than the area of 50. Centring would
    // push the title above the top edge, so the block starts 16 below it instead and runs over at
    // the bottom.
    lines = layout_wrapped_text(app, short_area, "T", detail, advance);
    EXPECT_EQ(lines.size(), 1u + 9); // 36 chars of 10 fit in 400 − 32
    EXPECT_FLOAT_EQ(lines[0].baseline, std::round(100 + 16 + 11));
    EXPECT_EQ(lines[1].color_slot, ThemeSlot::TextDim);

    // A narrow clip still wraps at 40.
    WrappedTextAreas narrow{{0, 0, 10, 400}, {0, 0, 10, 400}};
    // The area is 10 wide, less than the margins take away, so the wrapping width stops at 40 and
    // a row holds four characters. Without that lower limit the width would be negative and no
    // character would fit.
    lines = layout_wrapped_text(app, narrow, "T", "abcdefgh", advance);
    EXPECT_EQ(lines.size(), 1u + 2);
    EXPECT_EQ(lines[1].text, "abcd");
    // An empty detail still produces a row of its own after the title, unlike a missing one, which
    // gives the title alone.
    EXPECT_TRUE(layout_wrapped_text(app, narrow, "T", "", advance).back().text.empty());
}

// Where rectangles overlap, the earlier entry in the list answers: (6, 6) lies in both and gives
// 1. A rectangle includes its left and top edges but not the right and bottom ones, so neighbours
// that touch never both claim a point.
TEST(HitRects, FirstPaintedWins) {
    std::vector<HitRect> rects = {{{0, 0, 10, 10}, 1}, {{5, 5, 10, 10}, 2}};
    EXPECT_EQ(hit_test_rects(rects, 6, 6), 1);
    EXPECT_EQ(hit_test_rects(rects, 12, 12), 2);
    EXPECT_EQ(hit_test_rects(rects, 10, 3), NO_HIT); // right edges are outside
}

TEST(UpdateTimer, Base64AndTheDecision) {
    // Line breaks are skipped and the padding sign ends the data, so whatever follows it is
    // ignored, even characters outside the alphabet. The same kind of character before the padding
    // makes the whole text invalid, as the next line shows.
    EXPECT_EQ(platform::decode_base64("aGVs\nbG8=trailing*"), (std::vector<uint8_t>{'h', 'e', 'l', 'l', 'o'}));
    EXPECT_EQ(platform::decode_base64("aGV*sbG8"), std::nullopt);
    // A build without a release key checks nothing.
    EXPECT_EQ(UPDATE_PUBLIC_KEY, "");
    // Entries are separated by blanks or tabs and split at their first equals sign, so a value may
    // contain further ones: "beta=x=y" gives "x=y". A word without the sign is skipped. The
    // results are views into the text passed in, which has to outlive them.
    EXPECT_EQ(update_channel_pairs(" stable=https://a/b\tnoequals  beta=x=y "),
              (std::vector<std::pair<std::string_view, std::string_view>>{{"stable", "https://a/b"}, {"beta", "x=y"}}));

    EXPECT_FALSE(release_key(UPDATE_PUBLIC_KEY));
    // The retired placeholder is a valid point, yet never trusted.
    EXPECT_TRUE(platform::usable_ed25519_key(RETIRED_PLACEHOLDER_KEY));
    EXPECT_FALSE(release_key(RETIRED_PLACEHOLDER_KEY));
    // Any valid point works as a key here; the base point's encoding is one.
    EXPECT_TRUE(release_key("WGZmZmZmZmZmZmZmZmZmZmZmZmZmZmZmZmZmZmZmZmY="));
    // 32 bytes that are no curve point, and a key of the wrong length.
    EXPECT_FALSE(release_key("//////////////////////////////////////////8="));
    // Four base64 characters carry three bytes, far short of the 32 that an Ed25519 public key
    // needs.
    EXPECT_FALSE(release_key("AAAA"));
}
