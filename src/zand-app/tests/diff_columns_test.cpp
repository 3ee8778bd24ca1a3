// A diff tab's geometry, the followed side's title and the line of the
// followed document's caret.

#include "zand-app/app/app.h"
#include "zand-app/app/state/bench_mode.h"
#include "zand-app/diff/diff_tabs.h"
#include "zand-app/layout/state/layout.h"
#include "zand-app/settings/state/layout.h"
#include "zand-app/tests/window_fixture.h"
#include "zand-editor/document_list.h"
#include "zand-i18n/testing/english_messages.h"
#include "zand-syntax/language.h"

#include <gtest/gtest.h>

#include <string>

using namespace zand;
using namespace zand::app;
using namespace zand::app::test;
using render::Rect;

namespace {

// Both sides get the same title and plain-text syntax, since only the text and, in the caret test,
// the path matter here. A side made without a path gives a diff tab no document to follow.
editor::TextSnapshot side(std::string_view text, std::optional<std::filesystem::path> path = std::nullopt) {
    return editor::TextSnapshot::new_snapshot("side", text, std::move(path), syntax::PLAIN_TEXT);
}

// `count` breaks make count + 1 lines, because the empty text after the last break is a line too.
// So 98 breaks give 99 lines and two digits, while 99 give 100 lines and three.
std::string breaks(size_t count) {
    return std::string(count, '\n');
}

} // namespace

// The 152 pixels taken from the width are two outer strips of 22, a middle strip of 36 and two
// gutters of 36. The gutter itself is two digits of 8 plus 20. What remains is shared by the two
// texts.
TEST(DiffColumns, ElevenRectanglesAroundTwoGuttersAndThreeStrips) {
    // A = 8, two digits: G = 36; T = (800 - 152) / 2 = 324.
    const editor::DiffView view = editor::DiffView::new_view(side("a\nb\n"), side("a\nc\nd\n"));
    const DiffColumns c = diff_view_columns({0, 0, 800, 600}, view, 8);
    EXPECT_EQ(c.header, (Rect{0, 0, 800, 36}));
    EXPECT_EQ(c.body, (Rect{0, 36, 800, 564}));
    EXPECT_EQ(c.left_text, (Rect{0, 36, 324, 564}));
    EXPECT_EQ(c.left_strip, (Rect{324, 36, 22, 564}));
    EXPECT_EQ(c.left_gutter, (Rect{346, 36, 36, 564}));
    // A column spans its side's text, strip and gutter: 324 + 22 + 36 = 382. The right one mirrors
    // it, starting with the gutter at 418 and ending at 800, so the columns and the middle strip
    // tile the whole width.
    EXPECT_EQ(c.left_column, (Rect{0, 36, 382, 564}));
    EXPECT_EQ(c.middle_strip, (Rect{382, 36, 36, 564}));
    EXPECT_EQ(c.right_gutter, (Rect{418, 36, 36, 564}));
    EXPECT_EQ(c.right_column, (Rect{418, 36, 382, 564}));
    EXPECT_EQ(c.right_strip, (Rect{454, 36, 22, 564}));
    EXPECT_EQ(c.right_text, (Rect{476, 36, 324, 564}));

    // Everything moves with the area's origin.
    const DiffColumns moved = diff_view_columns({100, 50, 800, 600}, view, 8);
    EXPECT_EQ(moved.header, (Rect{100, 50, 800, 36}));
    EXPECT_EQ(moved.middle_strip, (Rect{482, 86, 36, 564}));
    EXPECT_EQ(moved.right_column, (Rect{518, 86, 382, 564}));
    EXPECT_EQ(moved.right_text, (Rect{576, 86, 324, 564}));
}

// Each row follows from G = round(digits * advance + 20) and a text width of (area width - 2G -
// 80) / 2. With an advance of 7.3 and two digits, 34.6 rounds to 35, which leaves 650 pixels, or
// 325 for each text. The larger line count of the two sides sets the digits for both gutters.
TEST(DiffColumns, GutterWidthAndTextColumnsByCase) {
    struct Case {
        const char* name;
        size_t left_breaks, right_breaks;
        Rect area;
        float advance;
        float gutter, left_text_width, right_text_x, right_text_width, body_height;
    };
    // At a width of 801, 649 pixels are left: the left text takes 324 and the right 325, so no
    // pixel is lost. At a width of 150 the remainder is negative and both texts become 0 wide,
    // which puts the right text at 152, beyond the area's edge.
    const Case cases[] = {
        {"99 lines a side: two digits", 98, 98, {0, 0, 800, 600}, 8, 36, 324, 476, 324, 564},
        {"an odd pixel goes to the right text", 0, 0, {0, 0, 801, 600}, 8, 36, 324, 476, 325, 564},
        {"100 lines on the left widen both gutters", 99, 0, {0, 0, 800, 600}, 8, 44, 316, 484, 316, 564},
        {"100 lines on the right widen both gutters", 0, 99, {0, 0, 800, 600}, 8, 44, 316, 484, 316, 564},
        {"at least two digits for one line", 0, 0, {0, 0, 800, 600}, 10, 40, 320, 480, 320, 564},
        {"the gutter is rounded, not cut", 0, 0, {0, 0, 800, 600}, 7.3f, 35, 325, 475, 325, 564},
        {"100,000 lines: six digits", 99'999, 0, {0, 0, 800, 600}, 8, 68, 292, 508, 292, 564},
        {"narrower than 2G + 80: no text", 0, 0, {0, 0, 150, 600}, 8, 36, 0, 152, 0, 564},
        {"no room at all", 0, 0, {0, 0, 0, 0}, 8, 36, 0, 152, 0, 0},
    };
    for (const Case& c : cases) {
        const editor::DiffView view =
            editor::DiffView::new_view(side(breaks(c.left_breaks)), side(breaks(c.right_breaks)));
        const DiffColumns got = diff_view_columns(c.area, view, c.advance);
        EXPECT_EQ(got.left_gutter.width, c.gutter) << c.name;
        EXPECT_EQ(got.right_gutter.width, c.gutter) << c.name;
        EXPECT_EQ(got.left_text.width, c.left_text_width) << c.name;
        EXPECT_EQ(got.right_text.x, c.right_text_x) << c.name;
        EXPECT_EQ(got.right_text.width, c.right_text_width) << c.name;
        // The header keeps its 36 pixels even in an area of height 0, so the body's height has to
        // stop at 0 instead of becoming -36.
        EXPECT_EQ(got.body.height, c.body_height) << c.name;
        // The strips keep their widths however narrow the area.
        EXPECT_EQ(got.left_strip.width, 22) << c.name;
        EXPECT_EQ(got.middle_strip.width, 36) << c.name;
        EXPECT_EQ(got.right_strip.width, 22) << c.name;
        EXPECT_EQ(got.header.height, 36) << c.name;
    }
}

TEST(DiffColumns, WorkTreeSideLabelTellsUnsavedChanges) {
    test_support::EnglishMessages english;
    EXPECT_EQ(worktree_side_label(false), "Working Tree");
    EXPECT_EQ(worktree_side_label(true), "Working Tree \u00b7 Unsaved");
}

TEST(DiffColumns, FollowedCaretLineOnlyWhileTheRightSideHasTheFocus) {
    shell::FakeShell shell;
    App app = App::create(std::nullopt, BenchRun{}, config::Settings{});
    give_window(shell, app);
    const std::filesystem::path path = "/project/f.txt";
    editor::Document& file = open_document(app, "a\nb\nc\n", path);
    // The index is kept for two uses: reaching the document again once the diff tab has been
    // added, and naming a tab that is not a diff further down.
    const size_t file_tab = *app.documents.active;
    file.primary_anchor = file.primary_head = 4; // the start of line 2
    const size_t tab = app.documents.put_named_document(
        "f.txt \u00b7 Changes", {editor::DiffView::new_view(side("a\n"), side("a\nb\nc\n", path))});
    editor::DiffView& view = app.documents.documents[tab].diff_tab->view;

    // A new view starts with the focus on the left, so there is no line to report although the
    // paths match and the caret is set.
    EXPECT_EQ(diff_followed_caret_line(app, tab), std::nullopt) << "the left side has the focus";
    view.right_focused = true;
    EXPECT_EQ(diff_followed_caret_line(app, tab), 2u);
    // A caret past the text's end (the text shrank under it) is clamped.
    app.documents.documents[file_tab].primary_head = 1000;
    EXPECT_EQ(diff_followed_caret_line(app, tab), 3u);

    // Not a diff tab, no such tab, a right side without a path, and a path
    // no open document has: nothing.
    EXPECT_EQ(diff_followed_caret_line(app, file_tab), std::nullopt);
    EXPECT_EQ(diff_followed_caret_line(app, 99), std::nullopt);
    // The document is looked up by the right side's path at the time of the call, so changing the
    // path on the view is enough to lose it.
    view.right.path = "/project/other.txt";
    EXPECT_EQ(diff_followed_caret_line(app, tab), std::nullopt);
    view.right.path.reset();
    EXPECT_EQ(diff_followed_caret_line(app, tab), std::nullopt);
}
