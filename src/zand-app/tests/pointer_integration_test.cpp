// A frame painted by the window's own painters answers the pointer: a move
// to a fixed point of it finds the region and hover target painted there
// and sets the cursor shape, and a press there reaches that element's
// handler.

#include "zand-app/app/app.h"
#include "zand-app/app/state/bench_mode.h"
#include "zand-app/app/state/window_state.h"
#include "zand-app/frame/state/tab_strip_state.h"
#include "zand-app/input/state/input_state.h"
#include "zand-app/input/state/window_region.h"
#include "zand-app/settings/state/layout.h"
#include "zand-app/tests/logged_canvas.h"
#include "zand-app/tests/window_fixture.h"
#include "zand-editor/document_list.h"
#include "zand-render/window_renderer.h"
#include "zand-shell/fake_shell.h"

#include <gtest/gtest.h>

#include <functional>

namespace zand::app {
namespace {

using shell::Button;
using shell::CursorIcon;
using shell::PointerMoved;
using Region = RegionKind;
using Target = PointerTargetKind;

// The button number that both the press and the release events carry in this test.
constexpr uint8_t LEFT = 0;

// The shell is declared before the app, so it is built first and destroyed last. A case can
// compute its point only once the constructor has finished, because the point functions read
// rectangles that come from layout and painting.
struct Painted {
    shell::FakeShell shell;
    App app = App::create(std::nullopt, BenchRun{}, config::Settings{});
    Painted() {
        test::give_window(shell, app);
        // Fixed-advance glyphs, so that the status bar lays out its items.
        app.renderer.emplace(*render::WindowRenderer::create(app.native_window, render::Color{},
                                                             test::fixed_advance_fonts(0.6f)));
        app.apply_font_metrics(12, 13);
        app.client_decorations = true; // the window draws its own frame
        app.sidebar_visible = true;
        test::open_document(app, "alpha beta\ngamma\n", "/tmp/a.txt");
        // Opened last, so this is the active document. The first-tab case can therefore see the
        // active index change to 0, and the editor and gutter cases work on "second\n", which is
        // seven characters long.
        test::open_document(app, "second\n", "/tmp/b.txt");
        app.relayout();
        app.redraw();
    }
    // Needs the window that the constructor gives the shell; on an empty list back() would be
    // undefined.
    shell::FakeWindow& window() { return *shell.windows.back(); }
    // The last shape sent to the window counts. If none was sent the answer is Default, so a case
    // expecting Default also passes when the move set no shape.
    CursorIcon cursor() { return window().cursors.empty() ? CursorIcon::Default : window().cursors.back(); }
};

TEST(PointerIntegration, MovesAndPressesOnAPaintedFrame) {
    struct Case {
        const char* what;
        // A function rather than a pair, because some points depend on the layout of the painted
        // frame, which exists only after the case table is built.
        std::function<std::pair<float, float>(const App&)> point;
        Region region;
        Target target;
        // Compared with the hover target's a. For the two resize edges it is the same number that
        // the press then hands to move_resize: 3 at the corner, 7 at the west side.
        uint64_t payload;
        CursorIcon cursor;
        // Run straight after the press and before the release, so it can still see a drag in
        // progress. Null means the case makes no press.
        std::function<bool(Painted&)> pressed;
    };
    // Captures by value, since x and y are gone by the time the returned function is called.
    auto at = [](float x, float y) { return [x, y](const App&) { return std::pair(x, y); }; };
    const Case cases[] = {
        {"north-west corner", at(2, 2), Region::ResizeEdge, Target::ResizeEdge, 3, CursorIcon::NwseResize,
         [](Painted& p) { return p.window().move_resize == std::vector<uint8_t>{3}; }},
        {"west edge", at(2, 400), Region::ResizeEdge, Target::ResizeEdge, 7, CursorIcon::ColResize,
         [](Painted& p) { return p.window().move_resize == std::vector<uint8_t>{7}; }},
        {"sidebar toggle", at(20, 20), Region::SidebarToggle, Target::SidebarToggle, 0, CursorIcon::Default,
         [](Painted& p) { return !p.app.sidebar_visible; }},
        {"sidebar splitter", at(300, 400), Region::SidebarSplitter, Target::SidebarSplitter, 0,
         CursorIcon::ColResize,
         [](Painted& p) { return p.app.input_state.pointer_drag.kind == PointerDrag::Kind::SidebarResize; }},
        {"minimise button", at(1194, 26), Region::WindowButton, Target::WindowButton, 0, CursorIcon::Default,
         [](Painted& p) { return p.window().minimized; }},
        {"between two window buttons", at(1209, 26), Region::TopBand, Target::None, 0, CursorIcon::Default,
         [](Painted& p) { return p.window().move_resize == std::vector<uint8_t>{8}; }},
        {"first tab",
         [](const App& a) {
             // Tab 0 belongs to a.txt, which is not active, so the press has something to change.
             const Rect& r = a.tab_strip.records.front().rect;
             return std::pair(r.x + 10, r.y + r.height / 2);
         },
         Region::Tab, Target::Tab, 0, CursorIcon::Default,
         [](Painted& p) { return p.app.documents.active == size_t(0); }},
        // Right of the first line's end: the end of "second".
        {"editor text", [](const App& a) { return std::pair(700.0f, a.layout.text_area.y + 5); },
         Region::EditorArea, Target::None, 0, CursorIcon::Text,
         [](Painted& p) {
             // The point lies far right of the six characters of "second", so the head stops at 6,
             // before the line break.
             const editor::Document* doc = p.app.active_document();
             return p.app.focus == Focus::Editor && doc && doc->primary().head == 6 &&
                    p.app.input_state.pointer_drag.kind == PointerDrag::Kind::TextUnits;
         }},
        {"scrollbar strip of a text that fits", at(1268, 400), Region::EditorArea, Target::None, 0,
         CursorIcon::Default, nullptr},
        {"gutter", [](const App& a) { return std::pair(a.layout.gutter.x + 4, a.layout.text_area.y + 5); },
         Region::Gutter, Target::Gutter, 0, CursorIcon::Default,
         [](Painted& p) {
             // A gutter press selects the whole line under it.
             const editor::Document* doc = p.app.active_document();
             // Head 7 is one past the line break at index 6, so the selection takes the break in
             // as well.
             return doc && doc->primary().anchor == 0 && doc->primary().head == 7 &&
                    p.app.input_state.pointer_drag.kind == PointerDrag::Kind::TextLines;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new window for each case, because a press leaves changes behind: the toggle case, for
        // one, hides the sidebar that the splitter case needs.
        Painted p;
        auto [x, y] = c.point(p.app);
        // The move has to come before the press: a Button event carries no position, so it acts
        // where the pointer was last put.
        p.app.handle_window_event(PointerMoved{x, y});
        WindowRegion region = p.app.window_region_at(x, y);
        EXPECT_EQ(region.kind, c.region);
        EXPECT_EQ(p.app.frame.hover_target.kind, c.target);
        EXPECT_EQ(p.app.frame.hover_target.a, c.payload);
        EXPECT_EQ(p.cursor(), c.cursor);
        if (!c.pressed) continue;
        p.app.handle_window_event(Button{true, LEFT});
        EXPECT_TRUE(c.pressed(p));
        p.app.handle_window_event(Button{false, LEFT});
        // The splitter, editor and gutter presses each start a drag, and the release has to end it
        // whatever its kind.
        EXPECT_EQ(p.app.input_state.pointer_drag.kind, PointerDrag::Kind::None);
    }
}

} // namespace
} // namespace zand::app
