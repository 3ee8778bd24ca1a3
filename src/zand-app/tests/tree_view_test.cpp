// The file tree view painted over a real folder through a canvas that logs
// its operations, with a font of fixed advances (1 px a char at the UI size)
// so that a name's length is its width; and the header tools' geometry and
// fades as tables.

#include "zand-app/app/app.h"
#include "zand-app/app/state/app_shared.h"
#include "zand-app/app/state/window_state.h"
#include "zand-app/git/state/git_state.h"
#include "zand-app/input/state/input_state.h"
#include "zand-app/input/state/pointer_state.h"
#include "zand-app/kit/file_icons.h"
#include "zand-app/kit/icons.h"
#include "zand-app/kit/theme_slot.h"
#include "zand-app/kit/themes.h"
#include "zand-app/layout/tree_tools.h"
#include "zand-app/settings/state/layout.h"
#include "zand-app/sidebar/paint/sidebar.h"
#include "zand-app/sidebar/paint/tree_view.h"
#include "zand-app/sidebar/state/sidebar_state.h"
#include "zand-app/sidebar/state/tree_view_state.h"
#include "zand-app/tests/logged_canvas.h"
#include "zand-app/tests/window_fixture.h"
#include "zand-app/workspace/state/tree_commands.h"
#include "zand-config/app_state.h"
#include "zand-editor/backup_store.h"
#include "zand-editor/find/search_matcher.h"
#include "zand-i18n/ui_language.h"
#include "zand-platform/testing/temp_dir.h"
#include "zand-render/canvas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace zand;
using namespace zand::app;
using namespace std::chrono_literals;
using render::CanvasOp;
using render::Rect;

namespace {

// The list starts where the header set up below ends (46 + 32 = 78) and is 300 px high. At 24 px a
// row that is twelve and a half rows, so a full list always has a row cut by its lower edge.
constexpr float LIST_Y = 78;
constexpr float LIST_W = 200;
constexpr float LIST_H = 300;
// Names start 48 px into a row, 16 px further for each depth.
constexpr float NAME_X = 48;

// Each test builds one of these, changes the state in `app` by hand, calls paint() and then reads
// the logged operations. The font arguments 10 and 0.1 make every character 10 × 0.1 = 1 px wide,
// so expected positions can be worked out from string lengths.
struct TreeView : test::LoggedCanvasWindow {
    test_support::TempDir dir;
    // This initialiser runs before the constructor body switches the language, so it holds the
    // language to put back. The UI language is global to the process and would otherwise leak into
    // later tests.
    i18n::UiLanguage saved_language = i18n::current_ui_language();

    // `entries`: files, and folders ending in "/"; `expanded`: folders to open.
    explicit TreeView(std::initializer_list<std::string> entries = {},
                      std::initializer_list<std::string> expanded = {})
        : LoggedCanvasWindow(400, 420, 10, 0.1f) {
        // Several tests look for literal English strings such as "Name" and the open-folder hint.
        i18n::set_current_ui_language(i18n::UiLanguage::EnUS);
        for (const std::string& e : entries) {
            if (e.ends_with('/'))
                std::filesystem::create_directories(dir.path() / e);
            else {
                // An ofstream does not create missing folders, so the parents have to exist first.
                // The stream on the next line is a temporary, so the file is written and closed
                // before the tree is created.
                std::filesystem::create_directories((dir.path() / e).parent_path());
                std::ofstream(dir.path() / e) << "x";
            }
        }
        // The rectangles are set by hand because these tests call the drawing function directly. A
        // test that changes one of them later affects only its next paint.
        app.layout.window = {0, 0, 400, 420};
        app.layout.sidebar = {0, 6, LIST_W, 410};
        app.layout.sidebar_header = {0, 46, LIST_W, 32};
        app.layout.file_tree = {0, LIST_Y, LIST_W, LIST_H};
        app.file_tree = *workspace::FileTree::create(dir.path().string());
        for (const std::string& folder : expanded)
            tree().expanded.insert(path(folder));
        // The rows follow from the `expanded` set, so this has to come after the folders are
        // inserted. A test that changes the set later must call it again.
        workspace::tree_rebuild_rows(tree());
    }
    ~TreeView() { i18n::set_current_ui_language(saved_language); }

    // Dereferences the optional tree, so neither this nor path(), which goes through it, may be
    // used once a test has reset app.file_tree.
    workspace::FileTree& tree() { return *app.file_tree; }
    // Built on the tree's own root rather than on `dir`, so that keys put into the expanded, Git
    // and cut sets are spelled from the same root the tree uses.
    std::string path(const std::string& relative) { return tree().root + "/" + relative; }
    // Finds the row showing a path. A miss records a failure but still returns 0, so the test runs
    // on with the first row; a caller that indexes the rows needs at least one.
    size_t row(const std::string& relative) {
        for (size_t i = 0; i < tree().rows.size(); ++i)
            if (platform::paths_equal(tree().rows[i].path(), path(relative))) return i;
        ADD_FAILURE() << relative;
        return 0;
    }
    const render::Color& color(ThemeSlot slot) const { return app.theme->color(slot); }

    // Clearing the log first means that each test sees one frame only. It also ends the life of
    // every pointer that text() and fills() returned for the previous frame, so values needed
    // across paints must be copied out.
    void paint() {
        ops.clear();
        draw_file_tree_view(app, *canvas);
    }
    // Returns the first text operation whose whole string matches, or null. A name that is merely
    // clipped is logged in full and is still found, while a name shortened with an ellipsis is
    // not.
    const CanvasOp* text(std::string_view wanted) const {
        for (const CanvasOp& op : ops)
            if (op.kind == CanvasOp::Kind::Text && op.text == wanted) return &op;
        return nullptr;
    }
    size_t text_count() const {
        return size_t(
            std::ranges::count_if(ops, [](const CanvasOp& op) { return op.kind == CanvasOp::Kind::Text; }));
    }
    // The colour must match exactly, alpha included. Columns of a fade in the same colour but with
    // another alpha are therefore left out, which lets tests count the solid highlights alone.
    std::vector<const CanvasOp*> fills(const render::Color& c) const {
        std::vector<const CanvasOp*> out;
        for (const CanvasOp& op : ops)
            if (op.kind == CanvasOp::Kind::Fill && op.color == c) out.push_back(&op);
        return out;
    }
    // The stride of 400 is the canvas width given to the base class and has to change with it.
    uint32_t pixel(float x, float y) const { return pixels[size_t(y) * 400 + size_t(x)]; }
};

} // namespace

// ---- The header tools' geometry and fades.

TEST(TreeTools, SlotsFitBetweenTheTitleAndTheEdge) {
    struct Case {
        const char* name;
        float title_x, title_width, right;
        size_t slots;
    };
    // The first rows fix the rule for an empty title: 80 px kept free plus 26 px a slot. 184 = 80
    // + 4 × 26 gives four, 183 falls one short, and 210 = 80 + 5 × 26 gives five, which is also
    // the cap. A negative width and NaN must both come out as 0 instead of reaching the conversion
    // to a count.
    const Case cases[] = {
        {"no title, four slots", 0, 0, 184, 4},
        {"one pixel short of four", 0, 0, 183, 3},
        {"26 px more: all five", 0, 0, 210, 5},
        {"far wider: still five", 0, 0, 900, 5},
        {"the title's minimum leaves none", 0, 0, 100, 0},
        {"a title wanting its full width", 10, 100, 250, 3},
        {"a huge title still leaves the last button", 10, 1000, 250, 1},
        {"a narrow header", 0, 0, -40, 0},
        {"not a number", 0, 0, NAN, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(tree_tool_slots(c.title_x, c.title_width, c.right), c.slots);
    }
}

TEST(TreeTools, LayoutGivesTheFirstToolsAndTheOverflowButton) {
    struct Case {
        size_t slots;
        std::vector<float> tool_x;
        std::optional<float> overflow_x;
        float title_limit;
    };
    const float R = 300;
    // Slots are 26 px apart and the last starts 24 px from the right edge. With one to four slots
    // the overflow button takes that last one, so four slots show three tools; with five, all
    // tools fit and the button goes. The title ends 4 px before the leftmost item, as in R - 102 -
    // 4 = R - 106, or at R when there is none.
    const Case cases[] = {
        {0, {}, std::nullopt, R},
        {1, {}, R - 24, R - 28},
        {4, {R - 102, R - 76, R - 50}, R - 24, R - 106},
        {5, {R - 128, R - 102, R - 76, R - 50, R - 24}, std::nullopt, R - 132},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slots);
        const TreeToolLayout layout = tree_tool_layout(c.slots, R);
        // Must stop the test on a mismatch, because the loop below indexes `tool_x` by the
        // layout's count.
        ASSERT_EQ(layout.count, c.tool_x.size());
        for (size_t i = 0; i < layout.count; ++i) {
            EXPECT_EQ(layout.shown[i].tool, TreeTool(i));
            EXPECT_EQ(layout.shown[i].x, c.tool_x[i]);
        }
        EXPECT_EQ(layout.overflow, c.overflow_x.has_value());
        // The button's position is compared only where the table expects a button.
        if (c.overflow_x) {
            EXPECT_EQ(layout.overflow_x, *c.overflow_x);
        }
        EXPECT_EQ(layout.title_limit(R), c.title_limit);
    }
}

TEST(TreeTools, FadesAreLinearOver160MsAndStartSettled) {
    const Instant t0{};
    // Entries 0 to 4 are the tools and entry 5 is the overflow button. These are the targets for
    // four slots and for five.
    const std::array<float, 6> four = {1, 1, 1, 0, 0, 1};
    const std::array<float, 6> five = {1, 1, 1, 1, 1, 0};
    TreeToolFade fade;
    EXPECT_FALSE(step_tree_tool_fade(fade, four, t0, true)) << "the first frame takes the targets";
    EXPECT_EQ(fade.values, four);
    EXPECT_FALSE(fade.fading);

    // The targets changed a whole second after the last frame. If that second counted as elapsed
    // time, the 160 ms fade would be over at once; it has to start from this frame instead.
    EXPECT_TRUE(step_tree_tool_fade(fade, five, t0 + 1s, true)) << "a fade begins and asks for frames";
    EXPECT_EQ(fade.values, four) << "from where it rested, however long ago the last frame was";
    // The return value reports only the start of a fade, so it is false here although the fade is
    // half done. Whether one is still running is told by `fading`.
    EXPECT_FALSE(step_tree_tool_fade(fade, five, t0 + 1s + 80ms, true));
    EXPECT_TRUE(fade.fading);
    // 80 of 160 ms is half way, so the two tools coming in and the button going out all meet at
    // 0.5.
    for (size_t i : {3, 4, 5}) {
        EXPECT_NEAR(fade.values[i], 0.5f, 1e-5f);
        EXPECT_NEAR(tree_tool_weight(fade.values[i]), 0.5f, 1e-5f);
    }
    step_tree_tool_fade(fade, five, t0 + 1s + 160ms, true);
    EXPECT_EQ(fade.values, five);
    EXPECT_FALSE(fade.fading);

    // Without a window nothing animates: the values jump.
    EXPECT_FALSE(step_tree_tool_fade(fade, four, t0 + 2s, false));
    EXPECT_EQ(fade.values, four);
    EXPECT_FALSE(fade.fading);
}

TEST(TreeTools, FadingToolsSlideFromTheRight) {
    const float R = 300;
    // Settled, five tools: each in its slot.
    std::array<float, 6> x = tree_tool_painted_x({1, 1, 1, 1, 1, 0}, R);
    // Positions add up from the right, 26 px times each item's value, with 2 px added back. Five
    // full tools put the first at R - 5 × 26 + 2 = R - 128.
    EXPECT_EQ(x[0], R - 128);
    EXPECT_EQ(x[4], R - 24);
    // Halfway from four slots to five: tools 3 and 4 and the overflow
    // button each take half a slot.
    x = tree_tool_painted_x({1, 1, 1, 0.5f, 0.5f, 0.5f}, R);
    // The half-faded button and the half-faded tool take 13 px each, giving 300 - 13 - 13 + 2 =
    // 276. Every tool further left adds its own share, so tool 3 lands at 263 and tool 2 at 237.
    EXPECT_NEAR(x[4], R - 13 - 13 + 2, 1e-4f);
    EXPECT_NEAR(x[3], R - 13 - 26 + 2, 1e-4f);
    EXPECT_NEAR(x[2], R - 13 - 26 - 26 + 2, 1e-4f);
    // The overflow button does not slide; it fades in place in the last slot.
    EXPECT_EQ(x[5], R - 24);
}

// ---- The header painted.

TEST(TreeView, WideningTheHeaderFadesInTheLastToolsAndOutTheOverflowButton) {
    TreeView t({"a.txt"});
    // The width that gives exactly four slots with this title.
    const SidebarTitle title = sidebar_title_model(t.app, *t.app.renderer->fonts);
    // Searching one pixel at a time lands exactly on the threshold, so adding 26 px later gives
    // one more slot and no more. The tools' right edge lies 8 px inside the header, hence `width -
    // 8`.
    float width = 60;
    while (tree_tool_slots(title.x, title.title_width, width - 8) < 4)
        ++width;
    t.app.layout.sidebar_header.width = width;
    // This first paint settles the fade on the four-slot targets. Without it the wider header
    // would be the first frame and would take its targets at once, with nothing to animate.
    t.paint();
    std::vector<int> ids;
    for (const HitRect& h : t.app.hits.tree_tools)
        ids.push_back(h.id);
    EXPECT_EQ(ids, (std::vector<int>{0, 1, 2}));
    ASSERT_TRUE(t.app.hits.more_actions);
    EXPECT_EQ(t.app.sidebar.tool_fade.values, (std::array<float, 6>{1, 1, 1, 0, 0, 1}));

    t.app.layout.sidebar_header.width = width + 26;
    t.paint();
    EXPECT_EQ(t.app.hits.tree_tools.size(), 5u);
    EXPECT_FALSE(t.app.hits.more_actions) << "hit rectangles follow the layout, not the fade";
    EXPECT_TRUE(t.app.sidebar.tool_fade.fading);
    // The fade has to count as a running animation, or no further frames would be asked for and it
    // would stop part way.
    EXPECT_TRUE(t.app.animating(shell::monotonic_now()));

    // Time comes from the fixture's clock, so the fade moves only when a test advances it.
    t.shell.clock->advance(80ms);
    t.paint();
    EXPECT_NEAR(t.app.sidebar.tool_fade.values[3], 0.5f, 1e-3f);
    // Drawn at weight 0.5: opacity 0.25.
    const size_t quarter = size_t(std::ranges::count_if(t.ops, [](const CanvasOp& op) {
        return op.kind == CanvasOp::Kind::Stroke && std::abs(op.opacity - 0.25f) < 1e-2f;
    }));
    // The three settled tools are drawn at another opacity and drop out of the count; each fading
    // icon logs one stroke.
    EXPECT_EQ(quarter, 3u) << "tools 3 and 4 and the overflow button";

    t.shell.clock->advance(80ms);
    t.paint();
    EXPECT_EQ(t.app.sidebar.tool_fade.values, (std::array<float, 6>{1, 1, 1, 1, 1, 0}));
    EXPECT_FALSE(t.app.sidebar.tool_fade.fading);
}

// A short folder name with room to spare shows whole whatever the font's
// fractional advances (which once made it "p…").
TEST(TreeView, TheHeaderShowsAShortFolderNameWhole) {
    // At size 13 an advance of 0.302 em is 3.926 px, so "proj" measures about 15.7 px. Such widths
    // do not fall on whole pixels, which is where a comparison of measured and available width can
    // go wrong by rounding.
    for (float em : {0.302f, 0.303f, 0.311f, 0.5f}) {
        for (const char* name : {"proj", "zand", "web-app"}) {
            SCOPED_TRACE(std::to_string(em) + " " + name);
            test::LoggedCanvasWindow w(400, 420, 13, em);
            w.app.layout.sidebar = {0, 6, LIST_W + 100, 410};
            w.app.layout.sidebar_header = {0, 46, LIST_W + 100, 32};
            w.app.folder = std::filesystem::path("/tmp") / name;
            const SidebarTitle title = sidebar_title_model(w.app, *w.app.renderer->fonts);
            // The right limit is the header's 300 px less the same 8 px inset the tools use.
            draw_sidebar_title(w.app, *w.canvas, title, LIST_W + 92);
            EXPECT_TRUE(std::ranges::any_of(w.ops, [&](const CanvasOp& op) {
                return op.kind == CanvasOp::Kind::Text && op.text == name;
            }));
        }
    }
}

TEST(TreeView, WithoutAFolderAHintNamesTheOpenFolderKeys) {
    TreeView t;
    // From here on tree() and path() must not be called, as there is no tree behind them.
    t.app.file_tree.reset();
    t.paint();
    const CanvasOp* hint = t.text("Open a folder (Ctrl+K Ctrl+O) to see its files");
    ASSERT_NE(hint, nullptr);
    EXPECT_EQ(hint->rect.x, 14);
    EXPECT_EQ(hint->color, t.color(ThemeSlot::TextDim));
    EXPECT_EQ(hint->clip, t.app.layout.file_tree);
}

// ---- Rows.

TEST(TreeView, GuidesAndNamesFollowDepthAndSidewaysScroll) {
    TreeView t({"src/deep/x.c", "z.txt"}, {"src", "src/deep"});
    // The frame is drawn with this offset, checked against the content width known before it. Only
    // then is the width measured anew, 48 + 32 + 3 + 20 = 103 px, and since that is less than the
    // 200 px list the offset falls to 0 for the next frame.
    t.app.tree_view.scroll_x = 10;
    t.app.tree_view.content_width = 400; // lets the scroll stand
    t.paint();
    const CanvasOp* name = t.text("x.c");
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->rect.x, NAME_X + 32 - 10);
    std::vector<float> guides;
    // Only the third row is looked at: "src" and "src/deep" come above "x.c", so its top is 48 px
    // down, and at depth 2 it has two guides.
    for (const CanvasOp* f : t.fills(t.color(ThemeSlot::IndentGuide)))
        if (f->rect.y == LIST_Y + 48) guides.push_back(f->rect.x);
    // b = 14 - 10: guides at round(b + 16 i + 4).
    EXPECT_EQ(guides, (std::vector<float>{8, 24}));
    // The widest name is kept as the content width, plus 20.
    EXPECT_EQ(t.app.tree_view.content_width, NAME_X + 32 + 3 + 20);
    EXPECT_EQ(t.app.tree_view.scroll_x, 0) << "the content fits: no sideways scroll";
}

TEST(TreeView, GitStatesGiveMarkersAndNameColours) {
    struct Case {
        TreeGitState state;
        const char* letter;
        ThemeSlot color;
    };
    // Some states share a colour, as Untracked and Added do, so the letter is what tells them
    // apart.
    const Case cases[] = {
        {TreeGitState::Deleted, "D", ThemeSlot::GitDeleted},
        {TreeGitState::Untracked, "U", ThemeSlot::GitAdded},
        {TreeGitState::Added, "A", ThemeSlot::GitAdded},
        {TreeGitState::Renamed, "R", ThemeSlot::GitModified},
        {TreeGitState::Modified, "M", ThemeSlot::GitModified},
        {TreeGitState::Conflicted, "!", ThemeSlot::GitConflict},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.letter);
        TreeView t({"dir/", "f.txt"});
        // States are keyed by full path and stored as the enum's number. The folder gets its own
        // entry on the next line, so the test does not depend on a folder's state being derived
        // from its files.
        t.app.git.path_states.states[t.path("f.txt")] = uint8_t(c.state);
        t.app.git.path_states.states[t.path("dir")] = uint8_t(c.state);
        t.paint();
        const CanvasOp* letter = t.text(c.letter);
        ASSERT_NE(letter, nullptr);
        EXPECT_EQ(letter->color, t.color(c.color));
        // Letters are aligned by their right edge, 16 px in from the list's. The folder's dot ends
        // there too: 200 - 22 + 6 = 184.
        EXPECT_NEAR(letter->rect.x, LIST_W - 16 - letter->rect.width, 1e-4f);
        EXPECT_EQ(t.text("f.txt")->color, t.color(c.color));
        // The folder's marker is a 6 × 6 dot.
        bool dot = std::ranges::any_of(t.fills(t.color(c.color)), [](const CanvasOp* f) {
            return f->rect.x == LIST_W - 22 && f->rect.width == 6 && f->rect.height == 6 && f->radius == 3;
        });
        EXPECT_TRUE(dot);
    }
}

TEST(TreeView, NameColourByActiveFileIgnoredAndCutPaths) {
    TreeView t({"build/out/a.o", "main.c", "b.c"}, {"build", "build/out"});
    test::open_document(t.app, "", t.path("main.c"));
    TreeGitStates& git = t.app.git.path_states;
    git.root = t.tree().root;
    // Only the top folder is listed as ignored. "a.o" lies two levels below it, so its colour
    // shows that the lookup also considers the folders above a path.
    git.ignored.insert(t.path("build"));
    git.states[t.path("b.c")] = uint8_t(TreeGitState::Modified);
    // These are references into the tree's row vector, and nothing in this test may rebuild the
    // rows while they are in use.
    const workspace::TreeRow& main = t.tree().rows[t.row("main.c")];
    const workspace::TreeRow& deep = t.tree().rows[t.row("build/out/a.o")];
    const workspace::TreeRow& modified = t.tree().rows[t.row("b.c")];

    EXPECT_EQ(tree_row_text_color(t.app, main, false), t.color(ThemeSlot::Accent));
    EXPECT_EQ(tree_row_text_color(t.app, main, true), t.color(ThemeSlot::Text))
        << "selected rows keep their colour";
    EXPECT_EQ(tree_row_text_color(t.app, deep, false), t.color(ThemeSlot::TextDim))
        << "under an ignored folder";
    EXPECT_EQ(tree_row_text_color(t.app, modified, false), t.color(ThemeSlot::GitModified));

    // A press on a file row that may yet become a drag keeps the accent off.
    t.app.input_state.tree_press = TreePress{};
    EXPECT_EQ(tree_row_text_color(t.app, main, false), t.color(ThemeSlot::Text));
    // A press on a folder row does not hold the accent back, so the active file gets it again.
    t.app.input_state.tree_press->is_folder = true;
    EXPECT_EQ(tree_row_text_color(t.app, main, false), t.color(ThemeSlot::Accent));

    t.app.shared->cut_paths.set({t.path("b.c")});
    render::Color half = t.color(ThemeSlot::GitModified);
    // Cutting halves the alpha of whatever colour the row would have had, so the Git colour still
    // shows through.
    half.a *= 0.5f;
    EXPECT_EQ(tree_row_text_color(t.app, modified, false), half);
}

TEST(TreeView, AHoveredNameUnderTheMarkerHidesItAndRunsToTheEdge) {
    // Depth 2: the name starts at 80 and runs to 80 + 100, past the marker.
    TreeView t({"a/b/" + std::string(100, 'n')}, {"a", "a/b"});
    const std::string name(100, 'n');
    t.app.git.path_states.states[t.path("a/b/" + name)] = uint8_t(TreeGitState::Modified);
    const size_t row = t.row("a/b/" + name);
    const float row_y = LIST_Y + 48;
    // Counts the one-pixel columns that fade a name into the panel. Their alpha varies from column
    // to column, so fills() cannot find them; the red channel together with a lower alpha picks
    // them out.
    auto fade_columns = [&] {
        return size_t(std::ranges::count_if(t.ops, [&](const CanvasOp& op) {
            return op.kind == CanvasOp::Kind::Fill && op.rect.width == 1 && op.rect.y == row_y + 1 &&
                   op.color.r == t.color(ThemeSlot::PanelBackground).r &&
                   op.color.a < t.color(ThemeSlot::PanelBackground).a;
        }));
    };

    t.paint();
    ASSERT_NE(t.text("M"), nullptr);
    // The name is clipped 6 px before the marker, and the last 20 px before that cut are faded.
    const float cut = t.text("M")->rect.x - 6;
    EXPECT_NEAR(t.text(name)->clip.x + t.text(name)->clip.width, cut, 1e-3f);
    EXPECT_EQ(fade_columns(), 20u);

    t.app.set_pointer_target({PointerTargetKind::TreeRow, row});
    t.paint();
    EXPECT_EQ(t.text("M"), nullptr);
    EXPECT_NEAR(t.text(name)->clip.x + t.text(name)->clip.width, LIST_W, 1e-3f);
    // With the marker gone the name ends at 80 + 100 = 180, inside the 200 px list, so nothing is
    // cut and no fade is needed.
    EXPECT_EQ(fade_columns(), 0u);
}

TEST(TreeView, ASelectedOverflowingRowIsSquaredOffAndFadesInTheOpaqueSelection) {
    // The long name would end at 48 + 180 = 228, past the 200 px edge, while "short" ends at 53.
    // The long one sorts first and is row 0.
    TreeView t({std::string(180, 'n'), "short"});
    t.app.focus = Focus::FileTree;
    workspace::tree_set_cursor(t.tree(), 0);
    t.paint();
    const render::Color& selection = t.color(ThemeSlot::SelectionFocused);
    std::vector<const CanvasOp*> highlight = t.fills(selection);
    ASSERT_EQ(highlight.size(), 1u);
    // The highlight starts 8 px in and is inset 1 px above and below, but runs right up to the
    // list's edge where the name is cut off.
    EXPECT_EQ(highlight[0]->rect, (Rect{8, LIST_Y + 1, LIST_W - 8, 22}));
    // Square on the right: the last pixel of its top row is as full as its
    // middle.
    EXPECT_EQ(t.pixel(LIST_W - 1, LIST_Y + 1), t.pixel(LIST_W - 40, LIST_Y + 12));
    // The fade's last column is nearly opaque.
    bool opaque_fade = std::ranges::any_of(t.ops, [&](const CanvasOp& op) {
        return op.kind == CanvasOp::Kind::Fill && op.rect.width == 1 && op.rect.x == LIST_W - 1 &&
               op.color.a > 0.9f;
    });
    EXPECT_TRUE(opaque_fade);

    // The short row stays rounded and inset when selected.
    workspace::tree_set_cursor(t.tree(), 1);
    t.paint();
    // The earlier pointers went with the old frame's log, so the list has to be fetched again.
    highlight = t.fills(selection);
    ASSERT_EQ(highlight.size(), 1u);
    EXPECT_EQ(highlight[0]->rect, (Rect{8, LIST_Y + 25, LIST_W - 16, 22}));
    EXPECT_EQ(highlight[0]->radius, 6);
}

TEST(TreeView, ACollapsingFolderSlidesItsChildrenAndShrinksTheContent) {
    TreeView t({"a/one", "a/two", "b"}, {"a"});
    // Collapse "a": take its rows out and keep them for the slide.
    TreeViewState& view = t.app.tree_view;
    TreeRowMotion motion;
    motion.row = 0;
    motion.children = 2;
    motion.expanding = false;
    // The two child rows have to be copied before the folder is closed and the rows are rebuilt,
    // because the rebuild drops them from the tree.
    motion.removed.assign(t.tree().rows.begin() + 1, t.tree().rows.begin() + 3);
    t.tree().expanded.erase(t.path("a"));
    workspace::tree_rebuild_rows(t.tree());
    ASSERT_EQ(t.tree().rows.size(), 2u);
    view.row_motion = std::move(motion);
    // The animation starts at the fixture's present time, so the first paint below shows progress
    // 0 with both children at full height.
    view.row_animation = Animation{shell::monotonic_now(), std::chrono::nanoseconds(160ms)};
    t.paint();
    const float b_start = t.text("b")->rect.y;
    ASSERT_NE(t.text("one"), nullptr) << "the removed rows are still drawn";
    t.app.layout.file_tree.height = 48;
    // An offset far too large is clamped to the content height less the list height, so reading it
    // back measures the content.
    view.scroll_y = 1e9f;
    t.paint();
    // Four rows and the spare one, 48 px of list.
    EXPECT_EQ(view.scroll_y, 5 * 24 - 48);

    t.shell.clock->advance(80ms);
    view.scroll_y = 1e9f;
    // Half the time leaves 1 - 0.5³ = 0.875 of the slide done, and 0.875 × 48 px is 42 px. The
    // limit drops from 72 to 120 - 42 - 48 = 30.
    t.paint();
    // Halfway in time the ease has run 0.875: the two rows hide 42 px.
    EXPECT_EQ(view.scroll_y, 5 * 24 - 42 - 48);
    view.scroll_y = 0;
    t.app.layout.file_tree.height = 300;
    t.paint();
    EXPECT_EQ(t.text("b")->rect.y, b_start - 42);
    // The children show only between the folder row and the rows below it.
    const CanvasOp* two = t.text("two");
    ASSERT_NE(two, nullptr);
    EXPECT_GE(two->clip.y, LIST_Y + 24);
    // The lower end of the clip is the top of "b", now at 72 - 42 = 30 px into the list, so only 6
    // px remain for the children under their folder.
    EXPECT_LE(two->clip.y + two->clip.height, LIST_Y + 3 * 24 - 42 + 1e-3f);
}

TEST(TreeView, CreatingInAnEmptyFolderShowsTheBoxAndTheTypedNamesIcon) {
    TreeView t;
    ASSERT_TRUE(t.tree().rows.empty());
    t.app.tree_view.name_edit.emplace();
    t.app.tree_view.new_entry_row = 0;
    t.app.focus = Focus::Prompt;
    t.paint();
    EXPECT_NE(t.text("Name"), nullptr) << "the create placeholder";
    ASSERT_TRUE(t.app.frame.ime_area) << "a focused box gives the input method its caret";

    // The icon follows the typed name.
    auto icon_strokes = [&](std::string_view name) {
        std::vector<CanvasOp> ops;
        // The canvas logs into a local list while the expected icon is drawn, then goes back to
        // the window's own log. Otherwise the reference strokes would land in `t.ops` and the
        // comparison would find itself.
        t.canvas->op_log = &ops;
        const FileIcon icon = file_icon_for_name(name);
        const float centre = pictogram_centre(t.app, ui_text_baseline(t.app, LIST_Y + 12, 10), 10);
        draw_file_icon(*t.canvas, icon, file_icon_color(icon, t.app.theme->dark != 0), t.app.layout.file_tree,
                       14 + 15.5f, centre - 7.5f);
        t.canvas->op_log = &t.ops;
        return ops;
    };
    auto box_strokes_match = [&](std::string_view name) {
        const std::vector<CanvasOp> want = icon_strokes(name);
        // The check for an empty list protects the reads of want[0] and keeps an icon without
        // strokes from counting as a match.
        return !want.empty() && std::ranges::any_of(t.ops, [&](const CanvasOp& op) {
            return op.kind == CanvasOp::Kind::Stroke && op.color == want[0].color &&
                   op.shapes.size() == want[0].shapes.size() && op.rect == want[0].rect;
        });
    };
    t.app.tree_view.name_edit->text = "x.json";
    // Caret and anchor both go to 6, the length of "x.json", so nothing is selected and the caret
    // is at the end.
    t.app.tree_view.name_edit->caret = t.app.tree_view.name_edit->anchor = 6;
    t.paint();
    EXPECT_TRUE(box_strokes_match("x.json"));
    // The second name shows that the match depends on the extension and is not met by just any
    // icon.
    EXPECT_FALSE(box_strokes_match("x.md"));
}

TEST(TreeView, ARefusedNameShowsTheErrorRingAndText) {
    TreeView t({"a.txt", "b.txt"});
    t.app.tree_view.name_edit.emplace();
    t.app.tree_view.name_edit->text = "b.txt";
    TreeEdit rename;
    rename.rename_target = t.path("a.txt");
    rename.row = 0;
    t.app.tree_commands.edit = rename;
    t.app.tree_view.name_error = "taken";
    t.paint();
    EXPECT_EQ(t.text("a.txt"), nullptr) << "the box takes the renamed row";
    std::vector<const CanvasOp*> ring = t.fills(t.color(ThemeSlot::Error));
    ASSERT_EQ(ring.size(), 1u);
    // The ring takes the full 24 px of the row and begins at 7, one pixel outside the ordinary
    // highlight on each side.
    EXPECT_EQ(ring[0]->rect, (Rect{7, LIST_Y, LIST_W - 14, 24}));
    const CanvasOp* error = t.text("taken");
    ASSERT_NE(error, nullptr);
    // The error text is aligned by its right edge, which stays 16 px inside the list whatever the
    // message's length.
    EXPECT_NEAR(error->rect.x + error->rect.width, LIST_W - 8 - 8, 1e-3f);
    EXPECT_NE(t.text("b.txt"), nullptr) << "the field with the typed name";
}

TEST(TreeView, DropTargetsFillTheListOrTheFoldersRows) {
    TreeView t({"a/x", "a/y", "b"}, {"a"});
    t.app.input_state.tree_press = TreePress{};
    t.app.input_state.tree_press->drag_started = true;
    const render::Color& drop = t.color(ThemeSlot::DropHighlight);

    // Dropping on the root means the whole list, so the highlight covers it, inset 8 px at the
    // sides and 2 px above and below.
    t.app.input_state.tree_press->drop_target = t.tree().root;
    t.paint();
    ASSERT_EQ(t.fills(drop).size(), 1u);
    EXPECT_EQ(t.fills(drop)[0]->rect, (Rect{8, LIST_Y + 2, LIST_W - 16, LIST_H - 4}));

    t.app.input_state.tree_press->drop_target = t.path("a");
    t.paint();
    ASSERT_EQ(t.fills(drop).size(), 1u);
    // The highlight spans the folder's row and its two visible children: 3 × 24 - 2 = 70 px. The
    // vector from fills() is a temporary, but the pointer in it refers to `ops` and holds until
    // the next paint.
    EXPECT_EQ(t.fills(drop)[0]->rect, (Rect{8, LIST_Y + 1, LIST_W - 16, 3 * 24 - 2}));

    // Without a tree drag, an outside file drag's folder.
    t.app.input_state.tree_press.reset();
    t.app.tree_commands.external_drop = ExternalDropTarget{ExternalDropTarget::Kind::Folder, t.path("a")};
    t.paint();
    EXPECT_EQ(t.fills(drop).size(), 1u);
}

TEST(TreeView, PinnedRowsCoverTheListTopWithAShadow) {
    // Scrolled one row into a folder taller than the list, a stays pinned.
    TreeView t({"a/x00", "a/x01", "a/x02", "a/x03", "a/x04", "a/x05", "a/x06", "a/x07", "a/x08", "a/x09",
                "a/x10", "a/x11", "a/x12", "a/x13", "a/x14"},
               {"a"});
    // The folder and its 15 files, with the spare row, make 17 × 24 = 408 px against a list of
    // 300, so this offset is within range and is not clamped back to 0.
    t.app.tree_view.scroll_y = 24;
    t.paint();
    const bool shadow = std::ranges::any_of(t.ops, [&](const CanvasOp& op) {
        return op.kind == CanvasOp::Kind::Shadow && op.rect == Rect{0, LIST_Y, LIST_W, 24};
    });
    EXPECT_TRUE(shadow);
    // The folder's name is painted pinned over its rows, last.
    const auto pinned = std::ranges::find_if(
        t.ops.rbegin(), t.ops.rend(), [](const CanvasOp& op) { return op.kind == CanvasOp::Kind::Text; });
    ASSERT_NE(pinned, t.ops.rend());
    EXPECT_EQ(pinned->text, "a");
}

TEST(TreeView, TheSidewaysBarFollowsTheScroll) {
    TreeView t({std::string(250, 'n')});
    t.app.tree_view.scroll_x = 500;
    t.paint();
    // 48 + 250 + 20 = 318 px, so the offset of 500 is cut to 118.
    const float W = NAME_X + 250 + 20;
    EXPECT_EQ(t.app.tree_view.content_width, W);
    EXPECT_EQ(t.app.tree_view.scroll_x, W - LIST_W) << "clamped to the content";
    // Shown in full since a scroll just now.
    t.app.scrollbars[2].last_scroll = shell::monotonic_now();
    t.app.scrollbars[2].opacity = FadeValue{1, 1, std::nullopt};
    t.paint();
    // The track leaves 6 px free at each end, 188 px in all. The thumb takes the visible share of
    // it, 200 × 188 / 318 or about 118.2 px, and at the greatest offset it touches the track's
    // right end.
    const float track = LIST_W - 12;
    const float thumb = LIST_W * track / W;
    const bool bar = std::ranges::any_of(t.fills(t.color(ThemeSlot::ScrollbarThumb)), [&](const CanvasOp* f) {
        return std::abs(f->rect.x - (6 + track - thumb)) < 1e-3f && std::abs(f->rect.width - thumb) < 1e-3f &&
               f->rect.y == LIST_Y + LIST_H - 7 && f->rect.height == 6;
    });
    EXPECT_TRUE(bar);
}

TEST(TreeView, AHugeTreePaintsOnlyVisibleRowsAndOddNamesSafely) {
    TreeView t;
    workspace::FileTree& tree = t.tree();
    // The rows are made by hand and share this one listing, each naming its entry by index. No
    // such files exist on disk, so the rows must not be rebuilt from the folder during the test.
    auto listing = std::make_shared<workspace::TreeListing>();
    listing->reserve(100'000);
    for (size_t i = 0; i < 100'000; ++i)
        listing->push_back({tree.root + "/f" + std::to_string(i), "f" + std::to_string(i), true});
    (*listing)[3].name = "bad\xff\xfe name";
    (*listing)[4].name = std::string(20'000, 'w');
    tree.rows.clear();
    for (size_t i = 0; i < listing->size(); ++i)
        tree.rows.push_back({std::nullopt, listing, i, 0, i + 1, false});

    t.paint();
    // 300 / 24 is 12.5, rounded up to 13, and one more row may show when the list is scrolled by
    // part of a row. The bound depends on the list's height and not on the 100,000 rows.
    const size_t visible = size_t(std::ceil(LIST_H / 24)) + 1;
    EXPECT_LE(t.text_count(), visible + 1);
    ASSERT_NE(t.text(std::string(20'000, 'w')), nullptr);
    const CanvasOp* long_name = t.text(std::string(20'000, 'w'));
    // The log holds the full 20,000 characters, so the clip is what shows that the name stays
    // inside the list.
    EXPECT_LE(long_name->clip.x + long_name->clip.width, LIST_W);

    t.app.tree_view.scroll_y = 1e12f;
    t.paint();
    // The content is all rows plus the spare one: 2,400,024 px less the 300 px list. A float still
    // holds whole numbers of this size exactly, so the test can ask for equality.
    EXPECT_EQ(t.app.tree_view.scroll_y, 100'001 * 24.0f - LIST_H);
    EXPECT_NE(t.text("f99999"), nullptr);
    EXPECT_LE(t.text_count(), visible + 1);
}

// ---- The Git state lookup.

TEST(GitStatusOfPath, ComparesPathsByComponents) {
    TreeGitStates git;
    EXPECT_EQ(git_status_of_path(git, "/r/a.txt"), TREE_GIT_NONE) << "empty map";
    git.states["/r/src/a.txt"] = uint8_t(TreeGitState::Modified);
    struct Case {
        const char* path;
        uint8_t state;
    };
    // The expected 4 is the number of Modified, as stored above. Doubled and trailing slashes and
    // "." do not affect a match, but ".." is not resolved, so a path going through "x/.." is a
    // different one.
    const Case cases[] = {
        {"/r/src/a.txt", 4},
        {"/r/src/a.txt/", 4},
        {"/r//src/a.txt", 4},
        {"/r/./src/a.txt", 4},
        {"/r/x/../src/a.txt", TREE_GIT_NONE},
        {"/r/src/b.txt", TREE_GIT_NONE},
        {"", TREE_GIT_NONE},
    };
    for (const Case& c : cases)
        EXPECT_EQ(git_status_of_path(git, c.path), c.state) << c.path;
}
