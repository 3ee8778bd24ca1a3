// The editor area's frame: row geometry, the fold animation it paints from,
// colours arriving over frames, fold markers under the pointer, and the
// change marks it asks git for.

#include "zand-app/app/app.h"
#include "zand-app/app/state/window_state.h"
#include "zand-app/editor/state/editor_pane.h"
#include "zand-app/editor/state/find_state.h"
#include "zand-app/editor/paint/area.h"
#include "zand-app/editor/paint/paint_caches.h"
#include "zand-app/git/state/git_state.h"
#include "zand-app/input/state/pointer_state.h"
#include "zand-app/input/state/window_region.h"
#include "zand-app/kit/theme_slot.h"
#include "zand-app/settings/state/layout.h"
#include "zand-app/tests/logged_canvas.h"
#include "zand-editor/document_list.h"
#include "zand-editor/testing/large_text_fixture.h"
#include "zand-git/change_markers.h"
#include "zand-git/conflict_regions.h"
#include "zand-platform/tests/run_command.h"
#include "zand-render/canvas.h"
#include "zand-workspace/fuzzy_score.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

namespace zand::app {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using render::CanvasOp;
using render::Rect;

struct Area {
    test::LoggedCanvasWindow w{1280, 820, 13};
    App& app = w.app;

    editor::Document& open(std::string text, std::string name = "a.c") {
        editor::Document doc = editor::Document::new_document(++app.documents.last_id, platform::Rope(text));
        doc.detect_language(name);
        app.documents.documents.push_back(std::move(doc));
        app.documents.active = app.documents.documents.size() - 1;
        app.relayout();
        return app.documents.documents.back();
    }
    // One frame of the area; whether it left the frame incomplete.
    bool paint() {
        w.ops.clear();
        app.frame.frame_incomplete = false;
        app.draw_editor_area(*w.canvas, *app.documents.active);
        return app.frame.frame_incomplete;
    }
    std::vector<CanvasOp> texts() const {
        std::vector<CanvasOp> out;
        for (const CanvasOp& op : w.ops)
            if (op.kind == CanvasOp::Kind::Text) out.push_back(op);
        return out;
    }
    bool colour_is(const render::Color& c, ThemeSlot index) const { return c == app.theme->color(index); }
};

TEST(EditorArea, RowsLieWhereTheScrollPutsThem) {
    EditorLineView view;
    view.first_row = 3;
    view.scroll_offset = 10;
    view.row_height = 20;
    view.text_clip = {0, 100, 500, 500};
    EXPECT_FLOAT_EQ(visual_row_top(view, 3), 90);
    EXPECT_FLOAT_EQ(visual_row_top(view, 5), 130);
    // Rows after a running band sit higher by its offset.
    view.fold_band = FoldBand{4, 6, 15, {}};
    EXPECT_FLOAT_EQ(visual_row_top(view, 5), 130);
    EXPECT_FLOAT_EQ(visual_row_top(view, 6), 135);
    struct Case {
        float height, line;
        uint64_t rows;
    };
    for (Case c : {Case{500, 20, 26}, Case{510, 20, 27}, Case{1, 20, 2}, Case{0, 20, 1}})
        EXPECT_EQ(visible_row_count(c.height, c.line), c.rows) << c.height;
}

TEST(EditorArea, TextStartsEightPixelsRightOfTheGutter) {
    Area a;
    a.open("abc\n");
    a.paint();
    float first = 1e9f;
    for (const CanvasOp& op : a.texts())
        if (op.text == "a") first = std::min(first, op.rect.x);
    EXPECT_FLOAT_EQ(first, a.app.layout.text_area.x + 8);
    // Scrolled by half a row the first row starts above the text area.
    editor::Document& doc = a.open(std::string(200, '\n'));
    doc.scroll_y = 3.5f;
    a.paint();
    const float L = a.app.fonts.editor_line_height;
    float lowest_number_y = 1e9f;
    for (const CanvasOp& op : a.texts())
        if (op.text == "4") lowest_number_y = op.rect.y;
    float top = a.app.layout.text_area.y - L / 2;
    EXPECT_GT(lowest_number_y, top);
    EXPECT_LT(lowest_number_y, top + L);
}

TEST(EditorArea, AnAnimationPaintsOnlyWhileItMatchesTheDocument) {
    Area a;
    std::string text;
    for (int i = 0; i < 50; ++i)
        text += "line " + std::to_string(i) + "\n";
    editor::Document& doc = a.open(text);
    auto animation = [&](float scroll_key) {
        RowMapAnimation anim;
        anim.row_map = doc.rows();
        anim.animation = Animation{shell::monotonic_now(), std::chrono::nanoseconds(1s)};
        anim.document = doc.id;
        anim.version = doc.version();
        anim.band_start = 2;
        anim.band_end = 5;
        anim.paint_scroll = 1;
        anim.scroll_key = scroll_key;
        return anim;
    };
    // Taken for this scroll: kept, and the document's own scroll is back
    // after the frame it painted with another.
    a.app.pane.row_map_animation = animation(0);
    a.paint();
    ASSERT_TRUE(a.app.pane.row_map_animation);
    EXPECT_FLOAT_EQ(a.app.pane.row_map_animation->paint_scroll, 1);
    EXPECT_FLOAT_EQ(doc.scroll_y, 0);
    // A wheel scroll since: dropped, the frame painted from the document.
    a.app.pane.row_map_animation = animation(7);
    a.paint();
    EXPECT_FALSE(a.app.pane.row_map_animation);
    // Another version: dropped too.
    a.app.pane.row_map_animation = animation(0);
    a.app.pane.row_map_animation->version += 1;
    a.paint();
    EXPECT_FALSE(a.app.pane.row_map_animation);
}

TEST(EditorArea, ALongFileColoursItsEndOverSeveralFrames) {
    Area a;
    std::string text;
    text.reserve(3'000'000);
    for (int i = 0; i < 100'000; ++i)
        text += "int v" + std::to_string(i) + " = " + std::to_string(i) + "; /* c */\n";
    editor::Document& doc = a.open(std::move(text));
    doc.scroll_y = a.app.max_scroll_rows();
    // Sticky rows look their headers' states up on their own.
    a.app.settings.editor.sticky_scroll = false;
    ASSERT_GT(doc.scroll_y, 99'000.0f);
    ASSERT_TRUE(a.paint());
    // Uncoloured first: every glyph in the plain text colour.
    for (const CanvasOp& op : a.texts()) {
        if (op.rect.x >= a.app.layout.text_area.x) {
            EXPECT_TRUE(a.colour_is(op.color, ThemeSlot::TokenFirst)) << op.text;
        }
    }
    int frames = 1;
    while (a.paint() && frames < 100)
        ++frames;
    // At most 20,000 new lines a frame: the last of five steps completes.
    EXPECT_EQ(frames, 4);
    bool coloured = false;
    for (const CanvasOp& op : a.texts())
        coloured |= op.rect.x >= a.app.layout.text_area.x && op.text == "i" &&
                    !a.colour_is(op.color, ThemeSlot::TokenFirst);
    EXPECT_TRUE(coloured);
}

TEST(EditorArea, FoldMarkersShowOnlyWhileThePointerIsOverTheGutter) {
    Area a;
    a.open("int f() {\n    return 1;\n}\n");
    auto strokes = [&] {
        size_t n = 0;
        for (const CanvasOp& op : a.w.ops)
            n += op.kind == CanvasOp::Kind::Stroke && op.rect.x < a.app.layout.text_area.x;
        return n;
    };
    a.paint();
    EXPECT_EQ(strokes(), 0u);
    a.app.frame.hover_target = PointerTarget{PointerTargetKind::Gutter};
    a.paint();
    EXPECT_GE(strokes(), 1u);
}

// A region folded in the middle of the view closes over frames that keep
// coming; once closed it paints from the document's own rows, with the
// folded chevron in the gutter and the placeholder after the header.
TEST(EditorArea, AFoldInViewEndsShowingItsMarkerAndPlaceholder) {
    Area a;
    std::string text;
    for (int i = 0; i < 20; ++i)
        text += "int f" + std::to_string(i) + "() {\n    x;\n}\n";
    a.open(text);
    auto gutter_strokes = [&] {
        size_t n = 0;
        for (const CanvasOp& op : a.w.ops)
            n += op.kind == CanvasOp::Kind::Stroke && op.rect.x < a.app.layout.text_area.x;
        return n;
    };
    a.app.toggle_fold_at_line(6);
    ASSERT_TRUE(a.app.pane.row_map_animation);
    EXPECT_TRUE(a.app.animating(shell::monotonic_now())) << "frames come while it closes";
    a.paint();
    a.w.shell.clock->advance(200ms);
    EXPECT_FALSE(a.app.animating(shell::monotonic_now()));
    a.paint();
    EXPECT_FALSE(a.app.pane.row_map_animation);
    ASSERT_EQ(a.app.hits.fold_placeholders.size(), 1u);
    EXPECT_EQ(a.app.hits.fold_placeholders[0].value, 6u);
    EXPECT_EQ(gutter_strokes(), 1u) << "the folded chevron, one stroke of two lines";
}

// What the area paints is what the pointer finds: a folded line's
// placeholder and the conflict headers' buttons, gone once not painted.
TEST(EditorArea, ThePointerFindsWhatTheAreaPainted) {
    Area a;
    const std::string text = "int f() {\n  x;\n}\n<<<<<<< HEAD\nmine\n=======\ntheirs\n>>>>>>> other\n";
    editor::Document& doc = a.open(text);
    const editor::DocumentText& t = doc.text();
    doc.set_folds({{0, 1, t.line_len_chars(0), t.line_to_char(1) + t.line_len_chars(1)}});
    a.app.settings.git.enabled = true;
    ASSERT_EQ(a.app.conflict_regions(*a.app.documents.active)->size(), 1u);
    a.paint();

    ASSERT_EQ(a.app.hits.fold_placeholders.size(), 1u);
    const Rect box = a.app.hits.fold_placeholders[0].rect;
    WindowRegion fold = a.app.window_region_at(box.x + box.width / 2, box.y + box.height / 2);
    EXPECT_EQ(fold.kind, RegionKind::FoldPlaceholder);
    EXPECT_EQ(fold.a, 0u);

    ASSERT_EQ(a.app.hits.conflict_actions.size(), a.app.editor_paint->conflict_buttons.size());
    for (const ConflictButtonHit& button : a.app.editor_paint->conflict_buttons) {
        WindowRegion r = a.app.window_region_at(button.rect.x + 2, button.rect.y + button.rect.height / 2);
        ASSERT_EQ(r.kind, RegionKind::ConflictAction);
        EXPECT_EQ(r.target.conflict_ref(),
                  (ConflictActionRef{ConflictActionKind(button.kind), button.sub_choice, button.conflict}));
    }
    EXPECT_EQ(a.app.hits.conflict_actions.size(), 4u);

    // A frame without the editor area leaves nothing to hit.
    a.app.draw_frame(*a.w.canvas);
    a.app.documents.documents.clear();
    a.app.documents.active.reset();
    a.app.draw_frame(*a.w.canvas);
    EXPECT_TRUE(a.app.hits.fold_placeholders.empty());
    EXPECT_TRUE(a.app.hits.conflict_actions.empty());
}

TEST(EditorArea, ACaretPositionFollowsTheRowsAndColumnsPainted) {
    Area a;
    editor::Document& doc = a.open("int f() {\n\tx;\n}\nlast\n");
    const editor::DocumentText& t = doc.text();
    const float L = a.app.fonts.editor_line_height;
    const Rect& text = a.app.layout.text_area;
    // After the tab: four columns in.
    std::optional<App::CaretSpot> spot = a.app.active_cursor_position(t.line_to_char(1) + 1, L);
    ASSERT_TRUE(spot);
    EXPECT_FLOAT_EQ(spot->x, text.x + 8 + 4 * a.app.editor_char_width);
    EXPECT_FLOAT_EQ(spot->line_top, text.y + L);
    // A char of a folded line has none; the line after the fold moves up.
    doc.set_folds({{0, 1, t.line_len_chars(0), t.line_to_char(1) + t.line_len_chars(1)}});
    EXPECT_FALSE(a.app.active_cursor_position(t.line_to_char(1) + 1, L));
    spot = a.app.active_cursor_position(t.line_to_char(3), L);
    ASSERT_TRUE(spot);
    EXPECT_FLOAT_EQ(spot->line_top, text.y + 2 * L);
}

// A large document's file cut short behind its back: the rows it can no
// longer read paint empty, and the frame goes on.
TEST(EditorArea, AFileShrunkUnderALargeDocumentPaintsEmptyRows) {
    fs::path dir = fs::temp_directory_path() / ("zand-area-large-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    {
        std::ofstream out(dir / "big.c");
        for (int i = 0; i < 2000; ++i)
            out << "int line_" << i << " = " << i << "; /* \xff\xfe invalid */\n";
    }
    Area a;
    a.app.documents.documents.push_back(editor::Document::new_document(
        ++a.app.documents.last_id, editor::DocumentText(editor::test::open_large(dir / "big.c"))));
    a.app.documents.active = a.app.documents.documents.size() - 1;
    a.app.relayout();
    ASSERT_TRUE(a.app.active_document()->text().is_large());
    a.paint();
    EXPECT_FALSE(a.texts().empty());
    fs::resize_file(dir / "big.c", 10);
    a.app.active_document()->scroll_y = 1500;
    a.paint();
    a.app.active_document()->scroll_y = 0;
    a.paint();
    fs::remove_all(dir);
}

TEST(EditorArea, AMissingDocumentEndsTheProcess) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Area a;
    a.open("x\n");
    EXPECT_DEATH(a.app.draw_editor_area(*a.w.canvas, 5), "调用方保证有当前文档");
}

// A committed file with its third line changed: the HEAD text is asked for
// once, one diff runs, and then the gutter and the ruler mark line 3.
TEST(EditorArea, ChangeMarksComeFromGit) {
    fs::path repo = fs::temp_directory_path() / ("zand-area-git-" + std::to_string(::getpid()));
    fs::remove_all(repo);
    fs::create_directories(repo);
    {
        std::ofstream(repo / "f.c") << "one\ntwo\nthree\nfour\nfive\n";
        std::ofstream(repo / "g.c") << "untracked\n";
        std::ofstream(repo / "h.c") << "one\n";
    }
    std::string git = "cd '" + repo.string() + "' && git -c user.name=t -c user.email=t@t ";
    ASSERT_EQ(std::system((git + "init -q && " + git + "add f.c h.c && " + git + "commit -qm c").c_str()), 0);

    Area a;
    a.app.git.repository_root = repo;
    // Git from the PATH: the login environment stays the process's own.
    a.app.git.context_slot->context =
        git::GitContext{"git", tools::ToolEnvironment::create(), std::make_shared<git::GitTrustCache>()};
    editor::Document& doc = a.open("one\ntwo\nTHREE\nfour\nfive\n");
    doc.path = fs::canonical(repo / "f.c");
    auto settle = [&](auto done) {
        // Git runs on threads of its own: up to 30 s on a busy machine.
        for (int i = 0; i < 3000 && !done(); ++i) {
            std::this_thread::sleep_for(10ms);
            a.app.change_markers.apply_results([](uint64_t) { return true; });
            a.paint();
        }
        return done();
    };
    a.paint();
    EXPECT_TRUE(a.app.change_markers.head_text_requests.contains(doc.path->string()));
    ASSERT_TRUE(settle([&] { return !a.app.change_markers.hunks_of(doc.id).empty(); }));
    EXPECT_EQ(a.app.change_markers.hunks_of(doc.id), (core::LineDiff{core::DiffHunk{2, 3, 2, 3}}));
    a.paint();
    // The gutter's bar (16 px left of its right edge) and the ruler's mark,
    // both in the changed colour.
    const Rect& gutter = a.app.layout.gutter;
    bool bar = false, mark = false;
    for (const CanvasOp& op : a.w.ops) {
        if (op.kind != CanvasOp::Kind::Fill || !a.colour_is(op.color, ThemeSlot::ModifiedMark)) continue;
        bar |= op.rect.x == gutter.x + gutter.width - 16;
        mark |= op.rect.x > a.app.layout.text_area.x + a.app.layout.text_area.width - 20;
    }
    EXPECT_TRUE(bar);
    EXPECT_TRUE(mark);
    // The same version asks for nothing more.
    EXPECT_FALSE(a.app.change_markers.diff_jobs.contains(doc.id));

    // A file not in HEAD gets no marks.
    editor::Document& other = a.open("untracked\nmore\n");
    other.path = fs::canonical(repo / "g.c");
    EXPECT_TRUE(settle([&] {
        auto known = a.app.change_markers.head_texts.find(other.path->string());
        return known != a.app.change_markers.head_texts.end();
    }));
    EXPECT_TRUE(a.app.change_markers.hunks_of(other.id).empty());

    // A large document, even a committed one, starts no job.
    std::ofstream(repo / "h.c") << "one\nchanged\n";
    a.app.documents.documents.push_back(editor::Document::new_document(
        ++a.app.documents.last_id, editor::DocumentText(editor::test::open_large(repo / "h.c"))));
    a.app.documents.active = a.app.documents.documents.size() - 1;
    editor::Document& large = a.app.documents.documents.back();
    ASSERT_TRUE(large.text().is_large());
    large.path = fs::canonical(repo / "h.c");
    a.paint();
    EXPECT_FALSE(a.app.change_markers.head_text_requests.contains(large.path->string()));
    EXPECT_FALSE(a.app.change_markers.diff_jobs.contains(large.id));
    fs::remove_all(repo);
}

} // namespace
} // namespace zand::app
