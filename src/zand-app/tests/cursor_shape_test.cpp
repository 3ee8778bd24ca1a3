// The cursor shape: chosen from the hover target, the drag, the overlays and
// what lies under the pointer, and sent to the window only when it changed.

#include "zand-app/app/app.h"
#include "zand-app/app/state/bench_mode.h"
#include "zand-app/app/state/window_state.h"
#include "zand-app/editor/state/editor_pane.h"
#include "zand-app/editor/state/find_state.h"
#include "zand-app/frame/state/floating_bars.h"
#include "zand-app/frame/paint/status_items.h"
#include "zand-app/git/state/git_form.h"
#include "zand-app/git/state/git_state.h"
#include "zand-app/git/state/git_log_tab.h"
#include "zand-app/input/state/input_state.h"
#include "zand-app/input/state/pointer_state.h"
#include "zand-app/preview/state/preview_panes.h"
#include "zand-app/settings/state/layout.h"
#include "zand-app/sidebar/state/tree_view_state.h"
#include "zand-app/terminal/state/terminal_panel.h"
#include "zand-app/tests/terminal_fixture.h"
#include "zand-app/tests/window_fixture.h"
#include "zand-editor/document_list.h"
#include "zand-render/shape.h"
#include "zand-shell/fake_shell.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>

using namespace zand;
using namespace zand::app;
using namespace zand::app::test;
using namespace zand::shell;

namespace {

using Shape = CursorShape;
using Kind = PointerTargetKind;
using Drag = PointerDrag::Kind;

// A point in the editor text, one in the tree list, one over the bars.
constexpr float TEXT_X = 700, TEXT_Y = 400;
// The text point lies in the fixture's text_area (x 360 to 1280, y 46 to 794) and the tree point
// in its file_tree (x 6 to 286, y 78 to 794). Whoever changes those rectangles must keep both
// points inside, or the cases below test another region.
constexpr float TREE_X = 100, TREE_Y = 300;

// A window with hand-set geometry and one open document. The shell is declared before the app, so
// it is destroyed after it and outlives the window the app holds.
struct CursorWindow {
    FakeShell shell;
    App app = App::create(std::nullopt, BenchRun{}, config::Settings{});

    CursorWindow() {
        give_window(shell, app);
        // The rectangles are written directly, so the expected shapes rest on these numbers. The
        // gutter ends at x 360, where the text area begins, and the text area ends at 1280, the
        // right edge of the window used in the cases.
        LayoutMetrics& l = app.layout;
        l.file_tree = {6, 78, 280, 716};
        l.editor_area = {300, 46, 980, 748};
        l.gutter = {300, 46, 60, 748};
        l.text_area = {360, 46, 920, 748};
        open_document(app, "text\n", "/p/a.txt");
    }
    // The cast holds because give_window installs a window of the fake shell. It must not be
    // called once native_window has been reset, as it dereferences the pointer unchecked.
    FakeWindow& window() { return static_cast<FakeWindow&>(*app.native_window); }
    // Runs the real decision: it places the pointer, lets the app choose and apply a shape, then
    // reads back what the app remembers as applied. An empty memory turns into 255, so a
    // comparison fails with a message instead of reading an empty optional.
    Shape shape_at(float x, float y) {
        app.frame.pointer_x = x;
        app.frame.pointer_y = y;
        app.apply_cursor_icon();
        return app.pointer.cursor_applied.value_or(Shape(255));
    }
};

// The one payload that the cases vary is the first number, such as the edge or the index of a row.
// The other two stay zero.
PointerTarget target(Kind kind, uint64_t a = 0) {
    return {kind, a, 0, 0};
}

// A row states two results: the shape that the app remembers and the icon that the window
// receives. They are checked apart because several shapes share an icon, as ResizeWest and
// ResizeEast both end as ColResize. Rows are filled by position, so a row must spell out x and y
// to reach the shape.
struct Case {
    std::string name;
    std::function<void(App&)> set;
    float x = TEXT_X, y = TEXT_Y;
    Shape shape;
    CursorIcon icon;
};

// Each case gets its own window and app, so a hover target, a drag or an overlay set by one case
// can't decide the next. The setup runs before the pointer is placed and the shape is applied.
void run(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CursorWindow w;
        if (c.set) c.set(w.app);
        EXPECT_EQ(w.shape_at(c.x, c.y), c.shape);
        // Reading the last icon of an empty list would be undefined, so this one is an assertion.
        // It returns from run, which means that the remaining cases of the table are not tried
        // after it fails.
        ASSERT_FALSE(w.window().cursors.empty());
        EXPECT_EQ(w.window().cursors.back(), c.icon);
    }
}

// Sets the target without moving the pointer. The position comes from the case, so a case can pair
// a target with a point over something else and show which of the two wins.
void hover(App& app, PointerTarget t) {
    app.frame.hover_target = t;
}

// Puts the app in the middle of a tree drag that has already started. An empty drop_target means
// that the pointer is over no place that takes the drop, which gives NotAllowed over the tree but
// Default over the text.
void tree_drag(App& app, std::optional<std::filesystem::path> drop_target) {
    TreePress press;
    press.pressed = "/p/a";
    press.dragged = {"/p/a"};
    press.drag_started = true;
    press.drop_target = std::move(drop_target);
    app.input_state.tree_press = std::move(press);
}

TEST(CursorShape, HoverTargetsAndDragsPickTheirShapes) {
    // These helpers return a setup function for a row. The inner lambdas capture by value because
    // they run later, when the helper's own parameters are gone.
    auto edge = [](ResizeEdge e) { return [e](App& a) { hover(a, target(Kind::ResizeEdge, uint64_t(e))); }; };
    auto on = [](Kind k, uint64_t a = 0) { return [k, a](App& app) { hover(app, target(k, a)); }; };
    // Only the kind of the drag is set and no target is hovered, so a resize shape over the text
    // point shows that a running drag goes before the text beam.
    auto dragging = [](Drag d) { return [d](App& a) { a.input_state.pointer_drag.kind = d; }; };
    auto docked_right = [](App& a) { show_terminal_at(a, TerminalSide::Right); };
    // A log target carries its own kind inside the payload, and that kind picks the shape: the
    // divider gives ColResize, a commit link gives Pointer and kind 0 falls back to Default.
    auto log_item = [](uint32_t kind) {
        return [kind](App& a) { hover(a, PointerTarget::git_log({kind, 0, 7})); };
    };
    // Opposite corners lie on the same diagonal and so share an icon: north-west and south-east
    // give NwseResize, north-east and south-west give NeswResize. The remembered shapes still
    // differ.
    run({
        {"west edge", edge(ResizeEdge::West), 1, 400, Shape::ResizeWest, CursorIcon::ColResize},
        {"east edge", edge(ResizeEdge::East), 1279, 400, Shape::ResizeEast, CursorIcon::ColResize},
        {"north edge", edge(ResizeEdge::North), 600, 1, Shape::ResizeNorth, CursorIcon::RowResize},
        {"north-west corner", edge(ResizeEdge::NorthWest), 1, 1, Shape::ResizeNorthWest,
         CursorIcon::NwseResize},
        {"south-east corner", edge(ResizeEdge::SouthEast), 1279, 819, Shape::ResizeSouthEast,
         CursorIcon::NwseResize},
        {"north-east corner", edge(ResizeEdge::NorthEast), 1279, 1, Shape::ResizeNorthEast,
         CursorIcon::NeswResize},
        {"south-west corner", edge(ResizeEdge::SouthWest), 1, 819, Shape::ResizeSouthWest,
         CursorIcon::NeswResize},
        // A payload beyond the eight edges is no edge: the text under it rules.
        {"edge out of range", on(Kind::ResizeEdge, 200), TEXT_X, TEXT_Y, Shape::Text, CursorIcon::Text},
        {"tree drag without a drop target in the tree", [](App& a) { tree_drag(a, std::nullopt); }, TREE_X,
         TREE_Y, Shape::NotAllowed, CursorIcon::NotAllowed},
        {"tree drag without a drop target over the text", [](App& a) { tree_drag(a, std::nullopt); }, TEXT_X,
         TEXT_Y, Shape::Default, CursorIcon::Default},
        {"tree drag onto a folder", [](App& a) { tree_drag(a, "/p/src"); }, TREE_X, TREE_Y, Shape::Default,
         CursorIcon::Default},
        {"tree drag of the tree view",
         [](App& a) {
             // A tree drag can also be held by the tree view itself. No tree_press is set here, so
             // the NotAllowed result comes from this state alone, and it needs started to be true.
             a.tree_view.drag = TreeDrag{};
             a.tree_view.drag->started = true;
         },
         TREE_X, TREE_Y, Shape::NotAllowed, CursorIcon::NotAllowed},
        {"terminal strip docked at the bottom", on(Kind::TerminalResizeHandle), 700, 600, Shape::RowResize,
         CursorIcon::RowResize},
        {"terminal strip docked at the right",
         [&](App& a) {
             // The hover target is the same as in the bottom-docked case above. The side of the
             // terminal alone turns RowResize into ColResize, since the strip then runs from top
             // to bottom.
             docked_right(a);
             hover(a, target(Kind::TerminalResizeHandle));
         },
         900, 400, Shape::ColResize, CursorIcon::ColResize},
        {"terminal resize drag over the text", dragging(Drag::TerminalResize), TEXT_X, TEXT_Y,
         Shape::RowResize, CursorIcon::RowResize},
        {"sidebar resize drag", dragging(Drag::SidebarResize), TEXT_X, TEXT_Y, Shape::ColResize,
         CursorIcon::ColResize},
        {"preview split drag", dragging(Drag::PreviewSplit), TEXT_X, TEXT_Y, Shape::ColResize,
         CursorIcon::ColResize},
        {"log divider drag", dragging(Drag::LogDivider), TEXT_X, TEXT_Y, Shape::ColResize,
         CursorIcon::ColResize},
        {"sidebar splitter", on(Kind::SidebarSplitter), 293, 400, Shape::ColResize, CursorIcon::ColResize},
        {"preview splitter", on(Kind::PreviewSplitter), TEXT_X, TEXT_Y, Shape::ColResize,
         CursorIcon::ColResize},
        {"log divider", log_item(GIT_LOG_DIVIDER), TEXT_X, TEXT_Y, Shape::ColResize, CursorIcon::ColResize},
        {"preview link", on(Kind::PreviewRegion, 3), TEXT_X, TEXT_Y, Shape::Pointer, CursorIcon::Pointer},
        {"terminal link", on(Kind::TerminalLink, 1), 700, 700, Shape::Pointer, CursorIcon::Pointer},
        {"link to a commit", log_item(GIT_LOG_COMMIT_LINK), TEXT_X, TEXT_Y, Shape::Pointer,
         CursorIcon::Pointer},
        {"other log item", log_item(0), 200, 20, Shape::Default, CursorIcon::Default},
        {"file reference in terminal output", [](App& a) { a.terminal.hovered_link = TerminalLinkTarget{}; },
         700, 700, Shape::Pointer, CursorIcon::Pointer},
        {"tab", on(Kind::Tab, 0), 400, 20, Shape::Default, CursorIcon::Default},
        {"tree row", on(Kind::TreeRow, 2), TREE_X, TREE_Y, Shape::Default, CursorIcon::Default},
        {"status item", on(Kind::StatusItem, 1), 700, 810, Shape::Default, CursorIcon::Default},
    });
}

// The beam is what remains when nothing covers the text. Most rows therefore use a point inside
// the text area and add one thing that takes the beam away, or leave that thing hidden to show
// that the beam comes back.
TEST(CursorShape, TheTextBeamOnlyOverTextAndFields) {
    auto on = [](Kind k) { return [k](App& app) { hover(app, target(k)); }; };
    // The box spans x 800 to 1200 and y 60 to 96. The probe at 900, 70 is inside it and also
    // inside the text area, so without the overlay it would give Text.
    auto notice = [](App& a) { a.bars.notice.emplace().box = {800, 60, 400, 36}; };
    // The rectangle is set in both variants and only visible differs. A stale rectangle left over
    // from a closed panel must not hide the beam.
    auto quick_open = [](bool shown) {
        return [shown](App& a) {
            a.layout.quick_open = {500, 54, 560, 200};
            a.quick_open.visible = shown;
        };
    };
    // Its left text spans x 300 to 730, the middle strip 772 to 808.
    auto diff_tab = [](App& a) {
        // The constructor opened exactly one document, so back() is the active one and the diff
        // state lands on the tab that the pointer is tested against.
        a.documents.documents.back().diff_tab = std::make_unique<editor::DiffTabState>();
    };
    auto log_tab = [](bool on_item) {
        return [on_item](App& a) {
            a.documents.documents.back().log_tab = std::make_unique<GitLogTab>();
            // A line of the details pane's text under the point.
            DetailsTextLine line;
            // The line covers y 390 to 410 and starts at x 690, so the text point 700, 400 falls
            // on it. Moving the text point moves the line along with it.
            line.top = TEXT_Y - 10;
            line.height = 20;
            line.first_x = TEXT_X - 10;
            line.chars = 2;
            line.xs = {TEXT_X, TEXT_X + 10};
            a.git_log.git_details_lines = {line};
            // The item covers x 600 to 800 and y 300 to 500, so it lies over the details line at
            // the same point. The item has to win, which gives Default instead of Text.
            if (on_item) a.git_log.git_log_targets.push_back({{600, 300, 200, 200}, GitLogTarget{0, 0, 1}});
        };
    };
    auto preview = [](bool on_region) {
        return [on_region](App& a) {
            // The open document is turned into a Markdown preview before the viewport is set, so
            // the point is judged against the preview and not against the editor's text.
            editor::Document& doc = a.documents.documents.back();
            doc.markdown_preview_only = true;
            doc.path = "/tmp/notes.md";
            doc.set_preview_mode(editor::PreviewMode::Preview);
            const Rect area = a.layout.editor_area;
            a.previews->markdown_preview.viewport = area;
            // The region fills the whole editor area, so the point is bound to hit it. No target
            // is hovered here, which is why the result is Default; the Pointer shape comes from a
            // hovered PreviewRegion target, as in the test above.
            if (on_region)
                a.previews->markdown_preview.regions.push_back(
                    {area.x, area.y, area.width, area.height, "https://example.com/"});
        };
    };
    // The scrollbar strip takes the last 12 px of the text area: 1280 - 12 = 1268. The cases at
    // 1267 and 1268 pin that border from both sides.
    run({
        {"text", nullptr, TEXT_X, TEXT_Y, Shape::Text, CursorIcon::Text},
        {"gutter", nullptr, 330, TEXT_Y, Shape::Default, CursorIcon::Default},
        {"last px before the scrollbar strip", nullptr, 1267, TEXT_Y, Shape::Text, CursorIcon::Text},
        {"scrollbar strip", nullptr, 1268, TEXT_Y, Shape::Default, CursorIcon::Default},
        // Its close button is no text; its query field is a field.
        {"find bar button",
         [](App& a) {
             // The bar runs from x 760 to 1248 at y 54 to 90. The point at x 1224 is 24 px from
             // its right end, over the button.
             a.layout.find_bar = {760, 54, 488, 36};
         },
         1224, 70, Shape::Default, CursorIcon::Default},
        {"find field",
         [](App& a) {
             // Same bar and same height as the case before; only x differs. At 820 the point is
             // over the query field, so being inside the bar is not enough to lose the beam.
             a.layout.find_bar = {760, 54, 488, 36};
         },
         820, 70, Shape::Text, CursorIcon::Text},
        {"quick open shown", quick_open(true), 700, 100, Shape::Default, CursorIcon::Default},
        {"quick open's place while hidden", quick_open(false), 700, 100, Shape::Text, CursorIcon::Text},
        {"notice", notice, 900, 70, Shape::Default, CursorIcon::Default},
        {"merge card",
         [](App& a) {
             // The card counts only with both the flag and a box that holds the point.
             a.bars.merge_card_shown = true;
             a.bars.merge_card_box = {800, 60, 400, 36};
         },
         900, 70, Shape::Default, CursorIcon::Default},
        {"disk-conflict bar",
         [](App& a) {
             // This bar has no flag of its own. The presence of its buttons marks it as shown, so
             // the next case sets the box alone and expects the text beam.
             a.bars.disk_conflict_box = {800, 60, 400, 36};
             a.bars.disk_conflict_buttons.emplace();
         },
         900, 70, Shape::Default, CursorIcon::Default},
        {"disk-conflict bar's place while hidden",
         [](App& a) {
             a.bars.disk_conflict_box = {800, 60, 400, 36};
         },
         900, 70, Shape::Text, CursorIcon::Text},
        {"sticky row", on(Kind::StickyRow), TEXT_X, 50, Shape::Default, CursorIcon::Default},
        {"fold placeholder", on(Kind::FoldPlaceholder), TEXT_X, TEXT_Y, Shape::Default, CursorIcon::Default},
        {"no tab", [](App& a) { a.documents.active.reset(); }, TEXT_X, TEXT_Y, Shape::Default,
         CursorIcon::Default},
        // Resolved in its own text.
        {"a document in conflict",
         [](App& a) {
             a.settings.git.enabled = true;
             open_document(a, "<<<<<<< a\nx\n=======\ny\n>>>>>>> b\n", "/p/c.txt");
         },
         TEXT_X, TEXT_Y, Shape::Text, CursorIcon::Text},
        {"diff side text", diff_tab, TEXT_X, TEXT_Y, Shape::Text, CursorIcon::Text},
        {"diff side text under the scrollbar strip", diff_tab, 1270, TEXT_Y, Shape::Default,
         CursorIcon::Default},
        {"diff off its text", diff_tab, 790, TEXT_Y, Shape::Default, CursorIcon::Default},
        {"log details text", log_tab(false), TEXT_X, TEXT_Y, Shape::Text, CursorIcon::Text},
        {"log item over details text", log_tab(true), TEXT_X, TEXT_Y, Shape::Default, CursorIcon::Default},
        {"preview text", preview(false), TEXT_X, TEXT_Y, Shape::Text, CursorIcon::Text},
        {"preview region", preview(true), TEXT_X, TEXT_Y, Shape::Default, CursorIcon::Default},
        {"log details drag over the tree", [](App& a) { a.input_state.pointer_drag.kind = Drag::LogDetails; },
         TREE_X, TREE_Y, Shape::Text, CursorIcon::Text},
        {"preview text drag over the tree",
         [](App& a) { a.input_state.pointer_drag.kind = Drag::PreviewText; }, TREE_X, TREE_Y, Shape::Text,
         CursorIcon::Text},
    });
}

// While a form or the settings page is open, whatever lies below must not matter. Each setup
// therefore hovers a target that would otherwise give another shape, and the expected result is
// Text or Default.
TEST(CursorShape, GitFormAndSettingsPageDecideAlone) {
    constexpr Rect WINDOW{0, 0, 1280, 820};
    using Id = SettingsRowId;
    // The settings page shows the row's page; the point is inside its control.
    struct Over {
        // The row gets the focus, and edited says whether its value is being typed. A tool row
        // gives Default while it opens a menu and Text once it is a field.
        SettingsRow row;
        bool edited = false;
    };
    // Asks the real layout code where the row's control is and returns a point 3 px inside its top
    // left corner, so the cases hold no pixel numbers of their own. A missing row is reported and
    // gives 0, 0 instead of following a null pointer.
    auto at_control = [WINDOW](SettingsRow row) {
        static const std::vector<std::string> python = {"python"};
        // The layout is built with the same single language, python, that the settings helper puts
        // into formatter_rows. The two must agree, or the computed point would not match the page
        // that the app lays out.
        const SettingsLayout l =
            settings_layout_of({WINDOW, settings_row_page(row.id), 0, nullptr, {python, python}});
        const SettingsLayoutRow* r = l.find(row);
        EXPECT_TRUE(r);
        return r ? std::pair{r->control.x + 3, r->control.y + 3} : std::pair{0.0f, 0.0f};
    };
    // The capture is by value because the setup runs inside run, after this call has returned.
    auto settings = [WINDOW](Over over) {
        return [over, WINDOW](App& a) {
            a.layout.window = WINDOW;
            a.frame.settings_page_open = true;
            a.settings_page.focused_row = over.row;
            a.settings_page.formatter_rows.format_languages = {"python"};
            a.settings_page.formatter_rows.fix_languages = {"python"};
            if (over.edited) a.settings_page.field_edit = SettingsFieldEdit{over.row, TextField{}};
            // Below the page a link is hovered: the page decides alone.
            hover(a, target(Kind::PreviewRegion));
        };
    };
    // The hovered west edge would give ResizeWest on its own, as in the first test. The form has
    // to override it.
    auto form = [WINDOW](App& a) {
        a.layout.window = WINDOW;
        a.git_form.emplace();
        hover(a, target(Kind::ResizeEdge, uint64_t(ResizeEdge::West)));
    };
    // A branch form's name field and check box row in the window.
    const GitFormLayout l =
        git_form_layout(WINDOW, false, git_form_option_rows(GitFormKind::NewBranch, false));
    // A reference into the layout, valid as long as l lives. at(0) throws if the form has no
    // option rows, so a changed form fails here instead of testing a wrong point.
    const Rect& check_box = l.options.at(0).second;
    const SettingsRow font{Id::EditorFont, {}}, ui_font{Id::UiFont, {}}, tool{Id::Formatter, "python"},
        fixer{Id::Fixer, "python"}, wrap{Id::WordWrap, {}};
    // The search field is found from the top of this page's body, so this layout is kept whole
    // instead of being reduced to a point by at_control.
    const SettingsLayout keys = settings_layout_of({WINDOW, SettingsPage::Keys, 0, nullptr, {}});
    auto [font_x, font_y] = at_control(font);
    auto [ui_x, ui_y] = at_control(ui_font);
    auto [tool_x, tool_y] = at_control(tool);
    auto [fixer_x, fixer_y] = at_control(fixer);
    auto [wrap_x, wrap_y] = at_control(wrap);
    run({
        {"form field", form, l.name.x + 5, l.name.y + 5, Shape::Text, CursorIcon::Text},
        {"form's check box", form, check_box.x + 5, check_box.y + 5, Shape::Default, CursorIcon::Default},
        {"editor font row", settings({font}), font_x, font_y, Shape::Text, CursorIcon::Text},
        {"interface font row", settings({ui_font}), ui_x, ui_y, Shape::Text, CursorIcon::Text},
        {"tool row opens a menu", settings({tool}), tool_x, tool_y, Shape::Default, CursorIcon::Default},
        {"tool row whose command is typed", settings({fixer, true}), fixer_x, fixer_y, Shape::Text,
         CursorIcon::Text},
        {"shortcut search", settings({{Id::KeySearch}}), keys.body.x + 30, keys.body.y + 10, Shape::Text,
         CursorIcon::Text},
        {"a toggle", settings({wrap}), wrap_x, wrap_y, Shape::Default, CursorIcon::Default},
        {"nothing of the page", settings({font}), TEXT_X, TEXT_Y, Shape::Default, CursorIcon::Default},
    });
}

// Asks overlay_hit directly, without going through the cursor. Each overlay with a separate shown
// state appears twice with the same box, so only that state can explain the different answers.
TEST(CursorShape, OverlayPanelsHoldOnlyWhileShown) {
    const render::Rect box{800, 60, 400, 36};
    struct OverlayCase {
        std::string name;
        std::function<void(App&)> set;
        bool hit;
    };
    std::vector<OverlayCase> cases = {
        {"nothing", nullptr, false},
        {"notice", [&](App& a) { a.bars.notice.emplace().box = box; }, true},
        {"merge card", [&](App& a) { a.bars.merge_card_box = box, a.bars.merge_card_shown = true; }, true},
        {"merge card hidden", [&](App& a) { a.bars.merge_card_box = box; }, false},
        {"conflict panel", [&](App& a) { a.hits.conflict_panel = box, a.hits.conflict_panel_shown = true; },
         true},
        {"conflict panel hidden", [&](App& a) { a.hits.conflict_panel = box; }, false},
        {"disk-conflict bar",
         [&](App& a) { a.bars.disk_conflict_box = box, a.bars.disk_conflict_buttons.emplace(); }, true},
        {"disk-conflict bar hidden", [&](App& a) { a.bars.disk_conflict_box = box; }, false},
    };
    for (const OverlayCase& c : cases) {
        SCOPED_TRACE(c.name);
        CursorWindow w;
        if (c.set) c.set(w.app);
        // The probe 900, 70 lies inside the box. The x of 1200 tested next is 800 + 400, the first
        // position past its right edge, so that edge does not belong to the box.
        EXPECT_EQ(w.app.overlay_hit(900, 70), c.hit);
        // Just outside the box, and points that are no points, hit nothing.
        EXPECT_FALSE(w.app.overlay_hit(1200, 70));
        // A comparison with NaN is false, so a check that only rejects points left or right of the
        // box would let it through.
        EXPECT_FALSE(w.app.overlay_hit(std::nanf(""), 70));
        EXPECT_FALSE(w.app.overlay_hit(900, std::numeric_limits<float>::infinity()));
    }
}

TEST(CursorShape, AShapeIsSentOnlyWhenItChanges) {
    CursorWindow w;
    // Returns a copy of the icons received so far, so each expectation sees the list as it is at
    // that moment.
    auto sent = [&] { return w.window().cursors; };
    // Both points are over the text. The second call chooses the same shape again, so the window
    // has received one icon, not two.
    w.shape_at(TEXT_X, TEXT_Y);
    w.shape_at(TEXT_X + 10, TEXT_Y);
    EXPECT_EQ(sent(), std::vector{CursorIcon::Text});
    // Going to the gutter and back sends both changes. The memory holds only the last shape, so an
    // icon sent earlier is sent again when its shape returns.
    w.shape_at(330, TEXT_Y);
    w.shape_at(TEXT_X, TEXT_Y);
    EXPECT_EQ(sent(), (std::vector{CursorIcon::Text, CursorIcon::Default, CursorIcon::Text}));
    // Bad positions hit nothing.
    w.shape_at(std::nanf(""), std::nanf(""));
    w.shape_at(1e30f, -1e30f);
    EXPECT_EQ(sent().back(), CursorIcon::Default);
    // The first bad position changes Text to Default and is sent; the second gives Default again
    // and is not. With the three icons from before that makes 3 + 1 = 4.
    EXPECT_EQ(sent().size(), 4u);

    // Without a native window nothing is sent and nothing is remembered.
    CursorWindow bare;
    // The window is dropped before any shape was applied, so cursor_applied starts out empty. The
    // pointer is then set by hand because shape_at would turn the empty value into 255.
    bare.app.native_window.reset();
    bare.app.frame.pointer_x = TEXT_X;
    bare.app.frame.pointer_y = TEXT_Y;
    bare.app.apply_cursor_icon();
    // A shape remembered here would count as already sent although no window ever got it.
    EXPECT_FALSE(bare.app.pointer.cursor_applied);
    EXPECT_TRUE(bare.shell.windows.at(0)->cursors.empty());
}

} // namespace
