// Windows on the in-memory shell with a fake clock: layout, creation,
// showing, redraw, upkeep and the frame's layers.

#include "zand-app/app/app.h"
#include "zand-app/app/app_host.h"
#include "zand-app/app/state/bench_mode.h"
#include "zand-app/app/update/updater.h"
#include "zand-app/app/state/window_state.h"
#include "zand-app/desktop/appearance.h"
#include "zand-app/editor/state/find_state.h"
#include "zand-app/frame/state/notices.h"
#include "zand-app/frame/state/overlay_layer.h"
#include "zand-app/frame/paint/status_bar.h"
#include "zand-app/frame/state/tab_strip_state.h"
#include "zand-app/git/state/git_form.h"
#include "zand-app/git/state/git_state.h"
#include "zand-app/kit/text_drawing.h"
#include "zand-app/kit/theme_slot.h"
#include "zand-app/kit/themes.h"
#include "zand-app/settings/state/layout.h"
#include "zand-app/sidebar/state/sidebar_state.h"
#include "zand-app/terminal/state/terminal_panel.h"
#include "zand-app/tests/posted_events.h"
#include "zand-app/tests/terminal_fixture.h"
#include "zand-config/app_state.h"
#include "zand-editor/backup_store.h"
#include "zand-editor/document_list.h"
#include "zand-editor/find/search_matcher.h"
#include "zand-editor/job_generations.h"
#include "zand-platform/testing/scoped_env.h"
#include "zand-platform/tests/support/bus_fakes.h"
#include "zand-platform/tests/support/private_bus.h"
#include "zand-render/canvas.h"
#include "zand-render/font_discovery.h"
#include "zand-shell/fake_shell.h"
#include "zand-workspace/file_tree.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>
#include <set>
#include <sstream>

using namespace zand;
using namespace zand::app;
using namespace zand::platform;
using namespace zand::shell;
using namespace std::chrono_literals;
using render::Rect;

// Counts allocations while a test asks for it: a steady relayout allocates
// nothing.
namespace {
// Gates the two counting operators below. Counting is process-wide: an allocation by any thread
// counts while the flag is set, so a test sets it just around the calls it measures.
std::atomic<bool> g_counting{false};
std::atomic<uint64_t> g_allocations{0};
} // namespace
// Replaces the global operator for the whole test program. A size of 0 becomes 1 because malloc(0)
// may return null, which would be taken for exhausted memory and thrown as bad_alloc.
void* operator new(size_t size) {
    if (g_counting.load(std::memory_order_relaxed)) g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
// Forwards without touching the counter, since the scalar form already counts; counting here too
// would add 2 for one array.
void* operator new[](size_t size) {
    return ::operator new(size);
}
// Counts by itself and hands malloc's null to the caller: the nothrow form must not throw, so it
// can't forward to the throwing operator above.
void* operator new(size_t size, const std::nothrow_t&) noexcept {
    if (g_counting.load(std::memory_order_relaxed)) g_allocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size ? size : 1);
}
void* operator new[](size_t size, const std::nothrow_t& tag) noexcept {
    return ::operator new(size, tag);
}
// Every delete goes through this one, kept out of line: inlined, its free
// would be paired with the new-expression's operator new and taken for a
// mismatched release.
[[gnu::noinline]] void operator delete(void* p) noexcept {
    std::free(p);
}
// The size is dropped because free needs only the pointer. Each form of delete must end in free,
// as each form of new above ends in malloc.
void operator delete(void* p, size_t) noexcept {
    ::operator delete(p);
}
void operator delete[](void* p) noexcept {
    ::operator delete(p);
}
void operator delete[](void* p, size_t) noexcept {
    ::operator delete(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    ::operator delete(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    ::operator delete(p);
}

namespace {

// The fonts this machine offers, discovered once for every test.
render::FontSetRef discovered_fonts() {
    // Discovery runs at the first call and later calls return the same set, so a run of tests that
    // ask for no fonts never pays for it.
    static render::FontSetRef fonts = *render::discover_fonts(std::nullopt, std::nullopt);
    return fonts;
}

// A window of a given logical size whose renderer has no fonts (every advance
// 0) unless given, so layout and painting run without font discovery.
struct Bare {
    // Declared before app, so it is destroyed after it: app holds a window and a renderer made
    // from this shell.
    FakeShell shell;
    App app = App::create(std::nullopt, BenchRun{}, config::Settings{});

    // Sets up by hand the window and renderer a test needs, without AppHost::create_window. What
    // that call does besides, such as showing the window or choosing the focus, has not happened
    // in a Bare, so tests set flags like hidden themselves.
    explicit Bare(float width = 1280, float height = 820,
                  render::FontSetRef fonts = render::FontSet::create()) {
        WindowAttributes attributes;
        attributes.inner_size = {width, height};
        auto window = *shell.create_window(attributes);
        app.native_window = window;
        app.renderer.emplace(*render::WindowRenderer::create(window, render::Color{}, std::move(fonts)));
        app.client_decorations = false;
    }
    FakeWindow& window() { return *shell.windows.back(); }
    render::MemorySurface& surface() { return *window().surfaces.back(); }
    uint32_t pixel(uint32_t x, uint32_t y) {
        // Rows are width_dev pixels long, so x and y are device pixels. The mask drops the top
        // byte, which lets tests compare with plain 0xRRGGBB values.
        return surface().pixels[y * surface().width_dev + x] & 0xffffff;
    }
    // Adds a document and makes it the active one. The text comes from the argument, so the path
    // need not exist on disk; its file name only picks the language, Python by default. Raising
    // last_id first gives each document its own id.
    editor::Document& open(std::string text, std::string path = "/tmp/notes.py") {
        editor::Document doc = editor::Document::new_document(++app.documents.last_id, platform::Rope(text));
        doc.path = path;
        doc.detect_language(std::filesystem::path(path).filename().string());
        app.documents.documents.push_back(std::move(doc));
        app.documents.active = app.documents.documents.size() - 1;
        return app.documents.documents.back();
    }
    // Counts exact matches in the fake window's call log, which runs from the window's creation
    // unless a test has cleared it.
    size_t count(std::string_view call) {
        return std::count(window().calls.begin(), window().calls.end(), call);
    }
};

// A process with real fonts, discovered once for every test.
struct Host {
    // Member order matters: host is built from the shell's proxy and writes to diagnostics, so
    // both must exist before it and outlive it.
    FakeShell shell;
    std::ostringstream diagnostics;
    AppHost host{shell.proxy(), Persistence{true, {}, {}, {}}, diagnostics};

    // Registers a window without creating its native one, so a test can still change the returned
    // App before it calls create. The number given to register_window is the count before the
    // call: 0 for the first window, 1 for the second.
    App& add(config::Settings settings = {}) {
        App app = App::create(shell.proxy(), BenchRun{}, std::move(settings));
        app.font_state = discovered_fonts();
        register_window(host, uint32_t(host.windows.size()), std::move(app));
        return host.windows.back();
    }
    void create(size_t index = 0) { host.create_window(host.windows.at(index), shell); }
    // Indexes the shell's windows, which stand in order of creation, while create indexes the
    // host's, in order of registration. The two agree only as long as a test creates its windows
    // in the order it added them.
    FakeWindow& window(size_t index = 0) { return *shell.windows.at(index); }
    uint32_t pixel(uint32_t x, uint32_t y, size_t index = 0) {
        auto& surface = *window(index).surfaces.back();
        return surface.pixels[y * surface.width_dev + x] & 0xffffff;
    }
};

} // namespace

// Widths shrink before they vanish: at 550 the sidebar is 221 wide and the editor starts 12
// further on, at 233. At 239 nothing is left for the editor, and its width stops at 0 instead of
// going negative.
TEST(Layout, SidebarAndEditorColumns) {
    Bare narrow(550, 400);
    narrow.app.sidebar_visible = true;
    narrow.app.relayout();
    EXPECT_EQ(narrow.app.layout.sidebar.width + 9, 230);
    EXPECT_EQ(narrow.app.layout.editor_area.x, 233);
    Bare tight(239, 400);
    tight.app.sidebar_visible = true;
    tight.app.relayout();
    EXPECT_EQ(tight.app.layout.editor_area.width, 0);

    Bare hidden(1280, 820);
    hidden.app.relayout();
    const LayoutMetrics& m = hidden.app.layout;
    // Worked out from the window size: 1280 less a margin of 6 on both sides is 1268, and 820 less
    // 46 at the top and 26 for the status bar is 748. The tab strip fills the 40 above it, from y
    // 6 to 46.
    EXPECT_EQ(m.editor_area, (Rect{6, 46, 1268, 748}));
    // A hidden sidebar keeps a place left of the window, at x −294, from which it can slide in.
    EXPECT_EQ(m.sidebar.x, 6 - 300);
    EXPECT_EQ(m.status_bar, (Rect{0, 794, 1280, 26}));
    EXPECT_EQ(m.tab_strip, (Rect{46, 6, 1274 - 8 - 46, 40}));
    EXPECT_EQ(m.gutter.width, 36); // no fonts: digits of advance 0
    Bare tiny(300, 20);
    tiny.app.relayout();
    // In a window lower than the status bar, the bar keeps its 26 and starts above the top edge,
    // 20 − 26 = −6, while the editor's height stops at 0.
    EXPECT_EQ(tiny.app.layout.status_bar.y, -6);
    EXPECT_EQ(tiny.app.layout.editor_area.height, 0);
}

TEST(Layout, QuickOpenAndPlaces) {
    Bare b(1280, 400);
    b.app.focus = Focus::QuickOpen;
    b.app.quick_open.visible = true;
    b.app.relayout();
    // 72 is the fixed 48 plus one row of 24. The list then grows by 24 a row up to ten rows, so
    // 500 results give 288.
    EXPECT_EQ(b.app.layout.quick_open.height, 72);
    b.app.quick_open.result_count = 500;
    b.app.quick_open.last_valid = false;
    b.app.relayout();
    EXPECT_EQ(b.app.layout.quick_open.height, 10 * 24 + 48);

    // Places popup: below the caret while the rows fit; above only with more
    // room there and too little below.
    b.app.quick_open.places_anchor = 0;
    b.app.quick_open.result_count = 10;
    b.app.quick_open.anchor_point = std::pair{100.0f, 100.0f};
    b.app.relayout();
    EXPECT_FALSE(b.app.quick_open.above); // 7 of 10 rows fit below, with less room above
    // The popup starts under the caret's line: caret y 100, a line of 18 and a gap of 4 make 122.
    // Seven rows and the fixed 76 end at 366; an eighth would end at 390, past the status bar's
    // top at 374.
    EXPECT_EQ(b.app.layout.quick_open.y, 100 + 18 + 4);
    EXPECT_EQ(b.app.layout.quick_open.height, 7 * 24 + 76);
    b.app.quick_open.anchor_point = std::pair{100.0f, 300.0f};
    b.app.relayout();
    EXPECT_TRUE(b.app.quick_open.above);
    // Above the caret it is the popup's bottom edge that is pinned, 4 over the caret's y, so its
    // top moves with the number of rows.
    EXPECT_EQ(b.app.layout.quick_open.y + b.app.layout.quick_open.height, 300 - 4);
    // More room above, but the one row fits below: it stays below.
    b.app.quick_open.result_count = 1;
    // Below the caret the popup would start at 252 and need 24 + 76 = 100, ending at 352, still
    // above the status bar at 374. That settles it, although the 230 above the caret is more than
    // the room below.
    b.app.quick_open.anchor_point = std::pair{100.0f, 230.0f};
    b.app.relayout();
    EXPECT_FALSE(b.app.quick_open.above);
    // A caret off screen anchors under y 54.
    b.app.quick_open.anchor_point.reset();
    b.app.relayout();
    EXPECT_EQ(b.app.layout.quick_open.y, 58);

    // Quick open closes itself when its reason to be open is gone.
    b.app.focus = Focus::Editor;
    // relayout does the closing itself: once the focus is elsewhere it clears visible and empties
    // the rectangle, so a layout pass can change state as well as measure it.
    b.app.relayout();
    EXPECT_FALSE(b.app.quick_open.visible);
    EXPECT_EQ(b.app.layout.quick_open, Rect{});
}

TEST(Layout, TerminalPanel) {
    // Returns the layout by value, since the Bare it belongs to ends with the call.
    auto panel = [](float width, float height, TerminalSide side, float stored_width, float stored_height) {
        Bare b(width, height);
        show_terminal_at(b.app, side);
        b.app.terminal.width = stored_width;
        b.app.terminal.height = stored_height;
        b.app.relayout();
        return b.app.layout;
    };
    // Right: needs an editor of 646; a stored width of 0 opens 480.
    EXPECT_EQ(panel(657, 600, TerminalSide::Right, 0, 0).terminal_panel.width, 0);
    // 658 less two margins of 6 is 646, the least that holds a panel. The panel is then squeezed
    // to 280; the full 480 needs a wider window such as 1280. One pixel less and there is no panel
    // at all.
    LayoutMetrics right = panel(658, 600, TerminalSide::Right, 0, 0);
    EXPECT_EQ(right.terminal_panel.width, 280);
    EXPECT_EQ(panel(1280, 600, TerminalSide::Right, 0, 0).terminal_panel.width, 480);
    // Bottom: needs an editor of 222; a stored height of 0 gives 96.
    EXPECT_EQ(panel(800, 221 + 72, TerminalSide::Bottom, 0, 0).terminal_panel.height, 0);
    // The extra 72 is the 46 above the editor plus the status bar's 26. At the smallest height
    // that works, the panel takes 96 and a gap of 6, which leaves the editor 222 − 102 = 120.
    LayoutMetrics bottom = panel(800, 222 + 72, TerminalSide::Bottom, 0, 0);
    EXPECT_EQ(bottom.terminal_panel.height, 96);
    EXPECT_EQ(bottom.editor_area.height, 222 - 102);
}

TEST(Layout, ToggledWrapKeepsTheTopLine) {
    Bare b(400, 400);
    b.app.editor_char_width = 10; // 400 − 6 − 6 − 36 − 20 → 33 columns
    std::string text;
    for (int i = 0; i < 40; ++i)
        text += std::string(200, char('a' + i % 26)) + "\n";
    editor::Document& doc = b.open(text, "/tmp/long.txt");
    doc.scroll_y = 10.5f; // line 10
    b.app.settings.editor.word_wrap = true;
    b.app.relayout();
    // Without a wrap table rows and lines are the same, and the next check would pass for a scroll
    // position that nobody had converted.
    ASSERT_TRUE(doc.rows().has_wrap_table());
    EXPECT_EQ(doc.line_at_visual_row(uint64_t(doc.scroll_y)).line, 10u);
    // The half row scrolled past is carried over too, so the text does not jump by part of a line
    // when wrapping is switched.
    EXPECT_FLOAT_EQ(doc.scroll_y - std::floor(doc.scroll_y), 0.5f);
    doc.scroll_y += 3; // the fourth row of line 10
    b.app.settings.editor.word_wrap = false;
    b.app.relayout();
    // From any row inside a wrapped line, switching wrap off leads back to that line's number. The
    // cast drops the fraction, so only the line is checked here.
    EXPECT_EQ(uint64_t(doc.scroll_y), 10u);
}

TEST(Layout, SteadyRelayoutAllocatesNothing) {
    Bare b(1280, 820);
    // The line of 1000 characters makes wrapping do real work; the sidebar, find bar and terminal
    // bring in the other branches of the layout.
    b.open("print(1)\n" + std::string(1000, 'x'));
    b.app.settings.editor.word_wrap = true;
    b.app.editor_char_width = 7;
    b.app.sidebar_visible = true;
    b.app.find_bar_visible = true;
    show_terminal_at(b.app, TerminalSide::Bottom);
    // The first pass may allocate, for instance for the wrap table, so it runs before counting
    // starts. Only the repeats with nothing changed must be free of allocations.
    b.app.relayout();
    g_allocations = 0;
    g_counting = true;
    for (int i = 0; i < 10; ++i)
        b.app.relayout();
    // Switched off before the check, because the test macros may allocate themselves.
    g_counting = false;
    EXPECT_EQ(g_allocations.load(), 0u);
}

TEST(Layout, ActiveHtmlPath) {
    Bare b;
    // With no document open there is no path to give.
    EXPECT_FALSE(b.app.active_html_path());
    b.open("<p>", "/tmp/Page.HTML");
    // The extension is matched without regard to case, and the path comes back as it was written.
    EXPECT_EQ(b.app.active_html_path(), std::filesystem::path("/tmp/Page.HTML"));
    // A document that carries a name of its own no longer counts as an HTML file, although its
    // path still ends in .HTML.
    b.app.documents.documents.back().name = "scratch";
    EXPECT_FALSE(b.app.active_html_path());
    b.open("x", "/tmp/page.txt");
    EXPECT_FALSE(b.app.active_html_path());
}

TEST(WindowCreation, HiddenUntilTheFirstFrame) {
    Host h;
    h.add();
    h.create();
    FakeWindow& w = h.window();
    EXPECT_EQ(w.attributes.title, "zand");
    EXPECT_EQ(w.attributes.inner_size.width, 1280);
    EXPECT_EQ(w.attributes.inner_size.height, 820);
    EXPECT_EQ(w.attributes.min_inner_size->width, 640);
    EXPECT_FALSE(w.attributes.decorations);
    // The log keeps the order of calls. The first frame has to be presented while the window is
    // still hidden; shown earlier, the window would appear empty for a moment.
    auto present = std::find(w.calls.begin(), w.calls.end(), "pre_present_notify");
    auto show = std::find(w.calls.begin(), w.calls.end(), "show");
    ASSERT_NE(present, w.calls.end());
    EXPECT_LT(present, show);
    EXPECT_EQ(w.calls.back(), "request_redraw");
    // The point (2, 2) lies in the 6 px margin outside the panels and so has the window's
    // background colour; (640, 400) lies inside the editor panel.
    EXPECT_EQ(h.pixel(2, 2), 0x15171cu);
    EXPECT_EQ(h.pixel(640, 400), 0x1b1e24u); // the empty editor area
    EXPECT_EQ(h.diagnostics.str(), "");
    EXPECT_FALSE(update_timer_started());

    // Creating again changes nothing.
    h.create();
    EXPECT_EQ(h.shell.windows.size(), 1u);
}

TEST(WindowCreation, NativeTitleBarLightThemeAndFolderFocus) {
    Host h;
    config::Settings settings;
    settings.ui.title_bar_style = config::TitleBarStyle::Native;
    settings.theme = config::ThemeMode::Light;
    App& app = h.add(settings);
    // With a folder and no document the focus goes to the file tree. An open document takes it to
    // the editor, as the read-only test below shows.
    app.folder = "/tmp";
    h.create();
    EXPECT_TRUE(h.window().attributes.decorations);
    EXPECT_FALSE(h.host.windows[0].client_decorations);
    EXPECT_EQ(h.pixel(2, 2), 0xe9ebefu);
    EXPECT_EQ(h.host.windows[0].focus, Focus::FileTree);
    // The native frame brings its own buttons, so the layout reserves no room for any.
    EXPECT_EQ(h.host.windows[0].layout.window_controls, Rect{});
}

TEST(WindowCreation, ReadOnlyReasonIsTheNotice) {
    Host h;
    App& app = h.add();
    editor::Document doc = editor::Document::new_document(1, platform::Rope("text"));
    doc.read_only = true;
    app.documents.documents.push_back(std::move(doc));
    // The document is in place before the window is created, because creation is what looks at the
    // active document and raises the notice.
    app.documents.active = 0;
    h.create();
    ASSERT_TRUE(h.host.windows[0].notices.info.text);
    EXPECT_EQ(h.host.windows[0].notices.info.text.value(),
              h.host.windows[0].documents.documents[0].readonly_reason());
    EXPECT_EQ(h.host.windows[0].focus, Focus::Editor);
}

TEST(WindowCreation, MissingFontsAreReportedOnce) {
    Host h;
    config::Settings settings;
    settings.editor.font = "NoSuchFont";
    settings.ui.font = "NoSuchUI";
    h.add(settings);
    h.create();
    std::string line =
        "zand: Couldn’t use the configured fonts editor.font “NoSuchFont”, ui.font “NoSuchUI”; using the "
        "default font instead (press Ctrl+, to open Settings)\n";
    EXPECT_EQ(h.diagnostics.str(), line);
    ASSERT_TRUE(h.host.windows[0].notices.error.text);
    // The notice and the diagnostics line share one text: substr(6) cuts the leading "zand: ", and
    // the notice lacks the line break.
    EXPECT_EQ(h.host.windows[0].notices.error.text.value() + "\n", line.substr(6));
    EXPECT_TRUE(h.window().visible);
}

TEST(WindowCreation, RendererFailureEndsTheOnlyWindowAndHidesASecond) {
    Host one;
    one.add();
    // Must be set before create, which is when the surface is made and the error met. With no
    // other window to fall back on, the process ends with status 1.
    one.shell.surface_error = Error::from_string("no surface");
    one.create();
    EXPECT_EQ(one.diagnostics.str(), "zand: 无法初始化渲染：no surface\n");
    EXPECT_EQ(one.host.exit_status, 1);
    EXPECT_TRUE(one.shell.exit_requested);

    Host two;
    two.add();
    two.add();
    two.create(0);
    // Set only now, so the first window already has its surface. The failure then costs only the
    // second window: it is hidden and gives up its native window, while the process and the first
    // window go on.
    two.shell.surface_error = Error::from_string("no surface");
    two.create(1);
    EXPECT_EQ(two.host.exit_status, 0);
    EXPECT_FALSE(two.shell.exit_requested);
    EXPECT_TRUE(two.host.windows[1].hidden);
    EXPECT_FALSE(two.host.windows[1].native_window);
    EXPECT_TRUE(two.window(0).visible);
}

TEST(WindowCreation, LoginEnvironmentOnlyWithFormatOnSave) {
    Host h;
    config::Settings settings;
    settings.format.on_save = true;
    h.add(settings);
    h.add();
    h.create(0);
    h.create(1);
    // The decision is made for each window from its own settings, even though both belong to one
    // host.
    EXPECT_TRUE(h.host.windows[0].login_capture_submitted);
    EXPECT_FALSE(h.host.windows[1].login_capture_submitted);
}

// The desktop's appearance from a fake portal reaches every window; only an
// automatic theme follows it. Version 1 portals are read with Read.
TEST(WindowCreation, AnAutomaticThemeFollowsThePortalsColorScheme) {
    using platform::testing::FakePortal;
    using platform::testing::PrivateBus;
    if (auto why = PrivateBus::unavailable()) GTEST_SKIP() << *why;
    // Clears the variable for the length of the test, so that a theme forced from the developer's
    // environment can't override the one being tested.
    test_support::ScopedEnv no_override("ZAND_THEME", nullptr);
    for (uint32_t version : {2u, 1u}) {
        SCOPED_TRACE(version);
        PrivateBus bus;
        FakePortal portal(bus.address(), {2, version, false});
        Host h;
        h.add();
        config::Settings dark;
        dark.theme = config::ThemeMode::Dark;
        h.add(dark);
        h.create(0);
        h.create(1);
        // Starting dark makes the portal's first answer, light, a visible change.
        ASSERT_TRUE(h.host.windows[0].theme->dark);

        // Set before the thread starts, so the watcher connects to the private bus and not to the
        // desktop's own.
        test_support::ScopedEnv address("DBUS_SESSION_BUS_ADDRESS", bus.address().c_str());
        test::PostedEvents posted;
        // The watcher only posts events through the proxy. deliver waits for one on the test's
        // thread and passes it to the host there, so the windows are never touched from the
        // watcher's thread.
        std::thread watcher([&] { appearance_watch_thread(posted.proxy()); });
        auto deliver = [&] {
            for (auto& event : posted.wait_for(1))
                h.host.handle_event(UserEventFor{std::move(event)}, h.shell);
        };
        deliver();
        EXPECT_FALSE(h.host.windows[0].theme->dark) << "color-scheme 2 is light";
        EXPECT_TRUE(h.host.windows[1].theme->dark) << "the setting wins";
        portal.set_color_scheme(1);
        deliver();
        EXPECT_TRUE(h.host.windows[0].theme->dark);
        EXPECT_TRUE(h.host.windows[1].theme->dark);
        // The bus has to stop first: losing it is what makes the watcher return, and join would
        // otherwise wait for good.
        bus.stop();
        watcher.join();
    }

    // No portal: the watcher ends having posted nothing.
    PrivateBus bus;
    test_support::ScopedEnv address("DBUS_SESSION_BUS_ADDRESS", bus.address().c_str());
    test::PostedEvents posted;
    // Called directly instead of on a thread, so the test also shows that the function returns by
    // itself when no portal answers.
    appearance_watch_thread(posted.proxy());
    EXPECT_TRUE(posted.wait_for(0).empty());
}

TEST(Showing, RaisingAndBringingBack) {
    Bare b;
    // A Bare window never went through the normal showing, so the test marks it as shown.
    // first_frame then only raises it and draws nothing new, and bring_back_window has nothing to
    // do.
    b.app.hidden = false;
    b.app.redraw();
    uint64_t frames = b.app.frames_presented;
    b.window().calls.clear();
    b.app.first_frame();
    EXPECT_EQ(b.app.frames_presented, frames);
    EXPECT_EQ(b.window().calls, (std::vector<std::string>{"unminimize", "focus"}));
    b.window().calls.clear();
    b.app.bring_back_window();
    EXPECT_TRUE(b.window().calls.empty());

    b.app.hidden = true;
    b.app.bring_back_window();
    EXPECT_FALSE(b.app.hidden);
    // A hidden window gets one fresh frame as it comes back, and focus is the last call, made once
    // there is a window to receive it.
    EXPECT_EQ(b.app.frames_presented, frames + 1);
    EXPECT_EQ(b.window().calls.back(), "focus");
    // A null window is accepted and ignored.
    App::set_window_title(nullptr, "x");
    App::set_window_title(&b.window(), "folder");
    EXPECT_EQ(b.window().attributes.title, "folder");
}

TEST(Showing, HoverStartKeptWithinOneTarget) {
    Bare b;
    // The sidebar toggle at the top left has a hover effect; the bare top
    // band right of it has none.
    b.app.relayout();
    b.app.handle_window_event(PointerMoved{20, 20});
    ASSERT_EQ(b.app.frame.hover_target.kind, PointerTargetKind::SidebarToggle);
    auto started = b.app.frame.hover_since;
    ASSERT_TRUE(started);
    // Moving the clock makes a restarted hover visible: without it, a new start time would equal
    // the old one and the next check would prove nothing.
    b.shell.clock->advance(50ms);
    b.app.handle_window_event(PointerMoved{30, 20});
    EXPECT_EQ(b.app.frame.hover_since, started);
    b.app.handle_window_event(PointerMoved{200, 20});
    EXPECT_NE(b.app.frame.hover_since, started);
    // While a context menu is open nothing below it is hovered.
    b.app.frame.context_menu_open = true;
    b.app.set_pointer_target(PointerTarget{PointerTargetKind{3}});
    EXPECT_EQ(b.app.frame.hover_target, PointerTarget{});
}

TEST(Redraw, OccludedWindowsSkipUnlessBenchmarking) {
    Bare b;
    b.app.occluded = true;
    b.app.redraw();
    EXPECT_EQ(b.surface().presented, 0u);
    // A benchmark needs its frames drawn even when the window is covered, so any mode that is
    // running overrides the skip.
    b.app.bench.mode = BenchMode::Other;
    b.app.redraw();
    EXPECT_EQ(b.surface().presented, 1u);
}

TEST(Redraw, LoadHoldShowsNoEmptyFrameFirst) {
    Bare b;
    editor::Document& doc = b.open("");
    doc.pending = true;
    // Its read is running.
    (void)b.app.pending_loads.raise(doc.id);
    // The hold keeps redraw from presenting while this document is loading, for at most 100 ms
    // from the given start. A fast read thus goes straight to its text without an empty page
    // first.
    b.app.frame.load_hold = LoadHold{doc.id, monotonic_now(), false};
    b.app.redraw();
    EXPECT_EQ(b.surface().presented, 0u);
    EXPECT_TRUE(b.app.frame.load_hold.active);
    // before_wait returns the time to wake up at, here the end of the hold, so the frame comes
    // even if no event arrives.
    EXPECT_EQ(b.app.before_wait(), *b.app.frame.load_hold.since + 100ms);
    // Loaded after 80 ms: the next frame shows the text.
    b.shell.clock->advance(80ms);
    b.app.documents.documents[0].pending = false;
    // This call notices that the load is done, at 80 ms, and asks for a redraw without waiting for
    // the remaining 20.
    b.app.before_wait();
    EXPECT_TRUE(b.app.needs_redraw);
    b.app.redraw();
    EXPECT_EQ(b.surface().presented, 1u);

    // Still loading after 300 ms: drawn once the 100 ms are over.
    Bare slow;
    editor::Document& loading = slow.open("");
    loading.pending = true;
    (void)slow.app.pending_loads.raise(loading.id);
    slow.app.frame.load_hold = LoadHold{loading.id, monotonic_now(), false};
    slow.app.redraw();
    slow.shell.clock->advance(100ms);
    // Cleared so that the flag checked below can only have been set by before_wait. At exactly 100
    // ms the hold is already over: no deadline remains, and the frame is drawn although the
    // document is still loading.
    slow.app.needs_redraw = false;
    EXPECT_EQ(slow.app.before_wait(), std::nullopt);
    EXPECT_TRUE(slow.app.needs_redraw);
    slow.app.redraw();
    EXPECT_EQ(slow.surface().presented, 1u);
}

TEST(Redraw, ClearHole) {
    render::Theme theme = find_theme(true, std::nullopt).theme;
    auto hole = editor_clear_hole(theme, {6, 46, 100, 50}, 2);
    ASSERT_TRUE(hole);
    // At scale 2 the area's edges fall on 12, 92, 212 and 192. The hole lies one device pixel
    // inside each of them: 13, 93, 211 and 191.
    EXPECT_EQ(hole->rect, (render::DeviceRect{13, 93, 211, 191}));
    theme.color(ThemeSlot::EditorBackground).a = 0.5f;
    EXPECT_FALSE(editor_clear_hole(theme, {6, 46, 100, 50}, 2));
    // One device pixel wide, the area has nothing left after the inset on both sides, so there is
    // no hole.
    EXPECT_FALSE(editor_clear_hole(find_theme(true, std::nullopt).theme, {6, 46, 1, 50}, 1));
}

TEST(Redraw, ImeAreaOncePerChangeAndNoDeadlineWhenIdle) {
    Bare b;
    b.open("abc\ndef");
    b.app.redraw();
    b.app.redraw();
    EXPECT_EQ(b.count("set_ime_area"), 1u);
    // Offset 5 is behind the "d" on the second line, so the caret moves and the area is sent
    // again. A frame with the caret in the same place sends nothing.
    b.app.documents.documents[0].set_selection(5, 5);
    b.app.redraw();
    EXPECT_EQ(b.count("set_ime_area"), 2u);
    // While the status bar's items fade in another frame is due; once they
    // have, none.
    EXPECT_TRUE(b.app.next_frame_at);
    b.shell.clock->advance(300ms);
    b.app.redraw();
    EXPECT_EQ(b.count("set_ime_area"), 2u);
    EXPECT_FALSE(b.app.next_frame_at);
    b.app.needs_redraw = false;
    // Idle: the caret stopped blinking 10 s after the last key.
    b.shell.clock->advance(10s);
    EXPECT_EQ(b.app.before_wait(), std::nullopt);
}

TEST(Redraw, HoverFollowsALayoutChangeUnderAStillPointer) {
    Bare b;
    // Over the text, the pointer has no target and the text beam.
    b.open("text\n");
    b.app.handle_window_event(PointerMoved{300, 300});
    b.app.redraw();
    EXPECT_EQ(b.app.frame.hover_target.kind, PointerTargetKind::None);
    ASSERT_FALSE(b.window().cursors.empty());
    EXPECT_EQ(b.window().cursors.back(), CursorIcon::Text);
    size_t cursor_calls = b.window().cursors.size();
    b.app.sidebar_visible = true; // the sidebar's splitter moves under the pointer
    // No pointer event is sent here: redraw lays the window out again and tests the last known
    // pointer position against the new layout.
    b.app.redraw();
    EXPECT_EQ(b.app.frame.hover_target.kind, PointerTargetKind::SidebarSplitter);
    // Exactly one more call: the cursor is set when it changes, not on every frame.
    ASSERT_EQ(b.window().cursors.size(), cursor_calls + 1);
    EXPECT_EQ(b.window().cursors.back(), CursorIcon::ColResize);
}

TEST(Upkeep, PanelFlags) {
    Bare b;
    b.app.settings.terminal.enabled = true;
    b.app.redraw(); // the first frame records without animating
    EXPECT_TRUE(b.app.panel_flags.terminal_setting.target);
    EXPECT_FALSE(b.app.panel_flags.terminal_setting.movement.running());
    EXPECT_FALSE(b.app.next_frame_at);

    b.app.git.busy_operation = "pulling";
    b.app.git.repository_root = "/p";
    // Both flags turned on since the last frame, so this redraw starts both animations with the
    // same start and duration and they move in step.
    b.app.redraw();
    const ToggleAnimation& git = b.app.panel_flags.git_operation;
    const ToggleAnimation& repo = b.app.panel_flags.repository;
    ASSERT_TRUE(git.movement.running());
    EXPECT_EQ(git.movement.start, repo.movement.start);
    EXPECT_EQ(git.movement.duration, repo.movement.duration);
    EXPECT_TRUE(b.app.next_frame_at);
    // 200 ms is enough for both movements to finish, after which no further frame is scheduled.
    b.shell.clock->advance(200ms);
    b.app.redraw();
    EXPECT_FALSE(b.app.next_frame_at);
}

TEST(Upkeep, ClosingQuickOpenDroppedAfter110ms) {
    // A picker showing places keeps the list fading for 110 ms.
    Bare b;
    b.app.focus = Focus::QuickOpen;
    b.app.quick_open.visible = true;
    b.app.quick_open.places_anchor = 0;
    b.app.close_quick_open();
    // The focus returns to the editor at once; only the picture of the list lives on in
    // fading_places until redraw drops it.
    ASSERT_TRUE(b.app.quick_open.fading_places);
    EXPECT_EQ(b.app.focus, Focus::Editor);
    b.shell.clock->advance(109ms);
    b.app.redraw();
    EXPECT_TRUE(b.app.quick_open.fading_places);
    b.shell.clock->advance(1ms);
    b.app.redraw();
    EXPECT_FALSE(b.app.quick_open.fading_places);
}

TEST(Upkeep, TwoDocumentsKeepTheirPreviews) {
    Bare b;
    for (int i = 0; i < 3; ++i)
        b.open("a,b", "/tmp/t" + std::to_string(i) + ".csv");
    // Each table gets its preview while it is active.
    for (size_t tab : {0, 1, 2}) {
        b.app.documents.active = tab;
        // A failed preview counts as a finished result and needs no table data, which is enough to
        // see whether a preview is kept or dropped.
        b.app.documents.documents[tab].table_preview =
            editor::TablePreview{editor::TableFailed{"shown"}, 0, {}};
        b.app.redraw();
    }
    // A dropped preview is not removed but goes back to TableLoading. Visited in the order 0, 1,
    // 2, only the last two tabs keep theirs.
    auto loaded = [&](size_t i) {
        return !std::holds_alternative<editor::TableLoading>(
            b.app.documents.documents[i].table_preview->source);
    };
    EXPECT_FALSE(loaded(0));
    EXPECT_TRUE(loaded(1));
    EXPECT_TRUE(loaded(2));
}

TEST(DrawFrame, LayerOrder) {
    Bare b;
    // With this set, redraw records the name of each painter as it runs, so a later place in the
    // log means painted on top. The log is emptied before each frame.
    b.app.log_painters = true;
    auto layers = [&] {
        b.app.painter_log.clear();
        b.app.redraw();
        return b.app.painter_log;
    };
    auto has = [](const std::vector<std::string_view>& log, std::string_view name) {
        return std::find(log.begin(), log.end(), name) != log.end();
    };
    auto log = layers();
    EXPECT_TRUE(has(log, "start page"));
    // The prompt and quick open lie above the bars and notices.
    auto at = [&](std::string_view name) { return std::find(log.begin(), log.end(), name) - log.begin(); };
    EXPECT_GT(at("overlay layer"), at("conflict bar"));
    EXPECT_GT(at("overlay layer"), at("notices"));
    EXPECT_LT(at("overlay layer"), at("tooltips"));
    EXPECT_FALSE(has(log, "sidebar"));
    EXPECT_EQ(log.back(), "tooltips");
    b.app.folder = "/tmp";
    EXPECT_TRUE(has(layers(), "editor welcome"));

    // A Git form hides the settings page and everything but the pop-up layer.
    b.app.git_form.emplace();
    b.app.frame.settings_page_open = true;
    log = layers();
    EXPECT_TRUE(b.app.closing_snapshots[OVERLAY_SLOT_MODAL].duration);
    // The dialog comes last but one, with only the pop-up layer over it, so menus opened from the
    // form stay visible.
    EXPECT_EQ(std::vector<std::string_view>(log.end() - 2, log.end()),
              (std::vector<std::string_view>{"modal dialog", "popup layer"}));
    EXPECT_FALSE(has(log, "settings page"));
    // settings_page_open stayed set behind the form, so the page returns without being opened
    // again.
    b.app.git_form.reset();
    EXPECT_TRUE(has(layers(), "settings page"));
    b.app.frame.settings_page_open = false;
    b.app.frame.context_menu_open = true;
    log = layers();
    EXPECT_EQ(log.back(), "popup layer");
    EXPECT_FALSE(has(log, "tooltips"));

    // A sidebar sliding in is painted once its right edge passes 0.
    b.app.frame.context_menu_open = false;
    b.app.sidebar_visible = true;
    b.app.sidebar_animation = start_animation(b.app, 200ms);
    b.app.sidebar_animation_from = 0;
    EXPECT_FALSE(has(layers(), "sidebar"));
    b.shell.clock->advance(20ms);
    // Laid out explicitly so that the next line reads the sidebar's position 20 ms into the slide;
    // at the very start it is still wholly off screen and is not painted.
    b.app.relayout();
    ASSERT_GT(b.app.layout.sidebar.x + b.app.layout.sidebar.width, 0);
    EXPECT_TRUE(has(layers(), "sidebar"));
}

TEST(DrawFrame, DropHighlightAndRoundedPanels) {
    Bare b;
    b.app.redraw();
    // The main panel's corner shows the window background.
    EXPECT_EQ(b.pixel(6, 6), 0x15171cu);
    EXPECT_EQ(b.pixel(640, 400), 0x1b1e24u);
    b.app.hovered_file = "/tmp/x";
    b.app.redraw();
    EXPECT_NE(b.pixel(640, 400), 0x1b1e24u);
    // The panel starts at x 6, so x 8 is only 2 px inside it and the inset highlight leaves its
    // colour alone.
    EXPECT_EQ(b.pixel(8, 300), 0x1b1e24u); // outside the 6 px inset
}

TEST(FirstEditor, PaintsColouredRowsAndScrollsByTheWheel) {
    Host h;
    h.add();
    App& app = h.host.windows[0];
    // A comment, a string, keywords and a number, so that several token colours appear within the
    // first rows. The 200 lines after them give the wheel something to scroll.
    std::string text = "# a comment\nx = \"string\"\ndef f():\n    return 42\n";
    for (int i = 0; i < 200; ++i)
        text += "y = " + std::to_string(i) + "\n";
    editor::Document doc = editor::Document::new_document(1, platform::Rope(text));
    doc.path = "/tmp/notes.py";
    doc.detect_language("notes.py");
    app.documents.documents.push_back(std::move(doc));
    app.documents.active = 0;
    h.create();
    std::set<uint32_t> colours;
    const Rect& area = app.layout.text_area;
    auto& surface = *h.window().surfaces.back();
    for (uint32_t y = uint32_t(area.y); y < uint32_t(area.y) + 80; ++y)
        for (uint32_t x = uint32_t(area.x); x < uint32_t(area.x) + 300; ++x)
            colours.insert(surface.pixels[y * surface.width_dev + x] & 0xffffff);
    int token_colours = 0;
    for (size_t k = 0; k < 9; ++k) {
        const render::Color& c = app.theme->color(ThemeSlot::TokenFirst + k);
        // Only pixels fully covered by a glyph have the exact token colour; edges are blended with
        // the background and match nothing. The set holds a colour once, so each slot adds 0 or 1.
        uint32_t packed = render::pack_color(c) & 0xffffff;
        token_colours += colours.count(packed);
    }
    EXPECT_GE(token_colours, 4);

    // The wheel scrolls what lies under the pointer.
    app.handle_window_event(
        PointerMoved{double(area.x + 100) * app.scale_factor, double(area.y + 40) * app.scale_factor});
    app.handle_window_event(Wheel{0, -1, true});
    // The document's position jumps by 3 lines at once, while wheel_scroll animates the picture
    // towards it over the following frames.
    EXPECT_EQ(app.documents.documents[0].scroll_y, 3);
    ASSERT_TRUE(app.frame.wheel_scroll);
    // A copy, to be compared with the frame painted after the clock has moved on.
    std::vector<uint32_t> before = surface.pixels;
    h.shell.clock->advance(200ms);
    app.redraw();
    EXPECT_NE(surface.pixels, before);
}

// Text painted into a black 400 × 60 buffer of the window's renderer.
struct TextPainting {
    // The order of members is needed: canvas is built from pixels and from b's renderer. Text goes
    // to this separate buffer and not to the window's surface.
    Bare b{400, 60, discovered_fonts()};
    std::vector<uint32_t> pixels = std::vector<uint32_t>(400 * 60, 0xff000000);
    render::Canvas canvas{pixels, 400, 60, 400, *b.app.renderer};
    TextPainting() { b.app.apply_font_metrics(12, 13); }
    // The columns and rows of the pixels where `keep` holds.
    template <class Keep> std::pair<std::set<uint32_t>, std::set<uint32_t>> ink(Keep keep) const {
        // Ordered sets without duplicates: the first and last elements give the edges of the ink,
        // and the size gives the number of rows or columns touched.
        std::set<uint32_t> xs, ys;
        for (uint32_t y = 0; y < 60; ++y)
            for (uint32_t x = 0; x < 400; ++x) {
                uint32_t p = pixels[y * 400 + x];
                if (keep((p >> 16) & 0xff, (p >> 8) & 0xff, p & 0xff)) xs.insert(x), ys.insert(y);
            }
        return {xs, ys};
    }
};

TEST(TextDrawing, MatchedCharsTakeTheAccentColour) {
    const render::Color red{1, 0, 0, 1};
    // Red text on black stays pure red even at its smoothed edges, so any green or blue in a pixel
    // means another colour was used.
    auto red_ink = [](uint32_t r, uint32_t g, uint32_t b) { return r > 0 && g == 0 && b == 0; };
    auto accent_ink = [](uint32_t, uint32_t, uint32_t b) { return b > 0; }; // zand-night's slot 16 is blue
    auto paint = [&](std::vector<uint64_t> matched, TextPainting& t) {
        return draw_match_highlighted_text(t.canvas, t.b.app, 10, 0, 60, "MMMM", matched, red, t.canvas.clip,
                                           13);
    };
    TextPainting plain;
    float end = paint({}, plain);
    EXPECT_FALSE(plain.ink(red_ink).first.empty());
    EXPECT_TRUE(plain.ink(accent_ink).first.empty());
    // Every index, and indices past the end ignored: all in the accent.
    TextPainting all;
    EXPECT_FLOAT_EQ(paint({0, 1, 2, 3, 4, 99}, all), end);
    EXPECT_TRUE(all.ink(red_ink).first.empty());
    // The same columns as in the plain text: highlighting changes the colour and moves nothing.
    EXPECT_EQ(all.ink(accent_ink).first, plain.ink(red_ink).first);

    // The middle two: each run goes on where the one before it ended.
    TextPainting middle;
    EXPECT_FLOAT_EQ(paint({1, 2}, middle), end);
    auto [accent_x, accent_y] = middle.ink(accent_ink);
    auto [red_x, red_y] = middle.ink(red_ink);
    ASSERT_FALSE(accent_x.empty());
    // The text starts at x 10 and its four letters are equally wide, so letters 1 and 2 span 10 +
    // step to 10 + 3 × step. The checks allow one pixel for smoothed edges.
    float step = (end - 10) / 4;
    EXPECT_GE(float(*accent_x.begin()), 10 + step - 1);
    EXPECT_LE(float(*accent_x.rbegin()), 10 + 3 * step + 1);
    EXPECT_LT(*red_x.begin(), *accent_x.begin());
    EXPECT_GT(*red_x.rbegin(), *accent_x.rbegin());
    EXPECT_EQ(accent_y, red_y); // one baseline
}

TEST(TextDrawing, CentredLabelsSitInTheirRow) {
    const render::Color white{1, 1, 1, 1};
    auto any_ink = [](uint32_t r, uint32_t, uint32_t) { return r > 0; };
    auto centre_of = [](const std::set<uint32_t>& ys) {
        // Needs at least one inked row, which is why the sets are asserted non-empty before it is
        // used.
        return (float(*ys.begin()) + float(*ys.rbegin())) / 2;
    };
    TextPainting regular, small, lower;
    // The row starts at y 10 and is 26 high, so it ends at 36 with its middle at 23. Capital H has
    // no descender, so the middle of its ink can be compared with the middle of the row.
    float regular_end =
        draw_centered_label(regular.canvas, regular.b.app, "HHHH", white, regular.canvas.clip, 10, 10, 26);
    float small_end =
        draw_centered_small_label(small.canvas, small.b.app, "HHHH", white, small.canvas.clip, 10, 10, 26);
    draw_centered_label(lower.canvas, lower.b.app, "HHHH", white, lower.canvas.clip, 10, 30, 26);
    auto regular_y = regular.ink(any_ink).second, small_y = small.ink(any_ink).second;
    ASSERT_FALSE(regular_y.empty());
    ASSERT_FALSE(small_y.empty());
    // Inside the row about its middle; the small label smaller, centred alike.
    EXPECT_GE(*regular_y.begin(), 10u);
    EXPECT_LT(*regular_y.rbegin(), 36u);
    EXPECT_NEAR(centre_of(regular_y), 23, 2);
    EXPECT_NEAR(centre_of(small_y), 23, 2);
    EXPECT_LT(small_y.size(), regular_y.size());
    EXPECT_LT(small_end, regular_end);
    // A row 20 px lower moves the label 20 px down.
    EXPECT_EQ(*lower.ink(any_ink).second.begin(), *regular_y.begin() + 20);
}

TEST(Fonts, AFailingReloadKeepsFontsAndMetrics) {
    Bare b(400, 300, discovered_fonts());
    b.app.apply_font_metrics(12, 13);
    // These are copies taken before the reload, as the later checks need values that reload_fonts
    // can't have changed.
    render::FontMetrics ui = b.app.ui_font_metrics;
    float char_width = b.app.editor_char_width;
    FontSizes sizes = b.app.fonts;
    float advance = b.app.renderer->fonts->glyph_advance(0, false, U'M', 12).advance;
    // Nothing opens: a font file that is not there, no fc-match, no fixed paths.
    test_support::ScopedEnv path("PATH", "/nonexistent");
    test_support::ScopedEnv forced("ZAND_FONT", nullptr);
    b.app.settings.editor.font = "/nonexistent/font.ttf";
    // The sizes change along with the font, so a reload that applied even part of the new settings
    // before failing would show in the metrics.
    b.app.settings.editor.size = 30;
    b.app.settings.ui.size = 30;
    render::FontSources nothing;
    EXPECT_EQ(b.app.reload_fonts(nothing), "This font can’t be used; choose another font");
    // The settings now ask for size 30, yet the sizes in use, both sets of metrics and the
    // renderer's own glyph advance all stay as they were: the reload takes effect as a whole or
    // not at all.
    EXPECT_EQ(b.app.fonts, sizes);
    EXPECT_EQ(b.app.ui_font_metrics.ascent, ui.ascent);
    EXPECT_EQ(b.app.ui_font_metrics.cap_height, ui.cap_height);
    EXPECT_EQ(b.app.editor_char_width, char_width);
    EXPECT_EQ(b.app.renderer->fonts->glyph_advance(0, false, U'M', 12).advance, advance);
}
