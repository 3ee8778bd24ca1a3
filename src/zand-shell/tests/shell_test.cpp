// The SDL2 shell against a real X server (Xvfb), checked with the X tools a
// user would reach for: xwd, xwininfo, xrdb and xdotool.

#include "zand-platform/tests/run_command.h"
#include "zand-shell/clipboard.h"
#include "zand-shell/fake_shell.h"
#include "zand-shell/shell.h"
#include "zand-shell/window_placement.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>
#include <unistd.h>

// Last: Xlib's macros (None, True, Status) would clash with the headers above.
#include "zand-shell/tests/x_tools.h"

using namespace zand::shell;
using zand::platform::test::run_command_output;
using namespace zand::shell::test;
using namespace std::chrono_literals;

namespace {

// Checks the shell in three layers: pure functions for scale and placement, the SDL shell on a
// live X display, and the scripted FakeShell. An SDL test hands run() a callback that creates its
// window on Resumed, drives X tools or raw X messages from AboutToWait, and records translated
// events in locals captured by reference. The assertions follow once run() has returned. The
// callback runs on the test's own thread, so input sent by a blocking command queues up until it
// returns. Idle counters end most of the waiting loops when an expected event never comes, turning
// a hang into a failed assertion.
struct Payload : UserPayload {
    int value = 0;
    explicit Payload(int v) : value(v) {}
};

// The size is logical, so the window's device size also depends on the display's scale. The title
// matters as well: the X tools find the window by it, so each SDL test uses its own.
WindowAttributes attributes(std::string title, double width, double height) {
    WindowAttributes a;
    a.title = std::move(title);
    a.inner_size = {width, height};
    return a;
}

// Fills the window's buffer with one pixel value and presents it.
void fill_and_present(NativeWindow& window, uint32_t pixel) {
    auto surface = window.create_surface();
    ASSERT_TRUE(surface.has_value()) << surface.error().describe();
    auto buffer = (*surface)->buffer();
    ASSERT_TRUE(buffer.has_value()) << buffer.error().describe();
    // Every pixel of the buffer is written before the present, so the test can sample any point of
    // the window and expect the same colour.
    std::fill(buffer->pixels.begin(), buffer->pixels.end(), pixel);
    ASSERT_TRUE((*surface)->present({}).has_value());
}

} // namespace

TEST(ShellScale, XftDpiResource) {
    // A display without resources, an empty resource string and a missing value all have to give
    // the neutral scale instead of an error.
    EXPECT_EQ(scale_from_xft_dpi(std::nullopt), 1.0);
    EXPECT_EQ(scale_from_xft_dpi(""), 1.0);
    // The scale is the dpi divided by 96, so 192 gives 2.0. The value is found after another
    // resource line, with a tab in front and a newline behind.
    EXPECT_EQ(scale_from_xft_dpi("Xft.antialias:\t1\nXft.dpi:\t192\n"), 2.0);
    // The last line of the resource string may lack its newline; 144 / 96 is still read as 1.5.
    EXPECT_EQ(scale_from_xft_dpi("Xft.dpi:\t144"), 1.5);
    // Zero, negative and non-numeric values fall back to 1.0. Passed through, they would give
    // windows of zero or negative size.
    EXPECT_EQ(scale_from_xft_dpi("Xft.dpi:\t0\n"), 1.0);
    EXPECT_EQ(scale_from_xft_dpi("Xft.dpi:\t-96\n"), 1.0);
    EXPECT_EQ(scale_from_xft_dpi("Xft.dpi:\tlots\n"), 1.0);
}

// Device pixels out; logical sizes and positions in.
TEST(WindowPlacement, FitsTheUsableArea) {
    using Position = std::optional<std::pair<int32_t, int32_t>>;
    // The usable area and the expected result are in device pixels, the size and the position in
    // logical units. A case with a scale other than 1 therefore shows which values were
    // multiplied.
    struct Case {
        const char* name;
        DeviceBounds usable;
        LogicalSize size;
        Position position;
        double scale;
        WindowPlacement expect;
    };
    // Without a position the window is centred in the usable area: (3000 - 1280) / 2 = 860 and
    // (2000 - 820) / 2 = 590. Below a 32 px panel the area's origin is added, so y is 32 + (1048 -
    // 820) / 2 = 146. With a position, the window is moved just far enough to lie inside: x 1800
    // becomes 1920 - 640 = 1280. Empty bounds mean no clamping and no centring; size and position
    // are only scaled, so {10, 20} at scale 2 becomes {20, 40}.
    const Case cases[] = {
        {"fits, centred", {0, 0, 3000, 2000}, {1280, 820}, {}, 1, {1280, 820, {{860, 590}}}},
        {"192 dpi on a small screen", {0, 0, 1600, 1000}, {1280, 820}, {}, 2, {1600, 1000, {{0, 0}}}},
        {"below a top panel", {0, 32, 1920, 1048}, {1280, 820}, {}, 1, {1280, 820, {{320, 146}}}},
        {"too wide only", {0, 0, 1000, 2000}, {1280, 820}, {}, 1, {1000, 820, {{0, 590}}}},
        {"a position inside stays", {0, 0, 1920, 1080}, {640, 420}, {{100, 50}}, 1, {640, 420, {{100, 50}}}},
        {"off the bottom right",
         {0, 0, 1920, 1080},
         {640, 420},
         {{1800, 1000}},
         1,
         {640, 420, {{1280, 660}}}},
        {"off the top left", {0, 32, 1920, 1048}, {640, 420}, {{-500, -20}}, 1.5, {960, 630, {{0, 32}}}},
        {"a second display", {1920, 0, 1280, 1024}, {1280, 820}, {{1000, 10}}, 1, {1280, 820, {{1920, 10}}}},
        {"no bounds reported", {}, {1280, 820}, {}, 2, {2560, 1640, {}}},
        {"no bounds, a position kept", {}, {640, 420}, {{10, 20}}, 2, {1280, 840, {{20, 40}}}},
    };
    for (const Case& c : cases) {
        // Both tables run in a loop through one EXPECT line, so the trace is what tells which case
        // failed.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(place_window(c.usable, c.size, c.position, c.scale), c.expect);
    }
}

// A window asked to stand at a position (a second window 28 px below and
// right of the first) gives up size to stay there rather than being pushed
// back over the other one, down to its smallest.
TEST(WindowPlacement, AWindowAtAPositionShrinksToStayThere) {
    struct Case {
        const char* name;
        DeviceBounds usable;
        LogicalSize size;
        std::pair<int32_t, int32_t> position;
        double scale;
        WindowPlacement expect;
    };
    // The smallest size is logical too. Passing it as the fifth argument is what selects
    // shrinking; the calls in the test above leave it out and get the window moved instead.
    const LogicalSize least{640, 420};
    // The size left is the distance from the position to the far edge of the usable area: 1280 -
    // 28 = 1252 and 800 - 28 = 772. At scale 2 the position doubles first, so the width is 2560 -
    // 56 = 2504. With a panel the far edge is 32 + 768 = 800, which leaves 740 below y = 60. Near
    // the corner only 1920 - 1800 = 120 px remain, less than the smallest width of 640, so the
    // window takes 640 × 420 and is moved back to {1280, 660}.
    const Case cases[] = {
        {"beside one that fills the screen", {0, 0, 1280, 800}, {1280, 820}, {28, 28}, 1, {1252, 772, {{28, 28}}}},
        {"at 192 dpi", {0, 0, 2560, 1600}, {1280, 820}, {28, 28}, 2, {2504, 1544, {{56, 56}}}},
        {"room to spare", {0, 0, 3000, 2000}, {1280, 820}, {28, 28}, 1, {1280, 820, {{28, 28}}}},
        {"near the corner: the smallest, moved in",
         {0, 0, 1920, 1080},
         {1280, 820},
         {1800, 1000},
         1,
         {640, 420, {{1280, 660}}}},
        {"below a top panel", {0, 32, 1280, 768}, {1280, 820}, {28, 60}, 1, {1252, 740, {{28, 60}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(place_window(c.usable, c.size, c.position, c.scale, least), c.expect);
    }
}

// The first shell is still alive when the second is asked for. The refusal comes back as an error
// value, so a caller has to check the result before using it.
TEST(SdlShell, CreatedOncePerProcess) {
    auto shell = create_sdl_shell();
    ASSERT_TRUE(shell.has_value()) << shell.error().describe();
    auto second = create_sdl_shell();
    EXPECT_FALSE(second.has_value());
}

TEST(SdlShell, PresentedPixelsReachTheScreen) {
    auto shell = create_sdl_shell();
    ASSERT_TRUE(shell.has_value()) << shell.error().describe();
    // Declared outside the callback because later events draw into the window that Resumed
    // created.
    std::shared_ptr<NativeWindow> window;
    std::string dump;
    bool shown = false;
    auto result = (*shell)->run([&](ShellEvent&& event, ActiveLoop& loop) {
        if (std::holds_alternative<Resumed>(event)) {
            window = MUST(loop.create_window(attributes("zand-test-pixels", 200, 100)));
            window->set_visible(true);
        } else if (auto* w = std::get_if<WindowEventFor>(&event)) {
            // A redraw can be asked for at any time before the dump, so it paints the same colour
            // as the main path. Whichever of the two ran last, the screen shows the expected
            // pixel.
            if (std::holds_alternative<RedrawRequested>(w->event)) fill_and_present(*window, 0x00336699);
        } else if (std::holds_alternative<AboutToWait>(event) && window && !shown) {
            shown = true;
            fill_and_present(*window, 0x00336699);
            x_window_id("zand-test-pixels");
            dump = run_command_output("xwd -silent -name zand-test-pixels");
            loop.exit();
        }
    });
    ASSERT_TRUE(result.has_value());
    // The point (100, 50) is the middle of the 200 × 100 window, well away from its edges.
    auto pixel = xwd_pixel(dump, 100, 50);
    ASSERT_TRUE(pixel.has_value()) << "xwd gave " << dump.size() << " bytes";
    // Only the low 24 bits carry the colour. The mask drops the top byte, which X leaves without
    // meaning for a visual of depth 24.
    EXPECT_EQ(*pixel & 0xffffff, 0x336699u);
}

// Our own text read back, also one above the X request size; a text that a
// NUL would cut short refused rather than lost.
TEST(SdlShell, ClipboardText) {
    auto shell = create_sdl_shell();
    ASSERT_TRUE(shell.has_value()) << shell.error().describe();
    std::optional<std::string> own, huge;
    // Each flag starts at the opposite of what is expected, so a callback that never reached the
    // clipboard calls cannot pass by accident.
    bool put = false, huge_put = false, nul_put = true;
    auto result = (*shell)->run([&](ShellEvent&& event, ActiveLoop& loop) {
        if (!std::holds_alternative<Resumed>(event)) return;
        auto window = MUST(loop.create_window(attributes("zand-test-clipboard", 100, 100)));
        auto clipboard = MUST(window->create_clipboard());
        // The bytes C3 A9 are one accented letter in UTF-8, so the round trip also shows that text
        // outside ASCII survives. The hex escape ends at the x that follows, which is not a hex
        // digit.
        put = clipboard->put_text("own t\xC3\xA9xt");
        own = clipboard->text();
        // 17 << 20 is 17,825,792 bytes. The size_t cast makes the shift in the type that the
        // string's constructor takes.
        huge_put = clipboard->put_text(std::string(size_t(17) << 20, 'x'));
        // This read comes from another X client, unlike text() above. The callback has not
        // returned while xclip waits for its data, so the answer cannot depend on the loop pumping
        // events.
        huge = run_command_output("xclip -selection clipboard -o 2>/dev/null");
        // The explicit length of 3 keeps the NUL inside the string. Built from the literal alone,
        // it would end after the a and the refusal would not be tested.
        nul_put = clipboard->put_text(std::string("a\0b", 3));
        loop.exit();
    });
    ASSERT_TRUE(result.has_value());
    EXPECT_TRUE(put);
    EXPECT_EQ(own, "own t\xC3\xA9xt");
    EXPECT_TRUE(huge_put);
    // Compared inside EXPECT_TRUE so that a mismatch reports only the length; EXPECT_EQ would
    // print both 17 MiB strings.
    EXPECT_TRUE(huge == std::string(size_t(17) << 20, 'x')) << "xclip read " << huge->size() << " bytes";
    EXPECT_FALSE(nul_put);
}

// A text copy and a file-list copy take the clipboard from each other, each
// dropping its data; while the list is ours no text is asked of ourselves.
TEST(SdlShell, ClipboardTextAndFileListReplaceEachOther) {
    auto shell = create_sdl_shell();
    ASSERT_TRUE(shell.has_value()) << shell.error().describe();
    const std::string list = "file:///tmp/a";
    bool listed = false, listed_again = false, text_put = false, content_of_text = false,
         content_of_list = false;
    std::optional<std::string> list_after_text, text_after_list, text_after_text, text_after_second_list;
    std::string targets;
    auto result = (*shell)->run([&](ShellEvent&& event, ActiveLoop& loop) {
        if (!std::holds_alternative<Resumed>(event)) return;
        auto window = MUST(loop.create_window(attributes("zand-test-file-list", 100, 100)));
        auto clipboard = MUST(window->create_clipboard());
        // The order of the calls is the test: list, text, list again. After each change the kind
        // just replaced is asked for, and it must be gone in both directions.
        listed = clipboard->put_file_list(list);
        text_after_list = clipboard->text();
        // A file list counts as content although text() has just returned nothing, so
        // has_content() cannot be answered from the text alone.
        content_of_list = clipboard->has_content();
        text_put = clipboard->put_text("words");
        list_after_text = clipboard->get_file_list();
        text_after_text = clipboard->text();
        // SDL answers our client's TARGETS from this very thread.
        content_of_text = clipboard->has_content();
        listed_again = clipboard->put_file_list(list);
        // Asks from outside which formats the clipboard offers, which shows what other programs
        // would see and not just the shell's own record of what it holds.
        targets = run_command_output("xclip -selection clipboard -o -t TARGETS 2>/dev/null");
        text_after_second_list = clipboard->text();
        loop.exit();
    });
    ASSERT_TRUE(result.has_value());
    EXPECT_TRUE(listed);
    EXPECT_EQ(text_after_list, std::nullopt);
    EXPECT_TRUE(content_of_list);
    EXPECT_TRUE(text_put);
    EXPECT_EQ(list_after_text, std::nullopt);
    EXPECT_EQ(text_after_text, "words");
    EXPECT_TRUE(content_of_text);
    EXPECT_TRUE(listed_again);
    // The exact match also proves that no text format from the earlier copy is still on offer. A
    // leftover one would add a line to the answer.
    EXPECT_EQ(targets, "TARGETS\ntext/uri-list\n");
    EXPECT_EQ(text_after_second_list, std::nullopt);
}

TEST(SdlShell, XftDpiScalesCreationSizes) {
    // The resource lives on the X server, so it is set before the shell is created. The test does
    // not take it back: anything run later on the same display can meet a scale of 2, and a new
    // test should not assume 1.
    ASSERT_EQ(std::system("echo 'Xft.dpi: 192' | xrdb -nocpp -merge"), 0);
    auto shell = create_sdl_shell();
    ASSERT_TRUE(shell.has_value()) << shell.error().describe();
    std::string info;
    double scale = 0;
    auto result = (*shell)->run([&](ShellEvent&& event, ActiveLoop& loop) {
        if (std::holds_alternative<Resumed>(event)) {
            auto window = MUST(loop.create_window(attributes("zand-test-dpi", 1280, 820)));
            scale = window->scale_factor();
            window->set_visible(true);
            x_window_id("zand-test-dpi");
            info = run_command_output("xwininfo -name zand-test-dpi");
            loop.exit();
        }
    });
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(scale, 2.0);
    // The window is asked for in logical units and measured by the server in device pixels: 1280 ×
    // 2 = 2560 and 820 × 2 = 1640.
    EXPECT_NE(info.find("Width: 2560"), std::string::npos) << info;
    EXPECT_NE(info.find("Height: 1640"), std::string::npos) << info;
}

// At 192 dpi a 1280 × 820 window is 2560 × 1640 device pixels; on a
// screen of 3000 × 2000 a window of 2000 × 1200 would be twice too large.
TEST(SdlShell, AWindowLargerThanTheScreenFitsOnIt) {
    ASSERT_EQ(std::system("echo 'Xft.dpi: 192' | xrdb -nocpp -merge"), 0);
    auto shell = create_sdl_shell();
    ASSERT_TRUE(shell.has_value()) << shell.error().describe();
    std::string info;
    auto result = (*shell)->run([&](ShellEvent&& event, ActiveLoop& loop) {
        if (std::holds_alternative<Resumed>(event)) {
            WindowAttributes a = attributes("zand-test-large", 2000, 1200);
            // The smallest size does not fit either: 1600 × 2 = 3200 and 1100 × 2 = 2200 against a
            // screen of 3000 × 2000. The screen has to win over it, or the window would still
            // reach past the edges.
            a.min_inner_size = LogicalSize{1600, 1100};
            auto window = MUST(loop.create_window(a));
            window->set_visible(true);
            x_window_id("zand-test-large");
            info = run_command_output("xwininfo -name zand-test-large");
            loop.exit();
        }
    });
    ASSERT_TRUE(result.has_value());
    // The newline ends the number, so a longer value that merely starts with the same digits does
    // not match.
    EXPECT_NE(info.find("Absolute upper-left X:  0\n"), std::string::npos) << info;
    EXPECT_NE(info.find("Absolute upper-left Y:  0\n"), std::string::npos) << info;
    EXPECT_NE(info.find("Width: 3000\n"), std::string::npos) << info;
    EXPECT_NE(info.find("Height: 2000\n"), std::string::npos) << info;
}

TEST(SdlShell, InputFromTheServerIsTranslated) {
    auto shell = create_sdl_shell();
    ASSERT_TRUE(shell.has_value()) << shell.error().describe();
    std::shared_ptr<NativeWindow> window;
    std::string committed;
    std::vector<KeyEvent> keys;
    std::vector<Wheel> wheels;
    bool typed = false;
    int idle = 0;
    auto result = (*shell)->run([&](ShellEvent&& event, ActiveLoop& loop) {
        if (std::holds_alternative<Resumed>(event)) {
            window = MUST(loop.create_window(attributes("zand-test-input", 300, 200)));
            // Committed text arrives only while the input method is allowed. Without this line the
            // keys would still come, but committed would stay empty.
            window->set_ime_allowed(true);
            window->set_visible(true);
        } else if (auto* w = std::get_if<WindowEventFor>(&event)) {
            // One key press can show up twice, as a KeyInput and as committed text, so the two are
            // collected separately. Only presses are kept; releases would double the list.
            if (auto* ime = std::get_if<ImeInput>(&w->event); ime && ime->kind == ImeInput::Kind::Commit)
                committed += ime->text;
            if (auto* key = std::get_if<KeyInput>(&w->event); key && key->key.pressed)
                keys.push_back(key->key);
            if (auto* wheel = std::get_if<Wheel>(&w->event)) wheels.push_back(*wheel);
        } else if (std::holds_alternative<AboutToWait>(event)) {
            // The input is sent from the first AboutToWait, when the window has been created and
            // shown. The flag must be set because later rounds come through here as well.
            if (!typed) {
                typed = true;
                std::string id = std::to_string(x_window_id("zand-test-input"));
                // Focus is synced before anything is typed, since keys go to whichever window has
                // the focus. The type command takes the rest of its command line as text, so
                // Escape and the clicks need a second xdotool. Clicks 4 to 7 are the X wheel
                // buttons: up, down, left and right.
                std::system(("xdotool mousemove --window " + id + " 150 100 windowfocus --sync " + id +
                             " type abc && xdotool key Escape click 4 click 5 click 6 click 7")
                                .c_str());
                loop.set_control_flow({monotonic_now() + 100ms});
            } else if (++idle > 20 || wheels.size() >= 4) {
                loop.exit();
            } else {
                loop.set_control_flow({monotonic_now() + 100ms});
            }
        }
    });
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(committed, "abc");
    bool escape = false;
    for (const KeyEvent& key : keys)
        escape |= key.kind == KeyEvent::Kind::Named && key.named == NamedKey::Escape;
    EXPECT_TRUE(escape);
    // Fatal on purpose: the lines below index four entries.
    ASSERT_EQ(wheels.size(), 4u);
    EXPECT_EQ(wheels[0].dy, 1.0f);
    EXPECT_EQ(wheels[1].dy, -1.0f);
    EXPECT_EQ(wheels[2].dy, 0.0f);
    EXPECT_EQ(wheels[3].dy, 0.0f);
    // Only the horizontal events' opposite signs and equal size are pinned down, not which
    // direction is positive.
    EXPECT_NE(wheels[2].dx, 0.0f);
    EXPECT_EQ(wheels[2].dx, -wheels[3].dx);
}

// Keys and text typed faster than the loop pumps keep their order: the text
// before Enter reaches the window before it.
TEST(SdlShell, TypedTextKeepsItsPlaceAmongKeys) {
    auto shell = create_sdl_shell();
    ASSERT_TRUE(shell.has_value()) << shell.error().describe();
    std::shared_ptr<NativeWindow> window;
    // Text and Enter go into one string, so their relative order can be compared directly. Two
    // separate lists would lose it.
    std::string seen;
    bool typed = false;
    int idle = 0;
    auto result = (*shell)->run([&](ShellEvent&& event, ActiveLoop& loop) {
        if (std::holds_alternative<Resumed>(event)) {
            window = MUST(loop.create_window(attributes("zand-test-order", 300, 200)));
            window->set_ime_allowed(true);
            window->set_visible(true);
        } else if (auto* w = std::get_if<WindowEventFor>(&event)) {
            if (auto* ime = std::get_if<ImeInput>(&w->event); ime && ime->kind == ImeInput::Kind::Commit)
                seen += ime->text;
            // Only the named Enter press is recorded. The letter keys also produce KeyInput events
            // and would otherwise mix with the text they commit.
            if (auto* key = std::get_if<KeyInput>(&w->event); key && key->key.pressed &&
                                                              key->key.kind == KeyEvent::Kind::Named &&
                                                              key->key.named == NamedKey::Enter)
                seen += "<Enter>";
        } else if (std::holds_alternative<AboutToWait>(event)) {
            if (!typed) {
                typed = true;
                std::string id = std::to_string(x_window_id("zand-test-order"));
                // Everything is queued before the loop pumps again.
                std::system(("xdotool mousemove --window " + id + " 150 100 windowfocus --sync " + id +
                             " type --delay 1 ab && xdotool key --delay 1 Return type --delay 1 cd")
                                .c_str());
                loop.set_control_flow({monotonic_now() + 100ms});
            } else if (++idle > 20 || seen.size() >= 11) {
                loop.exit();
            } else {
                loop.set_control_flow({monotonic_now() + 100ms});
            }
        }
    });
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(seen, "ab<Enter>cd");
}

// A chord pressed and let go before the loop pumps keeps its modifier: the
// key arrives with Ctrl held, though Ctrl is up by the time it is read.
TEST(SdlShell, AChordQueuedWholeKeepsItsModifiers) {
    auto shell = create_sdl_shell();
    ASSERT_TRUE(shell.has_value()) << shell.error().describe();
    std::shared_ptr<NativeWindow> window;
    // The modifier state as the event stream tells it, updated only by ModifiersChanged. A press
    // is paired with the value at that moment, so the test fails unless the change is delivered
    // before the key it belongs to.
    Modifiers held;
    std::vector<std::pair<std::string, bool>> presses; // key text, Ctrl held
    bool typed = false;
    int idle = 0;
    auto result = (*shell)->run([&](ShellEvent&& event, ActiveLoop& loop) {
        if (std::holds_alternative<Resumed>(event)) {
            window = MUST(loop.create_window(attributes("zand-test-chord", 300, 200)));
            window->set_visible(true);
        } else if (auto* w = std::get_if<WindowEventFor>(&event)) {
            if (auto* changed = std::get_if<ModifiersChanged>(&w->event)) held = changed->modifiers;
            // The Character filter leaves out presses of other kinds. The input method is not
            // allowed in this test, so the letters are taken from the key events themselves.
            if (auto* key = std::get_if<KeyInput>(&w->event);
                key && key->key.pressed && key->key.kind == KeyEvent::Kind::Character)
                presses.emplace_back(key->key.text, held.ctrl);
        } else if (std::holds_alternative<AboutToWait>(event)) {
            if (!typed) {
                typed = true;
                std::string id = std::to_string(x_window_id("zand-test-chord"));
                // Everything is queued before the loop pumps again.
                std::system(("xdotool mousemove --window " + id + " 150 100 windowfocus --sync " + id +
                             " key --delay 1 ctrl+q x ctrl+w")
                                .c_str());
                loop.set_control_flow({monotonic_now() + 100ms});
            } else if (++idle > 20 || presses.size() >= 3) {
                loop.exit();
            } else {
                loop.set_control_flow({monotonic_now() + 100ms});
            }
        }
    });
    ASSERT_TRUE(result.has_value());
    using Press = std::pair<std::string, bool>;
    // The plain x between the chords shows that Ctrl is also let go in time. A modifier that stuck
    // after the first chord would turn its false into true.
    EXPECT_EQ(presses, (std::vector<Press>{{"q", true}, {"x", false}, {"w", true}}));
}

// Not only keys: text typed before a click lands where the caret was, and
// text typed before a close request reaches the window before it closes.
TEST(SdlShell, TypedTextComesBeforeClicksAndCloseRequests) {
    auto shell = create_sdl_shell();
    ASSERT_TRUE(shell.has_value()) << shell.error().describe();
    std::string seen;
    bool typed = false;
    int idle = 0;
    auto result = (*shell)->run([&](ShellEvent&& event, ActiveLoop& loop) {
        if (std::holds_alternative<Resumed>(event)) {
            auto window = MUST(loop.create_window(attributes("zand-test-text-order", 300, 200)));
            window->set_ime_allowed(true);
            window->set_visible(true);
        } else if (auto* w = std::get_if<WindowEventFor>(&event)) {
            if (auto* ime = std::get_if<ImeInput>(&w->event); ime && ime->kind == ImeInput::Kind::Commit)
                seen += ime->text;
            if (auto* button = std::get_if<Button>(&w->event); button && button->pressed) seen += "<Click>";
            // All three kinds of event append to the same string, so the single comparison at the
            // end checks the whole order.
            if (std::holds_alternative<CloseRequested>(w->event)) seen += "<Close>";
        } else if (std::holds_alternative<AboutToWait>(event)) {
            if (!typed) {
                typed = true;
                unsigned long window = x_window_id("zand-test-text-order");
                std::string id = std::to_string(window);
                // Everything is queued before the loop pumps again; a key
                // still held when the click or the close comes has sent its
                // text but no release yet.
                std::system(("xdotool mousemove --window " + id + " 150 100 windowfocus --sync " + id +
                             " keydown a click 1 keyup a keydown c")
                                .c_str());
                // The close request is sent straight to the window over X, between the press and
                // the release of c. The commands around it are blocking, which fixes the order in
                // which they are issued.
                send_delete_window(window);
                std::system("xdotool keyup c");
                loop.set_control_flow({monotonic_now() + 100ms});
            } else if (++idle > 20 || seen.ends_with("<Close>")) {
                loop.exit();
            } else {
                loop.set_control_flow({monotonic_now() + 100ms});
            }
        }
    });
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(seen, "a<Click>c<Close>");
}

// SDL2's text input is one switch for every window: it runs only while the
// window with the keyboard allows its input method. Keys come either way.
TEST(SdlShell, TypedTextOnlyForAWindowThatAllowsTheInputMethod) {
    auto shell = create_sdl_shell();
    ASSERT_TRUE(shell.has_value()) << shell.error().describe();
    std::shared_ptr<NativeWindow> window;
    std::string committed;
    // The steps are: 0 types with the input method off, 1 waits for those keys and then types with
    // it on, 2 waits for the committed text. The idle count restarts for the second wait.
    int keys = 0, step = 0, idle = 0;
    auto result = (*shell)->run([&](ShellEvent&& event, ActiveLoop& loop) {
        if (std::holds_alternative<Resumed>(event)) {
            window = MUST(loop.create_window(attributes("zand-test-ime", 300, 200)));
            window->set_visible(true);
        } else if (auto* w = std::get_if<WindowEventFor>(&event)) {
            if (auto* ime = std::get_if<ImeInput>(&w->event); ime && ime->kind == ImeInput::Kind::Commit)
                committed += ime->text;
            if (auto* key = std::get_if<KeyInput>(&w->event);
                key && key->key.pressed && key->key.kind == KeyEvent::Kind::Character)
                ++keys;
        } else if (std::holds_alternative<AboutToWait>(event)) {
            loop.set_control_flow({monotonic_now() + 100ms});
            if (step == 0) {
                step = 1;
                std::string id = std::to_string(x_window_id("zand-test-ime"));
                std::system(
                    ("xdotool mousemove --window " + id + " 150 100 windowfocus --sync " + id + " type ab")
                        .c_str());
            } else if (step == 1 && (keys >= 2 || ++idle > 20)) {
                step = 2;
                idle = 0;
                window->set_ime_allowed(true);
                std::system("xdotool type cd");
            } else if (step == 2 && (committed.size() >= 2 || ++idle > 20)) {
                loop.exit();
            }
        }
    });
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(committed, "cd");
    // All four letters count as keys while only the last two were committed, so switching the
    // input method on adds text without taking the key events away.
    EXPECT_EQ(keys, 4);
}

// The title area's move and the edges' resizes go to the window manager as
// EWMH's _NET_WM_MOVERESIZE on the root window, with the press's place on
// the screen and its button; the next click still reaches the window.
TEST(SdlShell, MoveAndResizeAreHandedToTheWindowManager) {
    // A second connection, separate from the shell's, plays the part of the window manager that
    // would receive these messages.
    Display* listener = XOpenDisplay(nullptr);
    ASSERT_NE(listener, nullptr);
    ::Window root = DefaultRootWindow(listener);
    XSelectInput(listener, root, SubstructureNotifyMask);
    // The sync makes sure the server has processed the event selection before the shell runs.
    // Messages sent before the selection took effect would be missed.
    XSync(listener, False);
    // False creates the atom if nobody has yet. An atom has one value for the whole server, so it
    // can be compared with the message type whichever client named it first.
    Atom move_resize = XInternAtom(listener, "_NET_WM_MOVERESIZE", False);

    auto shell = create_sdl_shell();
    ASSERT_TRUE(shell.has_value()) << shell.error().describe();
    std::shared_ptr<NativeWindow> window;
    std::string buttons;
    unsigned long id = 0;
    int origin_x = 0, origin_y = 0;
    int step = 0, idle = 0;
    auto result = (*shell)->run([&](ShellEvent&& event, ActiveLoop& loop) {
        if (std::holds_alternative<Resumed>(event)) {
            window = MUST(loop.create_window(attributes("zand-test-move", 300, 200)));
            window->set_visible(true);
        } else if (auto* w = std::get_if<WindowEventFor>(&event)) {
            auto* button = std::get_if<Button>(&w->event);
            if (!button) return;
            buttons += button->pressed ? "P" : "R";
            // Only the first press hands over a move and the eight resizes. The second press makes
            // the string \"PRP\", so it does not start another round.
            if (buttons == "P") {
                window->start_interactive_move();
                for (uint8_t direction = 0; direction < 8; ++direction)
                    window->start_interactive_resize(direction);
            }
        } else if (std::holds_alternative<AboutToWait>(event)) {
            loop.set_control_flow({monotonic_now() + 100ms});
            if (step == 0) {
                step = 1;
                id = x_window_id("zand-test-move");
                ::Window child = 0;
                // Translates the window's own (0, 0) to root coordinates, which gives its place on
                // the screen. The expected press position is built from it.
                XTranslateCoordinates(listener, id, root, 0, 0, &origin_x, &origin_y, &child);
                // The pointer's entry focuses the window (no window manager
                // here), and a press within 10 ms of focus is dropped as the
                // focusing click: a person's press comes later.
                std::system(("xdotool mousemove --sync --window " + std::to_string(id) +
                             " 40 20 sleep 0.1 mousedown 1")
                                .c_str());
            } else if (step == 1 && (buttons.size() >= 2 || ++idle > 20)) {
                step = 2;
                idle = 0;
                std::system("xdotool mouseup 1 click 1");
            } else if (step == 2 && (buttons.size() >= 4 || ++idle > 20)) {
                loop.exit();
            }
        }
    });
    ASSERT_TRUE(result.has_value());
    // Two complete pairs: the press that was handed over gets exactly one release, and the
    // following click arrives whole.
    EXPECT_EQ(buttons, "PRPR");

    std::vector<XClientMessageEvent> messages;
    // Brings over what the server has already sent before XPending is asked, so no message is left
    // out. Other events under the root window arrive here too, hence the filter on type and atom.
    XSync(listener, False);
    while (XPending(listener)) {
        XEvent event;
        XNextEvent(listener, &event);
        if (event.type == ClientMessage && event.xclient.message_type == move_resize)
            messages.push_back(event.xclient);
    }
    std::vector<long> actions;
    for (auto& message : messages)
        actions.push_back(message.data.l[2]);
    // The first 8 is the move. The rest are the shell's directions 0 to 7 in order, translated to
    // EWMH's numbering: 0 becomes 3, 3 becomes 0, 4 becomes 5 and 5 becomes 4, while 1, 2, 6 and 7
    // stay the same.
    EXPECT_EQ(actions, (std::vector<long>{8, 3, 1, 2, 0, 5, 4, 6, 7}));
    ASSERT_FALSE(messages.empty());
    // The message goes to the root window but names the window to be moved.
    EXPECT_EQ(messages[0].window, id);
    // The pointer was put at (40, 20) inside the window, so the message must carry that offset
    // from the window's place on the screen. Window coordinates alone would miss the origin.
    EXPECT_EQ(messages[0].data.l[0], origin_x + 40);
    EXPECT_EQ(messages[0].data.l[1], origin_y + 20);
    EXPECT_EQ(messages[0].data.l[3], 1); // the left button
    XCloseDisplay(listener);
}

// SIGTERM, SIGHUP and SIGINT wake the idle loop as requests, and the
// process lives on to act on them; once the loop has ended the signals'
// default actions are back.
TEST(SdlShell, TerminationSignalsAreRequestsToTheLoop) {
    auto shell = create_sdl_shell();
    ASSERT_TRUE(shell.has_value()) << shell.error().describe();
    std::vector<int> requested;
    bool raised = false;
    int idle = 0;
    auto result = (*shell)->run([&](ShellEvent&& event, ActiveLoop& loop) {
        if (auto* t = std::get_if<TerminationRequested>(&event)) {
            requested.push_back(t->signal);
            if (requested.size() == 3) loop.exit();
        } else if (std::holds_alternative<AboutToWait>(event)) {
            // Raised only from inside the running loop. Outside it the default actions apply, and
            // the first signal would end the test process.
            if (!raised) {
                raised = true;
                ::kill(::getpid(), SIGTERM);
                ::kill(::getpid(), SIGHUP);
                ::kill(::getpid(), SIGINT);
            }
            if (++idle > 50) loop.exit();
            loop.set_control_flow({monotonic_now() + 100ms});
        }
    });
    ASSERT_TRUE(result.has_value());
    // The order is the one in which they were raised, which is not their numeric order, and none
    // is merged with another.
    EXPECT_EQ(requested, (std::vector<int>{SIGTERM, SIGHUP, SIGINT}));
    for (int signal : {SIGTERM, SIGHUP, SIGINT}) {
        // A null new action only queries the current one. The struct keyword is needed because a
        // function has the same name.
        struct sigaction now {};
        ::sigaction(signal, nullptr, &now);
        EXPECT_EQ(now.sa_handler, SIG_DFL) << signal;
    }
}

TEST(SdlShell, DeleteWindowMessageRequestsClose) {
    auto shell = create_sdl_shell();
    ASSERT_TRUE(shell.has_value()) << shell.error().describe();
    bool sent = false;
    bool close_requested = false;
    int idle = 0;
    auto result = (*shell)->run([&](ShellEvent&& event, ActiveLoop& loop) {
        if (std::holds_alternative<Resumed>(event)) {
            // The returned pointer is dropped at once, so the test relies on the window living on
            // without it until the loop ends.
            MUST(loop.create_window(attributes("zand-test-close", 200, 100)))->set_visible(true);
        } else if (auto* w = std::get_if<WindowEventFor>(&event)) {
            if (std::holds_alternative<CloseRequested>(w->event)) {
                close_requested = true;
                loop.exit();
            }
        } else if (std::holds_alternative<AboutToWait>(event)) {
            if (!sent) {
                sent = true;
                send_delete_window(x_window_id("zand-test-close"));
            }
            // Counts the rounds, not the time: with 100 ms between quiet rounds the limit is about
            // five seconds.
            if (++idle > 50) loop.exit();
            loop.set_control_flow({monotonic_now() + 100ms});
        }
    });
    ASSERT_TRUE(result.has_value());
    EXPECT_TRUE(close_requested);
}

TEST(SdlShell, ProxyFromAnotherThreadWakesAnIdleLoop) {
    auto shell = create_sdl_shell();
    ASSERT_TRUE(shell.has_value()) << shell.error().describe();
    // Taken before the loop runs and copied into the thread, so the sender does not touch the
    // shell itself.
    LoopProxy proxy = (*shell)->proxy();
    std::thread sender;
    int received = 0;
    auto result = (*shell)->run([&](ShellEvent&& event, ActiveLoop& loop) {
        if (std::holds_alternative<Resumed>(event)) {
            sender = std::thread([proxy] {
                std::this_thread::sleep_for(100ms);
                EXPECT_TRUE(proxy.send(std::make_unique<Payload>(7)));
            });
        } else if (auto* user = std::get_if<UserEventFor>(&event)) {
            // The cast is unchecked. It holds because Payload is the only type sent here; another
            // payload type would need a way to tell them apart.
            received = static_cast<Payload&>(*user->payload).value;
            loop.exit();
        } else if (std::holds_alternative<AboutToWait>(event)) {
            // No deadline is set, so nothing but an event ends the wait. If the proxy failed to
            // wake the loop, the test would hang, as there is no idle counter here.
            loop.set_control_flow({});
        }
    });
    // Joined before any ASSERT: a fatal failure returns from the test, and destroying a thread
    // that is still joinable terminates the process.
    sender.join();
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(received, 7);
    // The shell still exists, but its loop has ended, so a send has to report that nobody will
    // receive it.
    EXPECT_FALSE(proxy.send(std::make_unique<Payload>(8)));
}

TEST(SdlShell, WaitUntilNeverWakesEarly) {
    auto shell = create_sdl_shell();
    ASSERT_TRUE(shell.has_value()) << shell.error().describe();
    std::vector<std::pair<Instant, Instant>> waits; // (deadline set, time of the next about-to-wait)
    std::optional<Instant> deadline;
    auto result = (*shell)->run([&](ShellEvent&& event, ActiveLoop& loop) {
        if (!std::holds_alternative<AboutToWait>(event)) return;
        Instant now = monotonic_now();
        // The first round has no deadline to compare with. From then on each round pairs the
        // previous deadline with the time it actually woke.
        if (deadline) waits.emplace_back(*deadline, now);
        if (waits.size() == 5) {
            loop.exit();
            return;
        }
        // Odd offsets, so that whole-millisecond rounding matters.
        deadline = now + std::chrono::microseconds(2300 + 700 * waits.size());
        loop.set_control_flow({deadline});
    });
    ASSERT_TRUE(result.has_value());
    ASSERT_EQ(waits.size(), 5u);
    for (auto [set, woke] : waits)
        EXPECT_GE(woke, set);
}

// FakeShell: the scripted loop the program's tests run on.
TEST(FakeShell, ScriptedEventsRedrawsAndClock) {
    FakeShell shell;
    Instant start = monotonic_now();
    // The clock moves only when told to. The exact 5 s below would not hold if real time were
    // added.
    shell.clock->advance(5s);
    EXPECT_EQ(monotonic_now() - start, 5s);
    std::vector<std::string> seen;
    // Index 0 names a window that does not exist yet; it is matched to the first one created once
    // the loop delivers the event.
    shell.push_window_event(0, FocusChanged{true});
    auto result = shell.run([&](ShellEvent&& event, ActiveLoop& loop) {
        if (std::holds_alternative<Resumed>(event)) {
            auto window = MUST(loop.create_window(attributes("t", 10, 10)));
            window->request_redraw();
            seen.push_back("resumed");
        } else if (auto* w = std::get_if<WindowEventFor>(&event)) {
            seen.push_back(std::holds_alternative<RedrawRequested>(w->event) ? "redraw" : "focus");
        } else if (std::holds_alternative<LoopExiting>(event)) {
            seen.push_back("exiting");
        }
    });
    ASSERT_TRUE(result.has_value());
    // The redraw asked for during Resumed comes before the focus event, although that was queued
    // before the loop began. The callback never calls exit(): the loop ends by itself once the
    // script has run out.
    EXPECT_EQ(seen, (std::vector<std::string>{"resumed", "redraw", "focus", "exiting"}));
    EXPECT_FALSE(shell.proxy().send(std::make_unique<Payload>(1)));
}

// A window that does not allow its input method gets none of its events;
// everything else reaches it.
TEST(FakeShell, InputMethodOnlyForWindowsThatAllowIt) {
    FakeShell shell;
    std::vector<std::pair<NativeWindowId, std::string>> seen;
    // Queued before either window exists, so whether to drop it can only be decided on delivery,
    // after Resumed has set the permissions.
    shell.push_window_event(0, ImeInput{ImeInput::Kind::Commit, "lost", std::nullopt});
    shell.push_window_event(1, ImeInput{ImeInput::Kind::Commit, "kept", std::nullopt});
    shell.push_window_event(0, FocusChanged{true});
    auto result = shell.run([&](ShellEvent&& event, ActiveLoop& loop) {
        if (std::holds_alternative<Resumed>(event)) {
            MUST(loop.create_window(attributes("quiet", 10, 10)));
            MUST(loop.create_window(attributes("typed", 10, 10)))->set_ime_allowed(true);
        } else if (auto* w = std::get_if<WindowEventFor>(&event)) {
            auto* ime = std::get_if<ImeInput>(&w->event);
            seen.emplace_back(w->window, ime ? ime->text : "other");
        }
    });
    ASSERT_TRUE(result.has_value());
    using Seen = std::vector<std::pair<NativeWindowId, std::string>>;
    // Events are queued by index from 0, while window ids start at 1: index 1 arrives as window 2
    // and index 0 as window 1. The missing \"lost\" entry shows the text was dropped and not held
    // back for later.
    EXPECT_EQ(seen, (Seen{{2, "kept"}, {1, "other"}}));
    EXPECT_FALSE(shell.windows[0]->ime_allowed);
    EXPECT_TRUE(shell.windows[1]->ime_allowed);
}
