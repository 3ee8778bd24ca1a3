// The sidebar frame painted through a canvas that logs its operations, with
// a font of fixed advances (half an em: 6.5 px at the UI size, 6 px at the
// small size) and the fake clock. Title tests use the commit view, the one
// whose header the frame paints itself.

#include "zand-app/app/app.h"
#include "zand-app/app/state/bench_mode.h"
#include "zand-app/app/state/window_state.h"
#include "zand-app/git/commit_panel.h"
#include "zand-app/git/state/git_state.h"
#include "zand-app/input/state/pointer_state.h"
#include "zand-app/kit/hit_rect.h"
#include "zand-app/kit/theme_slot.h"
#include "zand-app/kit/themes.h"
#include "zand-app/settings/state/layout.h"
#include "zand-app/sidebar/paint/sidebar.h"
#include "zand-app/sidebar/state/sidebar_state.h"
#include "zand-config/app_state.h"
#include "zand-i18n/ui_language.h"
#include "zand-platform/utf8.h"
#include "zand-render/canvas.h"
#include "zand-shell/fake_shell.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

using namespace zand;
using namespace zand::app;
using namespace std::chrono_literals;
using render::CanvasOp;
using render::Rect;

namespace {

// Paints the sidebar into a small buffer and checks the logged operations, the hit rectangles and
// a few pure helpers. A Side holds a fake shell, an App and a renderer with fixed-advance fonts,
// so each expected width can be worked out by hand. Most tests set the App's fields and layout
// directly and draw the sidebar alone; a few run a whole redraw to check what the frame adds
// around it. Painting empties the log, so operations found earlier must not be used afterwards.
// Animations move only when the fake clock is advanced.
constexpr uint32_t W = 400, H = 300;

// Members are destroyed in reverse order, so the App goes before the shell it was given its window
// from.
struct Side {
    shell::FakeShell shell;
    App app = App::create(std::nullopt, BenchRun{}, config::Settings{});
    std::vector<uint32_t> pixels = std::vector<uint32_t>(W * H, render::PIXEL_OPAQUE);
    std::vector<CanvasOp> ops;
    i18n::UiLanguage saved_language = i18n::current_ui_language();

    explicit Side(float width = 300) {
        i18n::set_current_ui_language(i18n::UiLanguage::EnUS);
        shell::WindowAttributes attributes;
        attributes.inner_size = {W, H};
        auto window = *shell.create_window(attributes);
        app.native_window = window;
        render::FontSetRef fonts = render::FontSet::create();
        // Each character is half the font size wide, so a text's width is its length times 6.5 or
        // 6 px.
        fonts->fixed_advance_em = 0.5f;
        // The renderer has to be there before the first paint, which dereferences it to build its
        // canvas.
        app.renderer.emplace(*render::WindowRenderer::create(window, render::Color{}, fonts));
        app.apply_font_metrics(12, 13);
        resize(width);
    }
    ~Side() { i18n::set_current_ui_language(saved_language); }

    // Sets the rectangles directly instead of running a layout. With the default height the
    // sidebar covers y 6 to 276 and its header y 46 to 78; a small height lets the sidebar end
    // inside the header.
    void resize(float width, float height = 270) {
        app.layout.sidebar = {0, 6, width, height};
        app.layout.sidebar_header = {0, 46, width, 32};
    }
    // The repository's button held at `g` of its growth (1: settled).
    void presence(float g, bool present = true) {
        app.git.repository_root.reset();
        if (present) app.git.repository_root = app.folder.value_or("/p");
        // Replaces any movement left from an earlier call, so with `g` at 1 the button is simply
        // at its target.
        app.panel_flags.repository = {};
        app.panel_flags.repository.target = present;
        // A movement that starts at `g` and lasts 1000 hours makes no visible progress in a test,
        // so 0.9 stays 0.9 for as many paints as needed.
        if (g < 1)
            app.panel_flags.repository = {
                .from = g,
                .movement = {shell::monotonic_now(), std::chrono::hours(1000)},
                .fade = {},
                .target = present};
    }
    void paint() {
        ops.clear();
        // draw_sidebar is called without the frame around it, so the header rectangles a frame
        // would reset are cleared here; a pill that is no longer drawn would otherwise keep its
        // old one.
        app.hits.sidebar_title = {};
        app.hits.branch_pill = {};
        render::Canvas canvas(pixels, W, H, W, *app.renderer);
        canvas.op_log = &ops;
        draw_sidebar(app, canvas);
        canvas.op_log = nullptr;
    }

    const CanvasOp* text(std::string_view wanted) const {
        for (const CanvasOp& op : ops)
            if (op.kind == CanvasOp::Kind::Text && op.text == wanted) return &op;
        return nullptr;
    }
    // Finds fills by exact size alone. The sizes serve as names: 5 × 5 is the change dot, 28 × 22
    // the active pill, 20 × 20 the badge and 12 × 12 the worktree marker.
    std::vector<const CanvasOp*> fills(float width, float height) const {
        std::vector<const CanvasOp*> out;
        for (const CanvasOp& op : ops)
            if (op.kind == CanvasOp::Kind::Fill && op.rect.width == width && op.rect.height == height)
                out.push_back(&op);
        return out;
    }
    // The branch pictogram's strokes: a line, two rings and an arc.
    std::vector<const CanvasOp*> branch_strokes() const {
        std::vector<const CanvasOp*> out;
        for (const CanvasOp& op : ops)
            if (op.kind == CanvasOp::Kind::Stroke && op.shapes.size() == 4 &&
                op.shapes[1].kind == render::ShapeKind::circle)
                out.push_back(&op);
        return out;
    }
    const render::Color& color(ThemeSlot slot) const { return app.theme->color(slot); }
};

TEST(SidebarFrame, ViewSwitcherGrowsTheCommitButtonWithTheRepository) {
    Side s;
    s.paint();
    // With no repository there are two buttons, and the commit view's is missing altogether rather
    // than empty.
    std::vector<HitRect> two = s.app.sidebar_view_buttons();
    ASSERT_EQ(two.size(), 2u);
    for (const HitRect& b : two) {
        EXPECT_EQ(b.rect.width, 28);
        EXPECT_EQ(b.rect.height, 22);
        EXPECT_EQ(b.rect.y, 15);
    }
    EXPECT_TRUE(s.branch_strokes().empty());

    struct Case {
        float g;
        float width;
        float scale;
        bool faded;
    };
    // The width is 28 × g, and the pictogram's scale is 0.6 + 0.4 × g of its settled 0.651. At 0.9
    // that gives 25.2 px and 0.96.
    for (const Case& c : {Case{0, 0, 0.6f * 0.651f, true}, Case{0.9f, 25.2f, 0.96f * 0.651f, true},
                          Case{1, 28, 0.651f, false}}) {
        SCOPED_TRACE(c.g);
        s.presence(c.g);
        std::vector<HitRect> buttons = s.app.sidebar_view_buttons();
        ASSERT_EQ(buttons.size(), 3u);
        EXPECT_NEAR(buttons[2].rect.width, c.width, 1e-3);
        s.paint();
        std::vector<const CanvasOp*> strokes = s.branch_strokes();
        // At no width strokes may still be logged, but they must be wholly transparent.
        if (c.g == 0) {
            // Nothing shows yet: fully transparent or clipped away.
            for (const CanvasOp* op : strokes)
                EXPECT_EQ(op->opacity, 0);
            continue;
        }
        ASSERT_EQ(strokes.size(), 1u);
        // The ring has radius 3 before scaling, so it measures 1.953 once the button has settled.
        EXPECT_NEAR(strokes[0]->shapes[1].circle.r, 3 * c.scale, 1e-4);
        if (c.faded) {
            EXPECT_GT(strokes[0]->opacity, 0);
            EXPECT_LT(strokes[0]->opacity, 1);
        } else {
            EXPECT_EQ(strokes[0]->opacity, 1);
        }
    }
}

TEST(SidebarFrame, ChangeDotNeedsAFullButtonAndChanges) {
    Side s;
    // Paints again on each call and filters by colour as well as size, so the count belongs to the
    // state just set.
    auto dots = [&] {
        s.paint();
        std::vector<const CanvasOp*> out;
        for (const CanvasOp* op : s.fills(5, 5))
            if (op->color == s.color(ThemeSlot::Accent)) out.push_back(op);
        return out.size();
    };
    s.presence(1);
    EXPECT_EQ(dots(), 0u) << "no changes";
    s.app.git.status.emplace().entries.resize(3);
    ASSERT_EQ(dots(), 1u);
    const Rect commit = s.app.sidebar_view_buttons()[2].rect;
    const CanvasOp* dot = s.fills(5, 5).front();
    // The button is 28 × 22 with its centre at (14, 11), so the 5 px dot starts at (23, 2) and
    // ends flush with the right edge.
    EXPECT_EQ(dot->rect.x, commit.x + commit.width / 2 + 9);
    EXPECT_EQ(dot->rect.y, commit.y + commit.height / 2 - 9);
    // The changes are still there, so only the unfinished growth can hide the dot.
    s.presence(0.9f);
    EXPECT_EQ(dots(), 0u) << "still growing";
}

TEST(SidebarFrame, ActivePillSlidesAndVanishesWithItsButton) {
    Side s;
    // The radius tells the pill from other fills of the same size. An empty result means that no
    // pill was painted.
    auto pill = [&]() -> std::optional<Rect> {
        s.paint();
        for (const CanvasOp* op : s.fills(28, 22))
            if (op->radius == 6) return op->rect;
        return std::nullopt;
    };
    std::vector<HitRect> buttons = s.app.sidebar_view_buttons();
    ASSERT_EQ(pill()->x, buttons[0].rect.x);

    s.app.sidebar.previous_view = SidebarView::Files;
    s.app.sidebar.view = SidebarView::Search;
    s.app.sidebar.view_switch = Animation{shell::monotonic_now(), 150ms};
    s.shell.clock->advance(75ms);
    const float step = buttons[1].rect.x - buttons[0].rect.x;
    // 75 of 150 ms is half the time, and the slowing cubic has covered 1 - 0.5³ = 0.875 of the way
    // by then.
    EXPECT_NEAR(pill()->x, buttons[0].rect.x + step * (1 - 0.125f), 1e-3);
    s.shell.clock->advance(200ms);
    EXPECT_EQ(pill()->x, buttons[1].rect.x);

    // The commit view whose repository went away: its button is gone.
    s.app.sidebar.previous_view = SidebarView::Search;
    s.app.sidebar.view = SidebarView::Commit;
    s.app.sidebar.view_switch = Animation{shell::monotonic_now(), 150ms};
    // No repository was ever set here, so there is no third button for the pill to slide to, and
    // none may be drawn.
    EXPECT_EQ(pill(), std::nullopt);
}

TEST(SidebarFrame, TitleWithAndWithoutFolder) {
    Side s;
    s.app.sidebar.view = SidebarView::Commit;
    s.paint();
    const CanvasOp* none = s.text("No Folder Open");
    ASSERT_NE(none, nullptr);
    // The title button starts at x 8. Without a badge the text sits 6 px in; with one it starts at
    // 34 px.
    EXPECT_EQ(none->rect.x, 8 + 6);
    EXPECT_EQ(none->color, s.color(ThemeSlot::TextSecondary));
    EXPECT_TRUE(s.fills(20, 20).empty()) << "no badge";
    EXPECT_EQ(s.app.commit_panel.painted_generation, s.app.git.status_generation) << "the commit view painted";

    s.app.folder = "/home/u/web app";
    s.paint();
    const CanvasOp* title = s.text("web app");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->rect.x, 8 + 34);
    EXPECT_EQ(title->color, s.color(ThemeSlot::Text));
    ASSERT_NE(s.text("WE"), nullptr);
    // Each badge colour takes two neighbouring theme slots, the fill and then its lettering: index
    // 3 means BadgeFirst + 6 and BadgeFirst + 7.
    const size_t pair = folder_badge_color_index({}, "/home/u/web app");
    ASSERT_EQ(s.fills(20, 20).size(), 1u);
    EXPECT_EQ(s.fills(20, 20)[0]->color, s.color(ThemeSlot::BadgeFirst + 2 * pair));
    EXPECT_EQ(s.text("WE")->color, s.color(ThemeSlot::BadgeFirst + 2 * pair + 1));
    // 34 px before the text, 7 characters at 6.5 px and 18 px after it make 97.5 px.
    EXPECT_EQ(s.app.hits.sidebar_title, (Rect{8, 50, 34 + 7 * 6.5f + 18, 24}));
}

TEST(SidebarFrame, LinkedWorktreeWearsTheMainBadge) {
    Side s;
    s.app.sidebar.view = SidebarView::Commit;
    s.app.folder = "/w/feature";
    // The first entry is the main worktree, whose badge the linked ones wear; the second is the
    // open folder.
    s.app.git.worktrees.resize(2);
    s.app.git.worktrees[0].path = "/w/api.git";
    s.app.git.worktrees[1].path = "/w/feature";
    s.paint();
    EXPECT_NE(s.text("FE"), nullptr) << "no repository: the folder's own badge";
    s.presence(1);
    // presence() set the root to the folder's own path, which is replaced here by one with a
    // trailing slash. The worktree has to be found all the same.
    s.app.git.repository_root = "/w/feature/";
    s.paint();
    ASSERT_NE(s.text("AP"), nullptr);
    const size_t pair = folder_badge_color_index({}, "/w/api.git");
    EXPECT_EQ(s.fills(20, 20)[0]->color, s.color(ThemeSlot::BadgeFirst + 2 * pair));
    EXPECT_EQ(s.fills(12, 12).size(), 1u) << "the worktree marker";
}

TEST(SidebarFrame, BadgeInitials) {
    struct Case {
        std::string_view name, initials;
    };
    // The initials are the first two letters or digits in capitals, not one for each word: "web
    // app" gives WE. Punctuation and invalid bytes are skipped, "ß" becomes SS and so yields three
    // letters, and a name with nothing usable gives F. The last literal is split so that the `a`
    // is not read as part of the hex escape.
    for (const Case& c : {Case{"web app", "WE"}, Case{"2048", "20"}, Case{"ßa", "SSA"}, Case{"--", "F"},
                          Case{"", "F"}, Case{"_é-x", "ÉX"},
                          Case{"\xff"
                               "a\xfe",
                               "A"}})
        EXPECT_EQ(badge_initials(c.name), c.initials) << c.name;
}

TEST(SidebarFrame, BadgeColourIndex) {
    // These fixed numbers tie a path to its colour; a change in how the index is worked out would
    // give folders other colours and fails here.
    EXPECT_EQ(folder_badge_color_index({}, "/home/u/src"), 7);
    EXPECT_EQ(folder_badge_color_index({}, "/p/zand"), 2);
    EXPECT_EQ(folder_badge_color_index({}, ""), 1);
    const std::vector<config::FolderBadge> badges = {{"/q", 9}, {"/p/src", 4}};
    // A chosen badge is matched by path with the trailing slash ignored. It holds for that folder
    // alone: /p/src/x falls back to the index worked out from its own path.
    EXPECT_EQ(folder_badge_color_index(badges, "/p/src/"), 4);
    EXPECT_EQ(folder_badge_color_index(badges, "/p/src/x"), folder_badge_color_index({}, "/p/src/x"));
}

TEST(SidebarFrame, NarrowingDropsThePillThenElidesTheTitle) {
    Side s;
    s.app.folder = "/p/project";
    s.app.sidebar.view = SidebarView::Commit;
    s.presence(1);
    s.app.git.status.emplace().head = {git::GitHead::Kind::Branch, "main"};
    // Title button 34 + 7 × 6.5 + 18 = 97.5 wide, pill 4 × 6 + 38 = 62; the
    // room is the width less 8 (limit), 4 and 8 (start).
    s.resize(200);
    s.paint();
    EXPECT_EQ(s.app.hits.sidebar_title, (Rect{8, 50, 97.5f, 24}));
    EXPECT_EQ(s.app.hits.branch_pill, (Rect{8 + 97.5f + 2, 50, 62, 24}));
    ASSERT_NE(s.text("main"), nullptr);
    EXPECT_EQ(s.text("main")->rect.x, 8 + 97.5f + 2 + 20);

    // 150 px of room is less than 161.5, so the pill goes, while the title still has its full
    // 97.5.
    s.resize(170);
    s.paint();
    EXPECT_EQ(s.app.hits.branch_pill, Rect{});
    EXPECT_NE(s.text("project"), nullptr);
    EXPECT_EQ(s.app.hits.sidebar_title.width, 97.5f);

    // 80 px of room less 34 and 18 leaves 28 px for text. That is four characters at 6.5 px, the
    // ellipsis among them, hence "pro…".
    s.resize(100);
    s.paint();
    EXPECT_EQ(s.app.hits.sidebar_title.width, 80);
    const CanvasOp* elided = s.text("pro…");
    ASSERT_NE(elided, nullptr);
    // The chevron keeps its room right after the cut text (the first one
    // drawn after it; the commit view's own come later).
    const CanvasOp* chevron = nullptr;
    // `elided` points into the log, so stepping on from it visits what was painted later, up to
    // the end of the log.
    for (const CanvasOp* op = elided + 1; op < s.ops.data() + s.ops.size() && !chevron; ++op)
        if (op->kind == CanvasOp::Kind::Stroke && op->size == 1.2f) chevron = op;
    ASSERT_NE(chevron, nullptr);
    EXPECT_EQ(chevron->shapes[0].line.x1, elided->rect.x + elided->rect.width + 9);
    EXPECT_LE(chevron->shapes[1].line.x1, 8 + 80);

    // A detached head shows the first seven digits in brackets. These nine characters make a pill
    // of 92 px, which fits at the width of 300.
    s.app.git.status->head = {git::GitHead::Kind::Detached, "0123456789abcdef"};
    s.resize(300);
    s.paint();
    EXPECT_NE(s.text("(0123456)"), nullptr);
}

TEST(SidebarFrame, HeaderRectanglesAreClippedToTheHeader) {
    Side s;
    s.app.sidebar.view = SidebarView::Commit;
    s.app.folder = "/p/project";
    // A sidebar ending 10 px into the header.
    s.resize(300, 50);
    s.paint();
    EXPECT_EQ(s.app.hits.sidebar_title, (Rect{8, 50, 97.5f, 6}));
}

TEST(SidebarFrame, BadFolderNamesArePaintedLossilyAndElided) {
    Side s;
    s.app.sidebar.view = SidebarView::Commit;
    // The name is far too long and ends in bytes that are not UTF-8, so one paint meets both the
    // replacement and the cut.
    s.app.folder = "/p/" + std::string(2000, 'n') + "\xff\xfe";
    s.paint();
    const CanvasOp* title = nullptr;
    // The painted text is not known beforehand, so the title is found by its x position, the
    // button's start plus the badge room.
    for (const CanvasOp& op : s.ops)
        if (op.kind == CanvasOp::Kind::Text && op.rect.x == 8 + 34) title = &op;
    ASSERT_NE(title, nullptr);
    EXPECT_TRUE(platform::utf8_is_valid(title->text));
    EXPECT_TRUE(title->text.ends_with("…"));
    EXPECT_LE(s.app.hits.sidebar_title.x + s.app.hits.sidebar_title.width, 300 - 8 - 4);
}

TEST(SidebarFrame, FrameClearsHeaderRectanglesAndSettlesHiddenTools) {
    Side s;
    // Made-up rectangles stand for those of an earlier frame; with the sidebar hidden nothing
    // would draw over them, so the frame itself has to clear them.
    s.app.hits.sidebar_title = {1, 2, 3, 4};
    s.app.hits.branch_pill = {1, 2, 3, 4};
    s.app.hits.more_actions = Rect{1, 2, 3, 4};
    TreeToolFade& fade = s.app.sidebar.tool_fade;
    // A fade under way with the sidebar hidden has nothing left to show, so it must jump to its
    // targets and stop; otherwise it would count as running for good.
    fade.targets.fill(1);
    fade.fading = true;
    s.app.sidebar_visible = false;
    s.app.redraw();
    EXPECT_EQ(s.app.hits.sidebar_title, Rect{});
    EXPECT_EQ(s.app.hits.branch_pill, Rect{});
    EXPECT_FALSE(s.app.hits.more_actions);
    EXPECT_EQ(fade.values, fade.targets);
    EXPECT_FALSE(fade.fading);
}

TEST(SidebarFrame, EmptyStateWrapsItsHint) {
    Side s;
    // draw_empty_state is called directly, so the canvas and its log are set up here instead of in
    // Side::paint().
    render::Canvas canvas(s.pixels, W, H, W, *s.app.renderer);
    canvas.op_log = &s.ops;
    // 200 px less 32 px of margins gives the 168 px that a line of the hint may fill.
    const Rect list{0, 78, 200, 200};
    draw_empty_state(s.app, canvas, list, list, "No Results", std::string(40, 'h'));
    canvas.op_log = nullptr;
    std::vector<const CanvasOp*> lines;
    for (const CanvasOp& op : s.ops)
        if (op.kind == CanvasOp::Kind::Text) lines.push_back(&op);
    // 168 px of hint a line at 6 px a char: 28 and 12.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0]->text, "No Results");
    EXPECT_EQ(lines[0]->color, s.color(ThemeSlot::TextSecondary));
    EXPECT_EQ(lines[1]->text.size(), 28u);
    EXPECT_EQ(lines[2]->color, s.color(ThemeSlot::TextDim));
}

} // namespace

// A whole frame lends the window's renderer to its canvas: the title is
// measured with the canvas's fonts, not elided to nothing.
TEST(SidebarFrame, AWholeFrameMeasuresTheTitleWithItsFonts) {
    Side s;
    s.app.folder = "/p/proj";
    s.app.sidebar_visible = true;
    // The layout replaces the rectangles set by resize(), so the title is measured in the
    // arrangement a real frame uses.
    s.app.relayout();
    s.app.needs_redraw = true;
    s.app.redraw();
    // 34 px of badge room, four chars at 6.5 px, 18 px for the chevron.
    EXPECT_EQ(s.app.hits.sidebar_title.width, 34 + 4 * 6.5f + 18);
}
