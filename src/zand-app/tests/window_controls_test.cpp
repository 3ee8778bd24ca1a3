// The window's own controls on the in-memory shell: the input method allowed
// at creation, the title area, the window buttons and the region test the
// window system asks.

#include "zand-app/app/app.h"
#include "zand-app/app/app_host.h"
#include "zand-app/app/state/bench_mode.h"
#include "zand-app/app/state/window_button.h"
#include "zand-app/input/state/window_region.h"
#include "zand-app/layout/state/layout.h"
#include "zand-editor/document_list.h"
#include "zand-render/font_discovery.h"
#include "zand-shell/fake_shell.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace zand;
using namespace zand::app;
using namespace zand::shell;

namespace {

render::FontSetRef discovered_fonts() {
    static render::FontSetRef fonts = *render::discover_fonts(std::nullopt, std::nullopt);
    return fonts;
}

// A one-off process with one window holding a short text.
struct Host {
    FakeShell shell;
    std::ostringstream diagnostics;
    AppHost host{shell.proxy(), Persistence{true, {}, {}, {}}, diagnostics};

    explicit Host(double scale = 1) {
        shell.scale = scale;
        App app = App::create(shell.proxy(), BenchRun{}, {});
        app.font_state = discovered_fonts();
        editor::Document doc =
            editor::Document::new_document(++app.documents.last_id, platform::Rope("text\n"));
        doc.path = "/tmp/notes.txt";
        app.documents.documents.push_back(std::move(doc));
        app.documents.active = 0;
        register_window(host, 0, std::move(app));
    }
    App& app() { return host.windows.at(0); }
    void create() { host.create_window(app(), shell); }
    FakeWindow& window() { return *shell.windows.at(0); }
    std::string text() { return app().documents.documents[0].text().slice_string(0, 100); }
};

} // namespace

// The shell drops typed text for a window that does not allow its input
// method, so this fails the moment creation stops allowing it.
TEST(WindowControls, CreationAllowsTheInputMethod) {
    Host h;
    h.shell.push_window_event(0, ImeInput{ImeInput::Kind::Commit, "typed ", std::nullopt});
    ASSERT_TRUE(
        h.shell.run([&](ShellEvent&& e, ActiveLoop& loop) { h.host.handle_event(std::move(e), loop); }));
    EXPECT_TRUE(h.window().ime_allowed);
    EXPECT_EQ(h.text(), "typed text\n");
}

TEST(WindowControls, TheTopBandMovesTheWindow) {
    Host h;
    h.create();
    struct Case {
        float y;
        uint8_t kind;
    };
    // The top 4 px are the window's north edge; below the band lies the
    // editor area of the active tab.
    for (Case c : {Case{0, 28}, Case{20, 26}, Case{45.5f, 26}, Case{46, 40}, Case{400, 40}})
        EXPECT_EQ(uint8_t(h.app().window_region_at(600, c.y).kind), c.kind) << c.y;
    h.app().title_bar_press(600, 20);
    EXPECT_EQ(h.window().move_resize, std::vector<uint8_t>{FakeWindow::INTERACTIVE_MOVE});
}

TEST(WindowControls, WindowButtons) {
    Host h;
    h.create();
    App& app = h.app();
    app.on_close_requested(WindowButton::Minimize);
    EXPECT_TRUE(h.window().minimized);
    app.on_close_requested(WindowButton::Maximize);
    EXPECT_TRUE(h.window().maximized);
    app.on_close_requested(WindowButton::Maximize);
    EXPECT_FALSE(h.window().maximized);
    EXPECT_FALSE(app.quit_confirmed);
    // Close, and any other number: the window's own close flow; nothing
    // unsaved, so the last window ends the program.
    for (uint8_t button : {2, 7}) {
        app.quit_confirmed = false;
        app.on_close_requested(WindowButton(button));
        EXPECT_TRUE(app.quit_confirmed) << int(button);
    }
}

// What the window system asks before the program hears of a press (Wayland):
// the point comes in the pointer's device pixels.
TEST(WindowControls, RegionTestForTheWindowSystem) {
    for (double scale : {1.0, 2.0}) {
        SCOPED_TRACE(scale);
        Host h(scale);
        h.create();
        auto& test = h.window().hit_test;
        ASSERT_TRUE(test);
        App& app = h.app();
        ASSERT_TRUE(app.client_decorations);
        const float width = app.layout.window.width, height = app.layout.window.height;
        ASSERT_GT(width, 200);
        using Kind = WindowHit::Kind;
        const auto resize = [](ResizeEdge edge) { return WindowHit{Kind::Resize, uint8_t(edge)}; };
        struct Case {
            float x, y;
            WindowHit hit;
        };
        const Case cases[] = {
            {600, 45, {Kind::Move, 0}},
            {600, 46, {}},
            {2, 2, resize(ResizeEdge::NorthWest)},
            {width - 1, height - 1, resize(ResizeEdge::SouthEast)},
            {width - 1, 400, resize(ResizeEdge::East)},
            {width - 100 + 61, 13, {}}, // the close button is the program's
        };
        for (const Case& c : cases)
            EXPECT_EQ(test(c.x * scale, c.y * scale), c.hit) << c.x << "," << c.y;
        // Maximised, the corner is part of the band that moves the window.
        app.native_window->set_maximized(true);
        EXPECT_EQ(test(2 * scale, 2 * scale), (WindowHit{Kind::Move, 0}));
    }
}
